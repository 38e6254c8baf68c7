#include "main/program.hpp"

#include <new>

#include "base/failure_state.hpp"
#include "failure/failure_report.hpp"
#include "failure/program_end.hpp"
#include "files/open_files.hpp"
#include "host/signals.hpp"
#include "main/batch_conversation.hpp"
#include "main/console_conversation.hpp"
#include "main/failure_line.hpp"
#include "main/main_sequence.hpp"

namespace main_sequence {

namespace {

// The main sequence and its end, in either form; reports a raised failure
// and tells whether one was.
template <typename Report>
bool run_to_the_end(Conversation& conversation, Book& book, const Rules& rules, Report report) {
  base::reset_failure_state();
  bool failed = false;
  try {
    try {
      run_main_sequence(conversation, book, rules);
    } catch (const std::bad_alloc&) {
      base::raise_failure(base::out_of_memory);
    }
  } catch (const base::FailureRaised&) {
    report();
    failed = true;
  }
  failure::end_program();
  files::release_remaining_files();
  return failed;
}

}  // namespace

int run_program(console::Console& console) {
  const console::UseConsole use(console);
  ConsoleConversation dialogue;
  Book book;
  run_to_the_end(dialogue, book, Rules{}, [] { failure::print_failure_report(); });
  return 0;
}

int run_without_questions(const command_line::BookRequest& request) {
  const host::SignalHandling signals;
  BatchConversation conversation(request);
  Book book;
  const Rules rules{request.split ? LongText::split_into_volumes : LongText::refused,
                    files::NameOrigin::command_line, request.volumes};
  const bool failed = run_to_the_end(conversation, book, rules, [&] {
    conversation.flush_echo();
    write_failure_line(book);
  });
  return failed ? 1 : 0;
}

}  // namespace main_sequence
