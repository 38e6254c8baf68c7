#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

#include "base/text.hpp"

namespace text {

// A complete volume: its collected text (one leading space and its run of
// fields), its number from 1, and whether it is the book's only volume.
struct Volume {
  std::string_view collected_text;
  unsigned number;
  bool only;
};

// Packs a text too long for one collected text into volumes: each volume
// holds, behind its leading space, as many whole fields as fit under the
// limit; a field too long for an empty volume is cut at the limit and goes on
// in the next. A field joined to the one before by a space has that space
// only behind other fields: one that starts a volume goes in without it.
// Holds one volume and the start of one field at a time, so a text of any
// size streams through; each volume goes to the sink as soon as it is
// complete. The volumes' texts joined, each without its leading space, are
// the fields joined (less the joining spaces where a volume starts).
class VolumePacker {
 public:
  using VolumeSink = std::function<void(const Volume&)>;

  // The limit is the text limit; tests pack under small ones.
  explicit VolumePacker(VolumeSink sink, std::size_t limit = base::text_limit);

  // The field being read is joined to the one before it by a space, told
  // before its first bytes.
  void join_field();
  // The next bytes of the field being read.
  void add_to_field(std::string_view bytes);
  // The field being read has ended (an empty field adds nothing).
  void end_field();
  // After the last field: the last volume goes to the sink.
  void finish();

  // The field being read, as far as the volume being packed holds it, without
  // its joining space.
  [[nodiscard]] std::string_view field_so_far() const {
    return std::string_view(volume_).substr(joined_ ? field_start_ + 1 : field_start_);
  }
  // True when the field being read stands first in its volume: it may be
  // cut, but never moves on to the next volume.
  [[nodiscard]] bool field_starts_volume() const { return field_start_ == 1; }
  // The bytes the volume takes before it is full.
  [[nodiscard]] std::size_t room() const { return limit_ - volume_.size(); }

 private:
  void complete_full_volumes();
  void complete_volume(bool only);

  VolumeSink sink_;
  std::size_t limit_;
  base::Text volume_ = " ";  // and behind its whole fields, the field being read as far as it came
  std::size_t field_start_ = 1;
  bool joined_ = false;  // the field being read starts with its joining space
  unsigned volumes_ = 0;
};

}  // namespace text
