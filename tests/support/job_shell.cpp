// A shell with job control, as little of one as the stop tests need: it runs
// the command given as its arguments as a job in a process group of its own,
// in the terminal's foreground, and stays there while the job is stopped, so
// that the job's group is not orphaned and SIGTSTP really stops it. It ends
// as the job ends: with its exit status, or killed by the same signal.
//
// The job is the shell's only child (/proc/<shell>/task/<shell>/children).

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

int main(int argc, char* argv[]) {
  if (argc < 2) {
    std::fputs("usage: job_shell COMMAND [ARGUMENT...]\n", stderr);
    return 2;
  }
  const int terminal = open("/dev/tty", O_RDWR | O_CLOEXEC);
  if (terminal < 0) return 126;
  // Giving the terminal to a group that is not yet its foreground one would
  // stop the caller, as it stops any background job that changes the terminal.
  signal(SIGTTOU, SIG_IGN);
  const pid_t job = fork();
  if (job < 0) return 126;
  if (job == 0) {
    setpgid(0, 0);
    tcsetpgrp(terminal, getpid());
    signal(SIGTTOU, SIG_DFL);
    execvp(argv[1], argv + 1);
    _exit(127);
  }
  setpgid(job, job);
  tcsetpgrp(terminal, job);
  for (;;) {
    int status = 0;
    if (waitpid(job, &status, WUNTRACED) < 0) return 126;
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) {
      signal(WTERMSIG(status), SIG_DFL);
      raise(WTERMSIG(status));
      return 128 + WTERMSIG(status);
    }
    // Stopped: the job waits for whoever continues it.
  }
}
