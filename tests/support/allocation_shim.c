/* Preloaded into the program (LD_PRELOAD) by the allocation sweep: the
 * allocation that MKBOOK_REFUSE_ALLOCATION names is refused, "N once" the
 * N-th alone, "N on" the N-th and every one after it, as an exhausted heap
 * refuses them. With MKBOOK_COUNT_ALLOCATIONS=PATH the number of allocations
 * made is written to PATH when the program exits. Every allocation of the
 * process passes here, the C++ runtime's and libtinfo's included. */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

extern void* __libc_malloc(size_t size);
extern void* __libc_calloc(size_t count, size_t size);
extern void* __libc_realloc(void* memory, size_t size);
extern void* __libc_memalign(size_t alignment, size_t size);

static long made;
static long refused_from;  /* 0: none */
static int refusing_on;
static int setting_read;

/* getenv makes no allocation, so reading the setting at the first one is safe. */
static void read_setting(void) {
  setting_read = 1;
  const char* setting = getenv("MKBOOK_REFUSE_ALLOCATION");
  if (setting == NULL) return;
  char* word = NULL;
  refused_from = strtol(setting, &word, 10);
  while (*word == ' ') ++word;
  refusing_on = strcmp(word, "on") == 0;
}

static int refuse_this_one(void) {
  if (!setting_read) read_setting();
  ++made;
  if (refused_from <= 0 || made < refused_from || (made > refused_from && !refusing_on)) return 0;
  errno = ENOMEM;
  return 1;
}

void* malloc(size_t size) { return refuse_this_one() ? NULL : __libc_malloc(size); }
void* calloc(size_t count, size_t size) { return refuse_this_one() ? NULL : __libc_calloc(count, size); }
void* realloc(void* memory, size_t size) { return refuse_this_one() ? NULL : __libc_realloc(memory, size); }
void* aligned_alloc(size_t alignment, size_t size) {
  return refuse_this_one() ? NULL : __libc_memalign(alignment, size);
}
int posix_memalign(void** memory, size_t alignment, size_t size) {
  if (refuse_this_one()) return ENOMEM;
  *memory = __libc_memalign(alignment, size);
  return *memory == NULL ? ENOMEM : 0;
}

__attribute__((destructor)) static void write_count(void) {
  const char* path = getenv("MKBOOK_COUNT_ALLOCATIONS");
  if (path == NULL) return;
  char text[32];
  const int length = snprintf(text, sizeof text, "%ld\n", made);
  const int file = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (file < 0) return;
  if (write(file, text, (size_t)length) < 0) { /* the sweep sees no count */ }
  close(file);
}
