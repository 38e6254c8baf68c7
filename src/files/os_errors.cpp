#include "files/os_errors.hpp"

#include <array>

namespace files {

namespace {

using Condition = host::Condition;
using base::access_refused;
using base::already_open;
using base::device_fault;
using base::disk_full;
using base::file_not_found;
using base::no_free_handle;
using base::no_such_device;
using base::out_of_memory;
using base::out_of_paper;
using base::path_not_found;
using base::printer_timeout;
using base::bad_file_number;
constexpr base::FailureNumber locked = base::write_protected_or_locked;

// By target: file, disk write, device write, printer, serial port.
using Failures = std::array<base::FailureNumber, 5>;

struct Row {
  Condition condition;
  Failures failures;
};

constexpr Failures every_target(base::FailureNumber number) {
  return {number, number, number, number, number};
}

// A printer that cannot be reached, or is not taking data, times out; a
// serial port that cannot be reached does not exist, and one held by another
// program is open already. No room is refused access on an open, a full disk
// on a disk write, a device fault on another write, out of paper on a printer;
// a write that takes no byte is a full disk on a disk, elsewhere a device fault.
constexpr std::array<Row, 17> rows = {{
    {Condition::file_not_found,
     {file_not_found, file_not_found, file_not_found, printer_timeout, no_such_device}},
    {Condition::path_not_found,
     {path_not_found, path_not_found, path_not_found, printer_timeout, no_such_device}},
    {Condition::no_free_handle, every_target(no_free_handle)},
    {Condition::access_refused, every_target(access_refused)},
    {Condition::bad_handle, every_target(bad_file_number)},
    {Condition::out_of_memory, every_target(out_of_memory)},
    {Condition::no_such_device,
     {no_such_device, no_such_device, no_such_device, printer_timeout, no_such_device}},
    {Condition::read_only, every_target(locked)},
    {Condition::busy,
     {locked, locked, locked, locked, already_open}},
    {Condition::would_wait,
     {locked, locked, locked, printer_timeout, locked}},
    {Condition::io_fault,
     {device_fault, device_fault, device_fault, device_fault, no_such_device}},
    {Condition::no_room,
     {access_refused, disk_full, device_fault, out_of_paper, access_refused}},
    {Condition::took_nothing,
     {device_fault, disk_full, device_fault, device_fault, device_fault}},
    {Condition::broken_pipe, every_target(device_fault)},
    {Condition::timed_out,
     {access_refused, access_refused, access_refused, printer_timeout, access_refused}},
    {Condition::not_a_terminal,
     {access_refused, access_refused, access_refused, access_refused, no_such_device}},
    {Condition::other, every_target(access_refused)},
}};

}  // namespace

base::FailureNumber failure_of(Condition condition, Target target) {
  for (const Row& row : rows) {
    if (row.condition == condition) return row.failures[static_cast<std::size_t>(target)];
  }
  return base::no_failure;  // Condition::none
}

}  // namespace files
