#include "mkbook_session.hpp"
#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>
#include <iostream>
namespace {
using namespace mkbook_e2e;
std::uint64_t statm_bytes(pid_t pid, int field) {
  std::ifstream statm("/proc/" + std::to_string(pid) + "/statm");
  std::uint64_t value = 0;
  for (int i = 0; i <= field; ++i) statm >> value;
  return value * 4096;
}
TEST(FaultProbe, Mem) {
  std::string text;
  const char* kind = getenv("KIND");
  if (kind && std::string(kind) == "one") text = std::string(32749, 'x') + "\r\n";
  else { for (int i = 0; text.size() < 32749 - 40; ++i) text += std::string(39, static_cast<char>('a' + i % 26)) + ","; }
  std::uint64_t base = 0;
  {
    MkbookSession run;
    EXPECT_TRUE(run.wait_for_prompt("Title:"));
    base = statm_bytes(run.term().child_pid(), getenv("DATA") ? 5 : 0);
    std::cout << "base " << base << "\n";
  }
  long lo = atol(getenv("LO")), hi = atol(getenv("HI")), st = atol(getenv("STEP"));
  for (long d = lo; d <= hi; d += st) {
    ScratchDir dir;
    write_file(dir / "in.txt", text);
    e2e::PtyOptions o = MkbookSession::default_options();
    o.cwd = dir.path().string();
    o.stdout_path = dir / "stdout";
    o.wrapper = {"prlimit", std::string(getenv("DATA") ? "--data=" : "--as=") + std::to_string(static_cast<long>(base) + d), "--"};
    MkbookSession run(o);
    if (run.answer_all({{"Title:", ""}, {"Intro:", ""}, {"Style:", ""}, {"File with Text:", "in.txt"}})) {
      run.answer("Save as:", "out.txt");
    }
    auto s = run.wait_exit();
    auto r = run.rows();
    std::cout << d << " " << s << " out=" << read_file(dir / "stdout") << " last=" << (r.empty() ? "" : r.back())
              << " rec=" << std::filesystem::exists(dir / "out.txt") << " err=" << run.term().stderr_text() << "\n";
  }
}
}
