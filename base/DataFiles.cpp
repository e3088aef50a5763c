/*
 * Tries a command-line name in the current folder, then beside the program.
 */
#include "base/DataFiles.h"

#include <filesystem>
#include <system_error>

std::string FindCommandLineFile(const std::string& name, const std::string& programFolder) {
    std::error_code error;
    const std::filesystem::path besideProgram = programFolder + name;
    // With error, a failed lookup counts as absent instead of throwing.
    if (std::filesystem::path(name).is_relative() && !std::filesystem::exists(name, error) &&
        std::filesystem::exists(besideProgram, error))
        return besideProgram.string();
    return name;
}
