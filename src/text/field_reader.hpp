#pragma once

#include <cstdint>
#include <string_view>

#include "base/text_conversion.hpp"
#include "text/text_reader.hpp"

namespace text {

// Where the fields go as they are read.
class FieldSink {
 public:
  virtual ~FieldSink() = default;
  // The next bytes of the field being read: each run between the bytes that
  // the rules drop, at most a block of the source at a time (a few bytes
  // more once converted).
  virtual void take(std::string_view bytes) = 0;
  // The field being read is a line of prose, joined to the text before it by
  // a space: the space counts toward every limit as the field's first byte
  // and is never shown. Told before the field's first bytes; the first field
  // of a text, or of a volume, has none. A sink that joins no text passes
  // over it.
  virtual void take_joining_space() {}
  // The field has ended.
  virtual void end_field() = 0;
  // False when a field without bytes is nothing to it: its end is not told.
  [[nodiscard]] virtual bool takes_empty_fields() const { return true; }
  // The fields read from the bytes in hand are all told: more bytes are
  // asked for next, a failure is raised, or the reading stops.
  virtual void bytes_in_hand_read() {}
};

// How the text is cut into fields.
enum class FieldRule : std::uint8_t {
  fields,  // comma- and line-separated fields, with double-quote quoting
  prose,   // a line is a field
};

// How the text is read: its rule, and the form its fields are put in as
// they are gathered, before anything else sees them (the trimming of a line
// of prose included).
struct FieldReading {
  FieldRule rule = FieldRule::fields;
  base::TextConversion* conversion = nullptr;  // none: the bytes as they stand
};

// The end-of-data test of the read loop: the source's own, and under the
// prose rule also a device's end mark next. Consumes nothing.
bool data_ended(ByteSource& source, FieldRule rule);

// Reads the next field and moves past it and past the separator that ends it.
// The fields rule:
//   leading spaces are skipped; no byte left, or the end mark, is failure 62;
//   a field that starts with a double quote runs to the next one (commas, CR,
//   LF, TAB and 1Ah included) or to the end of the data; after the closing
//   quote, LF, space and TAB are skipped, then one comma or one CR (with one
//   LF after it) is taken;
//   any other field runs to a comma or a CR (taken, with one LF after the CR),
//   to the end mark (left unread) or to the end of the data; LF and TAB inside
//   it are dropped.
//   From a device, nothing is read past the comma, the CR or the closing quote.
//   Nothing is trimmed, and a field has no limit to its length.
// The prose rule:
//   a line is a field: it runs to CR LF, a lone CR or a lone LF (taken), to
//   the end mark (left unread) or to the end of the data; from a device,
//   nothing is read past the CR or the LF;
//   commas and double quotes are the line's own bytes, a TAB is a space; the
//   leading and trailing spaces go, and a line with nothing else is no
//   field; each field is joined to the text before it by a space.
// From a disk file the fields that start in the bytes held then follow, read
// the same way: the end-of-data test before each would make no request.
void read_field(ByteSource& source, FieldSink& fields, const FieldReading& reading = {});

}  // namespace text
