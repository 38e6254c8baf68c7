#include "files/open_files.hpp"

#include <algorithm>
#include <vector>

namespace files {

namespace {
// Most recently opened first. The program holds two files at most.
std::vector<std::unique_ptr<OpenFile>> open_files;
}  // namespace

// Asked twice for every field: a plain walk of the one or two entries.
OpenFile* find_open_file(FileNumber number) {
  for (const auto& entry : open_files) {
    if (entry->number() == number) return entry.get();
  }
  return nullptr;
}

bool kind_open_elsewhere(const OpenFile& entry) {
  return std::any_of(open_files.begin(), open_files.end(), [&entry](const auto& held) {
    return held.get() != &entry && held->kind == entry.kind;
  });
}

void for_each_other_open_file(const OpenFile& entry, const std::function<void(const OpenFile&)>& visit) {
  for (const auto& held : open_files) {
    if (held.get() != &entry) visit(*held);
  }
}

namespace detail {
void check_number_free(FileNumber number) {
  if (find_open_file(number) != nullptr) base::raise_failure(base::already_open);
}

OpenFile& put_in_front(std::unique_ptr<OpenFile> entry) {
  open_files.insert(open_files.begin(), std::move(entry));
  return *open_files.front();
}
}  // namespace detail

std::unique_ptr<OpenFile> remove_open_file(OpenFile& entry) {
  const auto found = std::find_if(open_files.begin(), open_files.end(),
                                  [&entry](const auto& held) { return held.get() == &entry; });
  if (found == open_files.end()) return nullptr;
  std::unique_ptr<OpenFile> removed = std::move(*found);
  open_files.erase(found);
  return removed;
}

void close_file(FileNumber number) {
  OpenFile* entry = find_open_file(number);
  if (entry == nullptr) return;
  const std::unique_ptr<OpenFile> closing = remove_open_file(*entry);
  if (const auto refused = closing->close_out_of_list(); refused != base::no_failure) {
    base::raise_failure(refused);
  }
}

void close_all_files() {
  while (!open_files.empty()) {
    const std::unique_ptr<OpenFile> newest = remove_open_file(*open_files.front());
    if (newest->close_out_of_list() != base::no_failure) return;
  }
}

bool no_files_open() { return open_files.empty(); }

void release_remaining_files() { open_files.clear(); }

}  // namespace files
