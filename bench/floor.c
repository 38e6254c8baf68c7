/* The floor: the least a program can do to hold mkbook's dialogue, so that
 * the benchmark can show how far mkbook is from it.
 *
 * It asks the same five questions on /dev/tty in raw mode, echoes the keys,
 * reads the text file by the same field rules, shows each field as a row,
 * and writes the same five-line record, in as few system calls as the work
 * allows: output is gathered in one 64 KiB buffer and written when a key is
 * awaited, when the buffer is full and at the end; the text file is read in
 * 64 KiB reads with no seek. It leaves out everything a real program needs
 * beyond that: no locale (bytes outside printable ASCII show as '?', which
 * the benchmark texts never hold), no terminfo, no signals, no named devices
 * but "NULL:", no memory checks. A failure shows "Error N" and ends.
 *
 * Built with FLOOR_KEEPS_THE_RULES it also pays what the program may not
 * leave out: it loads the shared terminfo library and reads the terminal's
 * entry with setupterm, and it installs (and at the end puts back) the
 * program's 56 signal dispositions. That is the floor within the rules. */
#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#ifdef FLOOR_KEEPS_THE_RULES
#include <signal.h>
#include <term.h>
#endif

enum { text_limit = 32750, output_size = 64 * 1024, input_size = 64 * 1024, answer_limit = 255 };

static int tty = -1;
static struct termios saved_modes;
static unsigned screen_width = 80, screen_height = 25;

static char output[output_size];
static unsigned output_used;
static unsigned column; /* 0-based column of the cursor in the output area */

static void flush_output(void) {
  unsigned done = 0;
  while (done < output_used) {
    const ssize_t put = write(tty, output + done, output_used - done);
    if (put <= 0) break;
    done += (unsigned)put;
  }
  output_used = 0;
}

static void put_raw(const char *bytes, unsigned count) {
  while (count > 0) {
    unsigned room = output_size - output_used;
    if (room == 0) {
      flush_output();
      room = output_size;
    }
    const unsigned part = count < room ? count : room;
    for (unsigned i = 0; i < part; ++i) output[output_used + i] = bytes[i];
    output_used += part;
    bytes += part;
    count -= part;
  }
}

static unsigned text_length(const char *text) {
  unsigned length = 0;
  while (text[length] != '\0') ++length;
  return length;
}

static void put_string(const char *text) { put_raw(text, text_length(text)); }

/* Copies a text with its ending 0; returns its length. */
static unsigned copy_text(char *to, const char *text) {
  const unsigned length = text_length(text);
  for (unsigned i = 0; i <= length; ++i) to[i] = text[i];
  return length;
}

/* One byte as a glyph at the cursor; a full row wraps with CR LF (the last
 * row of the output area then scrolls, as the scroll region makes it). */
static void put_glyph(unsigned char byte) {
  if (column == screen_width) {
    put_raw("\r\n", 2);
    column = 0;
  }
  if (output_used == output_size) flush_output();
  output[output_used++] = byte >= 0x20 && byte < 0x7f ? (char)byte : '?';
  ++column;
}

static void new_line(void) {
  if (column == 0) {
    put_raw("\n", 1);
  } else {
    put_raw("\r\n", 2);
    column = 0;
  }
}

static void print_line(const char *bytes, unsigned count) {
  for (unsigned i = 0; i < count; ++i) put_glyph((unsigned char)bytes[i]);
  new_line();
}

static void print_text(const char *text) { print_line(text, text_length(text)); }

/* The decimal digits of a value at the end of the output. */
static void put_decimal(unsigned value) {
  char digits[10];
  unsigned count = 0;
  do {
    digits[count++] = (char)('0' + value % 10);
    value /= 10;
  } while (value > 0);
  while (count > 0) put_raw(&digits[--count], 1);
}

/* The scroll region cleared (which homes the cursor, hence the save and
 * restore around it), the cursor on a row of its own, the modes back. */
#ifdef FLOOR_KEEPS_THE_RULES
/* The signals the program handles: termination, restoring, real-time (added
 * by number), ignored, and stop, continue and resize. */
static const int handled_signals[] = {SIGTERM, SIGHUP,  SIGQUIT, SIGINT,  SIGSEGV,   SIGBUS,  SIGFPE,
                                      SIGABRT, SIGILL,  SIGTRAP, SIGSYS,  SIGXCPU,   SIGALRM, SIGUSR1,
                                      SIGUSR2, SIGVTALRM, SIGPROF, SIGSTKFLT, SIGPWR, SIGIO, SIGPIPE,
                                      SIGXFSZ, SIGTSTP, SIGCONT, SIGWINCH};
