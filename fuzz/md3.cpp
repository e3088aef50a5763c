// The MD3 reader on arbitrary bytes, and the same bytes as skin and animation.cfg lines: a model
// that reads keeps its triangles inside its vertices, and blending any frames stays inside them.
#include "plover/LoadMD3.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> lines;
    for (size_t start = 0; start <= text.size();) {
        const size_t end = std::min(text.find('\n', start), text.size());
        lines.push_back(text.substr(start, end - start));
        ParseSkinLine(lines.back());
        start = end + 1;
    }
    TMD3Animations rows{};
    try {
        ParseAnimationConfig(lines, rows);
    } catch (const EConvertError&) {
    }

    static bool normals = false;
    if (!normals) BuildMD3Normals(), normals = true;
    TMD3Model model;
    if (!ParseMD3Model(std::span(data, size), model)) return 0;
    if (model.Links.size() != static_cast<size_t>(model.Header.NumTags)) std::abort();
    LinkModel(model, "tag_torso", model);
    std::vector<TMD2DrawVertex> triangles;
    for (const TMesh& mesh : model.Meshes) {
        for (const TMD3Triangle& t : mesh.Triangles)
            for (int32_t v : t.Vertex)
                if (v < 0 || v >= mesh.Header.NumVertices) std::abort();
        for (auto [f, g] : {std::pair{0, 1}, {-7, 1 << 30}, {model.LastFrame, model.FirstFrame}})
            BlendMD3Mesh(mesh, f, g, 0.5f, triangles);
    }
    Q3Player player;
    player.Animations = rows;
    for (uint32_t row = 0; row < 26; ++row)
        SetAnimation(player, row);
    UpdateFrame(player.Lower, 1.0f);
    return 0;
}
