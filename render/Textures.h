// The unit Textures: one call turns a BMP, JPEG or TGA image file (or a compiled-in image, see
// TextureResources.h) into an OpenGL texture object with a full mipmap chain. Every failure is
// reported in a message box (MessageBoxHook.h) and gives false, leaving Texture unchanged.
// A current rendering context is required.
#pragma once

#include "render/OpenGL.h"

#include <cstdint>
#include <string>

// Chooses the loader by the last four characters of FileName, in any letter case: ".BMP",
// ".JPG" or ".TGA". Any other name loads nothing, reports nothing and gives false.
bool LoadTextureFile(const std::string& FileName, GLuint& Texture, bool LoadFromResource = false,
                     GLenum MagFilter = GL_LINEAR, GLenum MinFilter = GL_LINEAR_MIPMAP_LINEAR,
                     bool Compress = false);

// Uncompressed 24-bit bitmaps.
bool LoadBMPTexture(const std::string& FileName, GLuint& Texture, bool LoadFromResource = false,
                    GLenum MagFilter = GL_LINEAR, GLenum MinFilter = GL_LINEAR_MIPMAP_LINEAR,
                    bool Compress = false);
// JPEG images; the texture is RGBA with alpha 255.
bool LoadJPGTexture(const std::string& FileName, GLuint& Texture, bool LoadFromResource = false,
                    GLenum MagFilter = GL_LINEAR, GLenum MinFilter = GL_LINEAR_MIPMAP_LINEAR,
                    bool Compress = false);
// True-colour TGA images, uncompressed or run-length encoded, 24 bit (RGB) or 32 bit (RGBA).
bool LoadTGATexture(const std::string& FileName, GLuint& Texture, bool LoadFromResource = false,
                    GLenum MagFilter = GL_LINEAR, GLenum MinFilter = GL_LINEAR_MIPMAP_LINEAR,
                    bool Compress = false);

// Creates a texture from Width x Height pixels, bottom row first, Format GL_RGB or GL_RGBA.
// Height 1 gives a 1D texture (nearest filtering, clamp to edge; the filters and Compress do not
// apply), a greater height a 2D texture; either gets all mipmap levels through GLU. Afterwards the
// texture is bound, its target enabled and the other target disabled. Height 0 uploads and
// enables nothing and still gives a new texture name.
GLuint CreateTextureObject(uint16_t Width, uint16_t Height, GLenum Format, const void* Data,
                           GLenum MagFilter, GLenum MinFilter, bool Compress);
