#include "record/device_writers.hpp"

#include <string>

#include "base/failure_state.hpp"
#include "files/os_request.hpp"
#include "record/record_format.hpp"

namespace record {

namespace {

// A write request for a piece; raises its failure.
void write_or_raise(files::Gateway& gateway, int handle, std::string_view piece, bool disk) {
  const files::Target target = disk ? files::Target::disk_write : files::Target::device_write;
  // A device may keep the write waiting.
  const files::MayWait may_wait = disk ? files::MayWait::no : files::MayWait::yes;
  gateway.request_or_raise(
      target, [&] { return host::write_bytes(handle, piece.data(), piece.size(), gateway.waits(may_wait)); },
      may_wait);
}

class FileOutput final : public RecordOutput {
 public:
  FileOutput(files::Gateway& gateway, host::Handle handle, bool disk)
      : gateway_(gateway), handle_(std::move(handle)), disk_(disk) {}

  void write_piece(std::string_view piece) override { write_or_raise(gateway_, handle_.get(), piece, disk_); }
  void end_line() override { write_piece(line_end); }

  // A disk that fills up may say so only at the close (a network or FUSE
  // file system): that is a full disk, as for a write.
  void close() override {
    gateway_.close_or_raise(disk_ ? files::Target::disk_write : files::Target::file, handle_.release());
  }

 private:
  files::Gateway& gateway_;
  host::Handle handle_;
  bool disk_;
};

// A record on the user's terminal without a console: each byte as its glyph,
// each line end as a line end, so that no byte of a text acts on the
// terminal.
class GlyphOutput final : public RecordOutput {
 public:
  // Writes to the handle it owns, or to standard output.
  GlyphOutput(files::Files& files, host::Handle owned)
      : gateway_(files.gateway), glyphs_(*files.glyphs), owned_(std::move(owned)), handle_(owned_.get()) {}
  explicit GlyphOutput(files::Files& files)
      : gateway_(files.gateway), glyphs_(*files.glyphs), handle_(host::standard_output) {}

  void write_piece(std::string_view piece) override {
    std::string shown;
    for (const char byte : piece) shown += glyphs_.glyph(static_cast<std::uint8_t>(byte));
    write_or_raise(gateway_, handle_, shown, false);
  }
  void end_line() override { write_or_raise(gateway_, handle_, "\n", false); }
  void close() override { gateway_.close_or_raise(files::Target::file, owned_.release()); }

 private:
  files::Gateway& gateway_;
  const base::ByteGlyphs& glyphs_;
  host::Handle owned_;
  int handle_;
};

class NullOutput final : public RecordOutput {
 public:
  void write_piece(std::string_view) override {}
  void end_line() override {}
  void close() override {}
};

// The record shown on the console as the console shows text.
class ScreenOutput final : public RecordOutput {
 public:
  explicit ScreenOutput(base::Screen& screen) : screen_(screen) {}

  void write_piece(std::string_view piece) override {
    const auto columns = static_cast<std::size_t>(screen_.size().columns);
    const auto column = static_cast<std::size_t>(screen_.cursor().column);
    // A piece that would run past the end of the row but fits on a whole row
    // starts on a new row.
    if (column > 1 && column - 1 + piece.size() > columns && piece.size() <= columns) {
      screen_.end_line();
    }
    screen_.write(piece);
  }
  void end_line() override { screen_.end_line(); }
  void close() override {}

 private:
  base::Screen& screen_;
};

class StandardOutput final : public RecordOutput {
 public:
  explicit StandardOutput(files::Gateway& gateway) : gateway_(gateway) {}

  void write_piece(std::string_view piece) override { write_or_raise(gateway_, host::standard_output, piece, false); }
  void end_line() override { write_piece(line_end); }
  void close() override {}

 private:
  files::Gateway& gateway_;
};

// A printer with an 80-column line: a piece that does not fit on the rest of
// the line but fits on a line of its own starts a new line; bytes of 20h and
// above advance the column, and a full line is ended.
class PrinterOutput final : public RecordOutput {
 public:
  PrinterOutput(files::Gateway& gateway, std::string_view path) : gateway_(gateway), path_(path) {}

