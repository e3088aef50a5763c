// Heightmap terrain: a grey-scale bitmap file becomes a textured mesh of quads in one vertex
// buffer object (the layout in HeightmapMesh.h), written straight into the mapped buffer.
#pragma once

#include "base/Errors.h"
#include "render/OpenGL.h"
#include "wren/HeightmapMesh.h"

#include <cstdint>
#include <stdexcept>
#include <string>

// The buffer name, created by the caller before LoadHeightmap.
extern GLuint TerrainVBO;
// The number of vertices in the buffer (4 per quad); 0 until a heightmap is loaded.
extern int32_t TerrainVertexCount;

// Builds the terrain of the bitmap file FileName on a Size x Size grid into TerrainVBO, which is
// left bound to GL_ARRAY_BUFFER_ARB, and sets TerrainVertexCount. A missing file shows
// "Datei nicht gefunden!" and changes nothing; a file that cannot be opened raises EFOpenError, one
// that cannot be read (a folder) or is larger than ImageFileLimit (base/FileBytes.h)
// EReadError, and one the decoder refuses EInvalidGraphic.
// Needs a current context with the buffer-object entry points.
void LoadHeightmap(const std::string& FileName, int Size);
