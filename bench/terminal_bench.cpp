// The terminal benchmark: the program's output and start-up against `cat`
// of the same rows and against the floor program (the same dialogue in the
// fewest system calls), each run in a fresh 25 x 80 pseudo-terminal whose
// master is drained as fast as it gives bytes.
//
//   mkbook_bench [repetitions [binary [baseline]]]
//
// Repetitions are 15 by default; the table shows medians, the program's,
// cat's and the floors' runs taking turns so that all see the same machine.
// The binary is the one built beside the benchmark unless another is named
// (to compare builds: the hashes of what each case showed must then match).
// A baseline binary, an earlier build, takes its turn in the start-up runs
// too, so that a change's gain at start is measured in one run.
// Case 0 runs the console and the terminal renderer in-process, in a forked
// child whose controlling terminal is the pseudo-terminal; the other cases
// run the binary and type its answers as its prompts show. Every run works
// in the benchmark's scratch directory, so that the names typed, and with
// them the bytes shown, are the same from one benchmark run to the next.
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.hpp"
#include "host/glyphs.hpp"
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
constexpr int memory_repetitions = 5;

constexpr double wall_ratio_target = 1.3;  // where a case names none of its own
constexpr double bytes_ratio_target = 1.2;
constexpr long peak_rss_target_kib = 2560;
constexpr long rss_growth_target_kib = 64;  // (b) against (c): 60 times the bytes, 10^6 fields against one
constexpr double first_prompt_target_ms = 1.4;
constexpr double first_prompt_cpu_target_ms = 1.0;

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
  host::take_character_set_when_needed();  // as the program does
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
  double wall_target = wall_ratio_target;  // wall time / cat
  std::string expected_record;  // checked after each run when not empty
};

