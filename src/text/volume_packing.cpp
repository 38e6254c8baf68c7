#include "text/volume_packing.hpp"

#include <utility>

namespace text {

VolumePacker::VolumePacker(VolumeSink sink, std::size_t limit) : sink_(std::move(sink)), limit_(limit) {}

void VolumePacker::join_field() {
  if (field_start_ == 1) return;  // the volume's first field
  volume_.push_back(' ');
  joined_ = true;
  if (volume_.size() > limit_) complete_full_volumes();
}

void VolumePacker::add_to_field(std::string_view bytes) {
  volume_.append(bytes);
  if (volume_.size() > limit_) complete_full_volumes();
}

void VolumePacker::complete_full_volumes() {
  do {
    // A field that does not fit behind others starts the next volume, without
    // its joining space; one that does not fit in an empty volume fills it
    // and goes on in the next.
    const std::size_t kept = field_start_ == 1 ? limit_ : field_start_;
    const base::Text moved = volume_.substr(joined_ ? kept + 1 : kept);
    volume_.resize(kept);
    complete_volume(false);
    volume_ += moved;
  } while (volume_.size() > limit_);
}

void VolumePacker::end_field() {
  field_start_ = volume_.size();
  joined_ = false;
}

void VolumePacker::finish() { complete_volume(volumes_ == 0); }

void VolumePacker::complete_volume(bool only) {
  sink_(Volume{volume_, ++volumes_, only});
  volume_.resize(1);  // the next volume starts with its space
  field_start_ = 1;
  joined_ = false;
}

}  // namespace text
