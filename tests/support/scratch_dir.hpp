#pragma once

// A fresh directory for one test's files, and whole-file reads and writes of
// raw bytes. Needs nothing but the standard library and POSIX.

#include <stdlib.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace scratch {

// A new directory under the temporary directory, removed with all it holds
// when the test is done.
class ScratchDir {
 public:
  explicit ScratchDir(std::string_view prefix = "mkbook-test") {
    std::string name =
        (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
    if (mkdtemp(name.data()) == nullptr) {
      throw std::system_error(errno, std::generic_category(), "mkdtemp");
    }
    path_ = name;
  }
  ~ScratchDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  [[nodiscard]] const std::filesystem::path& path() const { return path_; }
  [[nodiscard]] std::filesystem::path operator/(const std::filesystem::path& name) const {
    return path_ / name;
  }

  // The names of the directory's entries, sorted.
  [[nodiscard]] std::vector<std::string> entries() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path_)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  std::filesystem::path path_;
};

// The file's bytes; none when it cannot be opened (it does not exist).
inline std::optional<std::string> read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void write_file(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

// Bytes written in a test's source: "\x1a" and the like, with the length
// taken from the literal so that NUL bytes count.
template <std::size_t N>
std::string bytes(const char (&literal)[N]) {
  return std::string(literal, N - 1);
}

// The book record file of five lines, each ending in CR LF.
inline std::string record(std::string_view line1, std::string_view line2, std::string_view line3,
                          std::string_view line4, std::string_view line5) {
  std::string file;
  for (const std::string_view line : {line1, line2, line3, line4, line5}) {
    file += line;
    file += "\r\n";
  }
  return file;
}

// A text item: the text between double quotes, unchanged.
inline std::string text_item(std::string_view text) { return "\"" + std::string(text) + "\""; }

}  // namespace scratch
