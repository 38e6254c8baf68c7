#include "files/open_files.hpp"

#include <algorithm>

namespace files {

// Asked twice for every field: a plain walk of the one or two entries.
OpenFile* Files::find_open_file(FileNumber number) {
  for (const auto& entry : open_files_) {
    if (entry->number() == number) return entry.get();
  }
  return nullptr;
}

bool Files::kind_open_elsewhere(const OpenFile& entry) const {
  return std::any_of(open_files_.begin(), open_files_.end(),
                     [&entry](const auto& held) { return held.get() != &entry && held->kind == entry.kind; });
}

void Files::for_each_other_open_file(const OpenFile& entry, const std::function<void(const OpenFile&)>& visit) const {
  for (const auto& held : open_files_) {
    if (held.get() != &entry) visit(*held);
  }
}

std::unique_ptr<OpenFile> Files::remove_open_file(OpenFile& entry) {
  const auto found =
      std::find_if(open_files_.begin(), open_files_.end(), [&entry](const auto& held) { return held.get() == &entry; });
  if (found == open_files_.end()) return nullptr;
  std::unique_ptr<OpenFile> removed = std::move(*found);
  open_files_.erase(found);
  return removed;
}

void Files::close_file(FileNumber number) {
  OpenFile* entry = find_open_file(number);
  if (entry == nullptr) return;
  remove_open_file(*entry)->close_out_of_list();
}

void Files::close_all_files() {
  // A refused close here ends the closing; the run has reported its failure
  // already, or ends without one to report.
  try {
    while (!open_files_.empty()) remove_open_file(*open_files_.front())->close_out_of_list();
  } catch (const base::FailureRaised&) {
  }
}

}  // namespace files
