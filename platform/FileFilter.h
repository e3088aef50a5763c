// The file filter of open-file dialogs and the folder listing it selects. Pure: no window system.
#pragma once

#include <string>
#include <vector>

namespace platform {

struct TFileFilter {
    std::string Description;
    std::vector<std::string> Masks; // "*.uc", "*.jpg", "*"
};

// Splits "Description|mask;mask|Description|mask" into its pairs. A trailing description
// without masks gets the mask "*"; blanks around masks are dropped.
std::vector<TFileFilter> ParseFilter(const std::string& filter);

// Matches a file name against a mask with '*' (any run) and '?' (one character), ignoring case,
// so that "*.MD2" finds "tris.md2". "*.*" matches every name.
bool MatchesMask(const std::string& name, const std::string& mask);
bool MatchesAnyMask(const std::string& name, const std::vector<std::string>& masks);

struct TFolderEntry {
    std::string Name;
    bool Folder = false;
};

// The entries a dialog lists for folder: its sub-folders and then the regular files that match one
// of the masks (all files when masks is empty), each group sorted by name ignoring case. Hidden
// entries (names starting with '.') are left out. A folder that cannot be read lists nothing.
std::vector<TFolderEntry> ListFolder(const std::string& folder,
                                     const std::vector<std::string>& masks);

// The name with the default extension appended when it has none ("uc", ".uc" and "*.uc" all give
// ".uc"; an empty or wildcard-only extension appends nothing).
std::string ApplyDefaultExt(const std::string& name, const std::string& defaultExt);

} // namespace platform
