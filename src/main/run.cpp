/*
 * Wires a run's members together by address, which the deleted copying keeps valid.
 */
#include "main/run.hpp"

#include "failure/program_end.hpp"
#include "host/signals.hpp"

namespace main_sequence {

Run::Run(const host::ClosedAtStart& closed_at_start, host::SignalHandling::Ends ends) : signals(ends) {
  files.glyphs = &glyphs;
  files.closed_at_start = closed_at_start;
  files.gateway.use_signals(&signals);
  signals.set_termination_cleanup([this] {
    failure::end_program(files);
    if (terminal != nullptr) terminal->restore_terminal();
  });
}

// The cleanup captures this, so it is withdrawn before the members it uses are destroyed.
Run::~Run() { signals.set_termination_cleanup(nullptr); }

}  // namespace main_sequence
