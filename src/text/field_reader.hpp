#pragma once

#include <string_view>

#include "base/text.hpp"
#include "text/text_reader.hpp"

namespace text {

// Reads the next field and moves past it and past the separator that ends it:
//   leading spaces are skipped; no byte left, or the end mark, is failure 62;
//   a field that starts with a double quote runs to the next one (commas, CR,
//   LF, TAB and 1Ah included) or to the end of the data; after the closing
//   quote, LF, space and TAB are skipped, then one comma or one CR (with one
//   LF after it) is taken;
//   any other field runs to a comma or a CR (taken, with one LF after the CR),
//   to the end mark (left unread) or to the end of the data; LF and TAB inside
//   it are dropped.
// From a device, nothing is read past the comma, the CR or the closing quote.
// Nothing is trimmed. A field longer than the text limit is failure 15.
base::Text read_field(ByteSource& source);

// Where the bytes of a field go as they are read: each run between the bytes
// that the rules drop, at most a block of the source at a time.
class FieldPieces {
 public:
  virtual ~FieldPieces() = default;
  virtual void take(std::string_view bytes) = 0;
};

// The next field by the same rules, handed on in pieces as it is read, with
// no limit to its length.
void read_field(ByteSource& source, FieldPieces& pieces);

// Appends to the collected text the fields that lie whole in the bytes a disk
// file holds, one after another, as far as reading each by read_field and
// appending it would make no request, no allocation of its own and no
// failure; returns how many. The bytes next are then those of a field that
// needs read_field, or none is held.
std::size_t append_fields_in_hand(ByteSource& source, base::Text& collected_text);

}  // namespace text
