// Memory exhaustion in the manner of the request sweeps: allocation 1 of a
// run is refused, then allocation 2, and so on, until a run completes. The
// sweep is made twice: with that one allocation refused, and with it and
// every later one refused, as when memory is gone for good. Every run that
// meets a refused allocation must end with the report of failure 7 at a call
// site of the main sequence, shown on the terminal, close its files and leave
// a prefix of the correct record; none may crash. With nothing to be had
// after the refusal, the report, the closing of the files and all drawing
// must manage without memory.

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "base/failure_state.hpp"
#include "charset/glyphs.hpp"
#include "console/console.hpp"
#include "failure/failure_report.hpp"
#include "fake_console.hpp"
#include "file_fixtures.hpp"
#include "files/open_files.hpp"
#include "main/program.hpp"
#include "terminal/terminal.hpp"
#include "terminal/terminal_renderer.hpp"
#include "terminal/terminfo.hpp"

namespace {

// What is refused once the countdown runs out: that one allocation, or that
// one and every one after it.
enum class Refusal { one, from_then_on };

struct AllocationFault {
  long countdown = 0;  // allocations until the refused one; 0: none is refused
  Refusal refusal = Refusal::one;
  long refused = 0;
};
AllocationFault fault;

}  // namespace

// Every allocation of this test program passes here, in every form of
// operator new (plain, array, nothrow, aligned), so that whatever form a
// library allocates with, the matching delete frees it; unarmed, it is
// malloc. Null when the allocation is refused or the memory lacks.
namespace {
void* allocate(std::size_t size, std::size_t alignment = 0) {
  if (fault.countdown > 0 && --fault.countdown == 0) {
    ++fault.refused;
    if (fault.refusal == Refusal::from_then_on) fault.countdown = 1;
    return nullptr;
  }
  if (size == 0) size = 1;
  if (alignment <= alignof(std::max_align_t)) return std::malloc(size);
  return std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
}

void* allocate_or_throw(std::size_t size, std::size_t alignment = 0) {
  if (void* memory = allocate(size, alignment)) return memory;
  throw std::bad_alloc();
}
}  // namespace

