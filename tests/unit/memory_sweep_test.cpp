// Memory exhaustion in the manner of the request sweeps: allocation 1 of a
// run fails, then allocation 2, and so on, until a run completes. Every run
// that meets a failed allocation must end with the report of failure 7 at a
// call site of the main sequence, close its files and leave a prefix of the
// correct record; none may crash.

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <set>
#include <string>

#include "fake_console.hpp"
#include "file_fixtures.hpp"
#include "files/open_files.hpp"
#include "main/program.hpp"

namespace {
// Allocations still to go before one fails; 0 when none is to fail.
long allocations_before_failure = 0;
}  // namespace

// Every allocation of this test program passes here; unarmed, it is malloc.
void* operator new(std::size_t size) {
  if (allocations_before_failure > 0 && --allocations_before_failure == 0) throw std::bad_alloc();
  if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
  throw std::bad_alloc();
}
// The replacement pairs malloc with free; GCC cannot see that it is the pair.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
#pragma GCC diagnostic pop

namespace {

struct SweptRun {
  fixtures::Raised failure;
  bool completed = false;  // no allocation was refused
  bool list_empty = false;
  int descriptors = 0;
  std::string last_row;
};

SweptRun run_failing_allocation(const std::string& keys, long allocation) {
  fakes::FakeConsole c(keys, {80, 60});
  allocations_before_failure = allocation;
  main_sequence::run_program(c.console);
  SweptRun run;
  run.completed = allocations_before_failure > 0;
  allocations_before_failure = 0;
  run.failure = fixtures::run_failure();
  run.list_empty = files::no_files_open();
  run.descriptors = fixtures::open_descriptor_count();
  const auto rows = c.rows();
  run.last_row = rows.empty() ? "" : rows.back();
  return run;
}

TEST(MemorySweep, EveryRefusedAllocationEndsWithFailure7AndAClosedRecordPrefix) {
  const fixtures::TempDir dir;
  fixtures::write_file("text.txt", "Once upon a time,\r\nthere was a book\r\n");
  fixtures::Answers answers = fixtures::answers("text.txt", "book.txt");
  answers.intro = "2";
  answers.intro_name = "intro()";
  const std::string keys = answers.keys();
  const std::string record =
      fixtures::record_of("Untitled", "intro()", 0, " Once upon a timethere was a book");
  const int descriptors = fixtures::open_descriptor_count();

  std::set<unsigned> positions;
  long allocation = 1;
  for (;; ++allocation) {
    SCOPED_TRACE("allocation " + std::to_string(allocation));
    std::remove("book.txt");
    const SweptRun run = run_failing_allocation(keys, allocation);
    EXPECT_EQ(run.descriptors, descriptors) << "a file was left open";
    if (run.completed) {
      EXPECT_EQ(run.failure, (fixtures::Raised{0, 0}));
      EXPECT_EQ(fixtures::read_file("book.txt"), record);
      break;
    }
    EXPECT_EQ(run.failure.number, 7U);
    positions.insert(run.failure.position);
    EXPECT_EQ(run.last_row, fixtures::report_row(run.failure));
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

}  // namespace
