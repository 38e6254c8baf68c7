#include "text/volume_packing.hpp"

#include <utility>

namespace text {

VolumePacker::VolumePacker(VolumeSink sink, std::size_t limit) : sink_(std::move(sink)), limit_(limit) {}

void VolumePacker::add_to_field(std::string_view bytes) {
  field_.append(bytes);
  while (volume_.size() + field_.size() > limit_) {
    // A field that does not fit behind others starts the next volume; one
    // that does not fit in an empty volume fills it and goes on in the next.
    if (volume_.size() == 1) {
      const std::size_t room = limit_ - volume_.size();
      volume_.append(field_, 0, room);
      field_.erase(0, room);
    }
    complete_volume(false);
  }
}

void VolumePacker::end_field() {
  volume_.append(field_);
  field_.clear();
}

void VolumePacker::finish() { complete_volume(volumes_ == 0); }

void VolumePacker::complete_volume(bool only) {
  sink_(Volume{volume_, ++volumes_, only});
  volume_.resize(1);  // the next volume starts with its space
}

}  // namespace text
