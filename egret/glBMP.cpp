/*
 * Loads BMP, JPEG and TGA files into one pixel layout and uploads the result as an OpenGL texture.
 * A load by name picks the format from the extension, reads the file and hands its bytes to the
 * matching decoder; successful decodes end in Loaded, which stores four bytes per pixel. Loading
 * drops the old pixels first, so after a failure Data is empty, and GenTexture then does nothing.
 * The pixels and the texture are separate: freeing or changing Data leaves an uploaded texture as
 * it was until GenTexture runs again.
 */
#include "egret/glBMP.h"

#include "base/FileBytes.h"
#include "base/Text.h"
#include "render/BMPDecoder.h"
#include "render/ByteReader.h"
#include "render/JPEGDecoder.h"
#include "render/TGADecoder.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <optional>
#include <utility>

namespace {

constexpr uint8_t TGATrueColor = 2;

// The bytes of a file; nothing when it does not exist. A file that cannot be read (a folder, one
// larger than any image) raises the file layer's error naming it.
std::optional<std::vector<uint8_t>> ReadFile(const std::string& fileName) {
    std::error_code error;
    // With the error code, a failing existence test does not throw; it counts as a missing file.
    if (!std::filesystem::exists(fileName, error)) return std::nullopt;
    TFileBytes file = ReadFileBytes(fileName, ImageFileLimit);
    if (!file.Ok()) throw EInOutError(file.Message(fileName));
    // A member of a local is not moved on return by itself; without the move the whole file would
    // be copied.
    return std::move(file.Bytes);
}

// A little-endian word as the four bytes of a colour-table entry.
TRGBQuad Quad(uint32_t word) {
    return {uint8_t(word), uint8_t(word >> 8), uint8_t(word >> 16), uint8_t(word >> 24)};
}

} // namespace

TGLBMP::TGLBMP() = default;

// The other's TextureID becomes 0, otherwise both destructors would delete the same texture.
TGLBMP::TGLBMP(TGLBMP&& other) noexcept
    : TextureID(std::exchange(other.TextureID, 0)), Width(other.Width), Height(other.Height),
      BitsPerPixel(other.BitsPerPixel), Data(std::move(other.Data)), Palette(other.Palette),
      MinFilter(other.MinFilter), MagFilter(other.MagFilter), WrapS(other.WrapS),
      WrapT(other.WrapT), DataSize(other.DataSize) {}

TGLBMP::TGLBMP(const std::string& FileName) {
    LoadImage(FileName);
}

TGLBMP::~TGLBMP() {
    FreeImage();
    // The function pointer is tested because an image may be used and destroyed without OpenGL
    // ever being bound.
    if (TextureID != 0 && gl::DeleteTextures) gl::DeleteTextures(1, &TextureID);
}

bool TGLBMP::LoadImage(const std::string& FileName) {
    FreeImage();
    // The extension includes its dot and must match exactly after lowering, so "A.JPG" loads but
    // "a.jpeg" does not.
    const std::string extension = LowerCase(std::filesystem::path(FileName).extension().string());
    if (extension == ".bmp") return LoadBMP(FileName);
    if (extension == ".jpg") return LoadJPG(FileName);
    if (extension == ".tga") return LoadTGA(FileName);
    return false;
}

bool TGLBMP::LoadBMP(const std::string& FileName) {
    FreeImage();
    const auto bytes = ReadFile(FileName);
    return bytes && LoadBMPData(*bytes);
}

bool TGLBMP::LoadJPG(const std::string& FileName) {
    FreeImage();
    const auto bytes = ReadFile(FileName);
    return bytes && LoadJPGData(*bytes);
}

bool TGLBMP::LoadTGA(const std::string& FileName) {
    FreeImage();
    const auto bytes = ReadFile(FileName);
    return bytes && LoadTGAData(*bytes);
}

bool TGLBMP::LoadBMPData(std::span<const uint8_t> Bytes) {
    FreeImage();
    Width = Height = BitsPerPixel = DataSize = 0;
    TBMPDetails details;
    TDecodedImage image = DecodeBMPRGBA(Bytes, &details);
    // Filled before the error is examined, so the palette reflects what the decoder reported even
    // when the image itself is rejected.
    Palette = {};
    if (details.BitCount == 16)
        for (size_t i = 0; i < details.Masks.size(); ++i)
            Palette[i] = Quad(details.Masks[i]);
    else
        for (size_t i = 0; i < details.ColourCount; ++i)
            Palette[i] = Quad(details.Colours[i]);
    // Truncated files raise an error, while other decoding failures only give false. In both cases
    // Data is empty and the sizes are 0.
    switch (image.Error) {
    case TDecodeError::None:
        break;
    case TDecodeError::ShortHeader:
    case TDecodeError::ShortData:
        throw EInOutError("Read beyond end of file");
    default:
        return false;
    }
    // A BMP header may give its image size as 0; the size then comes from the row size and height,
    // multiplied in 64 bits.
    DataSize = static_cast<int32_t>(
        details.SizeImage != 0 ? details.SizeImage : uint64_t{details.RowSize} * image.Height);
    return Loaded(image.Width, image.Height, std::move(image.Pixels));
}

