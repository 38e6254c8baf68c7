// The same text, given four ways, makes the same book: a regular file named
// on the command line, a pipe on standard input, a FIFO named on the command
// line and a socket on standard input are all read by the disk file's field
// rules. Every case of the field rules' table runs through the real program
// each way; the record, the exit status and standard error (the fields that
// -v writes, and the failure's line) must be those of the regular file. The
// dialogue reads a FIFO named at "File with Text:" as it reads the file.

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "batch_run.hpp"
#include "field_cases.hpp"
#include "mkbook_session.hpp"
#include "pty_terminal.hpp"
#include "scratch_dir.hpp"

namespace {

using e2e::UniqueFd;
using field_cases::FieldCase;
using mkbook_e2e::MkbookSession;
using scratch::read_file;
using scratch::ScratchDir;
using scratch::text_item;
using scratch::write_file;

// What one run left: the record (standard output), the status, standard error.
struct Book {
  e2e::ExitStatus status;
  std::string record;
  std::string err;
};

[[noreturn]] void throw_errno(const char* what) { throw std::system_error(errno, std::generic_category(), what); }

struct Pipe {
  UniqueFd read;
  UniqueFd write;
};

Pipe make_pipe() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) throw_errno("pipe2");
  return {UniqueFd(fds[0]), UniqueFd(fds[1])};
}

void write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // the program stopped reading: what it has read shows in its book
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

// Runs `mkbook -v -o - [OPTION]... TEXT_FILE` in `dir`, in a session of its
// own, with `in` as standard input and standard output and error into pipes,
// in the C.UTF-8 locale; `started` is called once the program is running.
Book make_book(const std::filesystem::path& dir, const std::string& text_file, int in,
               const std::function<void()>& started, const std::vector<std::string>& options) {
  e2e::BatchOptions batch{.cwd = dir.string()};
  batch.stdin_handle = in;
  batch.meanwhile = started;
  batch.time_limit = std::chrono::seconds(30);
  std::vector<std::string> words = {"-v", "-o", "-"};
  words.insert(words.end(), options.begin(), options.end());
  words.push_back(text_file);
  const e2e::BatchRun run = e2e::run_batch(words, batch);
  EXPECT_NE(run.status.how, e2e::ExitStatus::How::running) << "the program did not end";
  return {run.status, run.out, run.err};
}

const std::string text_name = "text.txt";

// The ways of giving a text. The two named ones are named alike, in
// directories of their own, so that the failure's line names the same file.
enum class Way { file, pipe, fifo, socket };

const char* name_of(Way way) {
  switch (way) {
    case Way::file: return "a regular file named as TEXTFILE";
    case Way::pipe: return "a pipe on standard input";
    case Way::fifo: return "a FIFO named as TEXTFILE";
    case Way::socket: return "a socket on standard input";
  }
  return "?";
}

Book book_from(Way way, const std::string& bytes, const ScratchDir& scratch,
               const std::vector<std::string>& options = {}) {
  const UniqueFd nothing(::open("/dev/null", O_RDONLY | O_CLOEXEC));
  if (!nothing.valid()) throw_errno("/dev/null");
  const std::filesystem::path dir = scratch / name_of(way);
  std::filesystem::create_directory(dir);
  const auto nothing_to_give = [] {};
  Book book;
  switch (way) {
    case Way::file:
      write_file(dir / text_name, bytes);
      return make_book(dir, text_name, nothing.get(), nothing_to_give, options);
    case Way::fifo: {
      const std::filesystem::path fifo = dir / text_name;
      if (::mkfifo(fifo.c_str(), 0600) != 0) throw_errno("mkfifo");
      std::jthread writer;
      book = make_book(dir, text_name, nothing.get(), [&] {
        // The open waits for the program's.
        writer = std::jthread([&] {
          const UniqueFd to_fifo(::open(fifo.c_str(), O_WRONLY | O_CLOEXEC));
          if (to_fifo.valid()) write_all(to_fifo.get(), bytes);
        });
      }, options);
      // A writer still waiting (the program never opened the FIFO) is let go.
      const UniqueFd release(::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
      writer.join();
      break;
    }
    case Way::pipe: {
      Pipe in = make_pipe();
      book = make_book(dir, "-", in.read.get(), [&] {
        in.read.reset();
        write_all(in.write.get(), bytes);
        in.write.reset();
      }, options);
      break;
    }
    case Way::socket: {
      int fds[2];
      if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) throw_errno("socketpair");
      const UniqueFd ours(fds[0]);
      UniqueFd theirs(fds[1]);
      book = make_book(dir, "-", theirs.get(), [&] {
        theirs.reset();
        write_all(ours.get(), bytes);
        ::shutdown(ours.get(), SHUT_WR);
      }, options);
      break;
    }
  }
  // Standard input is named "-" in the failure's line, where the files are
  // named text.txt.
  const std::string stdin_named = ": '-': ";
  if (const auto at = book.err.rfind(stdin_named); at != std::string::npos) {
    book.err.replace(at, stdin_named.size(), ": '" + text_name + "': ");
  }
  return book;
}

