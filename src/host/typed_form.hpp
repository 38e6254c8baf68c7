#pragma once

#include <string>
#include <string_view>

namespace host {

// A text in the locale's characters, such as a command-line argument, as the
// keyboard would have typed it: in a UTF-8 locale each character beyond ASCII
// becomes the code page 437 byte whose glyph it is (é gives 82h), or the byte
// 0 when the code page lacks it; ASCII bytes, and a byte that is no part of a
// valid character, stay themselves; in any other locale the bytes are as they are. The
// reverse of file_system_name for the bytes 80h-FFh.
std::string typed_form(std::string_view locale_text);

}  // namespace host
