#pragma once

// The dialogue of a whole run: the answers a user types and the rows the
// program shows for them, for the tests and benchmarks that run the program
// from its first question. Needs nothing but the standard library.

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dialogue {

inline const std::string banner_name = "Marvu 68k Software Development Kit (SDK)";
inline const std::string banner_author = "By: Quillane";
inline const std::string advice_first_row = "Make sure, afterward, to check where all commas and";
inline const std::string advice_second_row = "parenthesis were. They will need to be replaced.";

// The questions, in the order they come.
inline const std::string title_prompt = "Title:";
inline const std::string intro_prompt = "Intro:";
inline const std::string intro_name_prompt = "Name (with parenthesis):";
inline const std::string style_prompt = "Style:";
inline const std::string text_file_prompt = "File with Text:";
inline const std::string output_prompt = "Save as:";

// Answer lines as typed: each followed by Enter.
inline std::string typed_lines(std::initializer_list<std::string_view> lines) {
  std::string keys;
  for (const std::string_view line : lines) {
    keys += line;
    keys += '\r';
  }
  return keys;
}

// A question and the answer typed to it.
struct Reply {
  std::string prompt;
  std::string answer;
};

// The answers of a whole run. Title, text file and output are Enter unless
// given; the intro and the style are 1.
struct Answers {
  std::string title;
  std::string intro = "1";
  std::optional<std::string> intro_name;  // typed only when the intro asks for it (2 or more)
  std::string style = "1";
  std::string text_file;
  std::string output;

  // The questions in the order they come, each with its answer.
  [[nodiscard]] std::vector<Reply> replies() const {
    std::vector<Reply> all = {{title_prompt, title}, {intro_prompt, intro}};
    if (intro_name) all.push_back({intro_name_prompt, *intro_name});
    all.insert(all.end(), {{style_prompt, style}, {text_file_prompt, text_file}, {output_prompt, output}});
    return all;
  }

  // Every answer as typed.
  [[nodiscard]] std::string keys() const {
    std::string typed;
    for (const Reply& reply : replies()) typed += typed_lines({reply.answer});
    return typed;
  }
};

inline Answers answers(std::string text_file, std::string output = "") {
  Answers typed;
  typed.text_file = std::move(text_file);
  typed.output = std::move(output);
  return typed;
}

// The rows the dialogue shows for the answers, from the banner down to the
// row of the question `last` with its answer, each row the line as printed
// (on a screen wide enough for every line). `fields` are the rows that echo
// the text, between the text file's question and the advice.
inline std::vector<std::string> rows_of(const Answers& answers, const std::vector<std::string>& fields = {},
                                        std::string_view last = output_prompt) {
  std::vector<std::string> rows = {banner_name, banner_author, ""};
  for (const Reply& reply : answers.replies()) {
    if (reply.prompt == intro_prompt) rows.insert(rows.end(), {"", "1. None", "2. External Program"});
    if (reply.prompt == style_prompt) rows.insert(rows.end(), {"", "1. Book (Dialog Box)", "2. Lyrical (Scrolling)"});
    if (reply.prompt == text_file_prompt) rows.emplace_back();
    if (reply.prompt == output_prompt) {
      rows.insert(rows.end(), fields.begin(), fields.end());
      rows.insert(rows.end(), {"", advice_first_row, advice_second_row, ""});
    }
    rows.push_back(reply.prompt + reply.answer);
    if (reply.prompt == last) break;
  }
  return rows;
}

}  // namespace dialogue
