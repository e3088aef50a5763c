// The kestrel program itself, run off-screen as a script runs it, with a texture that is no file
// (a folder, a pipe nobody writes to, an endless device, a sparse file of gigabytes): the shared
// texture loader's bounded read and its message.
#include "HostileFiles.h"

namespace {

const std::vector<std::string> DataFiles = {"texture/celshade.tga", "texture/skydome.tga",
                                            "models/terrain.3ds", "shader/vshader_pass1.txt",
                                            "shader/vshader_pass2.txt"};

std::string Message(const std::string& path, THostileKind) {
    return "TGA File Error: Couldn't read file \"" + path + "\".\n";
}

class KestrelHostileTexture : public ::testing::TestWithParam<THostileCase> {};

TEST_P(KestrelHostileTexture, EndsAtOnceWithTheLoadersMessage) {
    ExpectHostileFileRefused(BIRDS_BIN_DIR, "kestrel", DataFiles, GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    Textures, KestrelHostileTexture,
    ::testing::ValuesIn(HostileCases({"texture/celshade.tga", "texture/skydome.tga"}, Message)),
    [](const auto& c) { return HostileCaseName(c.param); });

} // namespace
