#include "record/record_file.hpp"

#include <memory>
#include <optional>

#include "files/opening.hpp"
#include "files/os_request.hpp"
#include "record/device_writers.hpp"
#include "record/record_format.hpp"

namespace record {

namespace {

// The record file's entry: the common fields and where its pieces go.
class RecordFile final : public files::OpenFile {
 public:
  static constexpr files::Mode direction = files::Mode::sequential_output;
  using OpenFile::OpenFile;

  void close_out_of_list() override {
    if (output) output->close();
  }

  std::unique_ptr<RecordOutput> output;
};

RecordOutput& output_of(files::Files& files, files::FileNumber number) {
  return *files.open_entry_of<RecordFile>(number).output;
}

void open_named_device(files::Files& files, RecordFile& file, const files::PreparedName& prepared,
                       files::NameOrigin origin) {
  if (file.kind == files::Kind::keyboard) base::raise_failure(base::wrong_device_direction);
  if (files::is_serial_port(file.kind)) {
    files::SerialOptions options;
    host::SerialPort port = files::open_serial_port(files, file, prepared, options);
    file.output = serial_output(file.gateway, std::move(port), options);
    return;
  }
  file.output = device_output(files, file.kind, origin);
}

void open_file(files::Files& files, RecordFile& file, const files::PreparedName& prepared,
               std::optional<int> standard_handle, files::NameOrigin origin) {
  const char* path = prepared.name.c_str();
  // A FIFO's open waits for a reader, where a signal ends the wait.
  auto opened = file.gateway.run_os_request(
      [path, standard_handle, &closed = files.closed_at_start, waits = file.gateway.waits(files::MayWait::yes)] {
        return standard_handle ? host::duplicate_handle(*standard_handle, closed) : host::open_for_writing(path, waits);
      });
  if (opened.condition == host::Condition::file_not_found) {
    opened = file.gateway.run_os_request([path] { return host::create_file(path); });
  }
  files::Gateway::raise_if_refused(files::Target::file, opened);
  host::Handle handle(static_cast<int>(opened.value));
  files::refuse_file_open_elsewhere(files, file, handle.get());

  files::take_device_kind(file, handle.get());
  // No byte of a text acts on the user's terminal: the program's own
  // (/dev/tty, /dev/stdout, ...) is drawn as "SCRN:" draws, and without
  // questions so is any terminal on a standard descriptor, which the user
  // handed over whether or not it is the controlling one.
  if (file.kind == files::Kind::character_device &&
      (host::is_program_terminal(handle.get(), files.console_terminal) ||
       (origin == files::NameOrigin::command_line && standard_handle && host::is_terminal(handle.get())))) {
    file.output = terminal_output(files, std::move(handle));
    return;
  }
  // A standard handle is written where it stands and never cut: a file
  // opened to append, or shared with other writers, keeps what is not the
  // record's.
  const bool seekable = file.file_type == host::FileType::seekable_file;
  const bool cut = !standard_handle;
  if (seekable && cut) {
    file.gateway.request_or_raise([&] { return host::seek_to(handle.get(), 0); });
    file.gateway.request_or_raise([&] { return host::cut_at_current_position(handle.get()); });
  }
  file.output = file_output(file.gateway, std::move(handle), seekable, cut);
}

}  // namespace

void open_record_file(files::Files& files, std::string_view name, files::FileNumber number, files::NameOrigin origin) {
  files::open_entry<RecordFile>(
      files, name, origin, number,
      [&files, origin](RecordFile& file, const files::PreparedName& prepared, std::optional<int> standard_handle) {
        open_file(files, file, prepared, standard_handle, origin);
      },
      [&files, origin](RecordFile& file, const files::PreparedName& prepared) {
        open_named_device(files, file, prepared, origin);
      });
}

void write_text_item(files::Files& files, files::FileNumber number, std::string_view text) {
  RecordOutput& output = output_of(files, number);
  const std::string_view quote_piece(&quote, 1);
  output.write_piece(quote_piece);
  if (!text.empty()) output.write_piece(text);
  output.write_piece(quote_piece);
}

void write_number_item(files::Files& files, files::FileNumber number, std::int16_t value) {
  output_of(files, number).write_piece(NumberItem(value).digits());
}

void end_record_line(files::Files& files, files::FileNumber number) { output_of(files, number).end_line(); }

void close_record_file(files::Files& files, files::FileNumber number) { files.close_file(number); }

}  // namespace record