class TextSourcesE2e : public testing::TestWithParam<FieldCase> {};

TEST_P(TextSourcesE2e, APipeAFifoAndASocketMakeTheBookOfTheFile) {
  const FieldCase& c = GetParam();
  ScratchDir scratch("text-sources-e2e");
  const Book file = book_from(Way::file, c.bytes, scratch);
  if (c.source == field_cases::disk) {
    // The file is read by the field rules that the table holds.
    std::string collected = " ";
    for (const std::string& field : c.fields) collected += field;
    if (c.failure == 0) {
      EXPECT_TRUE(file.status.exited_with(0)) << file.status << " " << file.err;
      EXPECT_EQ(file.record, scratch::record(text_item("Untitled"), "0", "0", "0", text_item(collected)));
    } else {
      EXPECT_TRUE(file.status.exited_with(1)) << file.status;
      EXPECT_NE(file.err.find("mkbook: Error " + std::to_string(c.failure) + " at "), std::string::npos)
          << file.err;
    }
  }
  for (const Way way : {Way::pipe, Way::fifo, Way::socket}) {
    SCOPED_TRACE(name_of(way));
    const Book other = book_from(way, c.bytes, scratch);
    EXPECT_EQ(other.status.describe(), file.status.describe());
    EXPECT_EQ(other.record, file.record);
    EXPECT_EQ(other.err, file.err);
  }
}

const auto by_label = [](const testing::TestParamInfo<FieldCase>& info) { return std::string(info.param.label); };

INSTANTIATE_TEST_SUITE_P(Disk, TextSourcesE2e, testing::ValuesIn(field_cases::disk_cases), by_label);
// The bytes of the device cases too: from each of these sources they are a
// disk file's.
INSTANTIATE_TEST_SUITE_P(Device, TextSourcesE2e, testing::ValuesIn(field_cases::device_cases), by_label);

// With --prose: the lines joined by a space, and each line echoed, from each
// source; the bytes of the device cases are a disk file's here too.
class ProseSourcesE2e : public testing::TestWithParam<FieldCase> {};

TEST_P(ProseSourcesE2e, APipeAFifoAndASocketMakeTheBookOfTheFile) {
  const FieldCase& c = GetParam();
  ScratchDir scratch("text-sources-e2e");
  const Book file = book_from(Way::file, c.bytes, scratch, {"--prose"});
  if (c.source == field_cases::disk) {
    std::string collected;
    std::string echoed;
    for (const std::string& line : c.fields) {
      collected += " " + line;
      echoed += line + "\n";
    }
    EXPECT_TRUE(file.status.exited_with(0)) << file.status << " " << file.err;
    EXPECT_EQ(file.record, scratch::record(text_item("Untitled"), "0", "0", "0", text_item(collected.empty() ? " " : collected)));
    EXPECT_EQ(file.err, echoed);
  }
  for (const Way way : {Way::pipe, Way::fifo, Way::socket}) {
    SCOPED_TRACE(name_of(way));
    const Book other = book_from(way, c.bytes, scratch, {"--prose"});
    EXPECT_EQ(other.status.describe(), file.status.describe());
    EXPECT_EQ(other.record, file.record);
    EXPECT_EQ(other.err, file.err);
  }
}

