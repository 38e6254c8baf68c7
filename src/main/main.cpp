// mkbook: asks for a title, an intro, a style, a text file and an output
// name on the terminal, and writes the five-line book record file that the
// calculator's book reader loads; or, given a text file and options on the
// command line, writes that record without asking; with --check, says of
// files whether they are book records.
#include <new>
#include <string>
#include <string_view>
#include <variant>

#include "charset/glyphs.hpp"
#include "charset/shell_quoting.hpp"
#include "failure/startup.hpp"
#include "files/volume_names.hpp"
#include "host/os_calls.hpp"
#include "host/process_facts.hpp"
#include "host/signals.hpp"
#include "main/command_line.hpp"
#include "main/help_texts.hpp"
#include "main/main_sequence.hpp"
#include "main/program.hpp"
#include "main/run_on_terminal.hpp"
#include "terminal/terminal.hpp"

namespace {

bool write_text(int handle, std::string_view text) {
  return host::write_bytes(handle, text.data(), text.size(), nullptr).ok();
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

// A refusal at start. From the command line it is a failure, on standard
// error, since standard output may be where the record goes; the dialogue
// prints it on standard output and ends with status 0, as every refusal.
int refuse_at_start(std::string_view refusal, bool command_line) {
  if (!command_line) {
    failure::print_startup_refusal(refusal);
    return 0;
  }
  write_text(host::standard_error, "mkbook: ");
  write_text(host::standard_error, refusal);
  write_text(host::standard_error, "\n");
  return 1;
}

// A book without questions.
int make_book_without_questions(command_line::BookRequest request, const host::ClosedAtStart& closed_at_start) {
  if (request.split) {
    const std::string output =
        request.output_name.empty() ? std::string(main_sequence::default_output_name) : request.output_name;
    request.volumes = files::volume_target(output);
    if (request.volumes == files::VolumeTarget::a_directory) {
      return reply_to(command_line::UsageError{"--split makes files, and the output is a directory: " +
                                               charset::quoted_for_diagnostic(output)});
    }
  }
  main_sequence::Run run(closed_at_start, host::SignalHandling::Ends::files);
  return main_sequence::run_without_questions(run, request);
}

int hold_dialogue(const host::ClosedAtStart& closed_at_start) {
  main_sequence::Run run(closed_at_start, host::SignalHandling::Ends::files_and_terminal);
  const auto terminal = terminal::Terminal::open(run.signals);
  if (!terminal) {
    constexpr std::string_view message = "mkbook: needs a terminal to ask its questions\n";
    host::write_bytes(host::standard_error, message.data(), message.size(), &run.signals);
    return 0;
  }
  return main_sequence::run_on_terminal(*terminal, run, main_sequence::run_program);
}

}  // namespace

int main(int argc, char* argv[]) {
  const host::ClosedAtStart closed_at_start = host::fill_closed_standard_handles();
  // The character set is the only part of the locale the program uses (the
  // glyphs, the keys, the names), loaded when first needed; numbers are read
  // with the C locale's point. A locale that is missing for another category
  // cannot turn it off.
  charset::take_character_set_when_needed();
  const bool command_line = argc > 1;
  // Before anything else allocates: with no memory at all, not even the
  // failure of a refused allocation could be raised. A stack too small for
  // the deepest run is refused here too, before the terminal is touched.
  if (const auto refusal = failure::startup_refusal(host::kernel_major_version(), failure::memory_room_at_start(),
                                                    host::stack_limit())) {
    return refuse_at_start(*refusal, command_line);
  }
  try {
    const command_line::Request request = command_line::parse_command_line(argc, argv);
    if (std::holds_alternative<command_line::HoldDialogue>(request)) return hold_dialogue(closed_at_start);
    if (const auto* book = std::get_if<command_line::BookRequest>(&request)) {
      return make_book_without_questions(*book, closed_at_start);
    }
    if (const auto* check = std::get_if<command_line::CheckRequest>(&request)) {
      main_sequence::Run run(closed_at_start, host::SignalHandling::Ends::files);
      return main_sequence::check_records(run, *check);
    }
    return reply_to(request);
  } catch (const std::bad_alloc&) {
    // Too little memory to begin (to read the command line, to set up the
    // console): the refusal of a short memory room at start, the terminal as
    // it was found.
    return refuse_at_start(failure::program_too_big, command_line);
  }
}
