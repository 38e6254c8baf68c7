#include "host/name_targets.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

namespace host {

namespace {

// As the kernel allows, so a loop of links ends.
constexpr int link_limit = 40;

// True for a folder of a process's descriptors, as the system resolves it:
// /proc/N/fd or /proc/N/task/M/fd (/dev/fd and /proc/self/fd lead there).
bool is_descriptor_folder(std::string_view folder) {
  if (!folder.starts_with("/proc/") || !folder.ends_with("/fd")) return false;
  const std::string_view between = folder.substr(6, folder.size() - 9);
  return !between.empty() && between.find_first_not_of("0123456789/task") == std::string_view::npos;
}

// The folder that holds the path's last part, resolved; empty when it
// cannot be.
std::string resolved_folder(const std::string& path) {
  const auto slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(folder.c_str(), nullptr), &std::free);
  return resolved ? std::string(resolved.get()) : std::string();
}

// True when the path, or a link that it leads through, lies in a folder of
// descriptors.
bool leads_through_descriptors(std::string path) {
  for (int links = 0; links < link_limit; ++links) {
    const std::string folder = resolved_folder(path);
    if (folder.empty()) return false;  // the open reports what is missing
    if (is_descriptor_folder(folder)) return true;
    char target[PATH_MAX];
    const ssize_t length = ::readlink(path.c_str(), target, sizeof target);
    if (length < 0) return false;  // no link: the path's own folder was the last
    const std::string_view link(target, static_cast<std::size_t>(length));
    path = link.starts_with('/') ? std::string(link) : folder + "/" + std::string(link);
  }
  return false;
}

}  // namespace

NameTarget name_target(const char* path) {
  const std::string_view name(path);
  if (name.ends_with('/')) return NameTarget::directory;
  if (leads_through_descriptors(path)) return NameTarget::other;
  struct stat status {};
  if (::stat(path, &status) != 0) return NameTarget::nothing_yet;
  if (S_ISREG(status.st_mode)) return NameTarget::regular_file;
  if (S_ISDIR(status.st_mode)) return NameTarget::directory;
  return NameTarget::other;
}

}  // namespace host
