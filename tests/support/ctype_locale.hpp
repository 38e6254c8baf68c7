#pragma once

#include <clocale>
#include <string>

namespace fixtures {

// Puts LC_CTYPE to a locale for one test and back after it.
class CtypeLocale {
 public:
  explicit CtypeLocale(const char* name) : saved_(std::setlocale(LC_CTYPE, nullptr)) {
    found_ = std::setlocale(LC_CTYPE, name) != nullptr;
  }
  ~CtypeLocale() { std::setlocale(LC_CTYPE, saved_.c_str()); }
  CtypeLocale(const CtypeLocale&) = delete;
  CtypeLocale& operator=(const CtypeLocale&) = delete;
  [[nodiscard]] bool found() const { return found_; }

 private:
  std::string saved_;
  bool found_ = false;
};

}  // namespace fixtures
