#pragma once

#include <string_view>

namespace base {

// Puts a text into another form piece by piece, as it is read: a character
// that one piece ends in the middle of is held until the next piece, or the
// end of the text, tells what it was. The run hands one to the field reader
// and to the answers when a book is made in ASCII.
class TextConversion {
 public:
  // The piece's bytes in the other form, with what was held before them;
  // valid until the next call.
  virtual std::string_view convert(std::string_view bytes) = 0;
  // The text has ended: what was held, in the other form.
  virtual std::string_view finish() = 0;

 protected:
  ~TextConversion() = default;
};

}  // namespace base