void* operator new(std::size_t size) { return allocate_or_throw(size); }
void* operator new[](std::size_t size) { return allocate_or_throw(size); }
void* operator new(std::size_t size, std::align_val_t alignment) {
  return allocate_or_throw(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
  return allocate_or_throw(size, static_cast<std::size_t>(alignment));
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return allocate(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return allocate(size, static_cast<std::size_t>(alignment));
}

// malloc's memory and aligned_alloc's are both given back by free.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete(void* memory, std::align_val_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::align_val_t) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t, std::align_val_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t, std::align_val_t) noexcept { std::free(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete(void* memory, std::align_val_t, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete[](void* memory, std::align_val_t, const std::nothrow_t&) noexcept { std::free(memory); }
#pragma GCC diagnostic pop

namespace {

// Allocation `nth` from now is refused (with every later one, as asked) for
// the object's lifetime. Nothing that allocates may run meanwhile but the
// code under test: no test assertion, no trace.
class RefusedAllocations {
 public:
  RefusedAllocations(long nth, Refusal refusal) { fault = {nth, refusal, 0}; }
  ~RefusedAllocations() { fault = {}; }
  RefusedAllocations(const RefusedAllocations&) = delete;
  RefusedAllocations& operator=(const RefusedAllocations&) = delete;

  [[nodiscard]] static long refused() { return fault.refused; }
};

// The screen of the runs, mirrored by the program's renderer on a terminal
// that is a file in memory, so that drawing is swept along with the rest.
// One for the test program, as in the program.
class MirroredScreen {
 public:
  MirroredScreen() { screen.attach(&renderer); }

  // What the renderer has sent since the last forget_sent().
  [[nodiscard]] std::string sent() const {
    std::string bytes(static_cast<std::size_t>(::lseek(terminal.handle(), 0, SEEK_END)), '\0');
    const auto got = ::pread(terminal.handle(), bytes.data(), bytes.size(), 0);
    bytes.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    return bytes;
  }
  void forget_sent() const {
    EXPECT_EQ(::ftruncate(terminal.handle(), 0), 0);
    ::lseek(terminal.handle(), 0, SEEK_SET);
  }

  // Its writes never wait: the signal handling is the command line's, which
  // each run's own sits inside.
  host::SignalHandling signals{host::SignalHandling::Ends::files};
  terminal::Terminal terminal{host::Handle(::memfd_create("terminal", MFD_CLOEXEC)), signals};
  base::Screen screen{{80, 60}};
  charset::GlyphTable glyphs;
  terminal::TerminalCapabilities capabilities{terminal.handle()};
  terminal::TerminalRenderer renderer{terminal, capabilities, screen, glyphs};
};

// Described as the terminal of the end-to-end tests, whatever runs the tests.
MirroredScreen& mirrored_screen() {
  [[maybe_unused]] static const bool described = ::setenv("TERM", "xterm-256color", 1) == 0;
  static MirroredScreen mirror;
  return mirror;
}

// Keys from a script, with the drawing written out before each, as the
// terminal's keyboard does before it waits.
class FlushingKeyboard final : public base::Keyboard {
 public:
  FlushingKeyboard(std::string keys, terminal::TerminalRenderer& renderer)
      : script_(std::move(keys)), renderer_(renderer) {}

  base::Key next_key() override {
    renderer_.flush();
    return script_.next_key();
  }

 private:
  fakes::ScriptedKeyboard script_;
  terminal::TerminalRenderer& renderer_;
};

struct SweptRun {
  fixtures::Raised failure;
  bool completed = false;  // no allocation was refused
  bool memory_needed_after_refusal = false;  // by the report, the end or drawing
  bool list_empty = false;
  int descriptors = 0;
  std::vector<std::string> rows;  // on the screen at the end
  std::string sent;               // to the terminal
};

SweptRun run_refusing_allocation(const std::string& keys, long allocation, Refusal refusal) {
  MirroredScreen& mirror = mirrored_screen();
  mirror.forget_sent();
  FlushingKeyboard keyboard(keys, mirror.renderer);
  console::Console console{mirror.screen, keyboard};
  SweptRun run;
  long refused = 0;
  {
    main_sequence::Run program_run{host::ClosedAtStart{}, host::SignalHandling::Ends::files_and_terminal};
    program_run.use_console(&console);
    {
      const RefusedAllocations refusing(allocation, refusal);
      try {
        main_sequence::run_program(program_run);
        mirror.renderer.flush();
      } catch (const std::bad_alloc&) {
        run.memory_needed_after_refusal = true;
      }
      refused = RefusedAllocations::refused();
    }
    run.list_empty = program_run.files.no_files_open();
  }
  run.completed = refused == 0;
  run.failure = fixtures::run_failure();
  // Once the run is over: its signal handling holds handles of its own.
  run.descriptors = fixtures::open_descriptor_count();
  run.rows = fakes::screen_rows(mirror.screen);
  run.sent = mirror.sent();
  return run;
}

struct SweepCase {
  std::string label;
  Refusal refusal;
  friend void PrintTo(const SweepCase& sweep, std::ostream* out) { *out << sweep.label; }
};

class MemorySweep : public testing::TestWithParam<SweepCase> {};

TEST_P(MemorySweep, EveryRefusedAllocationEndsWithFailure7AndAClosedRecordPrefix) {
  const fixtures::TempDir dir;
  fixtures::write_file("text.txt", "Once upon a time,\r\nthere was a book\r\n");
  dialogue::Answers answers = dialogue::answers("text.txt", "book.txt");
  answers.intro = "2";
  answers.intro_name = "intro()";
  const std::string keys = answers.keys();
  mirrored_screen();  // its terminal stays open from here on
  const std::string record =
      fixtures::record_of("Untitled", "intro()", 0, " Once upon a timethere was a book");
  const int descriptors = fixtures::open_descriptor_count();

  std::set<unsigned> positions;
  long allocation = 1;
  for (;; ++allocation) {
    SCOPED_TRACE("allocation " + std::to_string(allocation));
    std::remove("book.txt");
    const SweptRun run = run_refusing_allocation(keys, allocation, GetParam().refusal);
    ASSERT_FALSE(run.memory_needed_after_refusal)
        << "the report, the closing of the files or drawing asked for memory after it ran out";
    EXPECT_EQ(run.descriptors, descriptors) << "a file was left open";
    if (run.completed) {
      EXPECT_EQ(run.failure, (fixtures::Raised{0, 0}));
      EXPECT_EQ(fixtures::read_file("book.txt"), record);
      break;
    }
    EXPECT_EQ(run.failure.number, 7U);
    positions.insert(run.failure.position);
    ASSERT_FALSE(run.rows.empty());
    EXPECT_EQ(run.rows.back(), fixtures::report_row(run.failure));
    EXPECT_TRUE(run.sent.ends_with(fixtures::report_row(run.failure)))
        << "the terminal was not sent the report last";
    EXPECT_TRUE(run.list_empty);
    const auto written = fixtures::read_file("book.txt");
    if (written) {
      EXPECT_EQ(record.substr(0, written->size()), *written);
    }
    ASSERT_LT(allocation, 10000) << "the run never completed";
  }
  // Each answer line, the text file's entry, the fields and the collected
  // text, the record file's entry: each of them can run out.
  EXPECT_EQ(positions, (std::set<unsigned>{177, 257, 356, 411, 503, 559, 599, 642, 725, 791}));
}

// A field whose bytes find no memory as it is read comes after the fields
// before it in the same block, which are on the screen above the report: of
// this text only the third field needs memory of its own while it is read.
TEST(MemorySweepOfAField, TheFieldsBeforeAreShownAboveTheReport) {
  const fixtures::TempDir dir;
  fixtures::write_file("text.txt", "a,b,a field longer than a short string\r\n");
  const std::string keys = dialogue::answers("text.txt", "book.txt").keys();
  mirrored_screen();
  bool failed_in_the_field = false;
  for (long allocation = 1; allocation < 10000; ++allocation) {
    const SweptRun run = run_refusing_allocation(keys, allocation, Refusal::one);
    if (run.completed) break;
    if (run.failure != fixtures::Raised{7, 599}) continue;
    failed_in_the_field = true;
    ASSERT_GE(run.rows.size(), 4U);
    EXPECT_EQ(std::vector<std::string>(run.rows.end() - 4, run.rows.end()),
              (std::vector<std::string>{"a", "b", "", fixtures::report_row(run.failure)}))
        << "allocation " << allocation;
  }
  EXPECT_TRUE(failed_in_the_field);
}

INSTANTIATE_TEST_SUITE_P(Refusing, MemorySweep,
                         testing::Values(SweepCase{"OneAllocation", Refusal::one},
                                         SweepCase{"EveryAllocationFromThenOn", Refusal::from_then_on}),
                         fixtures::ByLabel());

// Every kind of drawing, with no memory to be had from the start: clearing,
// writing across the last column, scrolling at the bottom, rubbing out back
// over a row's start, the cursor hidden and shown, the terminal's buffer
// filled past its limit, the report, and the end of the run.
TEST(MemoryExhausted, DrawingAndTheReportNeedNoMemory) {
  MirroredScreen& mirror = mirrored_screen();
  mirror.forget_sent();
  fakes::ScriptedKeyboard no_keys;
  console::Console console{mirror.screen, no_keys};
  base::reset_failure_state();
  base::failure_state().failure_number = 65535;
  base::failure_state().failure_position = 65535;
  const std::string wider_than_a_row(100, 'x');
  {
    const RefusedAllocations none_to_be_had(1, Refusal::from_then_on);
    console.clear_screen();
    mirror.screen.set_cursor_visible(true);
    for (int line = 0; line < 1000; ++line) console.print_line(wider_than_a_row);
    console.print_text("ab");
    mirror.screen.rub_out();
    console.end_line();
    console.print_text(std::string_view(wider_than_a_row).substr(0, 80));
    mirror.screen.rub_out();
    mirror.renderer.flush();
    failure::print_failure_report(console);
    mirror.renderer.finish();
  }
  base::reset_failure_state();
  const auto rows = fakes::screen_rows(mirror.screen);
  ASSERT_GE(rows.size(), 4U);
  EXPECT_EQ(std::vector<std::string>(rows.end() - 4, rows.end()),
            (std::vector<std::string>{std::string(20, 'x'), "a", std::string(79, 'x'),
                                      "Error 65535 at pgm-ctr: 65535"}));
  EXPECT_GT(mirror.sent().size(), 100U * 1000U);
  EXPECT_NE(mirror.sent().find("Error 65535 at pgm-ctr: 65535"), std::string::npos);
}

// A resize needs memory for the new cells. When there is none, the screen
// stays as it was, so that the report of failure 7 can still be drawn on it.
TEST(MemoryExhausted, ARefusedResizeLeavesTheScreenAsItWas) {
  fakes::FakeConsole c({}, {40, 10});
  c.console.print_line("kept");
  base::reset_failure_state();
  base::failure_state().failure_number = 7;
  base::failure_state().failure_position = 177;
  bool refused = false;
  {
    const RefusedAllocations none_to_be_had(1, Refusal::from_then_on);
    try {
      c.screen.resize({200, 100});
    } catch (const std::bad_alloc&) {
      refused = true;
    }
    failure::print_failure_report(c.console);
  }
  base::reset_failure_state();
  EXPECT_TRUE(refused);
  EXPECT_EQ(c.screen.size().columns, 40);
  EXPECT_EQ(c.screen.size().rows, 10);
  EXPECT_EQ(c.rows(), (std::vector<std::string>{"kept", "", "Error 7 at pgm-ctr: 177"}));
}

}  // namespace