bool TGLBMP::LoadJPGData(std::span<const uint8_t> Bytes) {
    FreeImage();
    Width = Height = BitsPerPixel = 0;
    TDecodedImage image = DecodeJPEG(Bytes);
    if (!image.Ok()) return false;
    return Loaded(image.Width, image.Height, std::move(image.Pixels)); // alpha 255
}

bool TGLBMP::LoadTGAData(std::span<const uint8_t> Bytes) {
    FreeImage();
    Width = Height = BitsPerPixel = DataSize = 0;
    // Only uncompressed true colour without a colour map.
    TByteReader reader(Bytes);
    uint8_t idLength, colorMapType, imageType;
    // The three leading header bytes are checked before decoding, so colour-mapped, greyscale and
    // run-length encoded files are refused here, as is input too short to hold them.
    if (!(reader.ReadU8(idLength) && reader.ReadU8(colorMapType) && reader.ReadU8(imageType)) ||
        colorMapType != 0 || imageType != TGATrueColor)
        return false;
    TDecodedImage image = DecodeTGA(Bytes);
    if (!image.Ok()) return false;
    const size_t pixelCount = static_cast<size_t>(image.Width) * image.Height;
    // Counts the pixels as the file stores them: a 2 x 2 image of three bytes per pixel gives 12,
    // although Data will hold 16.
    DataSize = static_cast<int32_t>(pixelCount * image.BytesPerPixel());
    if (image.Format == TPixelFormat::RGBA)
        return Loaded(image.Width, image.Height, std::move(image.Pixels)); // the file's alpha
    std::vector<uint8_t> pixels(pixelCount * 4);
    // Three-byte pixels are widened to four with an opaque alpha.
    for (size_t i = 0; i < pixelCount; ++i) {
        std::memcpy(&pixels[4 * i], &image.Pixels[3 * i], 3);
        pixels[4 * i + 3] = 255;
    }
    return Loaded(image.Width, image.Height, std::move(pixels));
}

bool TGLBMP::Loaded(int32_t width, int32_t height, std::vector<uint8_t> pixels) {
    Width = width;
    Height = height;
    BitsPerPixel = 32;
    Data = std::move(pixels);
    return true;
}

void TGLBMP::GenTexture(bool Compress, bool Anisotropic) {
    if (Data.empty()) return;
    if (TextureID != 0) gl::DeleteTextures(1, &TextureID);
    gl::GenTextures(1, &TextureID);
    gl::BindTexture(GL_TEXTURE_2D, TextureID);
    // These settings belong to the bound texture and are read from the members now, so filters and
    // wrap modes must be chosen before this call.
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, WrapS);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, WrapT);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, MagFilter);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, MinFilter);
    if (Anisotropic && HasGLExtension("GL_EXT_texture_filter_anisotropic")) {
        GLfloat largest = 1;
        gl::GetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &largest);
        gl::TexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, largest);
    }
    // A driver without S3TC would refuse the compressed format and leave the texture empty.
    const GLint internalFormat = Compress && HasGLExtension("GL_EXT_texture_compression_s3tc")
                                     ? GL_COMPRESSED_RGBA_S3TC_DXT1_EXT
                                     : GL_RGBA;
    // Rows are Width * 4 bytes, already a multiple of 4, so no padding is expected between them.
    // The value is context state, so it is set rather than assumed.
    gl::PixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glu::Build2DMipmaps(GL_TEXTURE_2D, internalFormat, Width, Height, GL_RGBA, GL_UNSIGNED_BYTE,
                        Data.data());
}

void TGLBMP::Bind() const {
    if (TextureID != 0) gl::BindTexture(GL_TEXTURE_2D, TextureID);
}

void TGLBMP::SetAlpha(uint8_t Value) {
    // Alpha is the fourth byte of each pixel, hence the start at 3.
    for (size_t i = 3; i < Data.size(); i += 4)
        Data[i] = Value;
}

void TGLBMP::SwapRB() {
    for (size_t i = 0; i + 3 < Data.size(); i += 4)
        std::swap(Data[i], Data[i + 2]);
}

void TGLBMP::FreeImage() {
    // Swapping with an empty vector gives the memory back, where clear() would keep the capacity.
    // Width and Height are untouched, so test Data to learn whether pixels are present.
    std::vector<uint8_t>().swap(Data);
}

uint32_t TGLBMP::PaletteWord(int i) const {
    const TRGBQuad& q = Palette[static_cast<size_t>(i)];
    // The top byte is widened to unsigned first, because shifting it as an int could reach the
    // sign bit. The index is not checked and must be 0 to 255.
    return q.rgbBlue | q.rgbGreen << 8 | q.rgbRed << 16 |
           static_cast<uint32_t>(q.rgbReserved) << 24;
}