  void write_piece(std::string_view piece) override {
    std::string sent;
    if (column_ > 0 && piece.size() > line_width - column_ && piece.size() <= line_width) {
      sent += line_end;
      column_ = 0;
    }
    for (const char byte : piece) {
      sent += byte;
      if (static_cast<unsigned char>(byte) >= 0x20 && ++column_ == line_width) {
        sent += line_end;
        column_ = 0;
      }
    }
    send(sent);
  }

  void end_line() override {
    send(line_end);
    column_ = 0;
  }

  void close() override { gateway_.close_or_raise(files::Target::file, handle_.release()); }

 private:
  static constexpr std::size_t line_width = 80;

  void send(std::string_view bytes) {
    if (!handle_.open()) {
      handle_ = host::Handle(static_cast<int>(gateway_.request_or_raise(
          files::Target::printer,
          [&] { return host::open_for_writing(path_.c_str(), gateway_.waits(files::MayWait::yes)); },
          files::MayWait::yes)));
    }
    // A printer may keep the program waiting.
    gateway_.request_or_raise(
        files::Target::printer,
        [&] { return host::write_bytes(handle_.get(), bytes.data(), bytes.size(), gateway_.waits(files::MayWait::yes)); },
        files::MayWait::yes);
  }

  files::Gateway& gateway_;
  std::string path_;
  host::Handle handle_;
  std::size_t column_ = 0;
};

class SerialOutput final : public RecordOutput {
 public:
  SerialOutput(files::Gateway& gateway, host::SerialPort port, bool line_feed)
      : gateway_(gateway), port_(std::move(port)), line_feed_(line_feed) {}

  void write_piece(std::string_view piece) override { write_or_raise(gateway_, port_.handle(), piece, false); }
  void end_line() override { write_piece(line_feed_ ? line_end : line_end.substr(0, 1)); }
  void close() override { gateway_.close_or_raise(files::Target::file, port_.release()); }

 private:
  files::Gateway& gateway_;
  host::SerialPort port_;
  bool line_feed_;
};

}  // namespace

std::unique_ptr<RecordOutput> file_output(files::Gateway& gateway, host::Handle handle, bool disk) {
  return std::make_unique<FileOutput>(gateway, std::move(handle), disk);
}

std::unique_ptr<RecordOutput> terminal_output(files::Files& files, host::Handle handle) {
  if (files.screen != nullptr) return std::make_unique<ScreenOutput>(*files.screen);  // the handle goes
  return std::make_unique<GlyphOutput>(files, std::move(handle));
}

std::unique_ptr<RecordOutput> device_output(files::Files& files, files::Kind kind, files::NameOrigin origin) {
  switch (kind) {
    case files::Kind::screen:
      // Without questions there is no screen to show the record on.
      if (files.screen == nullptr) base::raise_failure(base::wrong_device_direction);
      return std::make_unique<ScreenOutput>(*files.screen);
    case files::Kind::console_output:
      // A standard output closed at start would take the record into the
      // /dev/null put in its place: a bad handle.
      if (files.closed_at_start.holds(host::standard_output)) base::raise_failure(base::bad_file_number);
      if (!(origin == files::NameOrigin::command_line ? host::is_terminal(host::standard_output)
                                                       : host::is_program_terminal(host::standard_output, files.console_terminal))) {
        return std::make_unique<StandardOutput>(files.gateway);
      }
      if (files.screen != nullptr) return std::make_unique<ScreenOutput>(*files.screen);
      return std::make_unique<GlyphOutput>(files);
    case files::Kind::printer_1:
    case files::Kind::printer_2:
    case files::Kind::printer_3:
      return std::make_unique<PrinterOutput>(
          files.gateway, files.devices.printers[static_cast<std::size_t>(files::device_index(kind))]);
    default:
      return std::make_unique<NullOutput>();
  }
}

std::unique_ptr<RecordOutput> serial_output(files::Gateway& gateway, host::SerialPort port,
                                            const files::SerialOptions& options) {
  return std::make_unique<SerialOutput>(gateway, std::move(port), options.line_feed);
}

}  // namespace record
