/* Preloaded into the program (LD_PRELOAD) by the tests of a termination
 * signal that lands just before a wait: each call that MKBOOK_SLOW_CALLS
 * names (of read, write, poll, ppoll and open) on something that can
 * keep the program waiting (a pipe, a FIFO, a socket, a character device)
 * first writes "[slow NAME]" to standard error, then sleeps 200 ms before
 * the call is made. A signal sent when the line shows lands in the moment
 * between the program's last look at its signals and the call: the window
 * that a plain blocking call leaves open, widened. */
#define _GNU_SOURCE
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

static int named(const char* call) {
  const char* calls = getenv("MKBOOK_SLOW_CALLS");
  if (calls == NULL) return 0;
  const size_t length = strlen(call);
  for (const char* at = strstr(calls, call); at != NULL; at = strstr(at + 1, call)) {
    const int starts = at == calls || at[-1] == ' ';
    const int ends = at[length] == '\0' || at[length] == ' ';
    if (starts && ends) return 1;
  }
  return 0;
}

static int may_wait(const struct stat* status) {
  return S_ISFIFO(status->st_mode) || S_ISSOCK(status->st_mode) || S_ISCHR(status->st_mode);
}

static int handle_may_wait(int handle) {
  struct stat status;
  return handle != STDERR_FILENO && fstat(handle, &status) == 0 && may_wait(&status);
}

static int path_may_wait(const char* path) {
  struct stat status;
  return stat(path, &status) == 0 && may_wait(&status);
}

/* The sleep is whole even when a signal cuts it short: the window stays wide. */
static void slow_down(const char* call) {
  char line[32] = "[slow ";
  strncat(line, call, sizeof line - 9);
  strcat(line, "]\n");
  syscall(SYS_write, STDERR_FILENO, line, strlen(line));
  struct timespec left = {0, 200 * 1000 * 1000};
  while (nanosleep(&left, &left) != 0) {
  }
}

/* The calls are made as system calls of their own: the shim needs no lookup
 * of the C library's functions. */
ssize_t read(int handle, void* bytes, size_t count) {
  if (named("read") && handle_may_wait(handle)) slow_down("read");
  return syscall(SYS_read, handle, bytes, count);
}

ssize_t write(int handle, const void* bytes, size_t count) {
  if (named("write") && handle_may_wait(handle)) slow_down("write");
  return syscall(SYS_write, handle, bytes, count);
}

static int any_may_wait(const struct pollfd* waits, nfds_t count) {
  for (nfds_t i = 0; i < count; ++i) {
    if (handle_may_wait(waits[i].fd)) return 1;
  }
  return 0;
}

int poll(struct pollfd* waits, nfds_t count, int timeout) {
  if (named("poll") && any_may_wait(waits, count)) slow_down("poll");
  return (int)syscall(SYS_poll, waits, count, timeout);
}

int ppoll(struct pollfd* waits, nfds_t count, const struct timespec* timeout, const sigset_t* mask) {
  if (named("ppoll") && any_may_wait(waits, count)) slow_down("ppoll");
  struct timespec left; /* the system call counts it down */
  if (timeout != NULL) left = *timeout;
  return (int)syscall(SYS_ppoll, waits, count, timeout != NULL ? &left : NULL, mask, (size_t)(_NSIG / 8));
}

static int open_slowly(const char* path, int flags, va_list rest) {
  const mode_t mode = (flags & O_CREAT) != 0 ? (mode_t)va_arg(rest, int) : 0;
  if (named("open") && path_may_wait(path)) slow_down("open");
  return (int)syscall(SYS_openat, AT_FDCWD, path, flags, mode);
}

int open(const char* path, int flags, ...) {
  va_list rest;
  va_start(rest, flags);
  const int handle = open_slowly(path, flags, rest);
  va_end(rest);
  return handle;
}

int open64(const char* path, int flags, ...) {
  va_list rest;
  va_start(rest, flags);
  const int handle = open_slowly(path, flags, rest);
  va_end(rest);
  return handle;
}
