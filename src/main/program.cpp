#include "main/program.hpp"

#include <new>
#include <optional>
#include <string>

#include "base/failure_state.hpp"
#include "failure/failure_report.hpp"
#include "failure/program_end.hpp"
#include "host/os_calls.hpp"
#include "main/batch_conversation.hpp"
#include "main/console_conversation.hpp"
#include "main/failure_line.hpp"
#include "main/main_sequence.hpp"
#include "main/record_checking.hpp"

namespace main_sequence {

namespace {

// A run's work and its end; reports a raised failure and tells whether one
// was.
template <typename Work, typename Report>
bool run_and_end(files::Files& files, Work work, Report report) {
  base::reset_failure_state();
  bool failed = false;
  try {
    try {
      work();
    } catch (const std::bad_alloc&) {
      base::raise_failure(base::out_of_memory);
    }
  } catch (const base::FailureRaised&) {
    report();
    failed = true;
  }
  failure::end_program(files);
  files.release_remaining_files();
  return failed;
}

// The main sequence and its end, in either form.
template <typename Report>
bool run_to_the_end(files::Files& files, Conversation& conversation, Book& book, const Rules& rules, Report report) {
  return run_and_end(files, [&] { run_main_sequence(files, conversation, book, rules); }, report);
}

// After a book put in ASCII: how many '?' stand for what had no ASCII form.
void warn_of_question_marks(const charset::AsciiText& ascii, host::SignalHandling& signals) {
  if (ascii.question_marks() == 0) return;
  const std::string warning = "mkbook: warning: --ascii wrote " + std::to_string(ascii.question_marks()) +
                              " '?' for characters with no ASCII form or bytes that are not UTF-8\n";
  host::write_bytes(host::standard_error, warning.data(), warning.size(), &signals);
}

}  // namespace

int run_program(Run& run) {
  console::Console& console = *run.console;
  ConsoleConversation dialogue(console);
  Book book;
  run_to_the_end(run.files, dialogue, book, Rules{}, [&console] { failure::print_failure_report(console); });
  return 0;
}

int run_without_questions(Run& run, const command_line::BookRequest& request) {
  std::optional<charset::AsciiText> ascii;
  if (request.ascii) ascii.emplace();
  charset::AsciiText* const in_ascii = ascii ? &*ascii : nullptr;
  BatchConversation conversation(request, run.signals, in_ascii);
  if (request.verbose) run.files.echo_handle = host::standard_error;
  Book book;
  const Rules rules{request.split ? LongText::split_into_volumes : LongText::refused,
                    files::NameOrigin::command_line, request.volumes,
                    {request.prose ? text::FieldRule::prose : text::FieldRule::fields, in_ascii}};
  const bool failed = run_to_the_end(run.files, conversation, book, rules, [&] {
    conversation.flush_echo();
    write_failure_line(book, run.signals);
  });
  if (failed) return 1;
  // Only a book that was made is warned of: a failure's line stands alone.
  conversation.flush_echo();
  if (ascii) warn_of_question_marks(*ascii, run.signals);
  const std::string& warning = book.earlier_book_warning;
  if (!warning.empty()) host::write_bytes(host::standard_error, warning.data(), warning.size(), &run.signals);
  return 0;
}

// Each file checked by itself: a refusal is reported, its files closed,
// and the next file follows.
int check_records(Run& run, const command_line::CheckRequest& request) {
  bool all_records = true;
  for (const base::Text& name : request.record_names) {
    Book book;
    std::optional<CheckedFile> checked;
    const bool failed = run_and_end(
        run.files, [&] { checked = check_file(run.files, book, name); }, [&] { write_failure_line(book, run.signals); });
    // A line that standard output does not take is a check that failed.
    if (failed || !write_checked_line(*checked, run.signals) || !checked->is_record) all_records = false;
  }
  return all_records ? 0 : 1;
}

}  // namespace main_sequence
