// mkbook: asks for a title, an intro, a style, a text file and an output
// name on the terminal, and writes the five-line book record file that the
// calculator's book reader loads; or, given a text file and options on the
// command line, writes that record without asking.
#include <new>
#include <string>
#include <string_view>
#include <variant>

#include "failure/program_end.hpp"
#include "failure/startup.hpp"
#include "files/volume_names.hpp"
#include "host/glyphs.hpp"
#include "host/os_calls.hpp"
#include "host/process_facts.hpp"
#include "host/shell_quoting.hpp"
#include "host/signals.hpp"
#include "host/terminal.hpp"
#include "host/terminal_session.hpp"
#include "main/command_line.hpp"
#include "main/help_texts.hpp"
#include "main/program.hpp"
#include "main/run_on_terminal.hpp"

namespace {

// A termination signal from outside: the program ends as every run ends
// (nothing written is lost), and the terminal is put back.
void clean_up_before_signal_end() {
  failure::end_program();
  host::restore_terminal();
}

bool write_text(int handle, std::string_view text) {
  return host::write_bytes(handle, text.data(), text.size()).ok();
}

// --help, --version or a malformed command line: a text, and the status.
int reply_to(const command_line::Request& request) {
  if (std::holds_alternative<command_line::ShowHelp>(request)) {
    return write_text(host::standard_output, command_line::usage_text()) ? 0 : 1;
  }
  if (std::holds_alternative<command_line::ShowVersion>(request)) {
    return write_text(host::standard_output, command_line::version_text()) ? 0 : 1;
  }
  write_text(host::standard_error, command_line::usage_error_text(std::get<command_line::UsageError>(request).message));
  return 2;
}

// A book without questions. The refusals at start are failures here, on
// standard error: standard output may be where the record goes.
int make_book_without_questions(command_line::BookRequest request) {
  if (request.split) {
    const std::string output = request.output_name.empty() ? std::string("untitled.txt") : request.output_name;
    request.volumes = files::volume_target(output);
    if (request.volumes == files::VolumeTarget::a_directory) {
      return reply_to(command_line::UsageError{"--split makes files, and the output is a directory: " +
                                               host::quoted_for_diagnostic(output)});
    }
  }
  auto refusal = failure::startup_refusal(host::kernel_major_version(), failure::memory_room_at_start());
  if (!refusal) {
    host::set_termination_cleanup(clean_up_before_signal_end);
    try {
      return main_sequence::run_without_questions(request);
    } catch (const std::bad_alloc&) {
      refusal = failure::program_too_big;  // too little memory to begin
    }
  }
  write_text(host::standard_error, "mkbook: ");
  write_text(host::standard_error, *refusal);
  write_text(host::standard_error, "\n");
  return 1;
}

int hold_dialogue() {
  if (!failure::check_startup()) return 0;
  const auto terminal = host::Terminal::open();
  if (!terminal) {
    constexpr std::string_view message = "mkbook: needs a terminal to ask its questions\n";
    host::write_bytes(2, message.data(), message.size());
    return 0;
  }
  host::set_termination_cleanup(clean_up_before_signal_end);
  try {
    return main_sequence::run_on_terminal(*terminal, main_sequence::run_program);
  } catch (const std::bad_alloc&) {
    // Too little memory to set up the console: the same refusal as a short
    // memory room at start, before anything was drawn.
    failure::print_startup_refusal(failure::program_too_big);
    return 0;
  }
}

}  // namespace

int main(int argc, char* argv[]) {
  host::fill_closed_standard_handles();
  // The character set is the only part of the locale the program uses (the
  // glyphs, the keys, the names), loaded when first needed; numbers are read
  // with the C locale's point. A locale that is missing for another category
  // cannot turn it off.
  host::take_character_set_when_needed();
  const command_line::Request request = command_line::parse_command_line(argc, argv);
  if (std::holds_alternative<command_line::HoldDialogue>(request)) return hold_dialogue();
  if (const auto* book = std::get_if<command_line::BookRequest>(&request)) return make_book_without_questions(*book);
  return reply_to(request);
}
