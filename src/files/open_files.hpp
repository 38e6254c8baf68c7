#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "base/byte_glyphs.hpp"
#include "base/failure_numbers.hpp"
#include "base/failure_state.hpp"
#include "base/screen.hpp"
#include "files/file_names.hpp"
#include "files/os_request.hpp"
#include "host/device_paths.hpp"
#include "host/os_calls.hpp"

namespace files {

// The number under which a file is open.
using FileNumber = std::int16_t;
inline constexpr FileNumber text_file_number = 1;
inline constexpr FileNumber record_file_number = 2;

enum class Mode : std::uint8_t { sequential_input, sequential_output };

// An entry of the list of open files. The text file's entry adds its text
// reader, the record file's entry what its device needs. Each kind of entry
// names its mode as `direction`, and one kind holds each mode: the mode of
// an entry tells its kind. Its requests pass the gateway of the run.
class OpenFile {
 public:
  OpenFile(FileNumber number, Mode mode, Gateway& requests) : gateway(requests), number_(number), mode_(mode) {}
  virtual ~OpenFile() = default;
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;

  // Closes the file as its own reader or writer does, once it is out of the
  // list, and raises the last refused request as opens do.
  virtual void close_out_of_list() = 0;

  [[nodiscard]] FileNumber number() const { return number_; }
  [[nodiscard]] Mode mode() const { return mode_; }

  Gateway& gateway;
  Kind kind = Kind::disk_file;
  host::FileType file_type = host::FileType::seekable_file;
  std::optional<host::RegularFile> regular_file;  // the one it reaches, if it is one
  host::Handle handle;  // none for a named device

 private:
  FileNumber number_;
  Mode mode_;
};

// The files of a run: where its devices are, the gateway its requests pass
// and its list of open files, most recently opened first. The entry holds
// one and hands it down.
class Files {
 public:
  Files() = default;
  Files(const Files&) = delete;
  Files& operator=(const Files&) = delete;

  // The entry of an open file number, or none.
  OpenFile* find_open_file(FileNumber number);

  // The entry of an open number, as the reader or writer of its direction
  // holds it: 52 when the number is not open, 54 when it is open the other way.
  template <typename Entry>
  Entry& open_entry_of(FileNumber number) {
    OpenFile* entry = find_open_file(number);
    if (entry == nullptr) base::raise_failure(base::file_not_open);
    if (entry->mode() != Entry::direction) base::raise_failure(base::wrong_device_direction);
    return static_cast<Entry&>(*entry);
  }

  // A new entry for the number, in its kind's mode, in front of the list.
  // Raises 55 when the number is open already; running out of memory for the
  // entry is failure 7.
  template <typename Entry>
  Entry& add_open_file(FileNumber number) {
    if (find_open_file(number) != nullptr) base::raise_failure(base::already_open);
    auto entry = std::make_unique<Entry>(number, Entry::direction, gateway);
    Entry& added = *entry;
    open_files_.insert(open_files_.begin(), std::move(entry));
    return added;
  }

  // True when an entry other than this one is open on the same kind (a serial
  // port held twice).
  bool kind_open_elsewhere(const OpenFile& entry) const;

  // Calls `visit` with every entry other than this one.
  void for_each_other_open_file(const OpenFile& entry, const std::function<void(const OpenFile&)>& visit) const;

  // Takes the entry out of the list; it is released when the result goes.
  std::unique_ptr<OpenFile> remove_open_file(OpenFile& entry);

  // Closes the file as its own reader or writer does; a number that is not
  // open is ignored. A refusal is raised once the file is out of the list.
  void close_file(FileNumber number);

  // Closes every file still open, the most recently opened first; stops at
  // the first refused close and leaves the rest to the system's own clean-up
  // at exit. Raises nothing.
  void close_all_files();

  // True when no file is open (program end has nothing left to close).
  [[nodiscard]] bool no_files_open() const { return open_files_.empty(); }

  // Drops the entries that a refused close left behind, as the system does
  // with a program's handles when it exits.
  void release_remaining_files() { open_files_.clear(); }

  host::DevicePaths devices;
  base::Screen* screen = nullptr;  // where "SCRN:" draws: the console's; none without questions
  // How a record shows on a terminal without the console: the run's glyphs.
  const base::ByteGlyphs* glyphs = nullptr;
  // The standard handles the program was started without.
  host::ClosedAtStart closed_at_start;
  // The console's terminal device while the dialogue runs on it; none: the
  // program's own terminal is the controlling one.
  std::optional<unsigned int> console_terminal;
  // Where the fields are echoed beside the files: standard error with
  // --verbose, none otherwise.
  std::optional<int> echo_handle;
  Gateway gateway;

 private:
  // The program holds two files at most.
  std::vector<std::unique_ptr<OpenFile>> open_files_;
};

}  // namespace files