// The files are made in the working directory (the scratch directory), and
// named there by their bare names.
std::vector<BookCase> make_book_cases() {
  std::vector<BookCase> cases;
  const auto add = [&](std::string label, const std::string& name, const std::string& text,
                       const std::string& field_rows, std::string save_as, double wall_target) {
    BookCase each{std::move(label), name + ".txt", std::move(save_as), name + ".rows", wall_target, {}};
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
  add("(a) 32,749 one-byte fields", "one_byte_fields", one_byte_fields, one_byte_rows, "NULL:", 0.5);

  std::string empty_lines;
  for (std::size_t line = 0; line < empty_line_count; ++line) empty_lines.append("\r\n");
  add("(b) 1,000,000 empty lines", "empty_lines", empty_lines, std::string(empty_line_count, '\n'),
      "NULL:", 0.5);

  const std::string_view sentence = "The quick brown fox jumps over the lazy dog. ";
  std::string long_field;
  while (long_field.size() < long_field_length) long_field.append(sentence);
  long_field.resize(long_field_length);
  add("(c) one 32,749-byte field", "long_field", long_field + "\r\n", long_field + "\n", "NULL:", 1.3);

  add("(d) (a) saved to a disk file", "saved_fields", one_byte_fields, one_byte_rows, "record.txt", 1.1);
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
  bool measure_memory = false;         // a few more runs, traced at their exit
};

struct Summary {
  double wall_ms = -1;
  double cpu_ms = -1;
  double bytes = -1;
  long peak_rss_kib = -1;     // the median of the traced runs' high-water marks
  long highest_rss_kib = -1;  // the highest of them
  std::uint64_t bytes_hash = 0;  // of the first run's output
  bool output_varies = false;    // a later run showed other bytes
  std::string failure;
};

class Samples {
 public:
  void add(const RunResult& run) {
    walls_.push_back(run.wall_ms);
    cpus_.push_back(run.cpu_ms);
    bytes_.push_back(static_cast<double>(run.bytes));
    hashes_.push_back(run.bytes_hash);
  }
  void fill(Summary& summary) const {
    summary.wall_ms = median(walls_);
    summary.cpu_ms = median(cpus_);
    summary.bytes = median(bytes_);
    if (hashes_.empty()) return;
    summary.bytes_hash = hashes_.front();
    summary.output_varies = std::any_of(hashes_.begin(), hashes_.end(),
                                        [&](std::uint64_t hash) { return hash != hashes_.front(); });
  }

 private:
  std::vector<double> walls_, cpus_, bytes_;
  std::vector<std::uint64_t> hashes_;
};

void run_once(const Runner& runner, Samples& samples, Summary& summary) {
  if (!summary.failure.empty()) return;
  const RunResult run = bench::run_in_pty(runner.body, runner.options);
  if (!run.ended) summary.failure = run.failure;
  if (summary.failure.empty() && runner.check) summary.failure = runner.check();
  samples.add(run);
}

// The median of a few traced runs: which pages of the shared libraries a run
// finds in the page cache, and so maps with the page it touches, moves the
// high-water mark by some tens of KiB from one run to the next.
void measure_memory(const Runner& runner, Summary& summary) {
  if (!runner.measure_memory || !summary.failure.empty()) return;
  RunOptions traced = runner.options;
  traced.measure_peak_memory = true;
  std::vector<double> peaks;
  for (int run_number = 0; run_number < memory_repetitions; ++run_number) {
    const RunResult run = bench::run_in_pty(runner.body, traced);
    if (!run.ended) {
      summary.failure = run.failure;
      return;
    }
    if (runner.check) summary.failure = runner.check();
    if (!summary.failure.empty()) return;
    if (run.peak_rss_kib < 0) return;  // ptrace refused: not measured
    peaks.push_back(static_cast<double>(run.peak_rss_kib));
  }
  summary.peak_rss_kib = static_cast<long>(median(peaks));
  summary.highest_rss_kib = static_cast<long>(*std::max_element(peaks.begin(), peaks.end()));
}

struct Row {
  std::string label;
  double wall_target = wall_ratio_target;
  Summary program;
  Summary cat;
  Summary floor;  // not run for case 0, which is no dialogue
  Summary kept;   // the floor with what the rules keep (neither for case 0)
  std::string note;
  [[nodiscard]] double wall_ratio() const { return program.wall_ms / cat.wall_ms; }
  [[nodiscard]] double floor_ratio() const { return program.wall_ms / floor.wall_ms; }
  [[nodiscard]] double kept_ratio() const { return program.wall_ms / kept.wall_ms; }
  [[nodiscard]] double bytes_ratio() const { return program.bytes / cat.bytes; }
};

// The dialogue's floors: the bare one, and the one with what the rules keep.
struct Floors {
  const Runner* bare = nullptr;
  const Runner* kept = nullptr;
};

// The program, cat and the floors take turns, run by run.
Row compare(std::string label, double wall_target, const Runner& program, const Runner& cat, Floors floors,
            int repetitions) {
  Row row;
  row.label = std::move(label);
  row.wall_target = wall_target;
  Samples program_samples, cat_samples, floor_samples, kept_samples;
  for (int repetition = 0; repetition < repetitions; ++repetition) {
    run_once(program, program_samples, row.program);
    run_once(cat, cat_samples, row.cat);
    if (floors.bare != nullptr) run_once(*floors.bare, floor_samples, row.floor);
    if (floors.kept != nullptr) run_once(*floors.kept, kept_samples, row.kept);
  }
  program_samples.fill(row.program);
  cat_samples.fill(row.cat);
  floor_samples.fill(row.floor);
  kept_samples.fill(row.kept);
  measure_memory(program, row.program);
  measure_memory(cat, row.cat);
  if (floors.bare != nullptr) measure_memory(*floors.bare, row.floor);
  return row;
}

// Start-up of one binary: how long after its exec "Title:" shows, its CPU
// once it waits for that key, and a whole run that reads no text.
struct StartupSamples {
  std::vector<double> first_prompt, first_prompt_cpu, short_cpu, short_wall;
  std::string failure;
  void add(const RunResult& run) {
    if (!run.ended && failure.empty()) failure = run.failure;
    first_prompt.push_back(run.first_prompt_ms);
    first_prompt_cpu.push_back(run.first_prompt_cpu_ms);
    short_cpu.push_back(run.cpu_ms);
    short_wall.push_back(run.wall_ms);
  }
};

std::string milliseconds(double value) {
  if (value < 0) return "-";
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}

std::string ratio(double value) {
  if (!(value >= 0)) return "-";
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", value);
  return text;
}

std::string megabytes_a_second(double value) { return milliseconds(value); }  // one decimal, "-" for none

std::string kib(long value) { return value < 0 ? "-" : std::to_string(value); }

const char* verdict(bool pass) { return pass ? "pass" : "MISS"; }
const char* verdict(bool measured, bool pass) { return measured ? verdict(pass) : "not measured"; }

// ---------------------------------------------------------------------------
// Without questions: a full book to a disk file against cat copying the same
// text file to a file, long texts split into volumes, and prose split into
// volumes as it comes through a pipe on standard input.

constexpr double batch_wall_ratio_target = 1.5;
constexpr double split_slope_spread_target = 1.5;  // largest over smallest ms per added MiB
constexpr long split_rss_spread_target_kib = 256;  // largest over smallest peak
constexpr std::size_t split_line_length = 78;      // then CR LF: one field a line
constexpr std::size_t fields_per_volume = (32'750 - 1) / split_line_length;

struct SplitCase {
  std::size_t mebibytes;
  std::string text_path;
  std::string output_path;  // the volumes are its name with -1, -2, ...
  std::size_t volumes;
};

// Written a line at a time, so that the harness never holds the text: every
// child forked from it would pay for its pages.
SplitCase make_split_case(const scratch::ScratchDir& temp, std::size_t mebibytes) {
  const std::string name = "split-" + std::to_string(mebibytes);
  SplitCase each{mebibytes, (temp / (name + ".txt")).string(), (temp / (name + "-book.txt")).string(), 0};
  std::ofstream out(each.text_path, std::ios::binary);
  const std::size_t lines = mebibytes * 1024 * 1024 / (split_line_length + 2);
  std::string line(split_line_length, 'x');
  line += "\r\n";
  for (std::size_t i = 0; i < lines; ++i) {
    line[0] = static_cast<char>('a' + i % 26);
    out.write(line.data(), static_cast<std::streamsize>(line.size()));
  }
  each.volumes = (lines + fields_per_volume - 1) / fields_per_volume;
  return each;
}

std::string volume_path(const SplitCase& each, std::size_t number) {
  const std::string& output = each.output_path;
  return output.substr(0, output.size() - 4) + "-" + std::to_string(number) + ".txt";
}

// Empty when exactly the expected volumes are there, the last one a record.
std::string check_volumes(const SplitCase& each) {
  if (!std::filesystem::exists(volume_path(each, each.volumes)) ||
      std::filesystem::exists(volume_path(each, each.volumes + 1))) {
    return "not " + std::to_string(each.volumes) + " volumes";
  }
  const std::string last = scratch::read_file(volume_path(each, each.volumes)).value_or("");
  return last.ends_with("\"\r\n") ? "" : "the last volume is not a record";
}

struct SplitRow {
  SplitCase each;
  Summary program;
};

// --split reading prose from a pipe on standard input, against `cat` reading
// the same bytes from the same kind of pipe into a file: in both runs a
// `cat` of the text file, forked by the run's child, writes into the pipe.

constexpr double pipe_rate_target_mb_s = 200;  // 10^6 bytes a second of wall time
constexpr std::size_t pipe_small_mebibytes = 10;  // its peak RSS against the large one's: flat
constexpr std::size_t pipe_large_mebibytes = 100;

// Prose, the same bytes on every run: sentences of 6 to 20 words from a fixed
// list with a comma after some words (a field ends there), lines broken
// between words at 40 to 110 bytes and ended by CR LF, now and then an empty
// line between paragraphs. A fixed generator rather than <random>'s
// distributions, whose results differ between libraries; written a line at a
// time (see make_split_case).
SplitCase make_prose_case(const scratch::ScratchDir& temp, std::size_t mebibytes) {
  static constexpr std::array<std::string_view, 40> words = {
      "the",     "of",      "and",      "a",       "to",     "in",         "was",    "he",
      "that",    "it",      "her",      "his",     "with",   "as",         "had",    "for",
      "at",      "which",   "not",      "but",     "river",  "morning",    "house",  "letter",
      "window",  "silence", "evening",  "carriage", "road",  "garden",     "walked", "answered",
      "looked",  "slowly",  "without",  "before",  "quiet",  "everything", "old",    "remembered"};
  std::uint64_t state = 0x9e3779b97f4a7c15;
  const auto below = [&state](std::size_t bound) {
    state = state * 6364136223846793005u + 1442695040888963407u;
    return static_cast<std::size_t>((state >> 33) % bound);
  };
  const std::string name = "prose-" + std::to_string(mebibytes);
  SplitCase each{mebibytes, (temp / (name + ".txt")).string(), (temp / (name + "-book.txt")).string(), 0};
  std::ofstream out(each.text_path, std::ios::binary);
  const std::size_t size = mebibytes * 1024 * 1024;
  std::size_t written = 0, line_length = 40 + below(71), words_left = 0;
  std::string line;
  const auto end_line = [&] {
    line += "\r\n";
    out.write(line.data(), static_cast<std::streamsize>(line.size()));
    written += line.size();
    line.clear();
    line_length = 40 + below(71);
  };
  while (written < size) {
    const bool first = words_left == 0;
    if (first) words_left = 6 + below(15);
    const std::string_view word = words[below(words.size())];
    if (!line.empty()) line += ' ';
    line += first ? static_cast<char>(word[0] - 'a' + 'A') : word[0];
    line += word.substr(1);
    if (--words_left == 0) {
      line += '.';
    } else if (below(6) == 0) {
      line += ',';
    }
    if (line.size() >= line_length) end_line();
    if (words_left == 0 && below(12) == 0) {
      if (!line.empty()) end_line();
      end_line();  // the empty line between paragraphs
    }
  }
  if (!line.empty()) end_line();
  return each;
}

// The child's standard input a pipe that a `cat` of the file fills, then
// the reader. The reader's wait4 CPU leaves the writer out (it never waits
// for it); the run ends only once the writer has closed the pipe, and so
// after it has ended.
bench::ChildBody from_pipe(const std::string& text_path, bench::ChildBody reader) {
  return [writer = bench::exec_program({"cat", text_path}), reader = std::move(reader)] {
    int ends[2];
    if (::pipe(ends) != 0) ::_exit(126);
    const pid_t pid = ::fork();
    if (pid < 0) ::_exit(126);
    const bool writes = pid == 0;
    if (writes ? ::dup2(ends[1], 1) < 0 : ::dup2(ends[0], 0) < 0) ::_exit(126);
    ::close(ends[0]);
    ::close(ends[1]);  // the reader's end of file comes with the writer's close alone
    writes ? writer() : reader();
  };
}

// The volumes made, counted and then removed, so that every run creates
// them afresh. Empty when they are as many as the first run made (counted
// then) and the last one is a record.
std::string take_volumes(SplitCase& each) {
  std::size_t made = 0;
  while (std::filesystem::exists(volume_path(each, made + 1))) ++made;
  if (each.volumes == 0) each.volumes = made;
  std::string failure = made == 0 ? "no volumes" : check_volumes(each);
  for (std::size_t number = 1; number <= made; ++number) std::filesystem::remove(volume_path(each, number));
  return failure;
}

struct PipeRow {
  SplitCase each;
  double megabytes = 0;  // 10^6 bytes
  Row row;
  // -1 for a run that failed (killed, say): its time says nothing of the rate.
  [[nodiscard]] double rate_of(const Summary& run) const {
    return run.failure.empty() ? megabytes / (run.wall_ms / 1e3) : -1;
  }
  [[nodiscard]] double rate() const { return rate_of(row.program); }
  [[nodiscard]] double cat_rate() const { return rate_of(row.cat); }
};

PipeRow split_from_pipe(const std::string& program, const scratch::ScratchDir& temp, std::size_t mebibytes,
                        int repetitions) {
  PipeRow pipe{make_prose_case(temp, mebibytes), 0, {}};
  pipe.megabytes = static_cast<double>(std::filesystem::file_size(pipe.each.text_path)) / 1e6;
  const std::string copy = (temp / "pipe-copy.txt").string();
  SplitCase& each = pipe.each;
  const Runner split{from_pipe(each.text_path, bench::exec_program({program, "--split", "-t", "Bench", "-o",
                                                                     each.output_path, "-"})),
                     {},
                     [&each] { return take_volumes(each); },
                     true};
  const Runner cat{from_pipe(each.text_path, bench::exec_program_to_file({"cat"}, copy)),
                   {},
                   [copy] {
                     std::error_code ignored;
                     std::filesystem::remove(copy, ignored);  // not emptied inside the next run
                     return std::string();
                   },
                   false};
  char label[64];
  std::snprintf(label, sizeof label, "%zu MiB", mebibytes);
  pipe.row = compare(label, 0, split, cat, {}, repetitions);
  std::filesystem::remove(each.text_path);
  return pipe;
}

int run_without_questions(const std::string& program, const std::vector<BookCase>& book_cases,
                          const scratch::ScratchDir& temp, int repetitions) {
  std::printf("\nwithout questions: the program in a pty, nothing drawn; medians of %d runs\n\n", repetitions);
  std::printf("%-33s %8s %8s %8s %8s %8s %8s\n", "case", "wall ms", "cat ms", "wall/cat", "CPU ms", "RSS KiB",
              "cat RSS");
  bool all_ran = true;
  double worst_wall = 0;
  for (const BookCase& each : book_cases) {
    if (each.label.starts_with("(d)")) continue;  // (a) saved again
    const std::string record = (temp / "batch-record.txt").string();
    const std::function<std::string()> check = [record] {
      return scratch::read_file(record).value_or("").ends_with("\"\r\n") ? "" : "the record is not whole";
    };
    const Row row = compare(each.label + " to a file", batch_wall_ratio_target,
                            {bench::exec_program({program, "-o", record, each.text_path}), {}, check, true},
                            {bench::exec_program_to_file({"cat", each.text_path}, (temp / "batch-copy.txt").string()), {}, {}, true},
                            {}, repetitions);
    worst_wall = std::max(worst_wall, row.wall_ratio());
    std::printf("%-33s %8.1f %8.1f %7.2f%s %8.1f %8s %8s\n", row.label.c_str(), row.program.wall_ms,
                row.cat.wall_ms, row.wall_ratio(), row.wall_ratio() <= batch_wall_ratio_target ? " " : "*",
                row.program.cpu_ms, kib(row.program.peak_rss_kib).c_str(), kib(row.cat.peak_rss_kib).c_str());
    for (const std::string* failure : {&row.program.failure, &row.cat.failure}) {
      if (failure->empty()) continue;
      all_ran = false;
      std::printf("%-33s   FAILED: %s\n", "", failure->c_str());
    }
  }

  std::vector<SplitRow> splits;
  for (const std::size_t mebibytes : {std::size_t{1}, std::size_t{2}, std::size_t{5}, std::size_t{10}}) {
    SplitRow row{make_split_case(temp, mebibytes), {}};
    const Runner runner{bench::exec_program({program, "--split", "-o", row.each.output_path, row.each.text_path}),
                        {},
                        [&row] { return check_volumes(row.each); },
                        true};
    Samples samples;
    for (int repetition = 0; repetition < repetitions; ++repetition) run_once(runner, samples, row.program);
    samples.fill(row.program);
    measure_memory(runner, row.program);
    splits.push_back(row);
  }
  std::printf("\n%-33s %8s %8s %10s %8s\n", "--split, 78-byte fields", "wall ms", "CPU ms", "ms per MiB", "RSS KiB");
  double smallest_slope = 1e9, largest_slope = 0;
  long smallest_rss = -1, largest_rss = -1;
  for (std::size_t i = 0; i < splits.size(); ++i) {
    const SplitRow& row = splits[i];
    std::string slope = "-";
    if (i > 0) {
      const double added = static_cast<double>(row.each.mebibytes - splits[i - 1].each.mebibytes);
      const double per_mib = (row.program.wall_ms - splits[i - 1].program.wall_ms) / added;
      smallest_slope = std::min(smallest_slope, per_mib);
      largest_slope = std::max(largest_slope, per_mib);
      char text[32];
      std::snprintf(text, sizeof text, "%.1f", per_mib);
      slope = text;
    }
    const long rss = row.program.peak_rss_kib;
    smallest_rss = smallest_rss < 0 ? rss : std::min(smallest_rss, rss);
    largest_rss = std::max(largest_rss, rss);
    char label[64];
    std::snprintf(label, sizeof label, "%zu MiB, %zu volumes", row.each.mebibytes, row.each.volumes);
    std::printf("%-33s %8.1f %8.1f %10s %8s\n", label, row.program.wall_ms, row.program.cpu_ms, slope.c_str(),
                kib(rss).c_str());
    if (!row.program.failure.empty()) {
      all_ran = false;
      std::printf("%-33s   FAILED: %s\n", "", row.program.failure.c_str());
    }
  }
  std::printf("%-33s   ms per MiB: between each size and the one before it\n", "");

  std::vector<PipeRow> pipes;
  for (const std::size_t mebibytes : {pipe_small_mebibytes, pipe_large_mebibytes}) {
    pipes.push_back(split_from_pipe(program, temp, mebibytes, repetitions));
  }
  std::printf("\n%-33s %8s %8s %8s %8s %8s %8s %8s\n", "--split -t Bench -o OUT - <pipe", "wall ms", "cat ms",
              "wall/cat", "MB/s", "cat MB/s", "CPU ms", "RSS KiB");
  for (const PipeRow& pipe : pipes) {
    char label[64];
    std::snprintf(label, sizeof label, "%s prose, %zu volumes", pipe.row.label.c_str(), pipe.each.volumes);
    std::printf("%-33s %8.1f %8.1f %8.2f %8s %8s %8.1f %8s\n", label, pipe.row.program.wall_ms,
                pipe.row.cat.wall_ms, pipe.row.wall_ratio(), megabytes_a_second(pipe.rate()).c_str(),
                megabytes_a_second(pipe.cat_rate()).c_str(), pipe.row.program.cpu_ms,
                kib(pipe.row.program.peak_rss_kib).c_str());
    for (const std::string* failure : {&pipe.row.program.failure, &pipe.row.cat.failure}) {
      if (failure->empty()) continue;
      all_ran = false;
      std::printf("%-33s   FAILED: %s\n", "", failure->c_str());
    }
  }
  std::printf("%-33s   cat: `cat FILE | cat >COPY`, the same writer, the same pipe; MB/s: 10^6 bytes a second\n",
              "");
  const PipeRow& small_pipe = pipes.front();
  const PipeRow& large_pipe = pipes.back();
  const long pipe_rss_spread = large_pipe.row.program.peak_rss_kib - small_pipe.row.program.peak_rss_kib;
  const bool pipe_rss_measured =
      small_pipe.row.program.peak_rss_kib >= 0 && large_pipe.row.program.peak_rss_kib >= 0;

  const double slope_spread = largest_slope / smallest_slope;
  const bool rss_measured = smallest_rss >= 0;
  std::printf("\ntargets without questions:\n");
  std::printf("  wall time / cat <= %.1f for a full book  worst %6.2f     %s\n", batch_wall_ratio_target, worst_wall,
              verdict(worst_wall <= batch_wall_ratio_target));
  std::printf("  --split linear: ms per MiB within x%.1f  spread %5.2f     %s\n", split_slope_spread_target,
              slope_spread, verdict(slope_spread <= split_slope_spread_target));
  std::printf("  --split peak RSS apart by < %ld KiB       %6ld KiB %s\n", split_rss_spread_target_kib,
              largest_rss - smallest_rss,
              verdict(rss_measured, largest_rss - smallest_rss < split_rss_spread_target_kib));
  std::printf("  --split from a pipe >= %.0f MB/s (%zu MiB)  %6s MB/s  %s\n", pipe_rate_target_mb_s,
              pipe_large_mebibytes, megabytes_a_second(large_pipe.rate()).c_str(),
              verdict(large_pipe.rate() >= pipe_rate_target_mb_s));
  const std::string pipe_rss_text = pipe_rss_measured ? std::to_string(pipe_rss_spread) : "-";
  std::printf("  --split from a pipe: RSS at %zu and %zu MiB < %ld KiB apart %5s KiB %s\n", pipe_small_mebibytes,
              pipe_large_mebibytes, split_rss_spread_target_kib, pipe_rss_text.c_str(),
              verdict(pipe_rss_measured, std::labs(pipe_rss_spread) < split_rss_spread_target_kib));
  if (!all_ran) std::printf("\nsome runs without questions FAILED (see above)\n");
  return all_ran ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
  const std::string program = std::filesystem::absolute(argc > 2 ? argv[2] : MKBOOK_BINARY).string();
  const std::string baseline = argc > 3 ? std::filesystem::absolute(argv[3]).string() : std::string();
  const std::string floor_program = MKBOOK_FLOOR;
  const std::string kept_floor_program = MKBOOK_FLOOR_KEPT;
  const scratch::ScratchDir temp("mkbook-bench");
  std::filesystem::current_path(temp.path());

  const std::string echo_rows_path = "echo.rows";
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
  const std::vector<BookCase> book_cases = make_book_cases();

  std::vector<Row> rows;
  rows.push_back(compare("(0) console echo, 100,000 lines", wall_ratio_target,
                         {echo_through_console, {}, {}, false},
                         {bench::exec_program({"cat", echo_rows_path}), {}, {}, false}, {}, repetitions));
  {
    char note[64];
    std::snprintf(note, sizeof note, "bytes a line: %.2f (cat %.2f)", rows.back().program.bytes / echo_line_count,
                  rows.back().cat.bytes / echo_line_count);
    rows.back().note = note;
  }
  // Every later child is forked from the harness and tears its pages down
  // at its exec: the harness keeps few.
  std::string().swap(echo_text);
  for (const BookCase& each : book_cases) {
    std::function<std::string()> check;
    if (!each.expected_record.empty()) {
      check = [&each] { return check_record(each.save_as, each.expected_record); };
    }
    const std::vector<Answer> answers = dialogue_answers(dialogue::answers(each.text_path, each.save_as));
    const Runner floor{bench::exec_program({floor_program}), {answers}, check, true};
    const Runner kept{bench::exec_program({kept_floor_program}), {answers}, check, false};
    rows.push_back(compare(each.label, each.wall_target, {bench::exec_program({program}), {answers}, check, true},
                           {bench::exec_program({"cat", each.baseline_path}), {}, {}, true}, {&floor, &kept},
                           repetitions));
    if (!each.expected_record.empty()) {
      rows.back().note = "record checked after every run: " + std::to_string(each.expected_record.size()) +
                         " bytes, line 5 = " + std::to_string(full_text_line_length) +
                         " bytes incl. quotes and CR LF";
    }
  }

  // Start-up: the program and the floor taking turns, with `true` in the
  // same harness for fork, exec and libc alone.
  StartupSamples program_startup, floor_startup, kept_startup, baseline_startup;
  std::vector<double> true_cpu;
  long startup_peak_kib = -1;
  const std::vector<Answer> short_dialogue = {
      {"Title:", "\r"}, {"Intro:", "1\r"}, {"Style:", "1\r"}, {"File with Text:", "\r"}};
  for (int repetition = 0; repetition < startup_repetitions && program_startup.failure.empty(); ++repetition) {
    program_startup.add(bench::run_in_pty(bench::exec_program({program}), {short_dialogue, false, true}));
    floor_startup.add(bench::run_in_pty(bench::exec_program({floor_program}), {short_dialogue, false, true}));
    kept_startup.add(bench::run_in_pty(bench::exec_program({kept_floor_program}), {short_dialogue, false, true}));
    if (!baseline.empty()) {
      baseline_startup.add(bench::run_in_pty(bench::exec_program({baseline}), {short_dialogue, false, true}));
    }
    true_cpu.push_back(bench::run_in_pty(bench::exec_program({"true"}), {}).cpu_ms);
  }
  if (program_startup.failure.empty()) {
    const RunResult run = bench::run_in_pty(bench::exec_program({program}), {short_dialogue, true, false});
    if (!run.ended) program_startup.failure = run.failure;
    startup_peak_kib = run.peak_rss_kib;
  }

  // The table.
  std::printf("\nmkbook terminal benchmark: %s\n", program.c_str());
  std::printf("25 x 80 pty, TERM=xterm-256color, LANG=C.UTF-8; medians of %d runs each, program, cat and "
              "the floors taking turns\n\n",
              repetitions);
  std::printf("%-33s %8s %7s %8s %8s %8s %8s %6s %7s %8s %9s %8s %8s %8s %8s\n", "case", "wall ms", "cat ms",
              "floor ms", "kept ms", "wall/cat", "/floor", "/kept", "CPU ms", "bytes", "bytes/cat", "RSS KiB",
              "cat RSS", "floor", "target");
  double worst_bytes = 0;
  bool all_walls_pass = true;
  long peak_kib = startup_peak_kib;
  bool all_ran = program_startup.failure.empty() && floor_startup.failure.empty() && kept_startup.failure.empty();
  for (const Row& row : rows) {
    const bool wall_pass = row.wall_ratio() <= row.wall_target;
    all_walls_pass = all_walls_pass && wall_pass;
    worst_bytes = std::max(worst_bytes, row.bytes_ratio());
    peak_kib = std::max(peak_kib, row.program.highest_rss_kib);
    std::printf("%-33s %8.1f %7.1f %8s %8s %7.2f%s %8s %6s %7.1f %8.0f %8.2f%s %8s %8s %8s %8.1f\n",
                row.label.c_str(), row.program.wall_ms, row.cat.wall_ms, milliseconds(row.floor.wall_ms).c_str(),
                milliseconds(row.kept.wall_ms).c_str(), row.wall_ratio(), wall_pass ? " " : "*",
                ratio(row.floor_ratio()).c_str(), ratio(row.kept_ratio()).c_str(), row.program.cpu_ms, row.program.bytes,
                row.bytes_ratio(), row.bytes_ratio() <= bytes_ratio_target ? " " : "*",
                kib(row.program.peak_rss_kib).c_str(), kib(row.cat.peak_rss_kib).c_str(),
                kib(row.floor.peak_rss_kib).c_str(), row.wall_target);
    if (!row.note.empty()) std::printf("%-33s   %s\n", "", row.note.c_str());
    for (const std::string* failure : {&row.program.failure, &row.cat.failure, &row.floor.failure, &row.kept.failure}) {
      if (failure->empty()) continue;
      all_ran = false;
      std::printf("%-33s   FAILED: %s\n", "", failure->c_str());
    }
  }
  std::printf("%-33s   (* misses its target; RSS of case 0 is the harness's own fork: not shown;\n"
              "%-33s    kept: the floor with what the rules keep, the shared libtinfo's setupterm and the\n"
              "%-33s    program's 56 signal dispositions)\n", "", "", "");

  std::printf("\nstart-up, medians of %d runs, program and floors taking turns:  program    floor     kept%s\n",
              startup_repetitions, baseline.empty() ? "" : " baseline");
  const auto startup_line = [&](const char* what, double program_value, double floor_value, double kept_value,
                                double baseline_value) {
    std::printf("  %-58s %6.2f ms %6.2f ms %6.2f ms", what, program_value, floor_value, kept_value);
    if (!baseline.empty()) std::printf(" %6.2f ms", baseline_value);
    std::printf("\n");
  };
  const double first_prompt_ms = median(program_startup.first_prompt);
  const double first_prompt_cpu_ms = median(program_startup.first_prompt_cpu);
  startup_line("\"Title:\" read from the pty, after the child's exec", first_prompt_ms,
               median(floor_startup.first_prompt), median(kept_startup.first_prompt),
               median(baseline_startup.first_prompt));
  startup_line("CPU until \"Title:\" waits for its key (the child's clock)", first_prompt_cpu_ms,
               median(floor_startup.first_prompt_cpu), median(kept_startup.first_prompt_cpu),
               median(baseline_startup.first_prompt_cpu));
  startup_line("whole run Enter, 1, 1, Enter: CPU (wait4 user+sys)", median(program_startup.short_cpu),
               median(floor_startup.short_cpu), median(kept_startup.short_cpu),
               median(baseline_startup.short_cpu));
  startup_line("whole run Enter, 1, 1, Enter: wall", median(program_startup.short_wall),
               median(floor_startup.short_wall), median(kept_startup.short_wall),
               median(baseline_startup.short_wall));
  std::printf("  `true` in the same harness: %.2f ms CPU (fork, exec and libc alone)\n", median(true_cpu));
  for (const std::string* failure :
       {&program_startup.failure, &floor_startup.failure, &kept_startup.failure, &baseline_startup.failure}) {
    if (!failure->empty()) std::printf("  FAILED: %s\n", failure->c_str());
  }
  std::printf("\npeak RSS of the program over every run above: %s KiB: VmHWM read at its exit (a ptrace\n"
              "  exit stop); wait4's ru_maxrss is not used, as a forked child inherits the harness's mark.\n"
              "  The tables show each case's median of %d such runs\n",
              kib(peak_kib).c_str(), memory_repetitions);

  // What each case showed, to compare two builds: the same hashes, the same bytes.
  std::printf("\nFNV-1a of the bytes each case showed (program):");
  bool output_steady = true;
  for (const Row& row : rows) {
    std::printf(" %.3s %016llx%s", row.label.c_str(), static_cast<unsigned long long>(row.program.bytes_hash),
                row.program.output_varies ? " (VARIES)" : "");
    output_steady = output_steady && !row.program.output_varies;
  }
  std::printf("\n");

  const Row& empty_lines = rows[2];
  const Row& long_field = rows[3];
  const long growth_kib = empty_lines.program.peak_rss_kib - long_field.program.peak_rss_kib;
  const bool growth_measured = empty_lines.program.peak_rss_kib >= 0 && long_field.program.peak_rss_kib >= 0;

  std::printf("\ntargets:\n");
  std::printf("  wall time / cat within each case's target (last column)       %s\n", verdict(all_walls_pass));
  std::printf("  bytes / cat     <= %.1f in every case   worst %6.2f            %s\n", bytes_ratio_target,
              worst_bytes, verdict(worst_bytes <= bytes_ratio_target));
  std::printf("  first prompt after exec <= %.1f ms            %6.2f ms          %s\n", first_prompt_target_ms,
              first_prompt_ms, verdict(first_prompt_ms >= 0, first_prompt_ms <= first_prompt_target_ms));
  std::printf("  CPU to the first prompt <= %.1f ms            %6.2f ms          %s\n", first_prompt_cpu_target_ms,
              first_prompt_cpu_ms,
              verdict(first_prompt_cpu_ms >= 0, first_prompt_cpu_ms <= first_prompt_cpu_target_ms));
  std::printf("  peak RSS        <= %ld KiB                     %6s KiB         %s\n", peak_rss_target_kib,
              kib(peak_kib).c_str(), verdict(peak_kib >= 0, peak_kib <= peak_rss_target_kib));
  std::printf("  RSS of (b) - RSS of (c) <= %ld KiB              %6ld KiB         %s\n", rss_growth_target_kib,
              growth_kib, verdict(growth_measured, growth_kib <= rss_growth_target_kib));
  std::printf("  the same bytes shown by every run of a case                    %s\n", verdict(output_steady));
  if (!all_ran) std::printf("\nsome runs FAILED (see above)\n");
  const int without_questions = run_without_questions(program, book_cases, temp, repetitions);
  return all_ran && without_questions == 0 ? 0 : 1;
}
