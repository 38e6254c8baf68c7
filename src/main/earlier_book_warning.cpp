/*
 * Builds one warning line from what the search for earlier volumes found: first the names left
 * behind, then the names of this book. It only composes text; the main sequence keeps the result
 * in the book.
 */
#include "main/earlier_book_warning.hpp"

#include "charset/shell_quoting.hpp"
#include "files/volume_names.hpp"

namespace main_sequence {

namespace {

// Volumes first to last of the output name: one name, or the first "to" the last.
std::string volume_names(std::string_view output_name, unsigned first, unsigned last) {
  std::string names = charset::quoted_for_diagnostic(files::volume_name(output_name, first));
  // First 4 and last 6 give two quoted names joined by "to"; first and last both 4 give the single
  // name.
  if (last > first) names += " to " + charset::quoted_for_diagnostic(files::volume_name(output_name, last));
  return names;
}

}  // namespace

std::string earlier_book_warning(std::string_view output_name, unsigned volumes_written,
                                 const files::EarlierVolumes& earlier) {
  const unsigned count = earlier.count();
  if (count == 0) return {};
  std::string line = "mkbook: warning: ";
  if (earlier.output_name) line += charset::quoted_for_diagnostic(output_name);
  // A first of 0 means no numbered file was left, so the joining word needs both kinds.
  if (earlier.output_name && earlier.first != 0) line += " and ";
  if (earlier.first != 0) line += volume_names(output_name, earlier.first, earlier.last);
  line += count == 1 ? " is from an earlier book and was left as it was"
                     : " (" + std::to_string(count) + " files) are from an earlier book and were left as they were";
  line += "; this book is ";
  // A lone volume bears the plain output name, without a number.
  line += volumes_written == 1 ? charset::quoted_for_diagnostic(output_name)
                               : volume_names(output_name, 1, volumes_written);
  line += '\n';
  return line;
}

}  // namespace main_sequence