INSTANTIATE_TEST_SUITE_P(Disk, ProseSourcesE2e, testing::ValuesIn(field_cases::prose_cases), by_label);
INSTANTIATE_TEST_SUITE_P(Device, ProseSourcesE2e, testing::ValuesIn(field_cases::prose_device_cases), by_label);

// ---- The dialogue: a FIFO named at "File with Text:" ----

struct DialogueCase {
  const char* label;
  std::string bytes;
  std::vector<std::string> echoed;  // the rows that show the fields
  std::string collected;            // line 5 of the record, between its quotes
};

struct DialogueRun {
  e2e::ExitStatus status;
  std::vector<std::string> rows;
  std::vector<std::string> echoed;
  std::optional<std::string> record;
};

// Title: Enter, Intro: 1, Style: 1, text.txt in `dir` (a FIFO the test then
// writes `bytes` into, when `fifo`), and out.txt typed ahead for "Save as:".
DialogueRun run_dialogue(const std::filesystem::path& dir, const std::string& bytes, bool fifo) {
  if (fifo) {
    EXPECT_EQ(::mkfifo((dir / text_name).c_str(), 0600), 0);
  } else {
    write_file(dir / text_name, bytes);
  }
  e2e::PtyOptions options = MkbookSession::default_options();
  options.rows = 40;
  options.cwd = dir.string();
  MkbookSession run(options);
  DialogueRun result;
  EXPECT_TRUE(run.answer_all({{"Title:", ""}, {"Intro:", "1"}, {"Style:", "1"}, {"File with Text:", text_name}}));
  run.term().type("out.txt\r");
  if (fifo) {
    UniqueFd writer = run.open_fifo_writer(dir / text_name);
    EXPECT_TRUE(writer.valid()) << "the program did not open the FIFO";
    if (writer.valid()) {
      // Opened without waiting; written waiting for room.
      ::fcntl(writer.get(), F_SETFL, 0);
      write_all(writer.get(), bytes);
    }
  }
  result.status = run.wait_exit();
  result.rows = run.rows();
  result.echoed = run.echoed_rows();
  result.record = read_file(dir / "out.txt");
  return result;
}

TEST(TextSourcesE2eDialogue, AFifoNamedAtTheQuestionGivesTheBookOfTheFile) {
  const std::vector<DialogueCase> cases = {
      // Blanks after a closing quote go, and a quote starts the next field.
      {"a quote after the blanks after a closing quote", "\"ab\" \t\"cd\"xyz", {"ab", "cd", "xyz"}, " abcdxyz"},
      // The end mark ends the data; the spaces before it stay in the field
      // (the row shows no trailing blanks).
      {"spaces and the end mark", "Hello, world  \x1a", {"Hello", "world"}, " Helloworld  "},
      // The LF after the last CR belongs to that line end, not to a field.
      {"CR LF lines", "Hello, world\r\nSecond line\r\n", {"Hello", "world", "Second line"}, " HelloworldSecond line"},
  };
  for (const DialogueCase& c : cases) {
    SCOPED_TRACE(c.label);
    ScratchDir scratch("text-sources-e2e");
    std::filesystem::create_directory(scratch / "file");
    std::filesystem::create_directory(scratch / "fifo");
    const DialogueRun file = run_dialogue(scratch / "file", c.bytes, false);
    EXPECT_TRUE(file.status.exited_with(0)) << file.status;
    EXPECT_EQ(file.echoed, c.echoed);
    EXPECT_EQ(file.record, scratch::record(text_item("Untitled"), "0", "0", "0", text_item(c.collected)));

    const DialogueRun fifo = run_dialogue(scratch / "fifo", c.bytes, true);
    EXPECT_EQ(fifo.status.describe(), file.status.describe());
    EXPECT_EQ(fifo.echoed, file.echoed);
    EXPECT_EQ(fifo.record, file.record);
    EXPECT_EQ(fifo.rows, file.rows);
  }
}

}  // namespace
