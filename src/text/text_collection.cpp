#include "text/text_collection.hpp"

#include <algorithm>
#include <memory>
#include <optional>

#include "files/opening.hpp"
#include "files/os_request.hpp"
#include "host/os_calls.hpp"
#include "host/serial_port.hpp"
#include "text/field_reader.hpp"
#include "text/text_reader.hpp"

namespace text {

namespace {

// The text file's entry: the common fields and its reader.
class TextFile final : public files::OpenFile {
 public:
  static constexpr files::Mode direction = files::Mode::sequential_input;
  using OpenFile::OpenFile;

  void close_out_of_list() override {
    reader.reset();
    raw_input = host::RawInput();
    // A named device without a handle has nothing to close.
    gateway.close_or_raise(files::Target::file, files::is_serial_port(kind) ? serial_port.release() : handle.release());
  }

  std::unique_ptr<ByteSource> reader;  // none for the keyboard
  host::RawInput raw_input;
  host::SerialPort serial_port;
};

ByteSource& reader_of(TextFile& file) {
  if (!file.reader) base::raise_failure(base::wrong_device_direction);  // the keyboard
  return *file.reader;
}

void open_named_device(const files::Files& files, TextFile& file, const files::PreparedName& prepared) {
  if (file.kind == files::Kind::keyboard) return;
  if (!files::is_serial_port(file.kind)) base::raise_failure(base::wrong_device_direction);
  files::SerialOptions options;
  file.serial_port = files::open_serial_port(files, file, prepared, options);
  file.reader = std::make_unique<SerialReader>(file.gateway, file.serial_port.handle());
}

// Where the reading of a file starts: at the start of a file just opened
// (positioned there first); at the position a standard handle stands at,
// with what an earlier reader took left taken; in order, with no position,
// for a stream.
std::unique_ptr<BlockReader> block_reader_for(const TextFile& file, bool standard_handle) {
  const int handle = file.handle.get();
  if (file.file_type == host::FileType::stream) return std::make_unique<BlockReader>(file.gateway, handle, 0, true);
  if (!standard_handle) return std::make_unique<BlockReader>(file.gateway, handle);
  const long position = file.gateway.request_or_raise([handle] { return host::current_position(handle); });
  return std::make_unique<BlockReader>(file.gateway, handle, position);
}

void open_disk_or_device(const files::Files& files, TextFile& file, const files::PreparedName& prepared,
                         files::NameOrigin origin, std::optional<int> standard_handle) {
  // The open may wait, as for a FIFO without a writer.
  file.handle = host::Handle(static_cast<int>(file.gateway.request_or_raise(
      [&] {
        return standard_handle ? host::duplicate_handle(*standard_handle, files.closed_at_start)
                               : host::open_for_reading(prepared.name.c_str());
      },
      files::MayWait::yes)));
  const int handle = file.handle.get();
  files::refuse_file_echoed_into(files, file, handle);

  files::take_device_kind(file, handle);
  if (file.kind == files::Kind::character_device) {
    // A terminal named at the console is read key by key; one on the command
    // line is read in its own modes, as the user has them.
    if (origin == files::NameOrigin::typed) file.raw_input = host::RawInput(handle);
    file.reader = std::make_unique<DeviceReader>(file.gateway, handle);
    return;
  }
  auto blocks = block_reader_for(file, standard_handle.has_value());
  blocks->refill();
  file.reader = std::move(blocks);
}

}  // namespace

void open_text_file(files::Files& files, std::string_view name, files::FileNumber number, files::NameOrigin origin) {
  files::open_entry<TextFile>(
      files, name, origin, number,
      [&files, origin](TextFile& file, const files::PreparedName& prepared) {
        open_disk_or_device(files, file, prepared, origin,
                            files::standard_handle_to_read(prepared, origin));
      },
      [&files](TextFile& file, const files::PreparedName& prepared) { open_named_device(files, file, prepared); });
}

bool text_at_end(files::Files& files, files::FileNumber number, FieldRule rule) {
  return data_ended(reader_of(files.open_entry_of<TextFile>(number)), rule);
}

void read_field(files::Files& files, files::FileNumber number, FieldSink& fields, const FieldReading& reading) {
  read_field(reader_of(files.open_entry_of<TextFile>(number)), fields, reading);
}

std::size_t take_bytes(files::Files& files, files::FileNumber number, std::span<std::uint8_t> into) {
  ByteSource& source = reader_of(files.open_entry_of<TextFile>(number));
  // A device tells its own end (a serial port's: no byte waiting); a file's
  // held bytes end only where its data do.
  if (source.is_device() && source.data_ended()) return 0;
  const auto held = source.held_bytes();
  const std::size_t count = std::min(held.size(), into.size());
  if (count == 0) return 0;
  std::copy_n(held.begin(), count, into.begin());
  source.consume(count);
  return count;
}

void append_field(base::Text& text, std::string_view bytes) {
  if (text.size() + bytes.size() > base::text_limit) base::raise_failure(base::text_too_long);
  if (bytes.size() == 1) {
    text.push_back(bytes.front());  // the most common field, without a call
  } else {
    text.append(bytes);
  }
}

void close_text_file(files::Files& files, files::FileNumber number) { files.close_file(number); }

}  // namespace text
