#pragma once

#include <signal.h>

#include <array>
#include <csignal>
#include <cstddef>
#include <functional>
#include <string_view>
#include <utility>

struct termios;

namespace host {

// Installs the program's signal handling for its lifetime and puts back what
// it found.
// - Termination signals from outside (SIGTERM, SIGHUP, SIGQUIT, SIGINT) are
//   noted and acted on at the next safe point: the termination clean-up runs
//   and the program ends by the same signal.
// - Every other signal whose default action ends the program (the crash
//   signals, SIGXCPU, SIGALRM, SIGUSR1, the real-time signals, ...) puts the
//   terminal back with async-signal-safe calls, then takes its default action.
// - SIGTSTP puts the terminal back the same way and stops the program;
//   SIGCONT (after SIGTSTP or SIGSTOP) takes raw mode again and notes a
//   resize, so that the screen is drawn again at the current size.
// - A resize is noted for the renderer.
// - SIGPIPE and SIGXFSZ are ignored, so a broken pipe and a file-size limit
//   come back as write errors.
// - A signal the program was started with ignored (nohup, a job a shell put
//   in the background) stays ignored, but for the program's own faults
//   (SIGSEGV, SIGBUS, SIGFPE, SIGABRT, SIGILL, SIGTRAP, SIGSYS), SIGCONT and
//   SIGWINCH; it is never raised, not even when noted another way.
// - A handler that puts the terminal back while it takes no output drops
//   what waits for it, in the program and in the kernel, so that the end's
//   own bytes are the next it gets.
// The run builds it once and hands it down. What the handlers reach is kept
// apart from it (the functions below): a handler touches no object of the
// program's.
class SignalHandling {
 public:
  // What the run's ends must put back: its files, and in the dialogue its
  // terminal. Without a terminal only the termination signals are handled
  // and SIGPIPE and SIGXFSZ ignored: every other signal's default action
  // ends, stops or goes on as a handler of the program's would, with nothing
  // to put back.
  enum class Ends : bool { files, files_and_terminal };
  explicit SignalHandling(Ends ends);
  ~SignalHandling();
  SignalHandling(const SignalHandling&) = delete;
  SignalHandling& operator=(const SignalHandling&) = delete;

  // What a termination signal does before the program ends by it: close the
  // files as program end does and put the terminal back.
  void set_termination_cleanup(std::function<void()> cleanup) { termination_cleanup_ = std::move(cleanup); }
  // What a signal that cuts a wait short does before the wait goes on (the
  // terminal session draws a resize at once); none by default.
  void set_interrupted_wait_action(std::function<void()> action) { interrupted_wait_action_ = std::move(action); }

  // Ends the program by a noted termination signal, after the clean-up;
  // returns when none was noted. A signal that the program was started with
  // ignored (SIGHUP under nohup, noted for a terminal that hung up) is not
  // raised: the program exits with status 1 instead.
  void end_if_signalled();
  // After a signal cut a wait short: a termination ends the program, any
  // other runs the interrupted-wait action; then the wait may go on.
  void after_interrupted_wait();

  // Waits until the handle is ready for `events` (poll's), or `timeout_ms`
  // passes (-1: no limit; a handle of -1: the time alone). A termination
  // signal noted before ends the program first; a handled signal that lands
  // from then on, even before the wait begins, cuts it short: -1 with errno
  // EINTR. So no signal is left waiting behind a wait that began after it.
  int wait_for_handle(int handle, short events, int timeout_ms);

  // With the signals held: waits until the terminal takes output, a handled
  // signal comes, or `timeout_ms` passes (-1: no limit). A handler that puts
  // the terminal back meanwhile writes what the terminal takes of `rest`
  // first, so that no sequence is cut in half, and drops the remainder:
  // `rest` is empty after it.
  void wait_for_terminal(int terminal, std::string_view& rest, int timeout_ms);

  // While it lives, the handled signals wait, so that no handler cuts a
  // write to the terminal short, except inside wait_for_terminal.
  class Held {
   public:
    explicit Held(const SignalHandling& handling);
    ~Held();
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;

   private:
    sigset_t previous_;
  };

 private:
  void install(int signal_number, void (*handler)(int), int flags, bool stays_ignored);

  // The mask the program runs with, and the one held around terminal writes.
  sigset_t normal_mask_{};
  sigset_t held_mask_{};
  std::array<struct sigaction, NSIG> saved_actions_{};
  std::array<bool, NSIG> installed_{};
  std::array<bool, NSIG> left_ignored_{};
  std::function<void()> termination_cleanup_;
  std::function<void()> interrupted_wait_action_;
  bool ending_ = false;
};

// The terminal that a handler puts back (the modes found) and takes again
// after a stop (the raw modes). The modes are copied; the handlers read only
// these copies.
void arm_terminal_restore(int terminal, const struct termios& modes_found, const struct termios& raw_modes);
// The bytes a handler writes to put the screen back as the end does, kept up
// to date by the renderer at each flush; copied, without allocating. Where
// the handler has to drop output first, it writes `after_a_drop` instead,
// which ends a sequence cut short before the same bytes.
void set_restore_bytes(std::string_view bytes, std::string_view after_a_drop);
// The bytes a handler would write now, when the terminal takes them.
std::string_view restore_bytes_now();
void disarm_terminal_restore();

// Notes a termination signal that reached the program another way, such as
// the terminal hanging up under the keyboard.
void note_termination(int signal_number);
// The termination signal noted so far; 0 when none.
int noted_termination_signal();

// True once since the last call when the terminal was resized (or the
// program continued after a stop).
bool take_resize();
// True while a resize (or a continue) waits to be taken.
bool resize_pending();
// The flag behind both: nonzero while a resize or a continue waits.
const volatile std::sig_atomic_t* resize_flag();

// Becomes readable when a handled signal arrives, so a wait for a key wakes
// up without a race; drain it with drain_wakeup.
int wakeup_handle();
void drain_wakeup();

}  // namespace host
