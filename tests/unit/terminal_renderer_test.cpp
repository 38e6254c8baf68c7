// The renderer's output for a resize, read back from a pipe in its
// terminal's place.

#include "host/terminal_renderer.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "base/screen.hpp"
#include "host/glyphs.hpp"
#include "host/terminal.hpp"

namespace {

// Everything written so far to the pipe's other end.
std::string read_all(int handle) {
  std::string bytes;
  char buffer[4096];
  for (long got = 0; (got = ::read(handle, buffer, sizeof buffer)) > 0;) {
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
  return bytes;
}

// True when the bytes hold an erase-display sequence: ESC [, numbers, J.
bool erases_display(const std::string& bytes) {
  for (auto at = bytes.find("\x1b["); at != std::string::npos; at = bytes.find("\x1b[", at + 1)) {
    const auto end = bytes.find_first_not_of("0123456789;", at + 2);
    if (end != std::string::npos && bytes[end] == 'J') return true;
  }
  return false;
}

// A resize redraws every row in place: each is addressed, written and erased
// to its end. Erasing the display would push a copy of the screen into the
// scrollback of some terminals.
TEST(TerminalRenderer, AResizeRewritesTheRowsInPlaceWithoutErasingTheDisplay) {
  ::setenv("TERM", "xterm-256color", 1);
  int ends[2];
  ASSERT_EQ(::pipe2(ends, O_CLOEXEC | O_NONBLOCK), 0);
  const host::Handle reading(ends[0]);
  host::Terminal terminal{host::Handle(ends[1])};
  const host::GlyphTable glyphs;
  console::Screen screen({80, 25});
  host::TerminalRenderer renderer(terminal, screen, glyphs);
  screen.attach(&renderer);
  screen.clear();
  screen.write("first row");
  screen.end_line();
  screen.write("second");
  renderer.flush();
  read_all(reading.get());

  screen.resize({40, 3});
  renderer.flush();
  const std::string redraw = read_all(reading.get());
  screen.attach(nullptr);

  EXPECT_FALSE(erases_display(redraw)) << redraw;
  EXPECT_NE(redraw.find("\x1b[1;2r"), std::string::npos) << "the scroll region of the new size";
  const std::string rows = "\x1b[1;1Hfirst row\x1b[K\x1b[2;1Hsecond\x1b[K\x1b[3;1H\x1b[K";
  EXPECT_NE(redraw.find(rows), std::string::npos) << redraw;
}

}  // namespace
