#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>

#include "base/failure_state.hpp"
#include "base/text.hpp"
#include "text/field_echo.hpp"
#include "text/field_reader.hpp"
#include "text/text_collection.hpp"
#include "text/text_reader.hpp"
#include "text/volume_packing.hpp"

namespace text {

// The call sites of a field's end: where it is shown, where it goes in, and
// where the reading goes on.
struct FieldSites {
  base::CallSite show;
  base::CallSite append;
  base::CallSite read_on;
};

// What the fields become in the one record: each is shown once it is read
// whole, then goes into the collected text.
// A short field whose bytes go in without asking for memory and under the
// limit is read straight into the collected text, and its row waits there to
// be shown with the others read from the bytes in hand: their rows are drawn
// in one go, before anything else can happen (a request, a failure) and
// before a field that may fail goes in. Any other field is read into a string
// of its own, where it may grow, and goes in at its call sites.
class FieldIntoText final : public FieldSink {
 public:
  FieldIntoText(FieldEcho& echo, const FieldSites& sites, base::Text& collected_text);
  // Run for every piece of every field: the string's own steps are inlined
  // here, not called.
  [[gnu::flatten]] void take(std::string_view bytes) override {
    if (in_collected_text_) {
      if (goes_in_straight(bytes.size())) {
        append_field(collected_text_, bytes);
        return;
      }
      take_out_of_collected_text();
    }
    if (field_.size() + bytes.size() > std::min(field_.capacity(), base::text_limit)) bytes_in_hand_read();
    append_field(field_, bytes);
  }
  // The space goes in as the field's first byte, behind the fields already in.
  void take_joining_space() override;
  void end_field() override;
  // An empty field shown nowhere adds nothing.
  [[nodiscard]] bool takes_empty_fields() const override { return shown_; }
  void bytes_in_hand_read() override;

 private:
  // True when the field's bytes so far and `count` more are a short field
  // that the collected text takes in the room it has, under the limit.
  [[nodiscard]] bool goes_in_straight(std::size_t count) const {
    const std::size_t size = collected_text_.size();
    return size - field_start_ + count <= short_field_ &&
           size + count <= std::min(collected_text_.capacity(), base::text_limit);
  }
  void take_out_of_collected_text();
  void end_field_of_its_own();

  FieldEcho& echo_;
  FieldSites sites_;
  base::Text& collected_text_;
  bool shown_;
  const std::size_t short_field_ = base::Text().capacity();  // what a string holds without asking for memory
  bool in_collected_text_ = true;  // the field being read: from field_start_ on in the collected text
  std::size_t field_start_;
  std::size_t text_start_;  // where the first field goes in
  std::size_t shown_from_ = 0;  // 1 past the field's joining space
  base::Text field_;  // or here, as far as it has been read
  // Fields gone in, waiting to be shown: as many as one block can end.
  std::array<std::string_view, BlockReader::buffer_size + 1> waiting_;
  std::size_t waiting_count_ = 0;
};

// What the fields become in a split book: a field's pieces go to the volumes
// as they are read, and to its echo.
class FieldIntoVolumes final : public FieldSink {
 public:
  FieldIntoVolumes(FieldEcho& echo, const FieldSites& sites, VolumePacker& volumes)
      : echo_(echo), sites_(sites), volumes_(volumes), shown_(echo.shows_fields()) {}
  void take(std::string_view bytes) override {
    if (shown_) {
      show_and_add(bytes);
      return;
    }
    volumes_.add_to_field(bytes);
  }
  void take_joining_space() override { volumes_.join_field(); }
  void end_field() override;
  // An empty field shown nowhere leaves the volumes as they are.
  [[nodiscard]] bool takes_empty_fields() const override { return shown_; }

 private:
  void show_and_add(std::string_view bytes);

  FieldEcho& echo_;
  FieldSites sites_;
  VolumePacker& volumes_;
  bool shown_;
};

}  // namespace text
