// The wren program itself, run off-screen as a script runs it, with a heightmap or texture that
// is no file: a folder, a pipe nobody writes to, an endless device, a sparse file of gigabytes.
#include "HostileFiles.h"

namespace {

const std::vector<std::string> DataFiles = {"hm1k.bmp", "terrain.jpg"};

std::string Message(const std::string& path, THostileKind kind) {
    // The texture loader's one message for a JPEG it cannot load.
    if (path.ends_with(".jpg")) return "BMP Unit: Couldn't load JPG - \"" + path + "\"\n";
    // The heightmap: the file layer's error naming the file, or the bitmap reader's.
    switch (kind) {
    case THostileKind::Folder:
        return "Cannot read file \"" + path + "\". Is a directory.";
    case THostileKind::PipeWithoutWriter:
        return "Bitmap image is not valid.";
    default:
        return "Cannot read file \"" + path + "\". The file is larger than 65 MB.";
    }
}

class WrenHostileFile : public ::testing::TestWithParam<THostileCase> {};

TEST_P(WrenHostileFile, EndsAtOnceWithItsOwnMessage) {
    ExpectHostileFileRefused(BIRDS_BIN_DIR, "wren", DataFiles, GetParam());
}

INSTANTIATE_TEST_SUITE_P(DataFiles, WrenHostileFile,
                         ::testing::ValuesIn(HostileCases(DataFiles, Message)),
                         [](const auto& c) { return HostileCaseName(c.param); });

} // namespace
