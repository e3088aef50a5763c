/*
 * Turns an image into an OpenGL texture in three steps: fetch the bytes, decode them, upload the
 * pixels. The file extension picks a loader, which takes its bytes from the resource table or from
 * disk, hands them to its decoder and maps the resulting error code to a message. Failures go
 * through one helper that shows the message and returns false, so the caller's texture variable is
 * written only after a successful decode. The upload ends in the routine that creates the texture
 * object, which also changes the enabled targets and the binding of the current context.
 */
#include "render/Textures.h"

#include "base/FileBytes.h"
#include "base/Text.h"
#include "render/BMPDecoder.h"
#include "render/JPEGDecoder.h"
#include "render/MessageBoxHook.h"
#include "render/TGADecoder.h"
#include "render/TextureResources.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <vector>

namespace {

const std::string DQ = "\"";

// Gives false so that a loader can report a failure and leave in a single return statement.
bool Fail(const std::string& text, const std::string& caption) {
    ShowRenderMessageBox(text, caption);
    return false;
}

// The whole file, or nothing when it cannot be opened or read or is larger than any image the
// loaders take.
std::optional<std::vector<uint8_t>> ReadFile(const std::string& fileName) {
    TFileBytes file = ReadFileBytes(fileName, ImageFileLimit);
    if (!file.Ok()) return std::nullopt;
    return std::move(file.Bytes);
}

// A resource is named after the file name up to its first ".".
std::string ResourceName(const std::string& fileName) {
    // "sky.day.bmp" gives "sky". Without a dot, find returns npos and substr keeps the whole name.
    return fileName.substr(0, fileName.find('.'));
}

// True when the input ended too early, as opposed to an image of a kind the decoder refuses. The
// BMP and TGA loaders use it to give one common message when such bytes came from a resource.
bool IsReadError(TDecodeError error) {
    return error == TDecodeError::ShortHeader || error == TDecodeError::ShortPalette ||
           error == TDecodeError::ShortData;
}

void Upload(const TDecodedImage& image, GLuint& texture, GLenum magFilter, GLenum minFilter,
            bool compress) {
    // A pixel format other than RGBA is uploaded as RGB, so its pixels must then take three bytes
    // each.
    texture =
        CreateTextureObject(static_cast<uint16_t>(image.Width), static_cast<uint16_t>(image.Height),
                            image.Format == TPixelFormat::RGBA ? GL_RGBA : GL_RGB,
                            image.Pixels.data(), magFilter, minFilter, compress);
}

} // namespace

bool LoadTextureFile(const std::string& FileName, GLuint& Texture, bool LoadFromResource,
                     GLenum MagFilter, GLenum MinFilter, bool Compress) {
    // Guards the subtraction below: with fewer than four characters it would wrap around and
    // substr would throw.
    if (FileName.size() < 4) return false;
    // "Sky.Jpg" gives ".JPG", while "sky.jpeg" gives "JPEG", which matches no loader.
    const std::string extension = UpperCase(FileName.substr(FileName.size() - 4));
    if (extension == ".BMP")
        return LoadBMPTexture(FileName, Texture, LoadFromResource, MagFilter, MinFilter, Compress);
    if (extension == ".JPG")
        return LoadJPGTexture(FileName, Texture, LoadFromResource, MagFilter, MinFilter, Compress);
    if (extension == ".TGA")
        return LoadTGATexture(FileName, Texture, LoadFromResource, MagFilter, MinFilter, Compress);
    return false;
}

bool LoadBMPTexture(const std::string& FileName, GLuint& Texture, bool LoadFromResource,
                    GLenum MagFilter, GLenum MinFilter, bool Compress) {
    std::optional<std::vector<uint8_t>> bytes;
    if (LoadFromResource) {
        bytes = FindTextureResource(ResourceName(FileName), "BMP");
        if (!bytes) return Fail("File not found in resource - " + FileName, "BMP Texture");
    } else {
        bytes = ReadFile(FileName);
        if (!bytes) return Fail("Error opening " + FileName, "BMP Unit");
    }
    const TDecodedImage image = DecodeBMP(*bytes);
    // Truncated resource data is answered here, so the three read-error cases of the switch are
    // reached only for images from disk.
    if (LoadFromResource && IsReadError(image.Error))
        return Fail("Unable to read from resource - " + FileName, "BMP Unit");
    switch (image.Error) {
    case TDecodeError::None:
        Upload(image, Texture, MagFilter, MinFilter, Compress);
        return true;
    case TDecodeError::ShortHeader:
        return Fail("Error reading bitmap header", "BMP Unit");
    case TDecodeError::ShortPalette:
        return Fail("Error reading palette", "BMP Unit");
    case TDecodeError::ShortData:
        return Fail("Error reading bitmap data", "BMP Unit");
    case TDecodeError::BadSize:
        return Fail("Couldn't load " + DQ + FileName + DQ + ". Image size not supported.",
                    "BMP Unit");
    default:
        return Fail("Couldn't load " + DQ + FileName + DQ +
                        ". Only uncompressed 24 bit BMP files supported.",
                    "BMP Unit");
    }
}

