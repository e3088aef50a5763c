// The egret program itself, run off-screen as a script runs it, with a heightmap or texture that
// is no file: a folder, a pipe nobody writes to, an endless device, a sparse file of gigabytes.
#include "HostileFiles.h"

namespace {

const std::vector<std::string> DataFiles = {"hm.bmp", "terrain.bmp"};

// TGLBMP raises the file layer's error naming the file; an empty pipe is a bitmap that ends
// inside its header.
std::string Message(const std::string& path, THostileKind kind) {
    switch (kind) {
    case THostileKind::Folder:
        return "egret: Cannot read file \"" + path + "\". Is a directory.";
    case THostileKind::PipeWithoutWriter:
        return "egret: Read beyond end of file.";
    default:
        return "egret: Cannot read file \"" + path + "\". The file is larger than 65 MB.";
    }
}

class EgretHostileFile : public ::testing::TestWithParam<THostileCase> {};

TEST_P(EgretHostileFile, EndsAtOnceWithItsOwnMessage) {
    ExpectHostileFileRefused(BIRDS_BIN_DIR, "egret", DataFiles, GetParam());
}

INSTANTIATE_TEST_SUITE_P(DataFiles, EgretHostileFile,
                         ::testing::ValuesIn(HostileCases(DataFiles, Message)),
                         [](const auto& c) { return HostileCaseName(c.param); });

} // namespace
