#pragma once

// mkbook on the pty terminal, answered as a user types, and the screen read
// back by rows. For end-to-end tests only: MKBOOK_BINARY is the program.

#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "pty_terminal.hpp"

namespace e2e {

inline constexpr std::string_view advice_first_row = "Make sure, afterward, to check where all commas and";
inline constexpr std::string_view advice_second_row = "parenthesis were. They will need to be replaced.";

// The answers as keys: each one followed by Enter.
inline std::string answer_lines(std::initializer_list<std::string_view> answers) {
  std::string keys;
  for (const std::string_view answer : answers) {
    keys += answer;
    keys += '\r';
  }
  return keys;
}

// Starts mkbook and waits for its first question, so that the terminal is in
// the program's hands (raw, no echo) before anything is typed.
inline std::unique_ptr<PtyTerminal> start_mkbook(const PtyOptions& options = {}) {
  auto term = std::make_unique<PtyTerminal>(MKBOOK_BINARY, std::vector<std::string>{}, options);
  term->wait_for_text("Title:");
  return term;
}

// The number of the first row that starts with `prefix`; 0 when none does.
inline int row_starting_with(const PtyTerminal& term, std::string_view prefix) {
  for (int row = 1; row <= term.rows(); ++row) {
    if (term.row_text(row).starts_with(prefix)) return row;
  }
  return 0;
}

// Rows first to last, both included.
inline std::vector<std::string> rows_between(const PtyTerminal& term, int first, int last) {
  std::vector<std::string> rows;
  for (int row = first; row <= last; ++row) rows.push_back(term.row_text(row));
  return rows;
}

// The rows below the row that starts with `prefix`, down to the last row that
// holds anything. Empty when no row starts with it.
inline std::vector<std::string> rows_after(const PtyTerminal& term, std::string_view prefix) {
  const int found = row_starting_with(term, prefix);
  if (found == 0) return {};
  int last = term.rows();
  while (last > found && term.row_text(last).empty()) --last;
  return rows_between(term, found + 1, last);
}

// What the text collection showed: the rows between the "File with Text:"
// row and the empty row before the closing advice. Holds "(no advice)" when
// the advice is not on the screen.
inline std::vector<std::string> echoed_rows(const PtyTerminal& term) {
  const int file_row = row_starting_with(term, "File with Text:");
  const int advice_row = row_starting_with(term, advice_first_row);
  if (file_row == 0 || advice_row <= file_row + 1) return {"(no advice)"};
  return rows_between(term, file_row + 1, advice_row - 2);
}

}  // namespace e2e
