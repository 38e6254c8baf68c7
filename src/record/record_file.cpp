#include "record/record_file.hpp"

#include <memory>
#include <optional>

#include "files/opening.hpp"
#include "files/os_request.hpp"
#include "host/name_targets.hpp"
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

// The record's handle, and the standard handle its name stands for, if one.
// "-" from the command line is standard output. A path is opened first: one
// that reaches no file cannot lead to a standard handle (those are open, on
// /dev/null at the least), so a new volume's name is not looked into; one
// that opens, or is refused otherwise, is asked whether it leads to one.
files::OsOutcome open_handle(files::Files& files, RecordFile& file, const files::PreparedName& prepared,
                             files::NameOrigin origin, std::optional<int>& standard_handle) {
  const auto duplicate = [&files, &file](int standard) {
    return file.gateway.run_os_request(
        [standard, &closed = files.closed_at_start] { return host::duplicate_handle(standard, closed); });
  };
  if (files::names_standard_stream(prepared.name, origin)) {
    standard_handle = host::standard_output;
    return duplicate(host::standard_output);
  }
  const char* path = prepared.name.c_str();
  // A FIFO's open waits for a reader, where a signal ends the wait.
  const files::OsOutcome opened = file.gateway.run_os_request(
      [path, waits = file.gateway.waits(files::MayWait::yes)] { return host::open_for_writing(path, waits); });
  if (opened.condition == host::Condition::file_not_found) return opened;
  standard_handle = host::standard_handle_named(path);
  if (!standard_handle) return opened;
  // The handle the path got is let go: the standard handle is written where it stands.
  const host::Handle by_path(opened.succeeded() ? static_cast<int>(opened.value) : -1);
  return duplicate(*standard_handle);
}

void open_file(files::Files& files, RecordFile& file, const files::PreparedName& prepared,
               files::NameOrigin origin) {
  const char* path = prepared.name.c_str();
  std::optional<int> standard_handle;
  files::OsOutcome opened = open_handle(files, file, prepared, origin, standard_handle);
  const bool created = opened.condition == host::Condition::file_not_found;
  if (created) opened = file.gateway.run_os_request([path] { return host::create_file(path); });
  files::Gateway::raise_if_refused(files::Target::file, opened);
  host::Handle handle(static_cast<int>(opened.value));
  // A file the open has just made is an empty regular file, and no other's.
  if (created) {
    file.output = file_output(file.gateway, std::move(handle), true);
    return;
  }
  files::take_device_kind(file, handle.get());
  files::refuse_file_open_elsewhere(files, file);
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
  // A file opened by its name stands at its start and loses what it held; the
  // record then ends where its writing stops. A standard handle is written
  // where it stands and never cut: a file opened to append, or shared with
  // other writers, keeps what is not the record's.
  if (!standard_handle && file.regular_file && file.regular_file->size > 0) {
    file.gateway.request_or_raise([&] { return host::cut_to(handle.get(), 0); });
  }
  file.output = file_output(file.gateway, std::move(handle), file.file_type == host::FileType::seekable_file);
}

}  // namespace

void open_record_file(files::Files& files, std::string_view name, files::FileNumber number, files::NameOrigin origin) {
  files::open_entry<RecordFile>(
      files, name, origin, number,
      [&files, origin](RecordFile& file, const files::PreparedName& prepared) {
        open_file(files, file, prepared, origin);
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
