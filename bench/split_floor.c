/* The floor of --split: the requests that the record's contract makes for
 * each volume and nothing else, so that the benchmark can show how much of
 * --split's time the contract itself costs.
 *
 *   mkbook_split_floor TEXT OUTPUT
 *
 * TEXT is read 32,744 bytes at a time, each read one volume named as the
 * program names them (OUTPUT without its ".txt", then "-N.txt"): the open
 * that finds no file, the create, one write for each piece of the five
 * record lines (14 in all) and the close. No field rules, no signals, no
 * checks of what the file is. */
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

enum { volume_text = 32744 };

static int write_piece(int file, const char *piece, size_t length) {
  return write(file, piece, length) == (ssize_t)length;
}

int main(int argc, char **argv) {
  if (argc != 3 || strlen(argv[2]) < 4) return 2;
  const int text = open(argv[1], O_RDONLY | O_CLOEXEC);
  if (text < 0) return 1;
  static char bytes[volume_text];
  char name[4096];
  const int stem = (int)strlen(argv[2]) - 4;
  for (int volume = 1;; ++volume) {
    const ssize_t got = read(text, bytes, sizeof bytes);
    if (got < 0) return 1;
    if (got == 0) return 0;
    snprintf(name, sizeof name, "%.*s-%d.txt", stem, argv[2], volume);
    int file = open(name, O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (file < 0) file = open(name, O_WRONLY | O_CREAT | O_NOCTTY | O_CLOEXEC, 0666);
    if (file < 0) return 1;
    char title[32];
    const int title_length = snprintf(title, sizeof title, "Bench %d", volume);
    const char *const numbers[] = {"0", "\r\n", "0", "\r\n", "0", "\r\n"};
    int done = write_piece(file, "\"", 1) && write_piece(file, title, (size_t)title_length) &&
               write_piece(file, "\"", 1) && write_piece(file, "\r\n", 2);
    for (int i = 0; done && i < 6; ++i) done = write_piece(file, numbers[i], strlen(numbers[i]));
    done = done && write_piece(file, "\"", 1) && write_piece(file, bytes, (size_t)got) && write_piece(file, "\"", 1) &&
           write_piece(file, "\r\n", 2);
    if (close(file) != 0 || !done) return 1;
  }
}
