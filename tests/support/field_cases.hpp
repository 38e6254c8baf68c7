#pragma once

// The field rules' table of cases: a text file's bytes and the fields they
// give, or the failure that ends the reading. The field reader's unit test
// reads them from memory as a disk file and as a device; the end-to-end tests
// give the same bytes to the program as a file, a pipe, a FIFO and a socket.
// Needs nothing but the standard library.

#include <ostream>
#include <string>
#include <vector>

namespace field_cases {

enum Source { disk, device };

struct FieldCase {
  const char* label;
  Source source;
  std::string bytes;
  std::vector<std::string> fields;
  unsigned failure = 0;
};

inline std::ostream& operator<<(std::ostream& out, const FieldCase& c) { return out << c.label; }

// A disk file's bytes: read up to its end or to the end mark 1Ah.
inline const std::vector<FieldCase> disk_cases = {
    FieldCase{"Empty", disk, "", {}},
    FieldCase{"CommaAndLineEnd", disk, "Hello, world\r\n", {"Hello", "world"}},
    // Leading spaces go; spaces inside and before the separator stay.
    FieldCase{"SpacesKeptInsideAndAtTheEnd", disk, "  a b  ,c", {"a b  ", "c"}},
    FieldCase{"TabAndLineFeedDropped", disk, "a\tb\nc,d", {"abc", "d"}},
    FieldCase{"LineFeedOnlyLinesRunTogether", disk, "one\ntwo,x\nthree\n", {"onetwo", "xthree"}},
    FieldCase{"LeadingTabIsDroppedNotSkipped", disk, "\t a", {" a"}},
    FieldCase{"QuotedHoldsCommasAndLineEnds", disk, "\"a,b\"\r\n", {"a,b"}},
    FieldCase{"QuotedOverSeveralLines", disk, "\"one\r\ntwo\tthree\"\r\nx", {"one\r\ntwo\tthree", "x"}},
    FieldCase{"QuotedAfterLeadingSpaces", disk, "   \"q\" ", {"q"}},
    FieldCase{"EmptyQuoted", disk, "\"\",x", {"", "x"}},
    FieldCase{"UnclosedQuoteRunsToTheEnd", disk, "\"abc, def\r\n", {"abc, def\r\n"}},
    // After the closing quote: LF, space and TAB go, then one comma or one
    // CR with its LF; anything else starts the next field.
    FieldCase{"BytesAfterTheClosingQuote", disk, "\"ab\"cd,e", {"ab", "cd", "e"}},
    FieldCase{"BlanksThenCommaAfterQuote", disk, "\"a\" \t\n , b", {"a", "b"}},
    FieldCase{"BlanksThenLineEndAfterQuote", disk, "\"a\"  \r\nb", {"a", "b"}},
    FieldCase{"LineFeedsAfterQuote", disk, "\"a\"\n\nb", {"a", "b"}},
    FieldCase{"OnlyOneCommaAfterQuote", disk, "\"a\",,b", {"a", "", "b"}},
    FieldCase{"CrWithoutLfAfterQuote", disk, "\"a\"\r\rb", {"a", "", "b"}},
    FieldCase{"BlanksToTheEndAfterQuote", disk, "\"a\"   ", {"a"}},
    FieldCase{"EndMarkLeftAfterQuote", disk, "\"a\"\x1a,b", {"a"}},
    // A quote that is not the field's first byte is an ordinary byte.
    FieldCase{"QuoteInsideAField", disk, "x\"y\",z", {"x\"y\"", "z"}},
    FieldCase{"QuoteAfterALeadingTab", disk, "\t\"q\"", {"\"q\""}},
    FieldCase{"EmptyLineIsAnEmptyField", disk, "a\r\n\r\nb", {"a", "", "b"}},
    FieldCase{"EmptyLinesInARow", disk, "a\r\n\r\n\r\n\r\n\r\n\r\nb\r\n\r\n\r\n", {"a", "", "", "", "", "", "b", "", ""}},
    FieldCase{"EmptyFieldBetweenCommas", disk, "a,,b", {"a", "", "b"}},
    FieldCase{"CommaAtTheEndOfALine", disk, "a,\r\nb", {"a", "", "b"}},
    FieldCase{"CommaAtTheEndOfTheData", disk, "a,", {"a"}},
    FieldCase{"LastLineWithoutLineEnd", disk, "a\r\nb", {"a", "b"}},
    FieldCase{"EndingWithALineEnd", disk, "a\r\n", {"a"}},
    FieldCase{"EndingWithAnEmptyLine", disk, "a\r\n\r\n", {"a", ""}},
    FieldCase{"CrWithoutLf", disk, "a\rb", {"a", "b"}},
    FieldCase{"CrThenCrLf", disk, "a\r\r\nb", {"a", "", "b"}},
    FieldCase{"OnlyOneLfAfterCr", disk, "a\r\n\nb", {"a", "b"}},
    FieldCase{"LfCrIsNotALineEnd", disk, "a\n\rb", {"a", "b"}},
    // Any other byte belongs to the field: control bytes, 00h, 80h-FFh.
    FieldCase{"EveryOtherByte", disk, std::string("\x01\x7f\x80\xff\x00\x1b", 6),
              {std::string("\x01\x7f\x80\xff\x00\x1b", 6)}},
    // The end mark ends the collection wherever it stands, except inside quotes.
    FieldCase{"EndMarkFirst", disk, "\x1a" "abc", {}},
    FieldCase{"EndMarkAfterASeparator", disk, "a,\x1a" "b,c", {"a"}},
    FieldCase{"EndMarkAfterALineEnd", disk, "a\r\n\x1a\r\nb", {"a"}},
    FieldCase{"EndMarkInsideAField", disk, "ab\x1a" "cd,e", {"ab"}},
    FieldCase{"EndMarkInsideQuotes", disk, "\"a\x1a" "b\",c", {"a\x1a" "b", "c"}},
    // Spaces with no field after them are failure 62.
    FieldCase{"OnlySpaces", disk, "   ", {}, 62},
    FieldCase{"SpacesAfterTheLastLineEnd", disk, "a\r\n  ", {"a"}, 62},
    FieldCase{"SpacesBeforeTheEndMark", disk, "a,  \x1a", {"a"}, 62},
    FieldCase{"SpacesAfterAComma", disk, "a, ", {"a"}, 62},
};

// From a device nothing is read past the comma, the CR or the closing quote,
// so what follows them starts the next field.
inline const std::vector<FieldCase> device_cases = {
    // The LF left after the last CR is a last, empty, field.
    FieldCase{"CommaAndLineEnd", device, "Hello, world\r\n", {"Hello", "world", ""}},
    FieldCase{"LfAfterCrIsDroppedByTheNextField", device, "a\r\nb", {"a", "b"}},
    FieldCase{"LfBeforeAQuoteMakesItOrdinary", device, "a\r\n\"b\"", {"a", "\"b\""}},
    FieldCase{"CommaAfterQuoteIsAnEmptyField", device, "\"a\",b", {"a", "", "b"}},
    FieldCase{"BlankAfterQuote", device, "\"a\" ,b", {"a", "", "b"}},
    FieldCase{"LineEndAfterQuote", device, "\"a\"\r\nb", {"a", "", "b"}},
    FieldCase{"EmptyLine", device, "a\r\n\r\nb", {"a", "", "b"}},
    FieldCase{"QuotedHoldsLineEnds", device, "\"x\r\ny\"", {"x\r\ny"}},
    // The end mark ends a field but not the device's data: the next read fails.
    FieldCase{"EndMarkInsideAField", device, "ab\x1a" "cd", {"ab"}, 62},
    FieldCase{"SpacesAtTheEnd", device, "a,  ", {"a"}, 62},
};

// The prose rule's cases: a line is a field, trimmed, an empty one nothing;
// the fields are the lines that the collected text joins by a space. The
// rule never fails on the text's shape.
inline const std::vector<FieldCase> prose_cases = {
    FieldCase{"Empty", disk, "", {}},
    FieldCase{"LinesEndedByLf", disk, "designed\nto last\n", {"designed", "to last"}},
    FieldCase{"EveryLineEnd", disk, "a\r\nb\rc\nd", {"a", "b", "c", "d"}},
    FieldCase{"CrThenCrLfIsAnEmptyLine", disk, "a\r\r\nb", {"a", "b"}},
    FieldCase{"LfCrIsTwoLineEnds", disk, "a\n\rb", {"a", "b"}},
    FieldCase{"CommasAndQuotesAreTheTextsOwn", disk, "\"Foundation, Inc.\", she said,\r\n",
              {"\"Foundation, Inc.\", she said,"}},
    FieldCase{"AQuoteHoldsNoLineEnd", disk, "\"a\nb\"", {"\"a", "b\""}},
    FieldCase{"ATabIsASpace", disk, "a\tb \t c", {"a b   c"}},
    FieldCase{"BlanksAtBothEndsGo", disk, " \t a  b \t \r\n", {"a  b"}},
    FieldCase{"BlankLinesAddNothing", disk, "a\n\n \t \n\r\nb\n\n", {"a", "b"}},
    FieldCase{"BlanksInsideAcrossBlocks", disk, "a" + std::string(300, ' ') + "b", {"a" + std::string(300, ' ') + "b"}},
    FieldCase{"BlanksAtTheEndAcrossBlocks", disk, "a" + std::string(300, ' ') + "\t\nb", {"a", "b"}},
    FieldCase{"EveryOtherByte", disk, std::string("\x01\x7f\x80\xff\x00\x1b", 6),
              {std::string("\x01\x7f\x80\xff\x00\x1b", 6)}},
    // The end mark still ends the text; blanks before it, or at the end, are
    // an empty line.
    FieldCase{"EndMarkFirst", disk, "\x1a" "abc", {}},
    FieldCase{"EndMarkInsideALine", disk, "ab \x1a" "cd\nef", {"ab"}},
    FieldCase{"EndMarkAfterBlanks", disk, "a\n \t\x1a", {"a"}},
    FieldCase{"OnlySpaces", disk, "   ", {}},
    FieldCase{"SpacesAfterTheLastLineEnd", disk, "a\r\n  ", {"a"}},
};

// From a device a CR or an LF ends the line as it comes: the LF of a CR LF
// is an empty line.
inline const std::vector<FieldCase> prose_device_cases = {
    FieldCase{"CrLfLines", device, "Hello, world\r\nSecond\r\n", {"Hello, world", "Second"}},
    FieldCase{"LfLines", device, "a\nb\n\nc", {"a", "b", "c"}},
    FieldCase{"EndMarkEndsTheText", device, "ab\x1a" "cd", {"ab"}},
    FieldCase{"SpacesAtTheEnd", device, "a\n  ", {"a"}},
};

}  // namespace field_cases
