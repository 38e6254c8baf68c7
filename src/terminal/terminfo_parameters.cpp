#include "terminal/terminfo_parameters.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <optional>

namespace terminal {

namespace {

bool is_digit(char byte) { return byte >= '0' && byte <= '9'; }

bool is_conversion(char byte) { return std::string_view("cdoxXs").find(byte) != std::string_view::npos; }

// What may stand between a % and its code, as libtinfo reads it: # and space,
// - only after a colon (else %- subtracts), digits and a dot. A second dot or
// a number over 10000 has libtinfo drop them all.
struct Flags {
  std::string_view text;
  bool dropped = false;
};

Flags take_flags(std::string_view format, std::size_t& at) {
  const std::size_t start = at;
  bool minus_allowed = false;
  bool dot = false;
  bool dropped = false;
  unsigned number = 0;
  for (; at < format.size() && !is_conversion(format[at]); ++at) {
    const char byte = format[at];
    if (byte == '.') {
      dropped = dropped || dot;
      dot = true;
      number = 0;
    } else if (byte == ':') {
      minus_allowed = true;
    } else if (is_digit(byte)) {
      if (number <= 10000) number = number * 10 + static_cast<unsigned>(byte - '0');
      dropped = dropped || number > 10000;
    } else if (byte != '#' && byte != ' ' && !(byte == '-' && minus_allowed)) {
      break;
    }
  }
  return {format.substr(start, at - start), dropped};
}

// How many parameters libtinfo puts on the stack before a string that names
// none of %p1 to %p9 (termcap's way): as many as the string pops before it
// pushes, two at most. None for a string that names one.
std::optional<int> parameters_on_the_stack(std::string_view format) {
  int count = 0;
  int depth = 0;  // pushed less popped
  // A pop of what the string has not pushed takes a parameter.
  const auto pops = [&] {
    if (depth <= 0 && count < 2) ++count;
  };
  for (std::size_t at = 0; at < format.size();) {
    if (format[at++] != '%') continue;
    take_flags(format, at);
    if (at == format.size()) break;
    const char code = format[at++];
    switch (code) {
      case 'p':
        if (at < format.size() && format[at] >= '1' && format[at] <= '9') return std::nullopt;
        if (at < format.size() && format[at] == '0') ++depth;
        if (at < format.size()) ++at;
        break;
      case 'P': if (at < format.size()) ++at; break;
      case 'g': ++depth; if (at < format.size()) ++at; break;
      case '\'': ++depth; at = std::min(at + 2, format.size()); break;
      case '{':
        ++depth;
        while (at < format.size() && is_digit(format[at])) ++at;
        if (at < format.size()) ++at;
        break;
      case 'c': case 'd': case 'o': case 'x': case 'X':
      case '+': case '-': case '*': case '/': case 'm': case '&': case '|': case '^':
      case '=': case '>': case '<': case 'A': case 'O':
        pops();
        --depth;
        break;
      case 's': case 'l': case '!': case '~': pops(); break;
      default: break;
    }
  }
  return count;
}

// Arithmetic as the machine's: wrapping around, never a trap.
int wrapped(unsigned value) { return static_cast<int>(value); }

// The notation's machine: a stack of numbers, nine parameters and the
// variables a-z and A-Z.
class ParameterMachine {
 public:
  ParameterMachine(std::string_view format, int first, int second) : format_(format) {
    parameters_[0] = first;
    parameters_[1] = second;
    if (const auto on_stack = parameters_on_the_stack(format)) {
      termcap_ = true;
      // libtinfo takes no more parameters than it puts there: the others are
      // 0 to it, as a %i shows.
      for (auto index = static_cast<std::size_t>(*on_stack); index < 2; ++index) parameters_[index] = 0;
      for (int index = *on_stack - 1; index >= 0; --index) push(parameters_[static_cast<std::size_t>(index)]);
    }
  }

  std::string run() {
    while (at_ < format_.size()) {
      const char next = format_[at_++];
      if (next != '%') {
        out_ += next;
        continue;
      }
      const Flags flags = take_flags(format_, at_);
      if (at_ == format_.size()) break;  // a % without its code
      step(format_[at_++], flags);
    }
    return out_;
  }

 private:
  void push(int value) {
    if (depth_ < stack_.size()) stack_[depth_++] = value;
  }
  int pop() { return depth_ == 0 ? 0 : stack_[--depth_]; }

  // The byte after a code, which some codes take whatever it is.
  char take_byte() { return at_ < format_.size() ? format_[at_++] : '\0'; }

  int* variable(char name) {
    if (name >= 'a' && name <= 'z') return &variables_[static_cast<std::size_t>(name - 'a')];
    if (name >= 'A' && name <= 'Z') return &variables_[static_cast<std::size_t>(26 + (name - 'A'))];
    return nullptr;
  }

