// A locale whose decimal separator is a comma, for the C library and for C++ streams, while the
// object lives. When no such C locale is installed, one is compiled into a temporary folder with
// localedef (where the tool and the locale sources are present); CLocale tells whether the C
// library could be switched.
#pragma once

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <locale>
#include <optional>
#include <string>
#include <unistd.h>

class TCommaLocale {
  public:
    TCommaLocale() : OldCpp(std::locale()), OldC(std::setlocale(LC_ALL, nullptr)) {
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "nl_NL.UTF-8"})
            if (std::setlocale(LC_ALL, name)) {
                CLocale = name;
                break;
            }
        if (!CLocale) {
            Compiled = std::filesystem::temp_directory_path() /
                       ("comma-locale-" + std::to_string(::getpid()));
            std::filesystem::create_directories(Compiled);
            const std::string command = "localedef -i de_DE -f UTF-8 '" +
                                        (Compiled / "de_DE.UTF-8").string() + "' >/dev/null 2>&1";
            if (std::system(command.c_str()) == 0) {
                ::setenv("LOCPATH", Compiled.c_str(), 1);
                if (std::setlocale(LC_ALL, "de_DE.UTF-8")) CLocale = "de_DE.UTF-8";
            }
        }
        struct Comma : std::numpunct<char> {
            char do_decimal_point() const override { return ','; }
        };
        std::locale::global(std::locale(std::locale::classic(), new Comma));
    }
    ~TCommaLocale() {
        std::locale::global(OldCpp);
        std::setlocale(LC_ALL, OldC.c_str());
        ::unsetenv("LOCPATH");
        std::error_code ignored;
        if (!Compiled.empty()) std::filesystem::remove_all(Compiled, ignored);
    }
    TCommaLocale(const TCommaLocale&) = delete;
    TCommaLocale& operator=(const TCommaLocale&) = delete;

    std::optional<std::string> CLocale; // the C locale set, when one could be had

  private:
    std::filesystem::path Compiled;
    std::locale OldCpp;
    std::string OldC;
};
