// The 3DS reader on arbitrary bytes: it must never read outside them nor leave a model whose
// indices point outside its arrays.
#include "kestrel/gl3ds.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TAll3DSMesh model;
    try {
        Load3DSData(std::span(data, size), model);
    } catch (const std::runtime_error&) {
        // "Wrong 3DS Version": the model is filled all the same.
    }
    for (const T3DSMesh& mesh : model.Meshes) {
        if (mesh.Indices.size() != mesh.IndexCount ||
            mesh.Vertices.size() != static_cast<size_t>(mesh.VertexCount))
            std::abort();
        for (uint16_t i : mesh.Indices)
            if (i >= mesh.Vertices.size()) std::abort();
        for (uint16_t m : mesh.FaceMaterials)
            if (m >= model.Materials.size()) std::abort();
    }
    return 0;
}