bool LoadJPGTexture(const std::string& FileName, GLuint& Texture, bool LoadFromResource,
                    GLenum MagFilter, GLenum MinFilter, bool Compress) {
    std::optional<std::vector<uint8_t>> bytes;
    if (LoadFromResource) {
        bytes = FindTextureResource(ResourceName(FileName), "JPEG");
        if (!bytes) return Fail("File not found in resource - " + FileName, "JPG Texture");
    } else {
        bytes = ReadFile(FileName);
    }
    TDecodedImage image;
    if (bytes) image = DecodeJPEG(*bytes);
    // A file that could not be read and an image that could not be decoded share one message. The
    // test of bytes comes first, so image is consulted only after it has been decoded.
    if (!bytes || !image.Ok()) {
        if (LoadFromResource)
            return Fail("Couldn't load JPG Resource - " + DQ + FileName + DQ, "BMP Unit");
        return Fail("Couldn't load JPG - " + DQ + FileName + DQ, "BMP Unit");
    }
    Upload(image, Texture, MagFilter, MinFilter, Compress);
    return true;
}

bool LoadTGATexture(const std::string& FileName, GLuint& Texture, bool LoadFromResource,
                    GLenum MagFilter, GLenum MinFilter, bool Compress) {
    const std::string quoted = DQ + FileName + DQ;
    std::optional<std::vector<uint8_t>> bytes;
    if (LoadFromResource) {
        bytes = FindTextureResource(ResourceName(FileName), "TGA");
        if (!bytes) return Fail("File not found in resource - " + FileName, "TGA Texture");
    } else {
        std::error_code error;
        // The overload taking an error code does not throw: a path that cannot be examined counts
        // as not found.
        if (!std::filesystem::exists(FileName, error))
            return Fail("File not found  - " + FileName, "TGA Texture");
        bytes = ReadFile(FileName);
        if (!bytes) return Fail("Couldn't read file " + quoted + ".", "TGA File Error");
    }
    const TDecodedImage image = DecodeTGA(*bytes);
    if (LoadFromResource && IsReadError(image.Error))
        return Fail("Unable to read from resource - " + FileName, "BMP Unit");
    switch (image.Error) {
    case TDecodeError::None:
        Upload(image, Texture, MagFilter, MinFilter, Compress);
        return true;
    case TDecodeError::UnsupportedType:
        return Fail("Couldn't load " + quoted + ". Only 24 and 32bit TGA supported.",
                    "TGA File Error");
    case TDecodeError::ColorMapped:
        return Fail("Couldn't load " + quoted + ". Colormapped TGA files not supported.",
                    "TGA File Error");
    case TDecodeError::UnsupportedDepth:
        return Fail("Couldn't load " + quoted + ". Only 24 and 32 bit TGA files supported.",
                    "TGA File Error");
    case TDecodeError::BadSize:
        return Fail("Couldn't load " + quoted + ". Image size not supported.", "TGA File Error");
    default: // short header or data
        return Fail("Couldn't read file " + quoted + ".", "TGA File Error");
    }
}

GLuint CreateTextureObject(uint16_t Width, uint16_t Height, GLenum Format, const void* Data,
                           GLenum MagFilter, GLenum MinFilter, bool Compress) {
    // In the fixed-function pipeline an enabled 2D target takes precedence over a 1D one, so a 1D
    // texture would not show if the 2D target stayed enabled. Both are switched off, and the
    // branch taken below enables its own.
    gl::Disable(GL_TEXTURE_1D);
    gl::Disable(GL_TEXTURE_2D);
    GLuint texture = 0;
    gl::GenTextures(1, &texture);
    // Leaves before the unpack alignment is touched, so there is nothing to restore on this path.
    if (Height == 0) return texture;

    // Rows are packed without padding; the caller's unpack alignment is restored afterwards.
    GLint alignment = 4;
    gl::GetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    // An RGB image 3 pixels wide has rows of 9 bytes. With an alignment of 4, OpenGL would step 12
    // bytes from row to row, shearing the picture and reading past the end of the data.
    gl::PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (Height > 1) {
        gl::Enable(GL_TEXTURE_2D);
        gl::BindTexture(GL_TEXTURE_2D, texture);
        gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(MagFilter));
        gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(MinFilter));
        GLint internalFormat;
        // The generic compressed formats leave the actual compression scheme to the driver. The
        // uncompressed ones ask for 8 bits per channel.
        if (Format == GL_RGBA)
            internalFormat = Compress ? GL_COMPRESSED_RGBA_ARB : GL_RGBA8;
        else
            internalFormat = Compress ? GL_COMPRESSED_RGB_ARB : GL_RGB8;
        // GLU rescales the image to power-of-two dimensions where necessary, so Width and Height
        // need not be powers of two.
        glu::Build2DMipmaps(GL_TEXTURE_2D, internalFormat, Width, Height, Format, GL_UNSIGNED_BYTE,
                            Data);
    } else {
        gl::Enable(GL_TEXTURE_1D);
        gl::BindTexture(GL_TEXTURE_1D, texture);
        // GL_RGB and GL_RGBA are also valid internal formats, so Format serves for both arguments.
        glu::Build1DMipmaps(GL_TEXTURE_1D, static_cast<GLint>(Format), Width, Format,
                            GL_UNSIGNED_BYTE, Data);
        // Nearest filtering returns single texels unblended, and the clamp keeps coordinates
        // outside 0 to 1 at the end texels instead of wrapping to the other end.
        gl::TexParameteri(GL_TEXTURE_1D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        gl::TexParameteri(GL_TEXTURE_1D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        gl::TexParameteri(GL_TEXTURE_1D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    }
    gl::PixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    return texture;
}
