#pragma once

// A small file system mounted for one test: a tmpfs, in a user and mount
// namespace of the test's own where the test may not mount otherwise.

#include <sched.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "scratch_dir.hpp"

namespace scratch {

// A file system mounted for one test, unmounted at its end.
class Mount {
 public:
  Mount() = default;
  Mount(const Mount&) = delete;
  Mount& operator=(const Mount&) = delete;
  // Mounts a tmpfs of `size` at `path`; false (with nothing mounted) when
  // this process may not. A user who may not mount here enters a user and
  // mount namespace of its own first, where it may, keeping its identity;
  // the program started afterwards runs in them too.
  bool tmpfs(const std::filesystem::path& path, std::string_view size) {
    const std::string options = "size=" + std::string(size) + ",mode=0755";
    if (mount("tmpfs", path.c_str(), "tmpfs", 0, options.c_str()) != 0) {
      const int refusal = errno;
      why_not_ = std::string("mount: ") + std::strerror(refusal);
      if (refusal != EPERM || !enter_own_namespaces()) return false;
      if (mount("tmpfs", path.c_str(), "tmpfs", 0, options.c_str()) != 0) {
        why_not_ = std::string("mount in a user namespace: ") + std::strerror(errno);
        return false;
      }
    }
    path_ = path;
    return true;
  }
  bool make_read_only() {
    return mount(nullptr, path_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
  }
  // Fills the mounted file system with a file until one block of room is
  // left; the size of that block, 0 when the room left is not one block.
  std::size_t leave_one_block() {
    struct statvfs fs {};
    if (statvfs(path_.c_str(), &fs) != 0 || fs.f_bavail == 0) return 0;
    write_file(path_ / "filler", std::string((fs.f_bavail - 1) * fs.f_bsize, 'f'));
    if (statvfs(path_.c_str(), &fs) != 0 || fs.f_bavail != 1) return 0;
    return fs.f_bsize;
  }
  [[nodiscard]] const std::string& why_not() const { return why_not_; }
  ~Mount() {
    if (!path_.empty()) umount2(path_.c_str(), MNT_DETACH);
  }

 private:
  // New user and mount namespaces in which this process keeps its user and
  // group ids and holds the capabilities to mount; false with why_not_ set
  // when the system refuses them.
  bool enter_own_namespaces() {
    const uid_t uid = geteuid();
    const gid_t gid = getegid();
    if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
      why_not_ += std::string("; no user namespace: ") + std::strerror(errno);
      return false;
    }
    // The group map may be written only once setgroups is denied.
    const bool mapped = write_proc("/proc/self/setgroups", "deny") &&
                        write_proc("/proc/self/uid_map", std::to_string(uid) + " " + std::to_string(uid) + " 1") &&
                        write_proc("/proc/self/gid_map", std::to_string(gid) + " " + std::to_string(gid) + " 1");
    if (!mapped) why_not_ += std::string("; the user namespace's ids cannot be mapped: ") + std::strerror(errno);
    return mapped;
  }
  static bool write_proc(const char* file, const std::string& line) {
    std::ofstream out(file);
    out << line << std::flush;
    return out.good();
  }

  std::filesystem::path path_;
  std::string why_not_;
};

}  // namespace scratch
