#pragma once

// The test build makes the locales the tests run in (ISO-8859-1, KOI8-R,
// EUC-JP, GB18030 and Big5 ones) in a directory of its own, for each one the
// system lacks.
// While LOCPATH names that directory glibc no longer looks in the system's
// locale archive, so it is named only for a locale that was made there.
//
// Needs MKBOOK_TEST_LOCALES, that directory (the test targets define it).

#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <string>

namespace test_locales {

// The LOCPATH that finds `locale`: empty when the system has it itself.
inline std::string locpath_for(const std::string& locale) {
  return std::filesystem::exists(std::filesystem::path(MKBOOK_TEST_LOCALES) / locale) ? MKBOOK_TEST_LOCALES
                                                                                       : "";
}

// LOCPATH as `locale` needs it, for one scope; put back after it.
class ScopedLocpath {
 public:
  explicit ScopedLocpath(const std::string& locale) {
    if (const char* saved = getenv("LOCPATH")) saved_ = saved;
    const std::string path = locpath_for(locale);
    if (path.empty()) {
      unsetenv("LOCPATH");
    } else {
      setenv("LOCPATH", path.c_str(), 1);
    }
  }
  ~ScopedLocpath() {
    if (saved_) {
      setenv("LOCPATH", saved_->c_str(), 1);
    } else {
      unsetenv("LOCPATH");
    }
  }
  ScopedLocpath(const ScopedLocpath&) = delete;
  ScopedLocpath& operator=(const ScopedLocpath&) = delete;

 private:
  std::optional<std::string> saved_;
};

}  // namespace test_locales
