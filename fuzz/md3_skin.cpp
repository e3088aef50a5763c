// Skin files on arbitrary bytes: every line either gives nothing or a mesh name that is no tag
// and the last path component of a .jpg or .tga texture.
#include "plover/LoadMD3.h"

#include <cctype>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const std::string& line : SplitTextLines(text)) {
        if (line.find_first_of("\r\n") != std::string::npos) std::abort();
        const std::optional<TSkinLine> skin = ParseSkinLine(line);
        if (!skin) continue;
        if (skin->MeshName.starts_with("tag_") || skin->MeshName.find(',') != std::string::npos ||
            skin->TextureFile.find('/') != std::string::npos ||
            !line.starts_with(skin->MeshName + ",") || !line.ends_with(skin->TextureFile))
            std::abort();
        std::string upper = skin->TextureFile;
        for (char& c : upper)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (upper.find(".JPG") == std::string::npos && upper.find(".TGA") == std::string::npos)
            std::abort();
    }
    return 0;
}
