#include "wren/glMisc.h"

#include "base/FileBytes.h"
#include "platform/MessageBox.h"
#include "platform/System.h"
#include "render/BMPDecoder.h"

#include <filesystem>
#include <limits>
#include <vector>

GLuint TerrainVBO = 0;
int32_t TerrainVertexCount = 0;

void LoadHeightmap(const std::string& FileName, int Size) {
    std::error_code error;
    if (!std::filesystem::exists(FileName, error)) {
        platform::MessageBox("Datei nicht gefunden!", "Error");
        return;
    }
    // A file that is there but cannot be read (a folder, one larger than any bitmap) raises the
    // file layer's error naming it.
    const TFileBytes file = ReadFileBytes(FileName, ImageFileLimit);
    if (file.Result == TFileRead::CannotOpen) throw platform::EFOpenError(file.Message(FileName));
    if (!file.Ok()) throw platform::EReadError(file.Message(FileName));
    const TDecodedImage bitmap = DecodeBMP(file.Bytes);
    if (!bitmap.Ok()) throw EInvalidGraphic("Bitmap image is not valid");

    const int64_t quads = TerrainQuadCount(Size);
    // A grid whose vertices a 32-bit count cannot hold gets no mesh rather than a wrong one.
    const int64_t bytes =
        quads * 4 <= std::numeric_limits<int32_t>::max() ? TerrainBufferBytes(Size) : 0;
    gl::BindBufferARB(GL_ARRAY_BUFFER_ARB, TerrainVBO);
    gl::BufferDataARB(GL_ARRAY_BUFFER_ARB, static_cast<GLsizeiptrARB>(bytes), nullptr,
                      GL_STATIC_DRAW_ARB);
    TerrainVertexCount = 0;
    if (bytes == 0) return;
    // Null when the driver could not give the storage: the terrain stays empty.
    void* mapped = gl::MapBufferARB(GL_ARRAY_BUFFER_ARB, GL_WRITE_ONLY_ARB);
    if (!mapped) return;
    TerrainVertexCount = WriteTerrainVertices(
        bitmap, Size,
        std::span<float>(static_cast<float*>(mapped), static_cast<size_t>(bytes) / sizeof(float)));
    // A mapping whose content was lost while mapped is gone: build nothing from it.
    if (gl::UnmapBufferARB(GL_ARRAY_BUFFER_ARB) == GL_FALSE) TerrainVertexCount = 0;
}
