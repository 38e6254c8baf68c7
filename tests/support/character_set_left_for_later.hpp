#pragma once

#include <langinfo.h>
#include <stdlib.h>

#include <optional>
#include <string>
#include <string_view>

#include "charset/glyphs.hpp"
#include "ctype_locale.hpp"

namespace fixtures {

// The program's start for one test: LC_CTYPE is still "C" and the user's
// locale (LC_ALL=C.UTF-8) is left for the first need; afterwards everything
// is put back, the locale left for later taken first if nothing took it.
class CharacterSetLeftForLater {
 public:
  CharacterSetLeftForLater() {
    if (const char* saved = ::getenv("LC_ALL")) saved_lc_all_ = saved;
    ::setenv("LC_ALL", "C.UTF-8", 1);
    charset::take_character_set_when_needed();
  }
  ~CharacterSetLeftForLater() {
    charset::locale_uses_utf8();
    if (saved_lc_all_) {
      ::setenv("LC_ALL", saved_lc_all_->c_str(), 1);
    } else {
      ::unsetenv("LC_ALL");
    }
  }
  CharacterSetLeftForLater(const CharacterSetLeftForLater&) = delete;
  CharacterSetLeftForLater& operator=(const CharacterSetLeftForLater&) = delete;

  [[nodiscard]] static bool loaded() { return std::string_view(nl_langinfo(CODESET)) == "UTF-8"; }

 private:
  CtypeLocale c_{"C"};  // restored last
  std::optional<std::string> saved_lc_all_;
};

}  // namespace fixtures
