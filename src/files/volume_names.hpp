#pragma once

#include <string_view>

#include "base/text.hpp"

namespace files {

// Where volume k of a book goes whose record would go to the output name:
// "-k" before the extension of the name's last part, so that the volumes lie
// beside where the one record would ("book.txt" gives "book-1.txt", "book"
// gives "book-1"; a leading dot starts no extension). Standard output and
// the named devices take every volume, one after another, under the name
// itself.
text::Text volume_name(std::string_view output_name, unsigned number);

}  // namespace files
