#include "text/field_sinks.hpp"

#include <algorithm>
#include <span>
#include <utility>

namespace text {

namespace {

// The end of a field at its call sites: it is shown, then it goes in, then
// the reading goes on.
template <typename Show, typename Append>
void end_field_at_sites(const FieldSites& sites, Show show, Append append) {
  base::mark_call_site(sites.show);
  show();
  base::mark_call_site(sites.append);
  append();
  base::mark_call_site(sites.read_on);
}

}  // namespace

FieldIntoText::FieldIntoText(FieldEcho& echo, const FieldSites& sites, base::Text& collected_text)
    : echo_(echo),
      sites_(sites),
      collected_text_(collected_text),
      shown_(echo.shows_fields()),
      field_start_(collected_text.size()),
      text_start_(field_start_) {}

void FieldIntoText::take_joining_space() {
  if (field_start_ == text_start_) return;
  take(" ");
  shown_from_ = 1;
}

void FieldIntoText::end_field() {
  if (!in_collected_text_) {
    end_field_of_its_own();
  } else if (shown_) {
    if (waiting_count_ == waiting_.size()) bytes_in_hand_read();
    const std::size_t shown = field_start_ + shown_from_;
    waiting_[waiting_count_++] = {collected_text_.data() + shown, collected_text_.size() - shown};
  }
  in_collected_text_ = true;
  field_start_ = collected_text_.size();
  shown_from_ = 0;
}

void FieldIntoText::bytes_in_hand_read() {
  if (waiting_count_ == 0) return;
  const std::span<const std::string_view> rows(waiting_.data(), std::exchange(waiting_count_, 0));
  base::mark_call_site(sites_.show);
  echo_.show_fields(rows);
  base::mark_call_site(sites_.read_on);
}

// The field goes on in a string of its own: what it has so far is short,
// and moves there without asking for memory.
void FieldIntoText::take_out_of_collected_text() {
  field_.assign(collected_text_, field_start_);
  collected_text_.resize(field_start_);
  in_collected_text_ = false;
}

void FieldIntoText::end_field_of_its_own() {
  bytes_in_hand_read();
  end_field_at_sites(
      sites_,
      [this] {
        const std::string_view row = std::string_view(field_).substr(shown_from_);
        if (shown_) echo_.show_fields({&row, 1});
      },
      [this] {
        append_field(collected_text_, field_);
        // Each field takes its memory where it is read, and fails there
        // when none is left.
        if (field_.capacity() > short_field_) {
          base::Text().swap(field_);
        } else {
          field_.clear();
        }
      });
}

// A field behind others in its volume may yet move on to the next one, so
// its bytes wait in the volume until it ends or moves: a volume completed
// before the field is over before the field is shown. A field that stands
// first in its volume is shown as it is read; a volume cut inside it ends
// with it.
void FieldIntoVolumes::show_and_add(std::string_view bytes) {
  if (!volumes_.field_starts_volume()) {
    // One byte past the room moves the field on, and it fits the next
    // volume, behind nothing but its space.
    const std::size_t held = std::min(bytes.size(), volumes_.room() + 1);
    volumes_.add_to_field(bytes.substr(0, held));
    bytes.remove_prefix(held);
    if (!volumes_.field_starts_volume()) return;
    echo_.show_field_bytes(volumes_.field_so_far());
  }
  if (!bytes.empty()) echo_.show_field_bytes(bytes);
  volumes_.add_to_field(bytes);
}

void FieldIntoVolumes::end_field() {
  end_field_at_sites(
      sites_,
      [this] {
        if (!shown_) return;
        if (const std::string_view held = volumes_.field_so_far(); !volumes_.field_starts_volume() && !held.empty()) {
          echo_.show_field_bytes(held);
        }
        echo_.end_field_line();
      },
      [this] { volumes_.end_field(); });
}

}  // namespace text
