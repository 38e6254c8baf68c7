/*
 * Holds the single table of device paths, built on the first call and shared by reference, so a
 * change reaches later callers.
 */
#include "host/device_paths.hpp"

namespace host {

DevicePaths& device_paths() {
  static DevicePaths paths;
  return paths;
}

}  // namespace host
