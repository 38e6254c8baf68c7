#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace bench {

// Keys typed once the prompt has shown in the output (after the previous
// answer's prompt).
struct Answer {
  std::string prompt;
  std::string keys;
};

struct RunOptions {
  std::vector<Answer> answers;
  // The slave set raw (cfmakeraw) before the body runs, as the program sets
  // it: for `cat` of the program's own bytes.
  bool raw_terminal = false;
  bool keep_output = false;  // every byte read, in RunResult::output
  // The child is traced for its exit only, so that its resident high-water
  // mark can be read while its memory still exists. wait4's ru_maxrss cannot
  // be used: a forked child starts with the harness's high-water mark, and
  // exec keeps the larger of the two.
  bool measure_peak_memory = false;
  // How long after its exec the first prompt shows, and the child's CPU time
  // once it waits for the first answer (or has ended, as `cat` does).
  bool measure_first_prompt = false;
};

// Times count from the exec of the program (see exec_stub.c), or for a body
// that runs in the forked child itself, from the start of the body.
struct RunResult {
  bool ended = false;          // exited by itself, status 0, every answer typed
  double wall_ms = 0;          // until the child was reaped and its output read
  double cpu_ms = 0;           // user + system of the child (wait4), from the exec
  std::uint64_t bytes = 0;     // read from the master
  std::uint64_t bytes_hash = 0xcbf29ce484222325;  // FNV-1a of those bytes, to compare builds
  std::string output;          // those bytes, when kept
  long peak_rss_kib = -1;      // VmHWM at the exit; -1 when not measured (or ptrace refused)
  double first_prompt_ms = -1;      // until the first prompt was read from the master
  double first_prompt_cpu_ms = -1;  // the child's CPU until it waits for the first key
  std::string failure;         // why the run did not end well
};

// What runs in the pseudo-terminal, as its session leader with the slave as
// the controlling terminal; it never returns (it execs or _exits).
using ChildBody = std::function<void()>;

// Execs the program (found in PATH when its name has no slash) through
// bench/exec_stub.c, which notes the clocks right before its exec.
ChildBody exec_program(std::vector<std::string> argv);
// The same with standard output into the file, created or emptied as a
// shell's ">" does, by the stub once it has taken the clocks.
ChildBody exec_program_to_file(std::vector<std::string> argv, std::string output_path);
// The reader with its standard input a pipe that the writer, forked first,
// fills. The reader alone is timed; the run ends once the writer has closed
// the pipe (the reader's end of file), and so after the writer has ended.
ChildBody from_pipe(ChildBody writer, ChildBody reader);

// Runs the body in a fresh 25 x 80 pseudo-terminal with TERM=xterm-256color
// and LANG=C.UTF-8. The master is drained as fast as it gives bytes; nothing
// is emulated. A run that shows nothing for 30 s is killed and fails.
RunResult run_in_pty(const ChildBody& body, const RunOptions& options);

}  // namespace bench
