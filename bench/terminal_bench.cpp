// The terminal benchmark: the program's output and start-up against `cat`
// of the same rows, each run in a fresh 25 x 80 pseudo-terminal whose master
// is drained as fast as it gives bytes.
//
//   mkbook_bench [repetitions [binary]]
//
// Repetitions are 15 by default; the table shows medians, the program's and
// cat's runs taking turns so that both see the same machine. The binary is
// the one built beside the benchmark unless another is named (to compare
// builds). Case 0 runs the console and the terminal renderer in-process, in a
// forked child whose controlling terminal is the pseudo-terminal; the other
// cases run the binary and type its answers as its prompts show.
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.hpp"
#include "dialogue.hpp"
#include "host/terminal.hpp"
#include "main/run_on_terminal.hpp"
#include "pty_run.hpp"
#include "scratch_dir.hpp"

namespace {

using bench::Answer;
using bench::RunOptions;
using bench::RunResult;

constexpr int echo_line_count = 100'000;
constexpr std::size_t echo_line_length = 12;
constexpr std::size_t field_count = 32'749;  // one-byte fields: the collected text is full
constexpr std::size_t empty_line_count = 1'000'000;
constexpr std::size_t long_field_length = 32'749;  // with the leading space, the text limit
constexpr std::size_t full_text_line_length = 32'754;  // quote, space, text, quote, CR LF
constexpr int startup_repetitions = 31;

constexpr double wall_ratio_target = 1.3;
constexpr double bytes_ratio_target = 1.2;
constexpr long peak_rss_target_kib = 4 * 1024;
constexpr double startup_cpu_target_ms = 5.0;

// ---------------------------------------------------------------------------
// Case 0: the console's own echo, in-process.

std::string echo_text;  // echo_line_count lines of echo_line_length bytes, no line ends

int echo_program(console::Console& console) {
  const console::UseConsole use(console);
  console::clear_screen();
  const std::string_view all = echo_text;
  for (std::size_t line = 0; line < echo_line_count; ++line) {
    console::print_line(all.substr(line * echo_line_length, echo_line_length));
  }
  return 0;
}

void echo_through_console() {
  std::setlocale(LC_ALL, "");
  const auto terminal = host::Terminal::open();
  if (!terminal) ::_exit(126);
  ::_exit(main_sequence::run_on_terminal(*terminal, echo_program));
}

// ---------------------------------------------------------------------------
// The files: made once, before any run, so that the harness that every child
// is forked from holds little memory (a child pays for tearing down the
// harness's pages when it execs).

// What the program shows around the fields, one row a line as `cat` is given
// it, answers included; `field_rows` are the fields' rows, each ended by a
// line feed.
std::string dialogue_rows(const dialogue::Answers& answers, const std::string& field_rows) {
  const std::vector<std::string> all = dialogue::rows_of(answers);
  const std::size_t up_to_the_fields = dialogue::rows_of(answers, {}, dialogue::text_file_prompt).size();
  std::string rows;
  for (std::size_t row = 0; row < all.size(); ++row) {
    if (row == up_to_the_fields) rows += field_rows;
    rows += all[row] + "\n";
  }
  return rows;
}

std::vector<Answer> dialogue_answers(const dialogue::Answers& answers) {
  std::vector<Answer> typed;
  for (const dialogue::Reply& reply : answers.replies()) typed.push_back({reply.prompt, reply.answer + "\r"});
  return typed;
}

struct BookCase {
  std::string label;
  std::string text_path;
  std::string save_as;
  std::string baseline_path;  // the same rows, for cat
  std::string expected_record;  // checked after each run when not empty
};

std::vector<BookCase> make_book_cases(const scratch::ScratchDir& temp) {
  std::vector<BookCase> cases;
  const auto add = [&](std::string label, std::string name, const std::string& text,
                       const std::string& field_rows, std::string save_as) {
    BookCase each{std::move(label), (temp / (name + ".txt")).string(), std::move(save_as),
                  (temp / (name + ".rows")).string(), {}};
    scratch::write_file(each.text_path, text);
    scratch::write_file(each.baseline_path,
                        dialogue_rows(dialogue::answers(each.text_path, each.save_as), field_rows));
    cases.push_back(std::move(each));
  };

  std::string one_byte_fields, one_byte_rows, collected_text = " ";
  for (std::size_t field = 0; field < field_count; ++field) {
    const char letter = static_cast<char>('a' + field % 26);
    one_byte_fields.append({letter, '\r', '\n'});
    one_byte_rows.append({letter, '\n'});
    collected_text.push_back(letter);
  }
  add("(a) 32,749 one-byte fields", "one_byte_fields", one_byte_fields, one_byte_rows, "NULL:");

  std::string empty_lines;
  for (std::size_t line = 0; line < empty_line_count; ++line) empty_lines.append("\r\n");
  add("(b) 1,000,000 empty lines", "empty_lines", empty_lines, std::string(empty_line_count, '\n'),
      "NULL:");

  const std::string_view sentence = "The quick brown fox jumps over the lazy dog. ";
  std::string long_field;
  while (long_field.size() < long_field_length) long_field.append(sentence);
  long_field.resize(long_field_length);
  add("(c) one 32,749-byte field", "long_field", long_field + "\r\n", long_field + "\n", "NULL:");

  add("(d) (a) saved to a disk file", "saved_fields", one_byte_fields, one_byte_rows,
      (temp / "record.txt").string());
  cases.back().expected_record = "\"Untitled\"\r\n0\r\n0\r\n0\r\n\"" + collected_text + "\"\r\n";
  return cases;
}

// Empty when the record holds what it should; else what is wrong.
std::string check_record(const std::string& path, const std::string& expected) {
  const std::string record = scratch::read_file(path).value_or("");
  if (record == expected) return {};
  const auto fifth = record.rfind("\r\n\"");
  return "the record is " + std::to_string(record.size()) + " bytes, not " +
         std::to_string(expected.size()) + "; line 5 is " +
         std::to_string(fifth == std::string::npos ? 0 : record.size() - fifth - 2) + " bytes";
}

// ---------------------------------------------------------------------------
// Measuring.

double median(std::vector<double> values) {
  if (values.empty()) return -1;
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

struct Runner {
  bench::ChildBody body;
  RunOptions options;
  std::function<std::string()> check;  // after each run: empty when the outcome is right
  bool measure_memory = false;         // one more run, traced at its exit
};

struct Summary {
  double wall_ms = -1;
  double cpu_ms = -1;
  double bytes = -1;
  long peak_rss_kib = -1;
  std::string failure;
};

class Samples {
 public:
  void add(const RunResult& run) {
    walls_.push_back(run.wall_ms);
    cpus_.push_back(run.cpu_ms);
    bytes_.push_back(static_cast<double>(run.bytes));
  }
  void fill(Summary& summary) const {
    summary.wall_ms = median(walls_);
    summary.cpu_ms = median(cpus_);
    summary.bytes = median(bytes_);
  }

 private:
  std::vector<double> walls_, cpus_, bytes_;
};

void run_once(const Runner& runner, Samples& samples, Summary& summary) {
  if (!summary.failure.empty()) return;
  const RunResult run = bench::run_in_pty(runner.body, runner.options);
  if (!run.ended) summary.failure = run.failure;
  if (summary.failure.empty() && runner.check) summary.failure = runner.check();
  samples.add(run);
}

void measure_memory(const Runner& runner, Summary& summary) {
  if (!runner.measure_memory || !summary.failure.empty()) return;
  RunOptions traced = runner.options;
  traced.measure_peak_memory = true;
  const RunResult run = bench::run_in_pty(runner.body, traced);
  if (!run.ended) summary.failure = run.failure;
  summary.peak_rss_kib = run.peak_rss_kib;
}

struct Row {
  std::string label;
  Summary program;
  Summary cat;
  std::string note;
  [[nodiscard]] double wall_ratio() const { return program.wall_ms / cat.wall_ms; }
  [[nodiscard]] double bytes_ratio() const { return program.bytes / cat.bytes; }
};

// The program and cat take turns, run by run.
Row compare(std::string label, const Runner& program, const Runner& cat, int repetitions) {
  Row row;
  row.label = std::move(label);
  Samples program_samples, cat_samples;
  for (int repetition = 0; repetition < repetitions; ++repetition) {
    run_once(program, program_samples, row.program);
    run_once(cat, cat_samples, row.cat);
  }
  program_samples.fill(row.program);
  cat_samples.fill(row.cat);
  measure_memory(program, row.program);
  measure_memory(cat, row.cat);
  return row;
}

std::string kib(long value) { return value < 0 ? "-" : std::to_string(value); }

const char* verdict(bool pass) { return pass ? "pass" : "MISS"; }
const char* verdict(bool measured, bool pass) { return measured ? verdict(pass) : "not measured"; }

}  // namespace

int main(int argc, char** argv) {
  const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
  const std::string program = argc > 2 ? argv[2] : MKBOOK_BINARY;
  const scratch::ScratchDir temp("mkbook-bench");

  const std::string echo_rows_path = (temp / "echo.rows").string();
  {
    std::string echo_rows;
    for (int line = 1; line <= echo_line_count; ++line) {
      char text[echo_line_length + 1];
      std::snprintf(text, sizeof text, "line %07d", line);
      echo_text.append(text, echo_line_length);
      echo_rows.append(text, echo_line_length).push_back('\n');
    }
    scratch::write_file(echo_rows_path, echo_rows);
  }
  const std::vector<BookCase> book_cases = make_book_cases(temp);

  std::vector<Row> rows;
  rows.push_back(compare("(0) console echo, 100,000 lines", {echo_through_console, {}, {}, false},
                         {bench::exec_program({"cat", echo_rows_path}), {}, {}, false}, repetitions));
  {
    char note[64];
    std::snprintf(note, sizeof note, "bytes a line: %.2f (cat %.2f)", rows.back().program.bytes / echo_line_count,
                  rows.back().cat.bytes / echo_line_count);
    rows.back().note = note;
  }
  for (const BookCase& each : book_cases) {
    const std::vector<Answer> typed = dialogue_answers(dialogue::answers(each.text_path, each.save_as));
    std::function<std::string()> check;
    if (!each.expected_record.empty()) {
      check = [&each] { return check_record(each.save_as, each.expected_record); };
    }
    rows.push_back(compare(each.label,
                           {bench::exec_program({program}), {typed}, check, true},
                           {bench::exec_program({"cat", each.baseline_path}), {}, {}, true}, repetitions));
    if (!each.expected_record.empty()) {
      rows.back().note = "record checked after every run: " + std::to_string(each.expected_record.size()) +
                         " bytes, line 5 = " + std::to_string(full_text_line_length) +
                         " bytes incl. quotes and CR LF";
    }
  }

  // Start-up: the child's CPU clock once it sleeps waiting for the key of
  // "Title:", and a whole run that ends at once (Enter, 1, 1 and Enter: no
  // text file), next to `true` in the same harness.
  std::vector<double> first_prompt_cpu, short_cpu, short_wall, true_cpu;
  std::string startup_failure;
  long startup_peak_kib = -1;
  const std::vector<Answer> short_dialogue = {
      {"Title:", "\r"}, {"Intro:", "1\r"}, {"Style:", "1\r"}, {"File with Text:", "\r"}};
  for (int repetition = 0; repetition < startup_repetitions && startup_failure.empty(); ++repetition) {
    const RunResult run = bench::run_in_pty(bench::exec_program({program}), {short_dialogue, false, true});
    if (!run.ended) startup_failure = run.failure;
    first_prompt_cpu.push_back(run.first_prompt_cpu_ms);
    short_cpu.push_back(run.cpu_ms);
    short_wall.push_back(run.wall_ms);
    true_cpu.push_back(bench::run_in_pty(bench::exec_program({"true"}), {}).cpu_ms);
  }
  if (startup_failure.empty()) {
    const RunResult run = bench::run_in_pty(bench::exec_program({program}), {short_dialogue, true, false});
    if (!run.ended) startup_failure = run.failure;
    startup_peak_kib = run.peak_rss_kib;
  }

  // The table.
  std::printf("\nmkbook terminal benchmark: %s\n", program.c_str());
  std::printf("25 x 80 pty, TERM=xterm-256color, LANG=C.UTF-8; medians of %d runs each, program and cat "
              "taking turns\n\n",
              repetitions);
  std::printf("%-33s %8s %8s %8s %8s %9s %9s %9s %8s %8s\n", "case", "wall ms", "cat ms", "wall/cat",
              "CPU ms", "bytes", "cat bytes", "bytes/cat", "RSS KiB", "cat RSS");
  double worst_wall = 0, worst_bytes = 0;
  long peak_kib = startup_peak_kib;
  bool all_ran = startup_failure.empty();
  for (const Row& row : rows) {
    worst_wall = std::max(worst_wall, row.wall_ratio());
    worst_bytes = std::max(worst_bytes, row.bytes_ratio());
    peak_kib = std::max(peak_kib, row.program.peak_rss_kib);
    std::printf("%-33s %8.1f %8.1f %7.2f%s %8.1f %9.0f %9.0f %8.2f%s %8s %8s\n", row.label.c_str(),
                row.program.wall_ms, row.cat.wall_ms, row.wall_ratio(),
                row.wall_ratio() <= wall_ratio_target ? " " : "*", row.program.cpu_ms, row.program.bytes,
                row.cat.bytes, row.bytes_ratio(), row.bytes_ratio() <= bytes_ratio_target ? " " : "*",
                kib(row.program.peak_rss_kib).c_str(), kib(row.cat.peak_rss_kib).c_str());
    if (!row.note.empty()) std::printf("%-33s   %s\n", "", row.note.c_str());
    for (const std::string* failure : {&row.program.failure, &row.cat.failure}) {
      if (failure->empty()) continue;
      all_ran = false;
      std::printf("%-33s   FAILED: %s\n", "", failure->c_str());
    }
  }
  std::printf("%-33s   (* misses its target; RSS of case 0 is the harness's own fork: not shown)\n", "");

  const double first_prompt_ms = median(first_prompt_cpu);
  std::printf("\nstart-up, medians of %d runs:\n", startup_repetitions);
  std::printf("  CPU until \"Title:\" waits for its key  %6.2f ms  the child's CPU clock (clock_getcpuclockid),\n"
              "                                                 read once it sleeps in the read of the key\n",
              first_prompt_ms);
  std::printf("  whole run Enter, 1, 1, Enter           %6.2f ms CPU (wait4 user+sys), %.2f ms wall\n",
              median(short_cpu), median(short_wall));
  std::printf("  `true` in the same harness             %6.2f ms CPU: fork, exec and libc alone\n",
              median(true_cpu));
  if (!startup_failure.empty()) std::printf("  FAILED: %s\n", startup_failure.c_str());
  std::printf("\npeak RSS of the program over every run above: %s KiB: VmHWM read at its exit (a ptrace\n"
              "  exit stop); wait4's ru_maxrss is not used, as a forked child inherits the harness's mark\n",
              kib(peak_kib).c_str());

  std::printf("\ntargets:\n");
  std::printf("  wall time / cat <= %.1f in every case   worst %6.2f     %s\n", wall_ratio_target, worst_wall,
              verdict(worst_wall <= wall_ratio_target));
  std::printf("  bytes / cat     <= %.1f in every case   worst %6.2f     %s\n", bytes_ratio_target,
              worst_bytes, verdict(worst_bytes <= bytes_ratio_target));
  std::printf("  peak RSS        <  %ld KiB                    %6s KiB %s\n", peak_rss_target_kib,
              kib(peak_kib).c_str(), verdict(peak_kib >= 0, peak_kib < peak_rss_target_kib));
  std::printf("  start-up CPU    <  %.0f ms                      %6.2f ms  %s\n", startup_cpu_target_ms,
              first_prompt_ms, verdict(first_prompt_ms >= 0, first_prompt_ms < startup_cpu_target_ms));
  if (!all_ran) std::printf("\nsome runs FAILED (see above)\n");
  return all_ran ? 0 : 1;
}
