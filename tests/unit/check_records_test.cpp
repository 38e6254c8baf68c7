// --check in the test's process, each request of its run refused in turn:
// the file whose request it was is its failure line, at the text file's call
// site, the other file's line follows, and no handle is left open.

#include <gtest/gtest.h>

#include <cerrno>
#include <set>
#include <string>
#include <vector>

#include "file_fixtures.hpp"
#include "main/command_line.hpp"
#include "main/program.hpp"

namespace {

struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
  unsigned requests = 0;
};

Outcome check(const std::vector<std::string>& names, unsigned refused_request) {
  Outcome outcome;
  {
    const fixtures::StandardOutputToFile out("stdout.bytes", 1);
    const fixtures::StandardOutputToFile err("stderr.bytes", 2);
    main_sequence::Run run{host::ClosedAtStart{}, host::SignalHandling::Ends::files};
    run.files.gateway.fail_os_request(refused_request, EIO);
    outcome.status = main_sequence::check_records(run, command_line::CheckRequest{names});
    outcome.requests = run.files.gateway.os_requests_made();
  }
  outcome.out = fixtures::read_file("stdout.bytes").value_or("");
  outcome.err = fixtures::read_file("stderr.bytes").value_or("");
  return outcome;
}

std::string found(const std::string& name) {
  return "'" + name + "': book record: title 'T', intro none, style book, 2 bytes of text\n";
}

TEST(CheckRecords, EveryRefusedRequestIsItsFilesFailureLineAndTheNextFileFollows) {
  const fixtures::TempDir dir;
  const std::string record = "\"T\"\r\n0\r\n0\r\n0\r\n\" x\"\r\n";
  fixtures::write_file("a.txt", record);
  fixtures::write_file("b.txt", record);
  const int descriptors = fixtures::open_descriptor_count();

  const Outcome clean = check({"a.txt", "b.txt"}, 0);
  ASSERT_EQ(clean.status, 0) << clean.err;
  ASSERT_EQ(clean.out, found("a.txt") + found("b.txt"));
  // The same requests for each file: its open, what it reaches, its reads and its close.
  ASSERT_EQ(clean.requests % 2, 0u);
  const unsigned per_file = clean.requests / 2;
  ASSERT_GE(per_file, 4u);

  std::set<std::string> sites;
  for (unsigned refused = 1; refused <= clean.requests; ++refused) {
    SCOPED_TRACE("request " + std::to_string(refused));
    const Outcome outcome = check({"a.txt", "b.txt"}, refused);
    const bool first = refused <= per_file;
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.out, found(first ? "b.txt" : "a.txt"));
    const std::string name = first ? "'a.txt'" : "'b.txt'";
    EXPECT_TRUE(outcome.err.starts_with("mkbook: Error 57 at pgm-ctr: ")) << outcome.err;
    EXPECT_TRUE(outcome.err.ends_with(": " + name + ": device fault\n")) << outcome.err;
    EXPECT_EQ(outcome.err.find('\n'), outcome.err.size() - 1) << outcome.err;
    sites.insert(outcome.err.substr(std::string("mkbook: Error 57 at pgm-ctr: ").size(), 3));
    EXPECT_EQ(fixtures::open_descriptor_count(), descriptors);
  }
  // The text file's own sites: its open, its reading and its close.
  EXPECT_EQ(sites, (std::set<std::string>{"559", "599", "984"}));
}

}  // namespace
