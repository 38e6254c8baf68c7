#pragma once

#include <string_view>

#include "base/failure_numbers.hpp"

namespace failure {

// What a failure number means, in a few plain words, for a report on
// standard error ("file not found"). A number the program never raises is an
// "unknown failure".
std::string_view explain_failure(base::FailureNumber number);

}  // namespace failure
