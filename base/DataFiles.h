// Where a program finds a file named on its command line.
#pragma once

#include <string>

// A name as given when it exists from the current folder (or is absolute); otherwise a relative
// name that exists beside the program, in programFolder (with its trailing '/'), where the
// sample data lie ("heron models/Heron.uc" from anywhere); otherwise the name as given, for the
// reader to report.
std::string FindCommandLineFile(const std::string& name, const std::string& programFolder);
