// The terminal benchmark: the program against `cat` of the very bytes it
// showed and against the floor programs (the same dialogue in the fewest
// system calls), each run in a fresh 25 x 80 pseudo-terminal whose master is
// drained as fast as it gives bytes; then the command line without questions
// against `cat` and `split`.
//
//   mkbook_bench [rounds [binary [baseline]]]
//
// Rounds are 15 by default. In each round every contender of a case runs
// once, in turn (who starts moves on by one each round), and each ratio shown
// is the median of the rounds' own ratios, so that a slow moment of the
// machine falls on both sides of a ratio. Each run is timed from the exec of
// its program (see exec_stub.c) until it was reaped and its output read.
// `cat raw` is `cat` of the bytes the program showed in a first run, kept in a
// file, through a pseudo-terminal set raw (cfmakeraw) as the program sets it:
// the same bytes through the same kernel path, with no work to make them.
// The binary is the one built beside the benchmark unless another is named
// (to compare builds: the hashes of what each case showed must then match).
// A baseline binary, an earlier build, takes its turn in the start-up runs
// too, so that a change's gain at start is measured in one run.
// Case 0 runs the console and the terminal renderer in-process, in a forked
// child whose controlling terminal is the pseudo-terminal; the other cases
// run the binary and type its answers as its prompts show. Every run works
// in the benchmark's scratch directory, so that the names typed, and with
// them the bytes shown, are the same from one benchmark run to the next.
#include <linux/magic.h>
#include <stdlib.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "charset/glyphs.hpp"
#include "console/console.hpp"
#include "dialogue.hpp"
#include "main/run_on_terminal.hpp"
#include "pty_run.hpp"
#include "scratch_dir.hpp"
#include "terminal/terminal.hpp"

