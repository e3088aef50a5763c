// File filters of open-file dialogs: parsing, wildcard masks, folder listings, default extensions.
#include "platform/FileFilter.h"

#include "base/Text.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace platform {

namespace {
// Supplies the open-file dialog with its filters, folder listings and completed names. ParseFilter
// turns the filter string into descriptions and masks, using Split for both the pairs and the mask
// lists. ListFolder then tests each regular file against those masks through MatchesAnyMask and
// MatchesMask. ApplyDefaultExt works separately, on the name alone. No state is kept between
// calls.
std::vector<std::string> Split(const std::string& s, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        const size_t end = s.find(separator, start);
        parts.push_back(
            s.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) return parts;
        start = end + 1;
    }
}

} // namespace

std::vector<TFileFilter> ParseFilter(const std::string& filter) {
    std::vector<TFileFilter> filters;
    if (filter.empty()) return filters;
    const std::vector<std::string> parts = Split(filter, '|');
    // Split keeps empty pieces, so descriptions stay at even positions and masks at odd ones even
    // when a mask list is blank.
    for (size_t i = 0; i < parts.size(); i += 2) {
        TFileFilter f;
        f.Description = Trim(parts[i]);
        if (i + 1 < parts.size())
            for (const std::string& mask : Split(parts[i + 1], ';'))
                if (std::string m = Trim(mask); !m.empty()) f.Masks.push_back(m);
        if (f.Masks.empty()) f.Masks.push_back("*");
        filters.push_back(std::move(f));
    }
    return filters;
}

bool MatchesMask(const std::string& name, const std::string& mask) {
    // Handled apart because the general matching would demand a dot for "*.*" and so miss a name
    // like "README".
    if (mask == "*.*" || mask == "*") return true;
    // Iterative wildcard matching with backtracking to the last '*'.
    size_t n = 0, m = 0, starMask = std::string::npos, starName = 0;
    while (n < name.size()) {
        if (m < mask.size() && (mask[m] == '?' || LowerChar(mask[m]) == LowerChar(name[n]))) {
            ++n;
            ++m;
        } else if (m < mask.size() && mask[m] == '*') {
            starMask = m++;
            starName = n;
        } else if (starMask != std::string::npos) {
            // On a mismatch the last '*' takes one more character and matching resumes after it.
            // For "aab" against "*ab", the first try fails at the second 'a'; the star then takes
            // one 'a' and "ab" matches.
            m = starMask + 1;
            n = ++starName;
        } else {
            return false;
        }
    }
    // The name is used up, so what is left of the mask may only be stars, which match nothing at
    // all.
    while (m < mask.size() && mask[m] == '*')
        ++m;
    return m == mask.size();
}

bool MatchesAnyMask(const std::string& name, const std::vector<std::string>& masks) {
    if (masks.empty()) return true;
    return std::any_of(masks.begin(), masks.end(),
                       [&name](const std::string& mask) { return MatchesMask(name, mask); });
}

std::vector<TFolderEntry> ListFolder(const std::string& folder,
                                     const std::vector<std::string>& masks) {
    namespace fs = std::filesystem;
    std::vector<TFolderEntry> folders, files;
    std::error_code error;
    // The error-code forms do not throw for file system errors: a folder that fails to open skips
    // the loop, and a failure midway ends it with the entries found so far.
    fs::directory_iterator it(folder.empty() ? fs::path(".") : fs::path(folder), error);
    for (; !error && it != fs::directory_iterator(); it.increment(error)) {
        // Kept apart from error, so an entry whose type cannot be read is passed over without
        // ending the listing.
        std::error_code statusError;
        const std::string name = it->path().filename().string();
        if (name.empty() || name[0] == '.') continue; // hidden, as dialogs hide them
        if (it->is_directory(statusError))
            folders.push_back({name, true});
        else if (it->is_regular_file(statusError) && MatchesAnyMask(name, masks))
            files.push_back({name, false});
    }
    auto byName = [](const TFolderEntry& a, const TFolderEntry& b) {
        return LessText(a.Name, b.Name);
    };
    std::sort(folders.begin(), folders.end(), byName);
    std::sort(files.begin(), files.end(), byName);
    folders.insert(folders.end(), files.begin(), files.end());
    return folders;
}

std::string ApplyDefaultExt(const std::string& name, const std::string& defaultExt) {
    std::string ext = defaultExt;
    // Drops leading stars and dots: "*.uc" becomes "uc", and "*.*" becomes empty. A wildcard
    // further in, as in "*.u?", is caught by the next test.
    ext.erase(0, ext.find_first_not_of("*."));
    if (ext.empty() || ext.find_first_of("*?") != std::string::npos) return name;
    const size_t slash = name.find_last_of('/');
    const std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
    // Only the part after the last slash counts, so "maps.v2/start" with "uc" becomes
    // "maps.v2/start.uc". A name ending in a slash is returned unchanged.
    if (base.empty() || base.find('.') != std::string::npos) return name;
    return name + "." + ext;
}

} // namespace platform
