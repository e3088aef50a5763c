// The unit glBMP: TGLBMP, an image held in memory as 32-bit pixels (bytes R, G, B, A, bottom row
// first), loaded from a BMP, JPEG or TGA file, which becomes an OpenGL texture with all its
// mipmap levels, optionally compressed and anisotropically filtered. Loading and the pixel
// operations need no OpenGL; GenTexture, Bind and the destructor's texture deletion need a
// current context.
#pragma once

#include "render/OpenGL.h"

#include <array>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

// The file layer's error: a file that exists but cannot be opened or read, or a BMP file that
// ends inside its headers or its pixel data ("Read beyond end of file").
class EInOutError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// One entry of a BMP colour table.
struct TRGBQuad {
    uint8_t rgbBlue = 0, rgbGreen = 0, rgbRed = 0, rgbReserved = 0;
};

class TGLBMP {
  public:
    // An empty image with the default filters (GL_LINEAR) and wrap modes (GL_REPEAT).
    TGLBMP();
    // The same, then LoadImage(FileName); whether that succeeded is not reported.
    explicit TGLBMP(const std::string& FileName);
    // FreeImage, and the texture is deleted if there is one.
    virtual ~TGLBMP();
    TGLBMP(const TGLBMP&) = delete;
    TGLBMP& operator=(const TGLBMP&) = delete;
    // Takes over the other's pixels and texture.
    TGLBMP(TGLBMP&& other) noexcept;

    // Frees the pixels, then loads by the file's extension in any letter case: ".bmp", ".jpg",
    // ".tga"; any other extension gives false.
    bool LoadImage(const std::string& FileName);
    // Each frees the pixels, then gives true when Data holds the image; false at once when the
    // file does not exist, and false for a file it cannot decode. LoadBMP raises EInOutError for
    // a file that ends inside its headers or pixels, and every one of them for a file that
    // exists but cannot be read or is larger than ImageFileLimit (base/FileBytes.h).
    bool LoadBMP(const std::string& FileName);
    bool LoadJPG(const std::string& FileName);
    bool LoadTGA(const std::string& FileName);
    // The same on a file's contents.
    bool LoadBMPData(std::span<const uint8_t> Bytes);
    bool LoadJPGData(std::span<const uint8_t> Bytes);
    bool LoadTGAData(std::span<const uint8_t> Bytes);

    // Creates the texture from Data, replacing one made before; nothing without Data. Compress
    // asks for DXT1 compression, Anisotropic for the driver's largest anisotropy (each where the
    // driver offers it).
    void GenTexture(bool Compress, bool Anisotropic);
    // Binds TextureID to GL_TEXTURE_2D if it is not 0.
    void Bind() const;
    // Sets byte A of every pixel.
    void SetAlpha(uint8_t Value);
    // Exchanges bytes R and B of every pixel.
    void SwapRB();
    void FreeImage();

    GLuint TextureID = 0; // 0 while there is no texture
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t BitsPerPixel = 0;  // 32 once an image is loaded
    std::vector<uint8_t> Data; // Width * Height * 4 bytes; empty when no image is loaded
    // The BMP colour table; a 16-bit BMP's red, green and blue masks are its first three words.
    std::array<TRGBQuad, 256> Palette{};
    GLint MinFilter = GL_LINEAR;
    GLint MagFilter = GL_LINEAR;
    GLint WrapS = GL_REPEAT;
    GLint WrapT = GL_REPEAT;
    int32_t DataSize = 0; // bytes of pixel data in the file (BMP, TGA)

    // Word i of the palette, its bytes taken as a little-endian number.
    uint32_t PaletteWord(int i) const;

  private:
    bool Loaded(int32_t width, int32_t height, std::vector<uint8_t> pixels);
};
