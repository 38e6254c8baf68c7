#pragma once

// What /proc says of a process the tests or the benchmark started.

#include <sys/types.h>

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

}  // namespace proc_status
