#include "host/name_targets.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <string>
#include <string_view>

namespace host {

namespace {

// As the kernel allows, so a loop of links ends.
constexpr int link_limit = 40;

// The path with its links resolved, as the system resolves it; none when it
// cannot be.
std::optional<std::string> resolved(const std::string& path) {
  char resolved_path[PATH_MAX];
  if (::realpath(path.c_str(), resolved_path) == nullptr) return std::nullopt;
  return std::string(resolved_path);
}

// True for a folder of a process's descriptors, as the system resolves it:
// /proc/N/fd or /proc/N/task/M/fd (/dev/fd and /proc/self/fd lead there).
bool is_descriptor_folder(std::string_view folder) {
  if (!folder.starts_with("/proc/") || !folder.ends_with("/fd")) return false;
  const std::string_view between = folder.substr(6, folder.size() - 9);
  return !between.empty() && between.find_first_not_of("0123456789/task") == std::string_view::npos;
}

// True for this process's own folder of descriptors, or one of its threads'.
bool is_own_descriptor_folder(std::string_view folder) {
  if (!is_descriptor_folder(folder)) return false;  // no call for every other path
  const auto self = resolved("/proc/self");
  if (!self || !folder.starts_with(*self)) return false;
  std::string_view rest = folder.substr(self->size());
  if (rest == "/fd") return true;
  if (!rest.starts_with("/task/") || !rest.ends_with("/fd")) return false;
  rest = rest.substr(6, rest.size() - 9);
  return !rest.empty() && rest.find_first_not_of("0123456789") == std::string_view::npos;
}

// Where a path ends up: its last part, and the folder that holds it,
// resolved.
struct LastPart {
  std::string folder;
  std::string name;
};

// Follows the path's symbolic links one at a time, as the system does, up to
// a last part that is no link, or that lies in a folder of a process's
// descriptors: there a link stands for the descriptor itself, and what it
// reads back is only a name of what the descriptor reaches. None when a
// folder on the way cannot be resolved.
std::optional<LastPart> last_part_reached(std::string path) {
  for (int links = 0; links < link_limit; ++links) {
    const auto slash = path.rfind('/');
    const auto folder = resolved(slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash));
    if (!folder) return std::nullopt;
    LastPart last{*folder, path.substr(slash == std::string::npos ? 0 : slash + 1)};
    if (is_descriptor_folder(last.folder)) return last;
    char target[PATH_MAX];
    const ssize_t length = ::readlink(path.c_str(), target, sizeof target);
    if (length < 0) return last;  // no link
    const std::string_view link(target, static_cast<std::size_t>(length));
    path = link.starts_with('/') ? std::string(link) : last.folder + "/" + std::string(link);
  }
  return std::nullopt;
}

}  // namespace

NameTarget name_target(const char* path) {
  const std::string_view name(path);
  if (name.ends_with('/')) return NameTarget::directory;
  if (const auto last = last_part_reached(path); last && is_descriptor_folder(last->folder)) {
    return NameTarget::other;
  }
  struct stat status {};
  if (::stat(path, &status) != 0) return NameTarget::nothing_yet;
  if (S_ISREG(status.st_mode)) return NameTarget::regular_file;
  if (S_ISDIR(status.st_mode)) return NameTarget::directory;
  return NameTarget::other;
}

// Decided by the path's links, not by its spelling nor by what it reaches.
// The spelling misses /dev/./stdout, /proc/<pid>/fd/1 and a link of the
// user's to /dev/stdout. What an open of the path reaches cannot tell
// /dev/stdout from /dev/null named as such when standard output is
// /dev/null, or the /dev/null put in place of a standard handle closed at
// start. The links tell: the path names a standard handle exactly when the
// system, resolving it, comes to that handle's entry in this process's
// folder of descriptors.
std::optional<int> standard_handle_named(const char* path) {
  const auto last = last_part_reached(path);
  if (!last || !is_own_descriptor_folder(last->folder)) return std::nullopt;
  // The system takes no leading zero: /proc/self/fd/01 is no descriptor.
  if (last->name.size() != 1 || last->name[0] < '0' || last->name[0] > '2') return std::nullopt;
  return last->name[0] - '0';
}

}  // namespace host
