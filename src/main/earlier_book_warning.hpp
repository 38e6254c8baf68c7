#pragma once

#include <string>
#include <string_view>

#include "files/earlier_volumes.hpp"

namespace main_sequence {

// The warning line for files left from an earlier book beside a split one,
// their first and last names and how many, and the names of this book; empty
// when none is left. They stay as they were: the line tells what is not part
// of this book.
std::string earlier_book_warning(std::string_view output_name, unsigned volumes_written,
                                 const files::EarlierVolumes& earlier);

}  // namespace main_sequence
