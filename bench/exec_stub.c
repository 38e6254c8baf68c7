/* How the benchmark starts a program: it times each run from the program's
 * exec, not from the fork of its own large process.
 *
 *   mkbook_exec_stub DESCRIPTOR PROGRAM [ARGUMENT...]
 *
 * The benchmark's forked child execs this small program first, which tears
 * the copy of the benchmark's pages down; this program then writes its wall
 * clock (CLOCK_MONOTONIC) and its CPU clock (CLOCK_PROCESS_CPUTIME_ID), in
 * milliseconds as two doubles, to DESCRIPTOR, closes it and execs PROGRAM,
 * which must be a path: a PATH search would time the failed execs before it.
 * The run then costs what a shell's exec of the program would cost. The CPU
 * clock goes on across the exec, so the benchmark takes this one's from
 * the child's. */
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

static double clock_ms(clockid_t clock) {
  struct timespec now = {0, 0};
  clock_gettime(clock, &now);
  return (double)now.tv_sec * 1e3 + (double)now.tv_nsec / 1e6;
}

int main(int argc, char **argv) {
  if (argc < 3) return 127;
  const int descriptor = atoi(argv[1]);
  const double clocks[2] = {clock_ms(CLOCK_MONOTONIC), clock_ms(CLOCK_PROCESS_CPUTIME_ID)};
  const ssize_t written = write(descriptor, clocks, sizeof clocks);
  (void)written; /* a closed descriptor: the writer of a pipe, not timed */
  close(descriptor);
  execv(argv[2], argv + 2);
  perror(argv[2]);
  return 127;
}
