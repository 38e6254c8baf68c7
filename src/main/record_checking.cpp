/*
 * Turns one file into a single line of verdict. The file is opened, read through a callback by the
 * record's checker and closed before the line is put together, so a refused close raises a failure
 * instead of giving a verdict. A broken rule is an ordinary result that still yields a line.
 */
#include "main/record_checking.hpp"

#include <cstdint>
#include <span>
#include <variant>

#include "base/failure_state.hpp"
#include "charset/shell_quoting.hpp"
#include "host/os_calls.hpp"
#include "main/call_sites.hpp"
#include "record/record_check.hpp"
#include "record/record_format.hpp"
#include "text/text_collection.hpp"

namespace main_sequence {

namespace {

using charset::quoted_for_diagnostic;

std::string found_line(const record::FoundRecord& found) {
  return "book record: title " + quoted_for_diagnostic(found.title) + ", intro " +
         (found.intro_program_name ? quoted_for_diagnostic(*found.intro_program_name) : "none") + ", style " +
         (found.style == record::lyrical_style ? "lyrical" : "book") + ", " + std::to_string(found.text_size) +
         " bytes of text";
}

std::string broken_line(const record::BrokenRule& broken) {
  return "not a book record: line " + std::to_string(broken.line) + ": " + std::string(broken.rule);
}

}  // namespace

CheckedFile check_file(files::Files& files, Book& book, std::string_view name) {
  base::mark_call_site(call_sites::open_text_file);
  // Set before the open, so that a failure there already finds the name in the book.
  book.text_file_name = name;
  text::open_text_file(files, name, files::text_file_number, files::NameOrigin::command_line);
  base::mark_call_site(call_sites::read_next_field);
  // The checker stops at the first broken rule, so the close below may come with bytes still
  // unread.
  const auto verdict = record::check_record(
      [&files](std::span<std::uint8_t> into) { return text::take_bytes(files, files::text_file_number, into); });
  base::mark_call_site(call_sites::close_text_file);
  text::close_text_file(files, files::text_file_number);

  const auto* found = std::get_if<record::FoundRecord>(&verdict);
  const std::string verdict_text = found ? found_line(*found) : broken_line(std::get<record::BrokenRule>(verdict));
  return {quoted_for_diagnostic(name) + ": " + verdict_text + "\n", found != nullptr};
}

bool write_checked_line(const CheckedFile& checked, host::SignalHandling& signals) {
  return host::write_bytes(host::standard_output, checked.line.data(), checked.line.size(), &signals).ok();
}

}  // namespace main_sequence
