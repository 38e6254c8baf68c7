#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <variant>

#include "base/text.hpp"

namespace record {

// Where the bytes checked come from: up to `into.size()` of the next ones, at
// least one while any is left, and 0 once the data have ended.
using TakeBytes = std::function<std::size_t(std::span<std::uint8_t> into)>;

// What a book record holds, as the checker found it.
struct FoundRecord {
  base::Text title;
  std::optional<base::Text> intro_program_name;  // none: no intro
  std::int16_t style = 0;
  std::size_t text_size = 0;  // the collected text's bytes, its leading space included
};

// The first rule that the bytes break: the record's line, 1 to 5, and the rule.
struct BrokenRule {
  int line = 0;
  std::string_view rule;
};

// Reads bytes by the record's own rules and tells whether they are a book
// record. The reading takes the bytes as it needs them, stops at the first
// rule broken and never takes more than the longest record and one byte.
std::variant<FoundRecord, BrokenRule> check_record(const TakeBytes& take);

}  // namespace record
