#pragma once

#include <span>
#include <string_view>

namespace text {

// Where the fields are shown as they are collected: the console's rows in
// the dialogue; standard error, or nowhere, for a book made without
// questions.
class FieldEcho {
 public:
  virtual ~FieldEcho() = default;
  // A field's bytes, in one piece or in several, then the end of its line.
  virtual void show_field_bytes(std::string_view bytes) = 0;
  virtual void end_field_line() = 0;
  // Whole fields: for each, its bytes, then the end of its line.
  virtual void show_fields(std::span<const std::string_view> fields) {
    for (const std::string_view field : fields) {
      if (!field.empty()) show_field_bytes(field);
      end_field_line();
    }
  }
  // False when the fields are shown nowhere.
  [[nodiscard]] virtual bool shows_fields() const { return true; }
};

}  // namespace text
