#pragma once

#include <string>
#include <string_view>

namespace charset {

// A name or a value as a diagnostic shows it, quoted so that a shell would
// take it back as the same bytes: 'name'; "it's" for a text that holds a
// single quote and nothing that double quotes expand; $'...' with escapes
// for a text that holds a control byte, a byte sequence invalid in the
// locale's character set (in the C locale every byte from 80h), a character
// that the locale does not print or a C1 control (U+0080-U+009F, and in a
// single-byte set every byte 80h-9Fh). The result is one line with no
// control byte, valid in the locale: no byte of the text acts on a terminal
// or starts a line of its own.
std::string quoted_for_diagnostic(std::string_view bytes);

}  // namespace charset
