// The plover program itself, run off-screen as a script runs it, with each file it reads (the
// model named on its command line, a player's parts, skins and animation.cfg, the animation
// lists beside the program) replaced by something that is no file: a folder, a pipe nobody
// writes to, an endless device, a sparse file of gigabytes. Each ends at once with the
// program's message naming the file and status 1.
#include "HostileFiles.h"

namespace {

const std::string Player = "players/knight/";
const std::vector<std::string> DataFiles = {"anims_md2.txt",
                                            "anims_md3.txt",
                                            "pknight/tris.md2",
                                            "pknight/evil.jpg",
                                            Player + "lower.md3",
                                            Player + "upper.md3",
                                            Player + "head.md3",
                                            Player + "animation.cfg",
                                            Player + "lower_default.skin",
                                            Player + "upper_default.skin",
                                            Player + "head_default.skin",
                                            Player + "legs.jpg",
                                            Player + "body.tga",
                                            Player + "face.tga"};

std::string Message(const std::string& path, THostileKind) {
    return "Cannot read file \"" + path + "\"";
}

// Each file, and the model named on the command line that makes the program read it.
std::vector<THostileCase> Cases() {
    const std::pair<std::string, std::string> roles[] = {
        {"pknight/tris.md2", "pknight/tris.md2"},
        {"anims_md2.txt", ""},
        {"anims_md3.txt", Player + "lower.md3"},
        {Player + "lower.md3", Player + "lower.md3"},
        {Player + "upper.md3", Player + "lower.md3"},
        {Player + "head.md3", Player + "head.md3"},
        {Player + "lower_default.skin", Player + "upper.md3"},
        {Player + "upper_default.skin", Player + "lower.md3"},
        {Player + "head_default.skin", Player + "lower.md3"},
        {Player + "animation.cfg", Player + "lower.md3"},
    };
    std::vector<THostileCase> cases;
    for (const auto& [file, opened] : roles)
        for (THostileKind kind : AllHostileKinds)
            cases.push_back({file, kind, Message, opened});
    return cases;
}

class PloverHostileFile : public ::testing::TestWithParam<THostileCase> {};

TEST_P(PloverHostileFile, EndsAtOnceWithItsName) {
    ExpectHostileFileRefused(BIRDS_BIN_DIR, "plover", DataFiles, GetParam());
}

INSTANTIATE_TEST_SUITE_P(DataFiles, PloverHostileFile, ::testing::ValuesIn(Cases()),
                         [](const auto& c) { return HostileCaseName(c.param); });

} // namespace