static struct sigaction saved_actions[NSIG];

static void on_signal(int signal_number) { (void)signal_number; }

static void install_one(int signal_number) {
  struct sigaction action = {0};
  action.sa_handler = on_signal;
  sigaction(signal_number, &action, &saved_actions[signal_number]);
}

static void take_what_the_rules_keep(void) {
  for (unsigned i = 0; i < sizeof handled_signals / sizeof handled_signals[0]; ++i) install_one(handled_signals[i]);
  for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX; ++signal_number) install_one(signal_number);
  int error = 0;
  setupterm(0, tty, &error);
}

static void put_signals_back(void) {
  for (unsigned i = 0; i < sizeof handled_signals / sizeof handled_signals[0]; ++i) {
    sigaction(handled_signals[i], &saved_actions[handled_signals[i]], 0);
  }
  for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX; ++signal_number) {
    sigaction(signal_number, &saved_actions[signal_number], 0);
  }
}
#else
static void take_what_the_rules_keep(void) {}
static void put_signals_back(void) {}
#endif

static void end_run(void) {
  put_string("\0337\033[1;");
  put_decimal(screen_height);
  put_string("r\0338");
  if (column != 0) new_line();
  flush_output();
  tcsetattr(tty, TCSANOW, &saved_modes);
  put_signals_back();
  _exit(0);
}

static void fail(unsigned number) {
  if (column != 0) new_line();
  put_string("Error ");
  put_decimal(number);
  column = 1; /* not 0: the end moves below the report */
  end_run();
}

/* Line entry: printable keys are echoed and kept, Backspace takes one back,
 * Enter ends the answer. */
static unsigned ask_text(const char *prompt, char *answer) {
  static char keys[256];
  static unsigned keys_used, keys_next;
  unsigned length = 0;
  put_string(prompt);
  column += text_length(prompt);
  for (;;) {
    if (keys_next == keys_used) {
      flush_output();
      const ssize_t got = read(tty, keys, sizeof keys);
      if (got <= 0) end_run();
      keys_used = (unsigned)got;
      keys_next = 0;
    }
    const unsigned char key = (unsigned char)keys[keys_next++];
    if (key == '\r') break;
    if (key == 0x7f || key == 0x08) {
      if (length > 0) {
        --length;
        put_raw("\b \b", 3);
        --column;
      }
    } else if (length < answer_limit) {
      answer[length++] = (char)key;
      put_glyph(key);
    }
  }
  answer[length] = '\0';
  new_line();
  return length;
}

/* A whole number with an optional sign, 0 for anything else, limited to
 * 1..2 and counted from 0, as both menus are. */
static int ask_choice(const char *prompt) {
  char answer[answer_limit + 1];
  const unsigned length = ask_text(prompt, answer);
  unsigned at = 0;
  while (at < length && answer[at] == ' ') ++at;
  int sign = 1;
  if (at < length && (answer[at] == '-' || answer[at] == '+')) sign = answer[at++] == '-' ? -1 : 1;
  long value = 0;
  while (at < length && answer[at] >= '0' && answer[at] <= '9' && value < 100000) {
    value = value * 10 + (answer[at++] - '0');
  }
  value *= sign;
  if (value > 32767 || value < -32768) fail(6);
  if (value > 2) value = 2;
  if (value < 1) value = 1;
  return (int)value - 1;
}

/* The text file, read ahead in large reads. */
static int text_file = -1;
static unsigned char input[input_size];
static unsigned input_used, input_next;

static int next_byte(void) {
  if (input_next == input_used) {
    const ssize_t got = read(text_file, input, sizeof input);
    if (got < 0) fail(57);
    if (got <= 0) return -1;
    input_used = (unsigned)got;
    input_next = 0;
  }
  return input[input_next];
}

static int text_at_end(void) {
  const int byte = next_byte();
  return byte < 0 || byte == 0x1a;
}

static char field[text_limit + 1];

static void add_to_field(unsigned *length, int byte) {
  if (*length == text_limit) fail(15);
  field[(*length)++] = (char)byte;
}

static unsigned read_field(void) {
  unsigned length = 0;
  int byte;
  while ((byte = next_byte()) == ' ') ++input_next;
  if (byte < 0 || byte == 0x1a) fail(62);
  if (byte == '"') {
    ++input_next;
    while ((byte = next_byte()) >= 0 && byte != '"') {
      add_to_field(&length, byte);
      ++input_next;
    }
    if (byte != '"') return length;
    ++input_next;
    while ((byte = next_byte()) == '\n' || byte == ' ' || byte == '\t') ++input_next;
    if (byte == ',') {
      ++input_next;
    } else if (byte == '\r') {
      ++input_next;
      if (next_byte() == '\n') ++input_next;
    }
    return length;
  }
  for (;;) {
    byte = next_byte();
    if (byte < 0 || byte == 0x1a) return length;
    ++input_next;
    if (byte == ',') return length;
    if (byte == '\r') {
      if (next_byte() == '\n') ++input_next;
      return length;
    }
    if (byte != '\n' && byte != '\t') add_to_field(&length, byte);
  }
}

