#pragma once

// What /proc says of a process the tests or the benchmark started.

#include <sys/types.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace proc_status {

// The state letter of /proc/<pid>/stat, the first field after the name: 'S'
// while it sleeps, 'T' while it is stopped; '?' when it cannot be read.
inline char process_state(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  const auto name_end = line.rfind(')');
  return name_end == std::string::npos || name_end + 2 >= line.size() ? '?' : line[name_end + 2];
}

// The number of the system call the process sleeps in, from
// /proc/<pid>/syscall; -1 when it is running or the file cannot be read.
inline long sleeping_system_call(pid_t pid) {
  std::ifstream syscall_file("/proc/" + std::to_string(pid) + "/syscall");
  long number = -1;
  syscall_file >> number;
  return number;
}

// How many times the process has gone to sleep of its own accord, from
// /proc/<pid>/status; -1 when it cannot be read. A process that sleeps in
// the same call as before has woken up in between when this has grown.
inline long voluntary_switches(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  const std::string label = "voluntary_ctxt_switches:";
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with(label)) return std::stol(line.substr(label.size()));
  }
  return -1;
}

// How far the process has read the file at `path`: the position of the
// descriptor it holds open on it; -1 when it holds none.
inline long file_position(pid_t pid, const std::filesystem::path& path) {
  const auto process = std::filesystem::path("/proc") / std::to_string(pid);
  std::error_code ignored;
  for (const auto& fd : std::filesystem::directory_iterator(process / "fd", ignored)) {
    if (std::filesystem::read_symlink(fd, ignored) != path) continue;
    std::ifstream info(process / "fdinfo" / fd.path().filename());
    std::string label;
    long position = -1;
    info >> label >> position;  // "pos: N" comes first
    return position;
  }
  return -1;
}

}  // namespace proc_status