  void step(char code, const Flags& flags) {
    switch (code) {
      case '%': out_ += '%'; return;
      case 'c': {
        // As libtinfo does: a NUL would end the string, so 0 is sent as 80h.
        const int character = pop();
        out_ += character == 0 ? '\x80' : static_cast<char>(character);
        return;
      }
      case 'd': case 'o': case 'x': case 'X': print(code, flags, pop()); return;
      case 's':  // only numbers are on the stack: no string to print
        pop();
        print(code, flags, 0);
        return;
      case 'l': pop(); push(0); return;
      case 'i': increment(); return;
      case 'p':
        if (const char digit = take_byte(); digit >= '1' && digit <= '9') {
          push(parameters_[static_cast<std::size_t>(digit - '1')]);
        }
        return;
      case 'P':
        if (int* const place = variable(take_byte())) *place = pop();
        return;
      case 'g':
        if (const int* const place = variable(take_byte())) push(*place);
        return;
      case '\'':
        if (at_ < format_.size()) push(static_cast<unsigned char>(take_byte()));
        take_byte();  // the closing quote, whatever stands there
        return;
      case '{': {
        unsigned value = 0;
        while (at_ < format_.size() && is_digit(format_[at_])) {
          value = value * 10 + static_cast<unsigned>(format_[at_++] - '0');
        }
        take_byte();  // the closing brace, whatever stands there
        push(wrapped(value));
        return;
      }
      case '?': return;
      case 't':
        if (pop() == 0) skip_past_branch(true);
        return;
      case 'e': skip_past_branch(false); return;
      case ';': return;
      case '!': push(!pop()); return;
      case '~': push(~pop()); return;
      default: binary(code); return;  // or a code the notation lacks, which does nothing
    }
  }

  // Once for the string. Where the parameters were put on the stack at the
  // start, libtinfo also writes them, incremented, in its first two places.
  void increment() {
    if (incremented_) return;
    incremented_ = true;
    ++parameters_[0];
    ++parameters_[1];
    if (termcap_) {
      stack_[0] = parameters_[0];
      stack_[1] = parameters_[1];
    }
  }

  void binary(char code) {
    switch (code) {
      case '+': case '-': case '*': case '/': case 'm': case '&': case '|': case '^':
      case '=': case '>': case '<': case 'A': case 'O':
        break;
      default:
        return;
    }
    const int right = pop();
    const int left = pop();
    const auto u_left = static_cast<unsigned>(left);
    const auto u_right = static_cast<unsigned>(right);
    switch (code) {
      case '+': push(wrapped(u_left + u_right)); break;
      case '-': push(wrapped(u_left - u_right)); break;
      case '*': push(wrapped(u_left * u_right)); break;
      // Nothing for 0, and the one quotient an int cannot hold wraps around.
      case '/': push(right == 0 ? 0 : right == -1 ? wrapped(0U - u_left) : left / right); break;
      case 'm': push(right == 0 || right == -1 ? 0 : left % right); break;
      case '&': push(left & right); break;
      case '|': push(left | right); break;
      case '^': push(left ^ right); break;
      case '=': push(left == right); break;
      case '>': push(left > right); break;
      case '<': push(left < right); break;
      case 'A': push(left != 0 && right != 0); break;
      default: push(left != 0 || right != 0); break;  // 'O'
    }
  }

  // After a false %t, to what follows its %e or its %; ; after a %e met
  // while doing the then-part, past its %; . Nested conditions are skipped
  // whole.
  void skip_past_branch(bool stop_at_else) {
    int depth = 0;
    while (at_ < format_.size()) {
      if (format_[at_++] != '%' || at_ == format_.size()) continue;
      const char code = format_[at_++];
      if (code == '?') {
        ++depth;
      } else if (code == ';') {
        if (depth-- == 0) return;
      } else if (code == 'e' && depth == 0 && stop_at_else) {
        return;
      }
    }
  }

  // A number, or for %s an empty string, as printf writes it with the flags
  // given (without the colon), or with none where libtinfo drops them.
  void print(char conversion, const Flags& flags, int value) {
    if (conversion == 'd' && flags.text.empty()) {  // a plain %d, the cursor address's, without printf
      std::array<char, 16> digits{};
      out_.append(digits.data(), std::to_chars(digits.data(), digits.data() + digits.size(), value).ptr);
      return;
    }
    std::string printf_format = "%";
    if (!flags.dropped) {
      for (const char byte : flags.text) {
        if (byte != ':') printf_format += byte;
      }
    }
    printf_format += conversion;
    const auto printed = [&](char* into, std::size_t room) {
      return conversion == 's' ? std::snprintf(into, room, printf_format.c_str(), "")
                               : std::snprintf(into, room, printf_format.c_str(), value);
    };
    const int length = printed(nullptr, 0);
    if (length <= 0) return;
    const std::size_t start = out_.size();
    out_.resize(start + static_cast<std::size_t>(length));
    printed(out_.data() + start, static_cast<std::size_t>(length) + 1);  // its NUL where the string has its own
  }

  std::string_view format_;
  std::size_t at_ = 0;
  std::string out_;
  // A fixed stack of libtinfo's size: the notation needs few entries, and the
  // failure report's drawing must find the memory it needs without asking.
  std::array<int, 20> stack_{};
  std::size_t depth_ = 0;
  std::array<int, 9> parameters_{};
  std::array<int, 52> variables_{};
  bool termcap_ = false;
  bool incremented_ = false;
};

}  // namespace

std::string with_parameters(std::string_view format, int first, int second) {
  return ParameterMachine(format, first, second).run();
}

}  // namespace terminal
