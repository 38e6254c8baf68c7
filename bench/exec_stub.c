/* How the benchmark starts a program: it times each run from the program's
 * exec, not from the fork of its own large process.
 *
 *   mkbook_exec_stub DESCRIPTOR [>OUTPUT] PROGRAM [ARGUMENT...]
 *
 * The benchmark's forked child execs this small program first, which tears
 * the copy of the benchmark's pages down; this program then writes its wall
 * clock (CLOCK_MONOTONIC) and its CPU clock (CLOCK_PROCESS_CPUTIME_ID), in
 * milliseconds as two doubles, to DESCRIPTOR, closes it and execs PROGRAM,
 * which must be a path: a PATH search would time the failed execs before it.
 * The run then costs what a shell's exec of the program would cost. The CPU
 * clock goes on across the exec, so the benchmark takes this one's from
 * the child's. With >OUTPUT, standard output goes into that file, created
 * or emptied as a shell's ">" does, once the clocks are taken: `cat TEXT
 * >OUT` pays for the create of its copy as the program pays for its record's. */
#include <fcntl.h>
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
  const int redirected = argc > 2 && argv[2][0] == '>';
  if (argc < 3 + redirected) return 127;
  const int descriptor = atoi(argv[1]);
  const double clocks[2] = {clock_ms(CLOCK_MONOTONIC), clock_ms(CLOCK_PROCESS_CPUTIME_ID)};
  const ssize_t written = write(descriptor, clocks, sizeof clocks);
  (void)written; /* a closed descriptor: the writer of a pipe, not timed */
  close(descriptor);
  if (redirected) {
    const int output = open(argv[2] + 1, O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (output < 0 || dup2(output, 1) < 0) {
      perror(argv[2] + 1);
      return 126;
    }
    close(output);
  }
  char **const program = argv + 2 + redirected;
  execv(program[0], program);
  perror(program[0]);
  return 127;
}
