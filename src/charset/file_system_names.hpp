#pragma once

#include <string>
#include <string_view>

namespace charset {

// A name typed as code page 437 bytes, as the file system receives it: in a
// UTF-8 locale each byte 80h-FFh becomes the UTF-8 form of its glyph (82h
// gives é), so a name reaches the file as the screen shows it; in any other
// locale the bytes pass as they are.
std::string file_system_name(std::string_view typed);

}  // namespace charset
