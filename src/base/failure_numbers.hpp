/*
 * Names the one-byte codes that raise_failure stores for the report, and the bound by which it
 * decides whether a call site goes with them.
 */
#pragma once

#include <cstdint>

namespace base {

// A failure number: 1-240 are ordinary failures, reported with the call site
// of the failing call; 241-255 are internal ones, reported without it.
using FailureNumber = std::uint8_t;

// Zero marks an empty field in FailureState, so no real failure can use it; check_pending_failure
// passes it on only because the pending number replaces it in raise_failure.
inline constexpr FailureNumber no_failure = 0;
inline constexpr FailureNumber number_does_not_fit = 6;
inline constexpr FailureNumber out_of_memory = 7;
inline constexpr FailureNumber text_too_long = 15;
inline constexpr FailureNumber printer_timeout = 24;
inline constexpr FailureNumber out_of_paper = 27;
inline constexpr FailureNumber bad_file_number = 51;
inline constexpr FailureNumber file_not_open = 52;
inline constexpr FailureNumber file_not_found = 53;
inline constexpr FailureNumber wrong_device_direction = 54;
inline constexpr FailureNumber already_open = 55;
inline constexpr FailureNumber device_fault = 57;
inline constexpr FailureNumber disk_full = 61;
inline constexpr FailureNumber no_data_left = 62;
inline constexpr FailureNumber bad_file_name = 64;
inline constexpr FailureNumber no_free_handle = 67;
inline constexpr FailureNumber no_such_device = 68;
inline constexpr FailureNumber write_protected_or_locked = 70;
inline constexpr FailureNumber access_refused = 75;
inline constexpr FailureNumber path_not_found = 76;

// raise_failure tests number < 241: 240 still takes the current call site, 241 leaves
// failure_position as it was.
inline constexpr FailureNumber first_internal_failure = 241;

}  // namespace base
