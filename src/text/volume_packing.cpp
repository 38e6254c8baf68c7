#include "text/volume_packing.hpp"

#include <utility>

namespace text {

VolumePacker::VolumePacker(VolumeSink sink, std::size_t limit) : sink_(std::move(sink)), limit_(limit) {}

void VolumePacker::add_to_field(std::string_view bytes) {
  volume_.append(bytes);
  while (volume_.size() > limit_) {
    // A field that does not fit behind others starts the next volume; one
    // that does not fit in an empty volume fills it and goes on in the next.
    const std::size_t kept = field_start_ == 1 ? limit_ : field_start_;
    const base::Text moved = volume_.substr(kept);
    volume_.resize(kept);
    complete_volume(false);
    volume_ += moved;
  }
}

void VolumePacker::end_field() { field_start_ = volume_.size(); }

void VolumePacker::finish() { complete_volume(volumes_ == 0); }

void VolumePacker::complete_volume(bool only) {
  sink_(Volume{volume_, ++volumes_, only});
  volume_.resize(1);  // the next volume starts with its space
  field_start_ = 1;
}

}  // namespace text
