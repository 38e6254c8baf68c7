// Packing a long text into volumes: whole fields in order, as many as fit
// behind each volume's leading space; a field too long for an empty volume
// cut at the limit and continued; the volumes joined give the whole text.

#include "text/volume_packing.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

struct PackedVolume {
  std::string collected_text;
  unsigned number;
  bool only;
  bool operator==(const PackedVolume&) const = default;
};

std::ostream& operator<<(std::ostream& out, const PackedVolume& v) {
  return out << v.number << (v.only ? " only" : "") << " [" << v.collected_text << "]";
}

// Packs the fields, each given whole or a byte at a time, each joined to the
// one before when `joined`.
std::vector<PackedVolume> pack(const std::vector<std::string>& fields, std::size_t limit, bool bytewise,
                               bool joined = false) {
  std::vector<PackedVolume> volumes;
  text::VolumePacker packer(
      [&](const text::Volume& v) { volumes.push_back({std::string(v.collected_text), v.number, v.only}); },
      limit);
  for (const auto& field : fields) {
    if (joined) packer.join_field();
    if (bytewise) {
      for (const char byte : field) packer.add_to_field(std::string_view(&byte, 1));
    } else {
      packer.add_to_field(field);
    }
    packer.end_field();
  }
  packer.finish();
  return volumes;
}

struct PackingCase {
  std::vector<std::string> fields;
  std::vector<std::string> volumes;
};

// Volumes of at most 6 bytes: a space and 5 bytes of fields.
TEST(VolumePacking, PacksWholeFieldsAndCutsOnlyWhatCannotFitAnEmptyVolume) {
  const std::vector<PackingCase> cases = {
      {{}, {" "}},
      {{""}, {" "}},
      {{"ab", "cd"}, {" abcd"}},
      {{"abcde"}, {" abcde"}},
      {{"ab", "cd", "ef"}, {" abcd", " ef"}},
      {{"abc", "", "", "de"}, {" abcde"}},
      {{"abcde", "", "f"}, {" abcde", " f"}},
      {{"abcde", "f", ""}, {" abcde", " f"}},
      {{"abcdef"}, {" abcde", " f"}},
      {{"abcdefghij"}, {" abcde", " fghij"}},
      {{"a", "bcdefghijkl", "m"}, {" a", " bcdef", " ghijk", " lm"}},
      {{"a", "bcde", "fghijk", "lmn"}, {" abcde", " fghij", " klmn"}},
      {{"abc", "defg", "hi", "jk", "l"}, {" abc", " defg", " hijkl"}},
  };
  for (const auto& c : cases) {
    std::vector<PackedVolume> expected;
    for (std::size_t i = 0; i < c.volumes.size(); ++i) {
      expected.push_back({c.volumes[i], static_cast<unsigned>(i + 1), c.volumes.size() == 1});
    }
    EXPECT_EQ(pack(c.fields, 6, false), expected) << testing::PrintToString(c.fields);
    EXPECT_EQ(pack(c.fields, 6, true), expected) << testing::PrintToString(c.fields) << " a byte at a time";
  }
}

// Lines of prose, each joined by a space to the one before in its volume: the
// space counts toward the limit, and a line that starts a volume has none.
TEST(VolumePacking, AJoinedFieldHasItsSpaceOnlyBehindAnother) {
  const std::vector<PackingCase> cases = {
      {{"ab", "cd"}, {" ab cd"}},
      {{"ab", "cde"}, {" ab", " cde"}},
      {{"abcde", "f"}, {" abcde", " f"}},
      {{"ab", "c", "d"}, {" ab c", " d"}},
      {{"abcdefgh"}, {" abcde", " fgh"}},
      {{"a", "bcdefghij", "k"}, {" a", " bcdef", " ghij", " k"}},
  };
  for (const auto& c : cases) {
    std::vector<PackedVolume> expected;
    for (std::size_t i = 0; i < c.volumes.size(); ++i) {
      expected.push_back({c.volumes[i], static_cast<unsigned>(i + 1), c.volumes.size() == 1});
    }
    EXPECT_EQ(pack(c.fields, 6, false, true), expected) << testing::PrintToString(c.fields);
    EXPECT_EQ(pack(c.fields, 6, true, true), expected) << testing::PrintToString(c.fields) << " a byte at a time";
  }
}

TEST(VolumePacking, FillsAVolumeToTheTextLimit) {
  const std::string field(base::text_limit - 1, 'x');
  const auto one = pack({field}, base::text_limit, false);
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0].collected_text.size(), base::text_limit);

  const auto two = pack({field, "y"}, base::text_limit, false);
  ASSERT_EQ(two.size(), 2u);
  EXPECT_EQ(two[1].collected_text, " y");
}

// Many fields of every length, a long one among them: every volume is under
// the limit, starts with its space, and the volumes joined are the text;
// each volume after the first begins where the field before could not fit.
TEST(VolumePacking, JoinedVolumesAreTheWholeTextAndEachVolumeIsFull) {
  constexpr std::size_t limit = 100;
  std::mt19937 random(14);
  std::vector<std::string> fields;
  std::string whole;
  for (int i = 0; i < 2000; ++i) {
    const std::size_t length = i == 700 ? 450 : std::uniform_int_distribution<std::size_t>(0, 40)(random);
    fields.push_back(std::string(length, static_cast<char>('a' + i % 26)));
    whole += fields.back();
  }
  const auto volumes = pack(fields, limit, false);
  std::string joined;
  for (const auto& volume : volumes) {
    ASSERT_LE(volume.collected_text.size(), limit);
    ASSERT_EQ(volume.collected_text.front(), ' ');
    joined += volume.collected_text.substr(1);
  }
  EXPECT_EQ(joined, whole);

  // Where each volume ends in the whole text, and where each field starts.
  std::vector<std::size_t> field_starts;
  std::size_t at = 0;
  for (const auto& field : fields) {
    field_starts.push_back(at);
    at += field.size();
  }
  std::size_t volume_start = 0;
  for (std::size_t v = 0; v + 1 < volumes.size(); ++v) {
    const std::size_t volume_end = volume_start + volumes[v].collected_text.size() - 1;
    const bool cut = volumes[v].collected_text.size() == limit &&
                     std::find(field_starts.begin(), field_starts.end(), volume_end) == field_starts.end();
    if (!cut) {
      // The next non-empty field did not fit behind this volume's fields.
      std::size_t next = 0;
      while (next < fields.size() && (field_starts[next] < volume_end || fields[next].empty())) ++next;
      ASSERT_LT(next, fields.size());
      EXPECT_GT(volumes[v].collected_text.size() + fields[next].size(), limit) << "volume " << v + 1;
    }
    volume_start = volume_end;
  }
}

}  // namespace