static char collected[text_limit + 2] = " ";
static unsigned collected_length = 1;

static void append_field(unsigned length) {
  if (collected_length + length > text_limit) fail(15);
  for (unsigned i = 0; i < length; ++i) collected[collected_length + i] = field[i];
  collected_length += length;
}

/* The record: five lines, written in one request. */
static char record[text_limit + 2 * answer_limit + 64];
static unsigned record_used;

static void record_bytes(const char *bytes, unsigned count) {
  for (unsigned i = 0; i < count; ++i) record[record_used + i] = bytes[i];
  record_used += count;
}

static void record_text(const char *bytes, unsigned count) {
  record_bytes("\"", 1);
  record_bytes(bytes, count);
  record_bytes("\"\r\n", 3);
}

static void record_number(int value) {
  const char digit = (char)('0' + value);
  record_bytes(&digit, 1);
  record_bytes("\r\n", 2);
}

static int is_null_device(const char *name) {
  const char *expected = "NULL:";
  for (unsigned i = 0; i < 6; ++i) {
    char letter = name[i];
    if (letter >= 'a' && letter <= 'z') letter = (char)(letter - 'a' + 'A');
    if (letter != expected[i]) return 0;
  }
  return 1;
}

int main(void) {
  tty = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (tty < 0 || tcgetattr(tty, &saved_modes) != 0) return 0;
  take_what_the_rules_keep();
  struct termios raw = saved_modes;
  raw.c_lflag &= ~(tcflag_t)(ICANON | ECHO | ISIG | IEXTEN);
  raw.c_iflag &= ~(tcflag_t)(ICRNL | INLCR | IGNCR | ISTRIP | IXON | IXOFF | BRKINT);
  raw.c_oflag &= ~(tcflag_t)OPOST;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  tcsetattr(tty, TCSANOW, &raw);
  struct winsize size;
  if (ioctl(tty, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 1) {
    screen_width = size.ws_col;
    screen_height = size.ws_row;
  }
  /* Scroll region over every row but the last, home, erase. */
  put_string("\033[1;");
  put_decimal(screen_height - 1);
  put_string("r\033[H\033[2J");

  print_text("Marvu 68k Software Development Kit (SDK)");
  print_text("By: Quillane");
  print_text("");
  char title[answer_limit + 1];
  unsigned title_length = ask_text("Title:", title);
  {
    unsigned first = 0;
    while (first < title_length && title[first] == ' ') ++first;
    if (first == title_length) title_length = copy_text(title, "Untitled");
  }
  print_text("");
  print_text("1. None");
  print_text("2. External Program");
  const int intro = ask_choice("Intro:");
  char intro_name[answer_limit + 1];
  unsigned intro_name_length = 0;
  if (intro == 1) intro_name_length = ask_text("Name (with parenthesis):", intro_name);
  print_text("");
  print_text("1. Book (Dialog Box)");
  print_text("2. Lyrical (Scrolling)");
  const int style = ask_choice("Style:");
  print_text("");
  char text_name[answer_limit + 1];
  if (ask_text("File with Text:", text_name) == 0) end_run();

  text_file = open(text_name, O_RDONLY | O_NOCTTY | O_CLOEXEC);
  if (text_file < 0) fail(53);
  while (!text_at_end()) {
    const unsigned length = read_field();
    print_line(field, length);
    append_field(length);
  }

  print_text("");
  print_text("Make sure, afterward, to check where all commas and");
  print_text("parenthesis were. They will need to be replaced.");
  print_text("");
  char save_as[answer_limit + 1];
  if (ask_text("Save as:", save_as) == 0) copy_text(save_as, "untitled.txt");

  record_text(title, title_length);
  if (intro == 1) {
    record_text(intro_name, intro_name_length);
    record_number(1);
  } else {
    record_number(0);
    record_number(0);
  }
  record_number(style);
  record_text(collected, collected_length);
  if (!is_null_device(save_as)) {
    const int record_file = open(save_as, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (record_file < 0) fail(75);
    if (write(record_file, record, record_used) != (ssize_t)record_used) fail(61);
    close(record_file);
  }
  close(text_file);
  end_run();
}
