#pragma once

#include <chrono>
#include <optional>

namespace terminal {

// Where the renderer learns where the terminal's cursor stands: the answer to
// the cursor position request it has just sent, awaited at most `wait`.
// Keys that come meanwhile are kept for line entry; an answer that comes
// later is still taken out of the keys.
class CursorReports {
 public:
  virtual ~CursorReports() = default;
  // The column the terminal reported; none when no answer came in time.
  virtual std::optional<int> reported_column(std::chrono::milliseconds wait) = 0;
};

}  // namespace terminal
