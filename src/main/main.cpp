// mkbook: asks for a title, an intro, a style, a text file and an output
// name on the terminal, and writes the five-line book record file that the
// calculator's book reader loads.
#include <clocale>
#include <new>
#include <string_view>

#include "failure/program_end.hpp"
#include "failure/startup.hpp"
#include "host/os_calls.hpp"
#include "host/signals.hpp"
#include "host/terminal.hpp"
#include "host/terminal_session.hpp"
#include "main/program.hpp"
#include "main/run_on_terminal.hpp"

namespace {

// A termination signal from outside: the program ends as every run ends
// (nothing written is lost), and the terminal is put back.
void clean_up_before_signal_end() {
  failure::end_program();
  host::restore_terminal();
}

}  // namespace

int main() {
  host::fill_closed_standard_handles();
  std::setlocale(LC_ALL, "");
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
