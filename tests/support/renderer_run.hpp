#pragma once

// The program's renderer in the test's process, for one terminal entry and one
// locale: screen operations are applied to a screen that it mirrors, and what
// it sends is taken back as bytes and read by a terminal of that kind (libvterm
// where it reads the terminal and the character set, the byte-level model
// otherwise).

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/screen.hpp"
#include "charset/glyphs.hpp"
#include "ctype_locale.hpp"
#include "emulator.hpp"
#include "host/signals.hpp"
#include "terminal/byte_sink.hpp"
#include "terminal/terminal_renderer.hpp"
#include "terminal/terminfo.hpp"
#include "terminal_model.hpp"
#include "test_locales.hpp"

namespace renderer_run {

// Bytes as a reader can compare them: ESC as \e, other controls in hex.
inline std::string visible(std::string_view bytes) {
  std::string shown;
  for (const char byte : bytes) {
    const auto code = static_cast<unsigned char>(byte);
    if (code == 0x1B) {
      shown += "\\e";
    } else if (code < 0x20 || code == 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", code);
      shown += hex;
    } else {
      shown += byte;
    }
  }
  return shown;
}

// Sets an environment variable for one scope.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const std::string& value) : name_(name) {
    if (const char* saved = ::getenv(name)) saved_ = saved;
    ::setenv(name, value.c_str(), 1);
  }
  ~ScopedVariable() {
    if (saved_) {
      ::setenv(name_, saved_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  const char* name_;
  std::optional<std::string> saved_;
};

// The glyph table of a locale, made while that locale is in force.
inline std::unique_ptr<charset::GlyphTable> glyphs_of(const std::string& locale) {
  const test_locales::ScopedLocpath locpath(locale);
  const fixtures::CtypeLocale in_force(locale.c_str());
  EXPECT_TRUE(in_force.found()) << locale;
  return std::make_unique<charset::GlyphTable>();
}

// A terminal in memory: it keeps what it is sent, and has a new size when the
// test gives it one.
class BufferedTerminal final : public terminal::ByteSink {
 public:
  terminal::Written write_all(std::string_view bytes) override {
    sent_ += bytes;
    write_sizes.push_back(bytes.size());
    return terminal::Written::all;
  }
  std::optional<base::Size> new_size() override { return std::exchange(new_size_, std::nullopt); }

  void resize(base::Size size) { new_size_ = size; }
  // What it was sent since the last call.
  std::string take_sent() { return std::exchange(sent_, {}); }

  std::vector<std::size_t> write_sizes;  // of each write, in order

 private:
  std::string sent_;
  std::optional<base::Size> new_size_;
};

// The entry of a terminal named as TERM names it; the handle only gives the
// terminfo library a descriptor to look at.
inline terminal::TerminalCapabilities capabilities_of(const std::string& term) {
  const ScopedVariable described("TERM", term);
  return terminal::TerminalCapabilities(STDOUT_FILENO);
}

// The renderer of a terminal and a locale, drawing on a terminal in memory.
class RendererOnTerminal {
 public:
  RendererOnTerminal(const std::string& term, const std::string& locale, base::Size size)
      : glyphs(glyphs_of(locale)), screen(size), renderer(terminal, capabilities_of(term), screen, *glyphs) {
    screen.attach(&renderer);
  }
  ~RendererOnTerminal() { screen.attach(nullptr); }
  RendererOnTerminal(const RendererOnTerminal&) = delete;
  RendererOnTerminal& operator=(const RendererOnTerminal&) = delete;

  std::unique_ptr<charset::GlyphTable> glyphs;
  BufferedTerminal terminal;
  base::Screen screen;
  terminal::TerminalRenderer renderer;
};

// ---- Screen operations ----

struct Step {
  enum class Does : std::uint8_t {
    clear,
    write,
    end_line,
    rub_out,
    show_cursor,
    hide_cursor,
    resize,
    finish,
    cursor_string_answered,  // the terminal answered the cursor string as a request
  };
  Does does;
  std::string bytes{};   // written
  base::Size size{};  // taken by a resize
};

namespace op {
inline Step clear() { return {Step::Does::clear}; }
inline Step write(std::string bytes) { return {Step::Does::write, std::move(bytes)}; }
inline Step end_line() { return {Step::Does::end_line}; }
inline Step rub_out() { return {Step::Does::rub_out}; }
inline Step show_cursor() { return {Step::Does::show_cursor}; }
inline Step hide_cursor() { return {Step::Does::hide_cursor}; }
inline Step resize(int columns, int rows) { return {Step::Does::resize, {}, {columns, rows}}; }
inline Step finish() { return {Step::Does::finish}; }
inline Step cursor_string_answered() { return {Step::Does::cursor_string_answered}; }
// The screen cleared and each line written and ended.
inline std::vector<Step> cleared_with_lines(const std::vector<std::string>& lines) {
  std::vector<Step> steps{clear()};
  for (const std::string& line : lines) {
    steps.push_back(write(line));
    steps.push_back(end_line());
  }
  return steps;
}
}  // namespace op

// A resize is told by the terminal, and taken as the program takes it: before
// the screen's next change, or at the flush before a wait.
inline void apply(const Step& step, RendererOnTerminal& on) {
  base::Screen& screen = on.screen;
  switch (step.does) {
    case Step::Does::clear: screen.clear(); break;
    case Step::Does::write: screen.write(step.bytes); break;
    case Step::Does::end_line: screen.end_line(); break;
    case Step::Does::rub_out: screen.rub_out(); break;
    case Step::Does::show_cursor: screen.set_cursor_visible(true); break;
    case Step::Does::hide_cursor: screen.set_cursor_visible(false); break;
    case Step::Does::resize: on.terminal.resize(step.size); break;
    case Step::Does::finish: on.renderer.finish(); break;
    case Step::Does::cursor_string_answered: on.renderer.cursor_string_answered(); break;
  }
}

// ---- Reading back what was sent ----

// How a terminal of the entry's kind reads the bytes: libvterm for an ANSI
// terminal in UTF-8 or ASCII (it takes other 8-bit bytes as 7-bit ones), the
// byte-level model for the rest. A teletype's paper is not the screen: only
// the bytes it would refuse are looked at there.
class ReadBack {
 public:
  // libvterm waits to wrap at the last column, as xterm does: a terminal that
  // goes on to the next row at once (am without xenl) is read by the model.
  ReadBack(e2e::TerminalKind kind, base::Size size, const charset::GlyphTable& glyphs, bool wraps_at_once)
      : kind_(kind), glyphs_(glyphs), wraps_at_once_(wraps_at_once) {
    if (kind == e2e::TerminalKind::ansi && !wraps_at_once && (glyphs.utf8() || seven_bit(glyphs))) {
      emulator_.emplace(size.rows, size.columns, glyphs.utf8());
    } else {
      model_.emplace(model_options(size));
    }
  }

  // The terminal takes its new size before the redraw arrives. The model
  // starts blank at the new size: a redraw rewrites every row.
  void resize(base::Size size) {
    if (emulator_) {
      emulator_->resize(size.rows, size.columns);
    } else {
      model_.emplace(model_options(size));
    }
  }

  void feed(std::string_view bytes) {
    if (emulator_) {
      emulator_->feed(bytes);
    } else {
      model_->feed(bytes);
    }
  }

  // Every row holds the screen's cells; where the cursor can be read, a
  // visible one stands where the screen has it and a hidden one is hidden
  // (when the terminal can hide it).
  void expect_shows(const base::Screen& screen, bool can_hide_cursor) const {
    if (model_) {
      EXPECT_EQ(model_->faults(), std::vector<std::string>{});
      if (kind_ == e2e::TerminalKind::teletype) return;
      for (int row = 1; row <= screen.size().rows; ++row) {
        EXPECT_TRUE(model_->row(row) == model_row(screen, row)) << "row " << row;
      }
      return;
    }
    for (int row = 1; row <= screen.size().rows; ++row) {
      EXPECT_EQ(emulator_->row_text(row), emulator_row(screen, row)) << "row " << row;
    }
    if (screen.cursor_visible()) {
      EXPECT_TRUE(emulator_->cursor_visible());
      EXPECT_EQ(emulator_->cursor(), (e2e::CursorPos{screen.cursor().row, screen.cursor().column}));
    } else if (can_hide_cursor) {
      EXPECT_FALSE(emulator_->cursor_visible());
    }
  }

  // After the end the cursor is visible where the last output ended, at the
  // start of the next row when that is not column 1.
  void expect_shows_end(const base::Screen& screen) const {
    if (model_) {
      EXPECT_EQ(model_->faults(), std::vector<std::string>{});
      return;
    }
    EXPECT_TRUE(emulator_->cursor_visible());
    const base::Cell end = screen.cursor();
    EXPECT_EQ(emulator_->cursor(), (e2e::CursorPos{end.column == 1 ? end.row : end.row + 1, 1}));
  }

 private:
  [[nodiscard]] e2e::TerminalModelOptions model_options(base::Size size) const {
    e2e::TerminalModelOptions options{size.rows, size.columns, kind_, glyphs_.utf8(), {}};
    options.wraps_at_once = wraps_at_once_;
    return options;
  }

  static bool seven_bit(const charset::GlyphTable& glyphs) {
    for (int byte = 0; byte <= 0xFF; ++byte) {
      if (static_cast<unsigned char>(glyphs.glyph(static_cast<std::uint8_t>(byte))[0]) >= 0x80) return false;
    }
    return true;
  }

  // The row as UTF-8 text, trailing blanks removed, as libvterm gives it.
  [[nodiscard]] std::string emulator_row(const base::Screen& screen, int row) const {
    std::string text;
    for (const char byte : screen.row(row)) text += glyphs_.glyph(static_cast<std::uint8_t>(byte));
    return text.erase(text.find_last_not_of(' ') + 1);
  }

  // The row a character a cell, a single-byte set's characters as their
  // bytes, as the model gives it.
  [[nodiscard]] std::u32string model_row(const base::Screen& screen, int row) const {
    std::u32string cells;
    for (const char byte : screen.row(row)) {
      const auto code = static_cast<std::uint8_t>(byte);
      cells += glyphs_.utf8() ? charset::cp437_glyph(code)
                              : static_cast<char32_t>(static_cast<unsigned char>(glyphs_.glyph(code)[0]));
    }
    return cells;
  }

  e2e::TerminalKind kind_;
  const charset::GlyphTable& glyphs_;
  bool wraps_at_once_;
  std::optional<e2e::Emulator> emulator_;
  std::optional<e2e::TerminalModel> model_;
};

// ---- One row of a table ----

struct Operation {
  const char* name;
  base::Size size;
  std::vector<Step> before;  // drawn and written out first; their bytes are not compared
  std::vector<Step> steps;   // then these, written out as before a wait for a key
  friend void PrintTo(const Operation& operation, std::ostream* out) { *out << operation.name; }
};

// Draws the operation's first steps and writes them out, then its steps;
// gives what those steps sent, after checking what the terminal shows. Short
// of the end, the bytes a signal handler would send then must put the
// terminal back as the end does.
inline std::string run_operation(const Operation& operation, const std::string& term, e2e::TerminalKind kind,
                                 const std::string& locale, bool can_hide_cursor) {
  RendererOnTerminal on(term, locale, operation.size);
  const bool wraps_at_once = capabilities_of(term).wraps_at_once;
  ReadBack terminal(kind, operation.size, *on.glyphs, wraps_at_once);
  ReadBack restored(kind, operation.size, *on.glyphs, wraps_at_once);
  for (const Step& step : operation.before) apply(step, on);
  on.renderer.flush();
  const std::string drawn_before = on.terminal.take_sent();
  terminal.feed(drawn_before);
  restored.feed(drawn_before);

  for (const Step& step : operation.steps) {
    if (step.does == Step::Does::resize) {
      terminal.resize(step.size);
      restored.resize(step.size);
    }
    apply(step, on);
  }
  const bool finished = !operation.steps.empty() && operation.steps.back().does == Step::Does::finish;
  if (!finished) on.renderer.flush();
  const std::string sent = on.terminal.take_sent();
  terminal.feed(sent);
  if (finished) {
    terminal.expect_shows_end(on.screen);
    return sent;
  }
  terminal.expect_shows(on.screen, can_hide_cursor);
  restored.feed(sent);
  restored.feed(host::restore_bytes_now());
  SCOPED_TRACE("after a signal's restore");
  restored.expect_shows_end(on.screen);
  return sent;
}

}  // namespace renderer_run
