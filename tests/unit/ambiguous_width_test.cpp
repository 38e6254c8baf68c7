// Glyphs of East Asian ambiguous width (♥ • │ é ±) on a terminal that draws
// them two cells wide and erases such a glyph whole when its second cell is
// written: the renderer asks the terminal once where the cursor went after
// the first of them, and there draws one-cell stand-ins from then on, the
// screen drawn again. A terminal that draws them narrow, or that does not
// answer, keeps the glyphs.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "renderer_run.hpp"
#include "terminal/cursor_reports.hpp"
#include "terminal_model.hpp"
#include "utf8.hpp"

namespace {

using renderer_run::RendererOnTerminal;

// The terminal's answers, from the model that the bytes sent so far went to.
class ModelAnswers final : public terminal::CursorReports {
 public:
  ModelAnswers(RendererOnTerminal& on, e2e::TerminalModel& model, bool answers)
      : on_(on), model_(model), answers_(answers) {}

  std::optional<int> reported_column(std::chrono::milliseconds) override {
    ++asked;
    model_.feed(on_.terminal.take_sent());
    const std::string answer = model_.take_answers();
    const auto semicolon = answer.find(';');
    if (!answers_ || semicolon == std::string::npos) return std::nullopt;
    return std::stoi(answer.substr(semicolon + 1));
  }

  int asked = 0;

 private:
  RendererOnTerminal& on_;
  e2e::TerminalModel& model_;
  bool answers_;
};

struct WidthCase {
  std::string label;
  bool draws_wide;
  bool answers;
  std::vector<std::u32string> rows;  // the first three
};

TEST(AmbiguousWidth, ATerminalThatDrawsThemWideGetsOneCellStandInsAndNoGlyphVanishes) {
  const std::string box = "\xDA\xC4\xC4\xBF";  // ┌──┐
  const std::string typed = "caf\x82 \xF1x \x03\x07\xF8";  // café ±x ♥•°
  const std::vector<WidthCase> cases = {
      {"Wide", true, true, {U"+--+", U"caf? ?x ?.o", U""}},
      {"Narrow", false, true, {U"┌──┐", U"café ±x ♥•°", U""}},
      {"NarrowWithoutAnAnswer", false, false, {U"┌──┐", U"café ±x ♥•°", U""}},
  };
  for (const auto& c : cases) {
    RendererOnTerminal on("xterm-256color", "C.UTF-8", {20, 5});
    e2e::TerminalModelOptions options{5, 20};
    if (c.draws_wide) {
      options.draws_wide = [&on](char32_t character) {
        const auto byte = charset::cp437_byte(character);
        return byte && on.glyphs->may_draw_wide(*byte);
      };
      options.erases_a_cut_wide_character = true;
    }
    e2e::TerminalModel model(options);
    ModelAnswers answers(on, model, c.answers);
    on.renderer.take_cursor_reports_from(answers);

    on.screen.clear();
    on.screen.write(box);
    on.screen.end_line();
    on.screen.write(typed);
    on.screen.end_line();
    on.renderer.flush();
    model.feed(on.terminal.take_sent());

    EXPECT_EQ(answers.asked, 1) << c.label << ": asked once, at the first such glyph";
    EXPECT_EQ(model.faults(), std::vector<std::string>{}) << c.label;
    for (std::size_t row = 0; row < c.rows.size(); ++row) {
      std::u32string shown = model.row(static_cast<int>(row) + 1);
      shown.erase(shown.find_last_not_of(U' ') + 1);
      EXPECT_EQ(utf8::encode(shown), utf8::encode(c.rows[row])) << c.label << ", row " << row + 1;
    }
  }
}

}  // namespace
