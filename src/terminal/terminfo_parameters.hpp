#pragma once

#include <string>
#include <string_view>

namespace terminal {

// A terminfo string with its parameters put in, as tiparm would give it, by
// the program's own reading of the notation (%p, %d, %c, %i, %+, %{n},
// %'c', %?...%t...%e...%;, the arithmetic and the variables), rule for rule
// as libtinfo reads it, a string without %p1-%p9 (termcap's way) included:
// libtinfo's tiparm may allocate, and once the terminal has been changed
// nothing may end the program from inside libtinfo. The numbers are the
// parameters 1 and 2; the others are 0. The static variables A-Z start at 0
// in each string, where libtinfo keeps them from its last call.
std::string with_parameters(std::string_view format, int first, int second = 0);

}  // namespace terminal
