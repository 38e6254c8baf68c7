/* The floor that does the command line's work: the disk file's field rules
 * over 32 KiB reads, the fields joined behind the text's leading space (or
 * packed whole into volumes with --split, a field too long for a volume cut
 * as the program cuts it), and the record's five lines in one write a piece
 * (14 a record): per record the open that finds no file, the create, the
 * writes and the close. No signal handling, no checks of what a file is, no
 * limits but the volume's. Its records are the program's, byte for byte, for
 * a text that makes no failure.
 *
 *   mkbook_book_floor [--split] TITLE TEXT OUTPUT
 */
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

enum { read_ahead = 32768, text_limit = 32750 };

static int write_piece(int file, const char *piece, size_t length) {
  return write(file, piece, length) == (ssize_t)length;
}

/* One record's five lines: no intro program, the book style. */
static int write_record(const char *name, const char *title, const char *text, size_t length) {
  int file = open(name, O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (file >= 0 && ftruncate(file, 0) != 0) return 0;  /* what an earlier run left */
  if (file < 0) file = open(name, O_WRONLY | O_CREAT | O_NOCTTY | O_CLOEXEC, 0666);
  if (file < 0) return 0;
  int done = write_piece(file, "\"", 1) && write_piece(file, title, strlen(title)) && write_piece(file, "\"", 1) &&
             write_piece(file, "\r\n", 2);
  for (int i = 0; done && i < 3; ++i) done = write_piece(file, "0", 1) && write_piece(file, "\r\n", 2);
  done = done && write_piece(file, "\"", 1) && write_piece(file, text, length) && write_piece(file, "\"", 1) &&
         write_piece(file, "\r\n", 2);
  return close(file) == 0 && done;
}

/* The volume being packed: its leading space, its whole fields, and the
 * field being read as far as it came. */
static char volume[text_limit + read_ahead + 2];
static size_t volume_size = 1;
static size_t field_start = 1;
static unsigned volumes;
static int split;
static const char *title;
static const char *output;

static int complete_volume(int only) {
  char name[4096];
  char volume_title[512];
  ++volumes;
  const char *dot = strrchr(output, '.');
  const char *slash = strrchr(output, '/');
  if (dot == NULL || (slash != NULL && dot < slash + 1) || dot == output || (slash != NULL && dot == slash + 1)) {
    dot = output + strlen(output);
  }
  if (only) {
    snprintf(name, sizeof name, "%s", output);
    snprintf(volume_title, sizeof volume_title, "%s", title);
  } else {
    snprintf(name, sizeof name, "%.*s-%u%s", (int)(dot - output), output, volumes, dot);
    snprintf(volume_title, sizeof volume_title, "%s %u", title, volumes);
  }
  const int done = write_record(name, volume_title, volume, volume_size);
  volume_size = 1;
  field_start = 1;
  return done;
}

/* The next bytes of the field being read. */
static int take(const char *bytes, size_t length) {
  memcpy(volume + volume_size, bytes, length);
  volume_size += length;
  while (split && volume_size > text_limit) {
    const size_t kept = field_start == 1 ? text_limit : field_start;
    const size_t moved = volume_size - kept;
    char rest[read_ahead + text_limit];
    memcpy(rest, volume + kept, moved);
    volume_size = kept;
    if (!complete_volume(0)) return 0;
    memcpy(volume + 1, rest, moved);
    volume_size = 1 + moved;
  }
  return 1;
}

enum state { field_begins, unquoted, quoted, after_quote, after_cr };

/* The bytes that stop an unquoted field's run: a table, not five tests. */
static unsigned char stops_run[256];

int main(int argc, char **argv) {
  int first = 1;
  if (argc > 1 && strcmp(argv[1], "--split") == 0) split = first = 2;
  if (argc != first + 3) return 2;
  title = argv[first];
  output = argv[first + 2];
  const int text = open(argv[first + 1], O_RDONLY | O_CLOEXEC);
  if (text < 0) return 1;
  volume[0] = ' ';
  stops_run[','] = stops_run['\r'] = stops_run['\n'] = stops_run['\t'] = stops_run[0x1a] = 1;
  static char bytes[read_ahead];
  enum state state = field_begins;
  for (;;) {
    const ssize_t got = read(text, bytes, sizeof bytes);
    if (got < 0) return 1;
    if (got == 0) break;
    const char *at = bytes;
    const char *const end = bytes + got;
    while (at < end) {
      switch (state) {
        case after_cr:  /* one LF after the CR goes with it */
          if (*at == '\n') ++at;
          state = field_begins;
          /* An empty line is an empty field: it ends where it starts. */
          while (end - at >= 2 && at[0] == '\r' && at[1] == '\n') at += 2;
          break;
        case field_begins:
          if (*at == 0x1a) goto ended;
          while (at < end && *at == ' ') ++at;
          if (at == end) break;
          if (*at == 0x1a) goto ended;
          if (*at == '"') {
            ++at;
            state = quoted;
          } else {
            state = unquoted;
          }
          break;
        case quoted: {
          const char *close = memchr(at, '"', (size_t)(end - at));
          const char *stop = close != NULL ? close : end;
          if (!take(at, (size_t)(stop - at))) return 1;
          at = stop;
          if (close != NULL) {
            ++at;
            state = after_quote;
          }
          break;
        }
        case after_quote:
          if (*at == '\n' || *at == ' ' || *at == '\t') {
            ++at;
          } else {
            field_start = volume_size;
            if (*at == ',') {
              ++at;
              state = field_begins;
            } else if (*at == '\r') {
              ++at;
              state = after_cr;
            } else {
              state = field_begins;
            }
          }
          break;
        case unquoted: {
          const char *run = at;
          while (at < end && !stops_run[(unsigned char)*at]) ++at;
          if (at > run && !take(run, (size_t)(at - run))) return 1;
          if (at == end) break;
          if (*at == '\n' || *at == '\t') {
            ++at;
            break;
          }
          field_start = volume_size;
          if (*at == 0x1a) goto ended;
          state = *at == '\r' ? after_cr : field_begins;
          ++at;
          break;
        }
      }
    }
  }
ended:
  if (!split) return write_record(output, title, volume, volume_size) ? 0 : 1;
  return complete_volume(volumes == 0) ? 0 : 1;
}
