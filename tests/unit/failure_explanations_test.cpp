// Every failure number that the manual page lists, and that the program can
// raise, has a plain explanation of its own, and no other number has one.

#include "failure/failure_explanations.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <cctype>
#include <set>
#include <sstream>
#include <string>

namespace {

// The numbers of the manual's DIAGNOSTICS table: each is a line of its own
// after a ".TP" line.
std::set<unsigned> numbers_in_the_manual() {
  std::ifstream manual(MKBOOK_SOURCE_DIR "/docs/mkbook.1");
  std::set<unsigned> numbers;
  bool in_diagnostics = false;
  bool after_tp = false;
  for (std::string line; std::getline(manual, line);) {
    if (line.starts_with(".SH")) in_diagnostics = line == ".SH DIAGNOSTICS";
    if (in_diagnostics && after_tp && !line.empty() &&
        line.find_first_not_of("0123456789") == std::string::npos) {
      numbers.insert(static_cast<unsigned>(std::stoul(line)));
    }
    after_tp = line.starts_with(".TP");
  }
  return numbers;
}

// The numbers of the manual's sentence that begins "Linux reports none of
// the conditions of": those the program never raises.
std::set<unsigned> numbers_never_raised() {
  std::ifstream manual(MKBOOK_SOURCE_DIR "/docs/mkbook.1");
  constexpr std::string_view opening = "Linux reports none of the conditions of ";
  std::set<unsigned> numbers;
  for (std::string line; std::getline(manual, line);) {
    if (!line.starts_with(opening)) continue;
    std::istringstream words(line.substr(opening.size()));
    for (std::string word; words >> word;) {
      if (std::isdigit(static_cast<unsigned char>(word[0]))) numbers.insert(static_cast<unsigned>(std::stoul(word)));
    }
  }
  return numbers;
}

TEST(FailureExplanations, EveryNumberOfTheManualHasItsOwnAndNoOtherNumberHasOne) {
  std::set<unsigned> listed = numbers_in_the_manual();
  ASSERT_EQ(listed.size(), 23u);
  const std::set<unsigned> never_raised = numbers_never_raised();
  ASSERT_EQ(never_raised, (std::set<unsigned>{71, 72, 74, 242}));
  for (const unsigned number : never_raised) listed.erase(number);
  const std::string_view unknown = failure::explain_failure(0);
  std::set<std::string_view> explanations;
  for (unsigned number = 0; number <= 255; ++number) {
    const std::string_view explanation = failure::explain_failure(static_cast<base::FailureNumber>(number));
    if (listed.contains(number)) {
      EXPECT_NE(explanation, unknown) << number;
      EXPECT_TRUE(explanations.insert(explanation).second) << number << " shares its explanation";
    } else {
      EXPECT_EQ(explanation, unknown) << number;
    }
  }
}

TEST(FailureExplanations, AreTheWordsOfAReportLine) {
  EXPECT_EQ(failure::explain_failure(53), "file not found");
  EXPECT_EQ(failure::explain_failure(0), "unknown failure");
}

}  // namespace