namespace {

using bench::Answer;
using bench::RunOptions;
using bench::RunResult;

constexpr int echo_line_count = 100'000;
constexpr std::size_t echo_line_length = 12;
constexpr std::size_t field_count = 32'749;  // one-byte fields: the collected text is full
constexpr std::size_t empty_line_count = 1'000'000;
constexpr std::size_t long_field_length = 32'749;  // with the leading space, the text limit
constexpr int startup_rounds = 31;
constexpr int memory_repetitions = 5;

// Targets, shown beside what they judge; a benchmark fails no build.
constexpr double first_prompt_target = 1.1;  // the first prompt and the CPU to it, over the kept floor's
constexpr double bytes_ratio_target = 1.2;   // bytes shown over the rows' bytes as cooked `cat` sends them
constexpr long peak_rss_target_kib = 2560;
constexpr long rss_growth_target_kib = 64;  // (b) against (c): 60 times the bytes, 10^6 fields against one
// Without questions, over the floor that does the same work (bench/book_floor.c);
// `cat TEXT >OUT` and `split -b 32000` are shown beside them for orientation.
constexpr double same_work_book_target = 1.15;
constexpr double same_work_split_target = 1.2;
constexpr double split_rate_target_mb_s = 1000;
constexpr long rss_spread_target_kib = 256;  // --split at 10 and 100 MiB

std::uint64_t fnv1a(std::string_view bytes, std::uint64_t hash = 0xcbf29ce484222325) {
  for (const char byte : bytes) hash = (hash ^ static_cast<unsigned char>(byte)) * 0x100000001b3;
  return hash;
}

// ---------------------------------------------------------------------------
// Case 0: the console's own echo, in-process.

std::string echo_text;  // echo_line_count lines of echo_line_length bytes, no line ends

int echo_program(main_sequence::Run& run) {
  console::Console& console = *run.console;
  console.clear_screen();
  const std::string_view all = echo_text;
  for (std::size_t line = 0; line < echo_line_count; ++line) {
    console.print_line(all.substr(line * echo_line_length, echo_line_length));
  }
  return 0;
}

void echo_through_console() {
  charset::take_character_set_when_needed();  // as the program does
  main_sequence::Run run{host::ClosedAtStart{}, host::SignalHandling::Ends::files_and_terminal};
  const auto terminal = terminal::Terminal::open(run.signals);
  if (!terminal) ::_exit(126);
  ::_exit(main_sequence::run_on_terminal(*terminal, run, echo_program));
}

// ---------------------------------------------------------------------------
// The files: made once, before any run, so that the harness that every child
// is forked from holds little memory (a child pays for tearing down the
// harness's pages when it execs).

struct BookCase {
  std::string label;
  std::string text_path;
  std::string save_as;
  // The bytes of the rows the dialogue shows, a line each, as cooked `cat`
  // would send them (each line ended by CR LF): what the program's output is
  // held against.
  double rows_bytes = 0;
  double kept_target = 0;       // program / kept floor; 0: none
  std::string expected_record;  // checked after each run when not empty
};

std::vector<Answer> dialogue_answers(const dialogue::Answers& answers) {
  std::vector<Answer> typed;
  for (const dialogue::Reply& reply : answers.replies()) typed.push_back({reply.prompt, reply.answer + "\r"});
  return typed;
}

// The files are made in the working directory (the scratch directory), and
// named there by their bare names.
std::vector<BookCase> make_book_cases() {
  std::vector<BookCase> cases;
  // `field_rows` rows of `field_bytes` bytes in all echo the text.
  const auto add = [&](std::string label, const std::string& name, const std::string& text, std::size_t field_rows,
                       std::size_t field_bytes, std::string save_as, double kept_target) {
    BookCase each{std::move(label), name + ".txt", std::move(save_as), 0, kept_target, {}};
    scratch::write_file(each.text_path, text);
    each.rows_bytes = static_cast<double>(field_bytes + 2 * field_rows);
    for (const std::string& row : dialogue::rows_of(dialogue::answers(each.text_path, each.save_as))) {
      each.rows_bytes += static_cast<double>(row.size() + 2);
    }
    cases.push_back(std::move(each));
  };

  std::string one_byte_fields, collected_text = " ";
  for (std::size_t field = 0; field < field_count; ++field) {
    const char letter = static_cast<char>('a' + field % 26);
    one_byte_fields.append({letter, '\r', '\n'});
    collected_text.push_back(letter);
  }
  add("(a) 32,749 one-byte fields", "one_byte_fields", one_byte_fields, field_count, field_count, "NULL:", 1.15);

  std::string empty_lines;
  for (std::size_t line = 0; line < empty_line_count; ++line) empty_lines.append("\r\n");
  add("(b) 1,000,000 empty lines", "empty_lines", empty_lines, empty_line_count, 0, "NULL:", 1.2);

  const std::string_view sentence = "The quick brown fox jumps over the lazy dog. ";
  std::string long_field;
  while (long_field.size() < long_field_length) long_field.append(sentence);
  long_field.resize(long_field_length);
  add("(c) one 32,749-byte field", "long_field", long_field + "\r\n", 1, long_field_length, "NULL:", 1.1);

  add("(d) (a) saved to a disk file", "saved_fields", one_byte_fields, field_count, field_count, "record.txt", 0);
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
// Runs, rounds and what they measured.

// Checks a run after it ended: empty when its outcome is right. `made` holds
// the hash of what the run showed; a check of a run whose output is files
// puts their hash there.
using Check = std::function<std::string(std::uint64_t& made)>;

struct Runner {
  bench::ChildBody body;
  RunOptions options;
  Check check;
  bool measure_memory = false;  // a few more runs, traced at their exit
};

// One runner's runs in a case, in the order of the rounds.
struct Samples {
  std::vector<double> wall, cpu, first_prompt, first_prompt_cpu, peak_rss;
  double bytes = -1;       // shown by the first run
  std::uint64_t made = 0;  // the hash of what the first run showed or wrote; every later run must match it
  std::string failure;
};
using Metric = std::vector<double> Samples::*;

double median(std::vector<double> values) {
  if (values.empty()) return -1;
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

double highest(const std::vector<double>& values) {
  return values.empty() ? -1 : *std::max_element(values.begin(), values.end());
}

// A median with its interquartile range (nearest rank).
struct Spread {
  double median = -1, low = -1, high = -1;
};

Spread spread_of(std::vector<double> values) {
  if (values.empty()) return {};
  std::sort(values.begin(), values.end());
  const auto rank = [&](double quantile) {
    return values[static_cast<std::size_t>(std::ceil(quantile * static_cast<double>(values.size()))) - 1];
  };
  return {median(values), rank(0.25), rank(0.75)};
}

// The ratios of each round's two runs.
Spread paired_ratio(const std::vector<double>& runs, const std::vector<double>& against) {
  std::vector<double> ratios;
  for (std::size_t round = 0; round < std::min(runs.size(), against.size()); ++round) {
    if (runs[round] >= 0 && against[round] > 0) ratios.push_back(runs[round] / against[round]);
  }
  return spread_of(ratios);
}

// One run, checked. Its times go to the samples unless it was traced for its
// memory or kept what it showed (the first run of a case).
RunResult run_once(const Runner& runner, Samples& samples, const RunOptions& options) {
  if (!samples.failure.empty()) return {};
  RunResult run = bench::run_in_pty(runner.body, options);
  std::uint64_t made = run.bytes_hash;
  std::string failure = run.ended ? (runner.check ? runner.check(made) : "") : run.failure;
  if (failure.empty() && samples.bytes >= 0 && made != samples.made) failure = "not the bytes of its first run";
  if (!failure.empty()) {
    samples.failure = failure;
    return run;
  }
  if (samples.bytes < 0) {
    samples.bytes = static_cast<double>(run.bytes);
    samples.made = made;
  }
  if (options.measure_peak_memory) {
    if (run.peak_rss_kib >= 0) samples.peak_rss.push_back(static_cast<double>(run.peak_rss_kib));
  } else if (!options.keep_output) {
    samples.wall.push_back(run.wall_ms);
    samples.cpu.push_back(run.cpu_ms);
    samples.first_prompt.push_back(run.first_prompt_ms);
    samples.first_prompt_cpu.push_back(run.first_prompt_cpu_ms);
  }
  return run;
}

// The runners take turns, the first to run moving on by one each round; then
// the memory of those that measure it, the median of a few traced runs (which
// pages of the shared libraries a run finds in the page cache moves the
// high-water mark by some tens of KiB from one run to the next).
std::vector<Samples> run_rounds(const std::vector<Runner>& runners, int rounds,
                                std::vector<Samples> samples = {}) {
  samples.resize(runners.size());
  for (int round = 0; round < rounds; ++round) {
    for (std::size_t turn = 0; turn < runners.size(); ++turn) {
      const std::size_t which = (turn + static_cast<std::size_t>(round)) % runners.size();
      run_once(runners[which], samples[which], runners[which].options);
    }
  }
  for (std::size_t which = 0; which < runners.size(); ++which) {
    if (!runners[which].measure_memory) continue;
    RunOptions traced = runners[which].options;
    traced.measure_peak_memory = true;
    for (int run = 0; run < memory_repetitions; ++run) run_once(runners[which], samples[which], traced);
  }
  return samples;
}

// The cat raw runner of a case: the program's first run keeps what it
// showed in a file, which `cat` sends through a raw pseudo-terminal.
Runner cat_raw_of(const Runner& program, Samples& program_samples, const std::string& shown_path) {
  RunOptions keeping = program.options;
  keeping.keep_output = true;
  scratch::write_file(shown_path, run_once(program, program_samples, keeping).output);
  RunOptions raw;
  raw.raw_terminal = true;
  if (program.options.measure_first_prompt) raw.answers = {{program.options.answers.front().prompt, ""}};
  raw.measure_first_prompt = program.options.measure_first_prompt;
  return {bench::exec_program({"cat", shown_path}), raw, {}, false};
}

// ---------------------------------------------------------------------------
// The tables.

std::string number(double value, const char* format = "%.2f") {
  if (!(value >= 0)) return "-";
  char text[32];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

std::string spread_text(const Spread& ratio) {
  if (ratio.median < 0) return "-";
  char text[48];
  std::snprintf(text, sizeof text, "%.2f [%.2f-%.2f]", ratio.median, ratio.low, ratio.high);
  return text;
}

std::string kib(double value) { return number(value, "%.0f"); }

const char* verdict(bool pass) { return pass ? "pass" : "MISS"; }

// "<= 1.15 pass" for a ratio; "-" without a target.
std::string target_text(double ratio, double target) {
  if (target <= 0) return "-";
  char text[48];
  std::snprintf(text, sizeof text, "<= %.2f %s", target, ratio < 0 ? "-" : verdict(ratio <= target));
  return text;
}

// A table of one metric for some cases: the medians of each contender, the
// paired ratios of the program (the first) to each other, and the target of
// one of those ratios.
struct Line {
  std::string label;
  std::vector<const Samples*> samples;  // as the table's contenders; nullptr: not run
  Metric metric = &Samples::wall;
  double target = 0;             // the program over the contender `target_against`; 0: none
  std::size_t target_against = 0;
};

bool print_table(const char* title, const std::vector<std::string>& contenders, const std::vector<Line>& lines) {
  std::printf("\n%-36s", title);
  for (const std::string& name : contenders) std::printf(" %8s", name.c_str());
  for (std::size_t other = 1; other < contenders.size(); ++other) {
    std::printf("  %-19s", ("/" + contenders[other]).c_str());
  }
  std::printf("  target (/%s)\n", contenders.back().c_str());
  std::vector<const Samples*> failed;
  for (const Line& line : lines) {
    std::printf("%-36s", line.label.c_str());
    for (const Samples* each : line.samples) {
      std::printf(" %8s", each == nullptr ? "-" : number(median(each->*line.metric)).c_str());
    }
    std::vector<Spread> ratios(line.samples.size());
    for (std::size_t other = 1; other < line.samples.size(); ++other) {
      if (line.samples[other] != nullptr) {
        ratios[other] = paired_ratio(line.samples[0]->*line.metric, line.samples[other]->*line.metric);
      }
      std::printf("  %-19s", spread_text(ratios[other]).c_str());
    }
    std::printf("  %s\n", target_text(ratios[line.target_against].median, line.target).c_str());
    for (const Samples* each : line.samples) {
      if (each == nullptr || each->failure.empty() || std::find(failed.begin(), failed.end(), each) != failed.end()) {
        continue;
      }
      failed.push_back(each);
      std::printf("%-36s   FAILED: %s\n", "", each->failure.c_str());
    }
  }
  return failed.empty();
}

// ---------------------------------------------------------------------------
// The dialogue: the program, cat raw, the bare floor and the kept floor.

struct DialogueCase {
  std::string label;
  double rows_bytes;
  double kept_target;
  std::vector<Samples> samples;  // program, cat raw, floor, kept; the floors for a book only
};

bool run_dialogue(const std::string& program, const std::vector<BookCase>& book_cases, int rounds,
                  const std::string& baseline) {
  std::vector<DialogueCase> cases;
  {
    for (int line = 1; line <= echo_line_count; ++line) {
      char text[echo_line_length + 1];
      std::snprintf(text, sizeof text, "line %07d", line);
      echo_text.append(text, echo_line_length);
    }
    const Runner echo{echo_through_console, {}, {}, false};
    std::vector<Samples> samples(1);
    const Runner cat = cat_raw_of(echo, samples[0], "echo.shown");
    cases.push_back({"(0) console echo, 100,000 lines", (echo_line_length + 2.0) * echo_line_count, 0,
                     run_rounds({echo, cat}, rounds, std::move(samples))});
    // Every later child is forked from the harness and tears its pages down
    // at its exec: the harness keeps few.
    std::string().swap(echo_text);
  }
  for (const BookCase& each : book_cases) {
    Check check;
    if (!each.expected_record.empty()) {
      check = [&each](std::uint64_t&) { return check_record(each.save_as, each.expected_record); };
    }
    const RunOptions answers{.answers = dialogue_answers(dialogue::answers(each.text_path, each.save_as))};
    const Runner mkbook{bench::exec_program({program}), answers, check, true};
    std::vector<Samples> samples(1);
    const Runner cat = cat_raw_of(mkbook, samples[0], each.text_path + ".shown");
    samples = run_rounds({mkbook, cat, {bench::exec_program({MKBOOK_FLOOR}), answers, check, false},
                          {bench::exec_program({MKBOOK_FLOOR_KEPT}), answers, check, true}},
                         rounds, std::move(samples));
    cases.push_back({each.label, each.rows_bytes, each.kept_target, std::move(samples)});
  }

  // Start-up: a dialogue that reads no text, and `true` for exec and libc alone.
  const RunOptions short_dialogue{
      .answers = {{"Title:", "\r"}, {"Intro:", "1\r"}, {"Style:", "1\r"}, {"File with Text:", "\r"}},
      .measure_first_prompt = true};
  std::vector<Runner> starters = {{bench::exec_program({program}), short_dialogue, {}, true}};
  std::vector<Samples> startup(1);
  starters.push_back(cat_raw_of(starters[0], startup[0], "startup.shown"));
  std::vector<std::string> startup_contenders = {"program", "cat raw", "floor"};
  starters.push_back({bench::exec_program({MKBOOK_FLOOR}), short_dialogue, {}, false});
  if (!baseline.empty()) {
    startup_contenders.push_back("baseline");
    starters.push_back({bench::exec_program({baseline}), short_dialogue, {}, false});
  }
  startup_contenders.push_back("kept");
  starters.push_back({bench::exec_program({MKBOOK_FLOOR_KEPT}), short_dialogue, {}, false});
  starters.push_back({bench::exec_program({"true"}), {}, {}, false});
  startup = run_rounds(starters, startup_rounds, std::move(startup));
  const Samples true_runs = startup.back();
  startup.pop_back();

  std::printf("\nmkbook terminal benchmark: %s\n", program.c_str());
  std::printf("25 x 80 pty, TERM=xterm-256color, LANG=C.UTF-8; %d rounds (start-up %d), a fresh pty for every run,\n"
              "the contenders of a case taking turns in each round; ms from each program's exec until it was reaped\n"
              "and its output read, medians; a ratio is the median of the rounds' own ratios [interquartile range].\n"
              "cat raw: `cat` of the bytes the program showed, through a raw pty; floor: bench/floor.c, the same\n"
              "dialogue in the fewest system calls; kept: the floor with what the rules keep (the shared libtinfo's\n"
              "setupterm and the program's 56 signal dispositions)\n",
              rounds, startup_rounds);
  const std::vector<std::string> contenders = {"program", "cat raw", "floor", "kept"};
  std::vector<Line> lines;
  for (const DialogueCase& each : cases) {
    Line line{each.label, {}, &Samples::wall, each.kept_target, 3};
    for (std::size_t which = 0; which < contenders.size(); ++which) {
      line.samples.push_back(which < each.samples.size() ? &each.samples[which] : nullptr);
    }
    lines.push_back(line);
  }
  bool all_ran = print_table("the dialogue, wall ms", contenders, lines);

  std::vector<const Samples*> startup_samples;
  for (const Samples& each : startup) startup_samples.push_back(&each);
  all_ran = print_table("start-up: Enter, 1, 1, Enter, ms", startup_contenders,
                        {{"\"Title:\" shown", startup_samples, &Samples::first_prompt, first_prompt_target,
                          startup_samples.size() - 1},
                         {"CPU until it waits for its key", startup_samples, &Samples::first_prompt_cpu,
                          first_prompt_target, startup_samples.size() - 1},
                         {"whole run", startup_samples, &Samples::wall},
                         {"whole run, CPU (wait4)", startup_samples, &Samples::cpu}}) &&
            all_ran;
  std::printf("%-36s cat raw's CPU is its whole run; `true`: %.2f ms, CPU %.2f ms (exec and libc alone)\n", "",
              median(true_runs.wall), median(true_runs.cpu));

  std::printf("\n%-36s %8s %9s %10s %8s %8s  %s\n", "what the program showed", "CPU ms", "bytes", "bytes/rows",
              "RSS KiB", "kept RSS", "FNV-1a of the bytes, cat raw the same");
  double worst_bytes = 0, peak_kib = highest(startup[0].peak_rss);
  bool same_bytes = true;
  for (const DialogueCase& each : cases) {
    const Samples& shown = each.samples[0];
    const double bytes_ratio = shown.bytes / each.rows_bytes;
    worst_bytes = std::max(worst_bytes, bytes_ratio);
    peak_kib = std::max(peak_kib, highest(shown.peak_rss));
    const bool cat_same = each.samples[1].made == shown.made && each.samples[1].bytes == shown.bytes;
    same_bytes = same_bytes && cat_same;
    std::printf("%-36s %8s %9.0f %9.2f%s %8s %8s  %016llx%s\n", each.label.c_str(),
                number(median(shown.cpu), "%.1f").c_str(), shown.bytes, bytes_ratio,
                bytes_ratio <= bytes_ratio_target ? " " : "*", kib(median(shown.peak_rss)).c_str(),
                kib(each.samples.size() > 3 ? median(each.samples[3].peak_rss) : -1).c_str(),
                static_cast<unsigned long long>(shown.made), cat_same ? "" : " (cat raw OTHER)");
  }
  const double growth_kib = median(cases[2].samples[0].peak_rss) - median(cases[3].samples[0].peak_rss);
  std::printf("%-36s (* over its target; rows: the dialogue's rows with CR LF, as cooked `cat` sends them;\n"
              "%-36s  RSS: VmHWM at the exit, the median of %d traced runs, not of case 0, the harness's own fork,\n"
              "%-36s  whose times count from the start of its body in the forked child)\n",
              "", "", memory_repetitions, "");
  std::printf("targets beside the ratios above, and:\n");
  std::printf("  bytes / rows <= %.1f in every case               worst %5.2f     %s\n", bytes_ratio_target,
              worst_bytes, verdict(worst_bytes <= bytes_ratio_target));
  std::printf("  peak RSS of the program over every run <= %ld KiB  %6s KiB  %s\n", peak_rss_target_kib,
              kib(peak_kib).c_str(), verdict(peak_kib >= 0 && peak_kib <= peak_rss_target_kib));
  std::printf("  RSS of (b) - RSS of (c) <= %ld KiB                   %6.0f KiB  %s\n", rss_growth_target_kib,
              growth_kib, verdict(growth_kib <= static_cast<double>(rss_growth_target_kib)));
  std::printf("  every run of a case showed the same bytes, cat raw those of the program   %s\n",
              verdict(same_bytes));
  return all_ran && same_bytes;
}

// ---------------------------------------------------------------------------
// Without questions: full books to a file against `cat TEXT >OUT`; --split
// of prose from a file against `split -b 32000`, and from a pipe on standard
// input against `cat` through the same pipe, each at two sizes. What they
// write is on a tmpfs, so that no disk's cost of a create is measured.

constexpr std::array<std::size_t, 2> prose_mebibytes = {10, 100};
constexpr std::size_t novel_small_bytes = 30'000;
const std::vector<std::vector<std::string>> novel_options = {{"--prose"}, {"--ascii"}, {"--prose", "--ascii"}};
constexpr double novel_target = 1.3;  // an option over the same command without it

struct SplitCase {
  std::size_t mebibytes;
  std::string text_path;
  std::string output_path;  // the volumes are its name with -1, -2, ...
  std::uintmax_t bytes;
  [[nodiscard]] double megabytes() const { return static_cast<double>(bytes) / 1e6; }  // 10^6 bytes
};

// Prose, the same bytes on every run: sentences of 6 to 20 words from a fixed
// list with a comma after some words (a field ends there), lines broken
// between words at 40 to 110 bytes and ended by CR LF, now and then an empty
// line between paragraphs. A fixed generator rather than <random>'s
// distributions, whose results differ between libraries; written a line at a
// time, so that the harness never holds the text.
SplitCase make_prose_case(const std::filesystem::path& folder, std::size_t mebibytes) {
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
  SplitCase each{mebibytes, (folder / (name + ".txt")).string(), (folder / (name + "-book.txt")).string(), 0};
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
  each.bytes = written;
  return each;
}

// A modern novel, the same bytes on every run: UTF-8 with LF line ends,
// paragraphs of 2 to 8 sentences between empty lines, lines broken between
// words at 40 to 110 bytes and indented by two spaces at a paragraph's start;
// some words carry letters with marks, some sentences are spoken between
// typographic quotes, and dashes, ellipses and apostrophes are typographic
// too. --prose and --ascii are measured on it against the plain command line.
SplitCase make_novel_case(const std::filesystem::path& folder, const std::string& name, std::size_t size) {
  static constexpr std::array<std::string_view, 40> words = {
      "the",       "of",         "and",     "a",          "to",          "in",         "was",
      "he",        "that",       "it\u2019s", "her",        "his",         "with",       "as",
      "had",       "for",        "at",      "which",      "not",         "but",        "river",
      "caf\u00e9",  "house",      "letter",  "fen\u00eatre", "na\u00efve",   "\u00e9t\u00e9", "carriage",
      "stra\u00dfe", "garden",     "walked",  "answered",   "Rapha\u00ebl", "slowly",     "without",
      "before",    "\u0153uvre", "quiet",   "everything", "remembered"};
  std::uint64_t state = 0x2545f4914f6cdd1d;
  const auto below = [&state](std::size_t bound) {
    state = state * 6364136223846793005u + 1442695040888963407u;
    return static_cast<std::size_t>((state >> 33) % bound);
  };
  SplitCase each{0, (folder / (name + ".txt")).string(), (folder / (name + "-book.txt")).string(), 0};
  std::ofstream out(each.text_path, std::ios::binary);
  std::size_t written = 0, sentences_left = 0;
  std::string line = "  ";
  std::size_t line_length = 40 + below(71);
  const auto end_line = [&] {
    line += '\n';
    out.write(line.data(), static_cast<std::streamsize>(line.size()));
    written += line.size();
    line.clear();
    line_length = 40 + below(71);
  };
  const auto add_word = [&](std::string_view word) {
    if (!line.empty() && line != "  ") line += ' ';
    line += word;
    if (line.size() >= line_length) end_line();
  };
  while (written < size) {
    if (sentences_left == 0) sentences_left = 2 + below(7);
    const bool spoken = below(4) == 0;
    std::string sentence = spoken ? "\u201c" : "";
    for (std::size_t word = 0, count = 5 + below(12); word < count; ++word) {
      std::string_view chosen = words[below(words.size())];
      std::string text(chosen);
      if (word == 0 && text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 'a' + 'A');
      if (word + 1 == count) {
        text += below(5) == 0 ? "\u2026" : ".";
        if (spoken) text += "\u201d";
      } else if (below(7) == 0) {
        text += ',';
      } else if (below(15) == 0) {
        text += " \u2014";
      }
      add_word(sentence + text);
      sentence.clear();
    }
    if (--sentences_left == 0) {
      if (!line.empty()) end_line();
      end_line();  // the empty line between paragraphs
      line = "  ";
    }
  }
  if (!line.empty() && line != "  ") end_line();
  each.bytes = written;
  return each;
}

std::string volume_path(const SplitCase& each, std::size_t number) {
  const std::string& output = each.output_path;
  return output.substr(0, output.size() - 4) + "-" + std::to_string(number) + ".txt";
}

// The volumes made, hashed in order and then removed, so that every run
// creates them afresh. Empty when there are some and the last is a record.
std::string take_volumes(const SplitCase& each, std::uint64_t& made) {
  made = fnv1a("");
  std::string last;
  std::size_t count = 0;
  for (; std::filesystem::exists(volume_path(each, count + 1)); ++count) {
    last = scratch::read_file(volume_path(each, count + 1)).value_or("");
    made = fnv1a(last, made);
    std::filesystem::remove(volume_path(each, count + 1));
  }
  if (count == 0) return "no volumes";
  return last.ends_with("\"\r\n") ? "" : "the last volume is not a record";
}

// What `split` made under the prefix, removed; empty when it is the whole text.
std::string take_pieces(const std::filesystem::path& folder, const std::string& prefix, std::uintmax_t bytes) {
  std::uintmax_t size = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (!entry.path().filename().string().starts_with(prefix)) continue;
    size += entry.file_size();
    std::filesystem::remove(entry.path());
  }
  return size == bytes ? "" : "split wrote " + std::to_string(size) + " bytes";
}

// A floor the program is held against, on a line of its own below the case.
struct FloorLine {
  std::size_t sample;  // among the case's samples
  const char* label;
  double target = 0;  // the program over the floor; 0: none
};

struct CommandCase {
  std::string label;
  std::string tag;               // in the line of hashes
  std::vector<Samples> samples;  // the program, then its base, then its floors
  double target = 0;             // the program over the base
  double megabytes = 0;          // of text, for the rates; 0: none shown
  double rate_target = 0;        // MB/s; 0: none
  std::vector<FloorLine> floors{};
};

constexpr const char* same_work_label = "  the same work: bench/book_floor.c";

bool run_without_questions(const std::string& program, const std::vector<BookCase>& book_cases,
                           const std::filesystem::path& folder, bool on_tmpfs, int rounds) {
  std::vector<CommandCase> cases;
  // Every run's output file is removed after it, so that each run creates it.
  const std::string record = (folder / "record.txt").string();
  const std::string copy = (folder / "copy.txt").string();
  const Check remove_copy = [copy](std::uint64_t&) {
    std::filesystem::remove(copy);
    return std::string();
  };
  const Check whole_record = [record](std::uint64_t& made) {
    const std::string book = scratch::read_file(record).value_or("");
    made = fnv1a(book);
    std::filesystem::remove(record);
    return book.ends_with("\"\r\n") ? "" : "the record is not whole";
  };
  for (const BookCase& each : book_cases) {
    if (!each.save_as.starts_with("NULL")) continue;  // (d) is (a)
    cases.push_back(
        {each.label + " -o OUT", each.label.substr(0, 3),
         run_rounds({{bench::exec_program({program, "-o", record, each.text_path}), {}, whole_record, true},
                     {bench::exec_program_to_file({"cat", each.text_path}, copy), {}, remove_copy, false},
                     {bench::exec_program({MKBOOK_BOOK_FLOOR, "Untitled", each.text_path, record}), {}, whole_record,
                      false}},
                    rounds),
         0, 0, 0, {{2, same_work_label, same_work_book_target}}});
  }

  // --prose and --ascii, alone and together, against the same command without
  // them, on a modern novel: a whole book of 30 KB, and 100 MiB in volumes.
  {
    const SplitCase small = make_novel_case(folder, "novel-30k", novel_small_bytes);
    const SplitCase large = make_novel_case(folder, "novel-100m", prose_mebibytes.back() * 1024 * 1024);
    const Check volumes = [&large](std::uint64_t& made) { return take_volumes(large, made); };
    for (const std::vector<std::string>& options : novel_options) {
      std::string named;
      for (const std::string& option : options) named += option + " ";
      std::vector<std::string> book = {program};
      book.insert(book.end(), options.begin(), options.end());
      std::vector<std::string> split = book;
      book.insert(book.end(), {"-o", record, small.text_path});
      split.insert(split.end(), {"--split", "-t", "Bench", "-o", large.output_path, large.text_path});
      cases.push_back({named + "30 KB novel -o OUT", named + "30 KB",
                       run_rounds({{bench::exec_program(book), {}, whole_record, true},
                                   {bench::exec_program({program, "-o", record, small.text_path}), {}, whole_record,
                                    false}},
                                  rounds),
                       novel_target});
      cases.push_back(
          {named + "--split 100 MiB novel", named + "100 MiB",
           run_rounds({{bench::exec_program(split), {}, volumes, true},
                       {bench::exec_program({program, "--split", "-t", "Bench", "-o", large.output_path, large.text_path}),
                        {}, volumes, false}},
                      rounds),
           novel_target, large.megabytes()});
    }
    std::filesystem::remove(small.text_path);
    std::filesystem::remove(large.text_path);
  }

  std::vector<SplitCase> texts;
  for (const std::size_t mebibytes : prose_mebibytes) texts.push_back(make_prose_case(folder, mebibytes));
  const std::string prefix = "piece-";
  for (const bool piped : {false, true}) {
    for (const SplitCase& each : texts) {
      const Check volumes = [&each](std::uint64_t& made) { return take_volumes(each, made); };
      const std::string size = std::to_string(each.mebibytes) + " MiB";
      if (piped) {
        const auto writer = bench::exec_program({"cat", each.text_path});
        const auto split = bench::exec_program({program, "--split", "-t", "Bench", "-o", each.output_path, "-"});
        cases.push_back({"--split " + size + " prose - <pipe", "pipe " + size,
                         run_rounds({{bench::from_pipe(writer, split), {}, volumes, true},
                                     {bench::from_pipe(writer, bench::exec_program_to_file({"cat"}, copy)), {},
                                      remove_copy, false}},
                                    rounds),
                         0, each.megabytes()});
      } else {
        const Check pieces = [&folder, &prefix, &each](std::uint64_t&) {
          return take_pieces(folder, prefix, each.bytes);
        };
        const auto split = bench::exec_program({program, "--split", "-t", "Bench", "-o", each.output_path, each.text_path});
        const Check floor_volumes = [&each](std::uint64_t&) {
          std::uint64_t ignored = 0;
          return take_volumes(each, ignored);
        };
        cases.push_back({"--split " + size + " prose", "file " + size,
                         run_rounds({{split, {}, volumes, true},
                                     {bench::exec_program({"split", "-b", "32000", each.text_path,
                                                           (folder / prefix).string()}),
                                      {}, pieces, false},
                                     {bench::exec_program({MKBOOK_SPLIT_FLOOR, each.text_path, each.output_path}),
                                      {}, floor_volumes, false},
                                     {bench::exec_program({MKBOOK_BOOK_FLOOR, "--split", "Bench", each.text_path,
                                                           each.output_path}),
                                      {}, floor_volumes, false}},
                                    rounds),
                         0, each.megabytes(), split_rate_target_mb_s,
                         {{2, "  the record's requests alone"}, {3, same_work_label, same_work_split_target}}});
      }
    }
  }
  for (const SplitCase& each : texts) std::filesystem::remove(each.text_path);

  std::printf("\nwithout questions: the command line in a pty, nothing drawn; what it writes goes to %s%s\n",
              folder.c_str(), on_tmpfs ? ", a tmpfs" : ", NOT a tmpfs");
  std::printf("%-36s %8s %8s  %-19s  %-12s %8s %9s %7s %7s %8s\n", "wall ms", "program", "base", "/base",
              "target", "MB/s", "base MB/s", "target", "CPU ms", "RSS KiB");
  bool all_ran = true;
  for (const CommandCase& each : cases) {
    const Samples& mkbook = each.samples[0];
    const Samples& base = each.samples[1];
    const Spread ratio = paired_ratio(mkbook.wall, base.wall);
    const double rate = each.megabytes > 0 ? each.megabytes / (median(mkbook.wall) / 1e3) : -1;
    std::printf("%-36s %8s %8s  %-19s  %-12s %8s %9s %7s %7s %8s\n", each.label.c_str(),
                number(median(mkbook.wall)).c_str(), number(median(base.wall)).c_str(), spread_text(ratio).c_str(),
                target_text(ratio.median, each.target).c_str(), number(rate, "%.0f").c_str(),
                number(each.megabytes > 0 ? each.megabytes / (median(base.wall) / 1e3) : -1, "%.0f").c_str(),
                each.rate_target > 0 ? verdict(rate >= each.rate_target) : "-",
                number(median(mkbook.cpu), "%.1f").c_str(), kib(median(mkbook.peak_rss)).c_str());
    for (const FloorLine& line : each.floors) {
      const Samples& floor = each.samples[line.sample];
      const Spread over_floor = paired_ratio(mkbook.wall, floor.wall);
      std::printf("%-36s %8s %8s  %-19s  %-12s %8s %9s\n", line.label, "", number(median(floor.wall)).c_str(),
                  spread_text(over_floor).c_str(), target_text(over_floor.median, line.target).c_str(), "",
                  number(each.megabytes > 0 ? each.megabytes / (median(floor.wall) / 1e3) : -1, "%.0f").c_str());
    }
    for (const Samples& samples : each.samples) {
      if (samples.failure.empty()) continue;
      all_ran = false;
      std::printf("%-36s   FAILED: %s\n", "", samples.failure.c_str());
    }
  }
  std::printf("%-36s base: `cat TEXT >OUT` for a book; `split -b 32000 TEXT` for --split of a file;\n"
              "%-36s `cat TEXT | cat >OUT` for a pipe, the same writer through the same pipe;\n"
              "%-36s for --prose and --ascii, the same command without them on the same novel;\n"
              "%-36s the record's requests alone: bench/split_floor.c, each volume's create and 14 writes;\n"
              "%-36s the same work: bench/book_floor.c, the field rules, the packing and the record's requests,\n"
              "%-36s its records the program's; a book's target is over it, --split's too;\n"
              "%-36s MB/s: 10^6 bytes of text a second, target >= %.0f; CPU: wait4's, the reader's alone\n",
              "", "", "", "", "", "", "", split_rate_target_mb_s);
  std::printf("targets beside the ratios above, and:\n");
  for (const std::size_t first : {cases.size() - 4, cases.size() - 2}) {  // the two sizes of each --split
    const double small = median(cases[first].samples[0].peak_rss);
    const double large = median(cases[first + 1].samples[0].peak_rss);
    std::printf("  %-24s RSS at %zu and %zu MiB: %s and %s KiB, < %ld KiB apart   %s\n",
                cases[first].tag.starts_with("pipe") ? "--split from a pipe" : "--split of a file",
                prose_mebibytes[0], prose_mebibytes[1], kib(small).c_str(), kib(large).c_str(), rss_spread_target_kib,
                verdict(small >= 0 && large >= 0 && std::abs(large - small) < rss_spread_target_kib));
  }
  std::printf("FNV-1a of what the program wrote:");
  for (const CommandCase& each : cases) {
    std::printf(" %s %016llx", each.tag.c_str(), static_cast<unsigned long long>(each.samples[0].made));
  }
  std::printf("\n");
  return all_ran;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
  const std::string program = std::filesystem::absolute(argc > 2 ? argv[2] : MKBOOK_BINARY).string();
  const std::string baseline = argc > 3 ? std::filesystem::absolute(argv[3]).string() : std::string();
  const scratch::ScratchDir temp("mkbook-bench");
  // What the command line writes goes to a tmpfs where /dev/shm is one.
  struct statfs shm {};
  const bool on_tmpfs = ::statfs("/dev/shm", &shm) == 0 && shm.f_type == TMPFS_MAGIC;
  const char* const tmpdir = std::getenv("TMPDIR");
  const std::string saved_tmpdir = tmpdir != nullptr ? tmpdir : "";
  if (on_tmpfs) ::setenv("TMPDIR", "/dev/shm", 1);
  const scratch::ScratchDir written("mkbook-bench");
  tmpdir != nullptr ? ::setenv("TMPDIR", saved_tmpdir.c_str(), 1) : ::unsetenv("TMPDIR");
  std::filesystem::current_path(temp.path());

  const std::vector<BookCase> book_cases = make_book_cases();
  const bool dialogue_ran = run_dialogue(program, book_cases, rounds, baseline);
  const bool command_line_ran = run_without_questions(program, book_cases, written.path(), on_tmpfs, rounds);
  if (!dialogue_ran || !command_line_ran) std::printf("\nsome runs FAILED (see above)\n");
  return dialogue_ran && command_line_ran ? 0 : 1;
}
