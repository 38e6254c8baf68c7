#pragma once

namespace base {

// A little memory set aside at start for the end of a run that has run out
// of it: the exceptions that carry the failure and the report's file name.
// Throwing needs memory; the C++ library keeps a spare for it, but takes it
// before the program begins, and has none when memory was short even then.

// Sets the reserve aside, and has an allocation that cannot be had give it
// back before std::bad_alloc is thrown. False when even the reserve cannot
// be had: the heap cannot grow, and the program must not begin.
bool set_aside_memory_reserve();

// Gives the reserve back for the end of the run; nothing when it is gone.
void release_memory_reserve();

}  // namespace base
