#pragma once

#include <optional>
#include <string_view>

#include "files/file_names.hpp"
#include "files/open_files.hpp"
#include "files/serial_options.hpp"

namespace files {

// Holds a new entry while its open is under way: unless the open completes,
// the entry leaves the list when the guard goes (a later step raised), so the
// number is free again.
class HalfOpenEntry {
 public:
  HalfOpenEntry(Files& files, OpenFile& entry) : files_(files), entry_(&entry) {}
  ~HalfOpenEntry();
  HalfOpenEntry(const HalfOpenEntry&) = delete;
  HalfOpenEntry& operator=(const HalfOpenEntry&) = delete;

  void open_completed() { entry_ = nullptr; }

 private:
  Files& files_;
  OpenFile* entry_;
};

// The standard handle that an open of the name for reading takes as it
// stands: from the command line "-" is standard input; in either form a path
// to a standard handle (/dev/stdin, /proc/self/fd/0, ...) is that handle.
// None for any other name: that is opened. (The record's open asks after its
// open: see record_file.cpp.)
std::optional<int> standard_handle_to_read(const PreparedName& prepared, NameOrigin origin);

// Every open, in either direction: the name is prepared (64) and the entry
// added for the direction (55, 7); then the direction's own step opens it, a
// named device by open_device(entry, prepared) with the entry of its kind, a
// file by open_file(entry, prepared), which asks whether the name stands for a
// standard handle where it needs to. A step that raises leaves the number free.
template <typename Entry, typename OpenFileStep, typename OpenDeviceStep>
void open_entry(Files& files, std::string_view name, NameOrigin origin, FileNumber number, OpenFileStep open_file,
                OpenDeviceStep open_device) {
  const PreparedName prepared = prepare_file_name(name, origin);
  Entry& entry = files.add_open_file<Entry>(number);
  HalfOpenEntry half_open(files, entry);
  if (const auto device = named_device_kind(prepared.upper_case)) {
    entry.kind = *device;
    open_device(entry, prepared);
  } else {
    open_file(entry, prepared);
  }
  half_open.open_completed();
}

// Asks the operating system what the handle the open got reaches: the entry
// keeps its type and, for a regular file, which one it is, and takes the
// kind 16h for a character device, 18h otherwise (a pipe, a FIFO and a
// socket are read by a disk file's rules). A refusal is raised.
void take_device_kind(OpenFile& entry, int handle);

// 55 when the entry, its device kind taken, reaches a regular file that
// another entry holds open (the record file named as the text file, by any
// of its names): a book never destroys its own text.
void refuse_file_open_elsewhere(const Files& files, const OpenFile& entry);

// 55 when the text file's handle reaches the file that the fields are echoed
// into: the text would read its own echo back, without end.
void refuse_file_echoed_into(const Files& files, OpenFile& entry, int handle);

// Opens the serial port of the entry's kind with the options after the
// colon: 64 when they do not parse, 55 when the port is open already (here
// or held by another program), 68 when there is no such port.
host::SerialPort open_serial_port(const Files& files, OpenFile& entry, const PreparedName& prepared,
                                  SerialOptions& options);

}  // namespace files
