#include "wren/glMisc.h"

#include "platform/MessageBox.h"
#include "platform/System.h"
#include "render/BMPDecoder.h"

#include <cstdio>
#include <filesystem>
#include <limits>
#include <memory>
#include <vector>

GLuint TerrainVBO = 0;
int32_t TerrainVertexCount = 0;

namespace {

std::vector<uint8_t> ReadWholeFile(const std::string& fileName) {
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(fileName.c_str(), "rb"), std::fclose);
    if (!file) throw platform::EFOpenError("Cannot open file \"" + fileName + "\"");
    std::vector<uint8_t> bytes;
    uint8_t chunk[65536];
    size_t count;
    while ((count = std::fread(chunk, 1, sizeof chunk, file.get())) > 0)
        bytes.insert(bytes.end(), chunk, chunk + count);
    if (std::ferror(file.get()))
        throw platform::EFOpenError("Cannot open file \"" + fileName + "\"");
    return bytes;
}

} // namespace

void LoadHeightmap(const std::string& FileName, int Size) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(FileName, error)) {
        platform::MessageBox("Datei nicht gefunden!", "Error");
        return;
    }
    const TDecodedImage bitmap = DecodeBMP(ReadWholeFile(FileName));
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
