#pragma once

#include <signal.h>

#include <cstddef>

struct termios;

namespace host {

// Installs the program's signal handling for its lifetime and puts back what
// it found. Termination signals from outside (SIGTERM, SIGHUP, SIGQUIT,
// SIGINT) are noted and acted on at the next safe point: the termination
// clean-up runs and the program ends by the same signal. A resize is noted
// for the renderer. Crash signals put the terminal back with async-signal-safe
// calls, then take their default action. SIGPIPE and SIGXFSZ are ignored, so
// a broken pipe and a file-size limit come back as write errors.
class SignalHandling {
 public:
  SignalHandling();
  ~SignalHandling();
  SignalHandling(const SignalHandling&) = delete;
  SignalHandling& operator=(const SignalHandling&) = delete;
};

// What a termination signal does before the program ends by it: close the
// files as program end does and put the terminal back.
void set_termination_cleanup(void (*cleanup)());

// What a crash signal writes to the terminal and the modes it puts back. The
// bytes and modes are copied; the handler reads only these copies.
void set_crash_restore(int terminal, const struct termios& modes, const char* bytes,
                       std::size_t length);
void clear_crash_restore();

// Notes a termination signal that reached the program another way, such as
// the terminal hanging up under the keyboard.
void note_termination(int signal_number);

// The termination signal noted so far; 0 when none.
int noted_termination_signal();

// Ends the program by a noted termination signal, after the clean-up; returns
// when none was noted.
void end_if_signalled();

// True once since the last call when the terminal was resized.
bool take_resize();

// Becomes readable when a handled signal arrives, so a wait for a key wakes
// up without a race; drain it with drain_wakeup.
int wakeup_handle();
void drain_wakeup();

// While it lives, the handled signals wait, so that no handler cuts a write
// to the terminal short, except inside wait_for_terminal.
class SignalsHeld {
 public:
  SignalsHeld();
  ~SignalsHeld();
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t previous_;
};

// With the signals held: waits until the terminal takes output, a handled
// signal comes, or `timeout_ms` passes (-1: no limit).
void wait_for_terminal(int terminal, int timeout_ms);

}  // namespace host
