#pragma once

#include <string_view>

#include "files/open_files.hpp"

namespace files {

// The names beside a book just split under numbered names that hold files
// of an earlier book: after volumes 1 to N, the volumes N + 1, N + 2, ... up
// to the first name that is not one, and the output name itself; after the
// one record under the output name, volumes 1, 2, ... A name counts when it
// reaches a regular file other than the text file: a directory, a FIFO, a
// device or nothing ends the run of volumes, as does a name longer than a
// file name may be.
struct EarlierVolumes {
  bool output_name = false;
  unsigned first = 0;  // volumes first to last; none when first is 0
  unsigned last = 0;

  [[nodiscard]] unsigned count() const { return (output_name ? 1 : 0) + (first == 0 ? 0 : last - first + 1); }
};

// Looks for them by name only, opening nothing and changing nothing; a name
// that cannot be looked at counts as none. The text file is still open, so
// that it is told apart by what it is, not by its name.
EarlierVolumes left_from_an_earlier_book(Files& files, std::string_view output_name, unsigned volumes_written);

}  // namespace files
