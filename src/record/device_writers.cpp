#include "record/device_writers.hpp"

#include <string>

#include "base/failure_state.hpp"
#include "console/console.hpp"
#include "files/os_request.hpp"
#include "host/device_paths.hpp"
#include "host/glyphs.hpp"

namespace record {

namespace {

constexpr std::string_view line_end = "\r\n";

// A write request for a piece; raises its failure. Fewer bytes taken than the
// piece holds is no room left, as the write's refusal for no room would be.
void write_or_raise(int handle, std::string_view piece, bool disk) {
  const files::Target target = disk ? files::Target::disk_write : files::Target::device_write;
  // A device may keep the write waiting.
  const long written = files::request_or_raise(
      target, [&] { return host::write_bytes(handle, piece.data(), piece.size()); },
      disk ? files::MayWait::no : files::MayWait::yes);
  if (static_cast<std::size_t>(written) < piece.size()) {
    base::raise_failure(files::failure_of(host::Condition::no_room, target));
  }
}

base::FailureNumber close_request(int handle) {
  if (handle < 0) return base::no_failure;
  return files::run_close_request(handle).failure;
}

class FileOutput final : public RecordOutput {
 public:
  FileOutput(host::Handle handle, bool disk, bool cut_at_close)
      : handle_(std::move(handle)), disk_(disk), cut_at_close_(cut_at_close) {}

  void write_piece(std::string_view piece) override { write_or_raise(handle_.get(), piece, disk_); }
  void end_line() override { write_piece(line_end); }

  base::FailureNumber close() override {
    const int handle = handle_.release();
    // A disk that fills up may say so only at the close (a network or FUSE
    // file system): that is a full disk, as for a write.
    const files::Target target = disk_ ? files::Target::disk_write : files::Target::file;
    files::OsOutcome cut;
    if (cut_at_close_) cut = files::run_os_request([handle] { return host::cut_at_current_position(handle); });
    // The close is made even when the cut was refused; the last refusal counts.
    const files::OsOutcome closed = files::run_close_request(handle);
    return files::failure_of(closed.succeeded() ? cut.condition : closed.condition, target);
  }

 private:
  host::Handle handle_;
  bool disk_;
  bool cut_at_close_;
};

// A record on the user's terminal without a console: each byte as its glyph,
// each line end as a line end, so that no byte of a text acts on the
// terminal.
class GlyphOutput final : public RecordOutput {
 public:
  // Writes to the handle it owns, or to standard output.
  explicit GlyphOutput(host::Handle owned) : owned_(std::move(owned)), handle_(owned_.get()) {}
  GlyphOutput() : handle_(host::standard_output) {}

  void write_piece(std::string_view piece) override {
    std::string shown;
    for (const char byte : piece) shown += glyphs_.glyph(static_cast<std::uint8_t>(byte));
    write_or_raise(handle_, shown, false);
  }
  void end_line() override { write_or_raise(handle_, "\n", false); }
  base::FailureNumber close() override { return close_request(owned_.release()); }

 private:
  host::Handle owned_;
  int handle_;
  host::GlyphTable glyphs_{host::GlyphTable::WhenFirstNeeded{}};
};

class NullOutput final : public RecordOutput {
 public:
  void write_piece(std::string_view) override {}
  void end_line() override {}
  base::FailureNumber close() override { return base::no_failure; }
};

// The record shown on the console as the console shows text.
class ScreenOutput final : public RecordOutput {
 public:
  void write_piece(std::string_view piece) override {
    const base::Screen& screen = console::active_console().screen;
    const auto columns = static_cast<std::size_t>(screen.size().columns);
    const auto column = static_cast<std::size_t>(screen.cursor().column);
    // A piece that would run past the end of the row but fits on a whole row
    // starts on a new row.
    if (column > 1 && column - 1 + piece.size() > columns && piece.size() <= columns) {
      console::end_line();
    }
    console::print_text(piece);
  }
  void end_line() override { console::end_line(); }
  base::FailureNumber close() override { return base::no_failure; }
};

class StandardOutput final : public RecordOutput {
 public:
  void write_piece(std::string_view piece) override { write_or_raise(host::standard_output, piece, false); }
  void end_line() override { write_piece(line_end); }
  base::FailureNumber close() override { return base::no_failure; }
};

// A printer with an 80-column line: a piece that does not fit on the rest of
// the line but fits on a line of its own starts a new line; bytes of 20h and
// above advance the column, and a full line is ended.
class PrinterOutput final : public RecordOutput {
 public:
  explicit PrinterOutput(int printer) : printer_(printer) {}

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

  base::FailureNumber close() override { return close_request(handle_.release()); }

 private:
  static constexpr std::size_t line_width = 80;

  void send(std::string_view bytes) {
    if (!handle_.open()) {
      const std::string& path = host::device_paths().printers[static_cast<std::size_t>(printer_)];
      handle_ = host::Handle(static_cast<int>(files::request_or_raise(
          files::Target::printer, [&] { return host::open_for_writing(path.c_str()); }, files::MayWait::yes)));
    }
    // A printer may keep the program waiting.
    const long written = files::request_or_raise(
        files::Target::printer, [&] { return host::write_bytes(handle_.get(), bytes.data(), bytes.size()); },
        files::MayWait::yes);
    if (static_cast<std::size_t>(written) < bytes.size()) base::raise_failure(base::device_fault);
  }

  int printer_;
  host::Handle handle_;
  std::size_t column_ = 0;
};

class SerialOutput final : public RecordOutput {
 public:
  SerialOutput(host::SerialPort port, bool line_feed) : port_(std::move(port)), line_feed_(line_feed) {}

  void write_piece(std::string_view piece) override { write_or_raise(port_.handle(), piece, false); }
  void end_line() override { write_piece(line_feed_ ? "\r\n" : "\r"); }
  base::FailureNumber close() override { return close_request(port_.release()); }

 private:
  host::SerialPort port_;
  bool line_feed_;
};

}  // namespace

std::unique_ptr<RecordOutput> file_output(host::Handle handle, bool disk, bool cut_at_close) {
  return std::make_unique<FileOutput>(std::move(handle), disk, cut_at_close);
}

std::unique_ptr<RecordOutput> terminal_output(host::Handle handle) {
  if (console::console_in_use()) return std::make_unique<ScreenOutput>();  // the handle goes
  return std::make_unique<GlyphOutput>(std::move(handle));
}

std::unique_ptr<RecordOutput> device_output(files::Kind kind) {
  switch (kind) {
    case files::Kind::screen:
      // Without questions there is no screen to show the record on.
      if (!console::console_in_use()) base::raise_failure(base::wrong_device_direction);
      return std::make_unique<ScreenOutput>();
    case files::Kind::console_output:
      // A standard output closed at start would take the record into the
      // /dev/null put in its place: a bad handle.
      if (host::closed_at_start(host::standard_output)) base::raise_failure(base::bad_file_number);
      if (!host::is_program_terminal(host::standard_output)) return std::make_unique<StandardOutput>();
      if (console::console_in_use()) return std::make_unique<ScreenOutput>();
      return std::make_unique<GlyphOutput>();
    case files::Kind::printer_1:
    case files::Kind::printer_2:
    case files::Kind::printer_3:
      return std::make_unique<PrinterOutput>(files::device_index(kind));
    default:
      return std::make_unique<NullOutput>();
  }
}

std::unique_ptr<RecordOutput> serial_output(host::SerialPort port, const files::SerialOptions& options) {
  return std::make_unique<SerialOutput>(std::move(port), options.line_feed);
}

}  // namespace record
