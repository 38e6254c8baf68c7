#pragma once

#include <string>
#include <string_view>

namespace command_line {

// What --help writes to standard output.
std::string_view usage_text();

// What --version writes to standard output: "mkbook" and the build's version.
std::string_view version_text();

// The two lines a malformed command line writes to standard error.
std::string usage_error_text(std::string_view message);

}  // namespace command_line
