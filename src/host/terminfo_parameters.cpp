#include "host/terminfo_parameters.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>

namespace host {

namespace {

// The notation's machine: a stack of numbers, nine parameters and the
// variables a-z and A-Z.
class ParameterMachine {
 public:
  ParameterMachine(std::string_view format, int first, int second) : format_(format) {
    parameters_[0] = first;
    parameters_[1] = second;
  }

  std::string run() {
    while (at_ < format_.size()) {
      const char next = format_[at_++];
      if (next != '%' || at_ == format_.size()) {
        out_ += next;
        continue;
      }
      step(format_[at_++]);
    }
    return out_;
  }

 private:
  void push(int value) {
    if (depth_ < stack_.size()) stack_[depth_++] = value;
  }
  int pop() { return depth_ == 0 ? 0 : stack_[--depth_]; }

  static int variable_index(char name) {
    if (name >= 'a' && name <= 'z') return name - 'a';
    if (name >= 'A' && name <= 'Z') return 26 + (name - 'A');
    return -1;
  }

  void step(char code) {
    switch (code) {
      case '%': out_ += '%'; return;
      case 'c': {
        // As libtinfo does: a NUL would end the string, so 0 is sent as 80h.
        const int character = pop();
        out_ += character == 0 ? '\x80' : static_cast<char>(character);
        return;
      }
      case 'i':
        // Once for the string, as libtinfo does: vt100-s holds %i%i.
        if (!incremented_) {
          incremented_ = true;
          ++parameters_[0];
          ++parameters_[1];
        }
        return;
      case 'p':
        if (at_ < format_.size() && format_[at_] >= '1' && format_[at_] <= '9') {
          push(parameters_[static_cast<std::size_t>(format_[at_++] - '1')]);
        }
        return;
      case 'P':
      case 'g':
        if (at_ < format_.size()) {
          const int index = variable_index(format_[at_++]);
          if (index < 0) return;
          auto& variable = variables_[static_cast<std::size_t>(index)];
          if (code == 'P') {
            variable = pop();
          } else {
            push(variable);
          }
        }
        return;
      case '\'':
        if (at_ < format_.size()) push(static_cast<unsigned char>(format_[at_++]));
        if (at_ < format_.size() && format_[at_] == '\'') ++at_;
        return;
      case '{': {
        int value = 0;
        while (at_ < format_.size() && format_[at_] >= '0' && format_[at_] <= '9') {
          value = value * 10 + (format_[at_++] - '0');
        }
        if (at_ < format_.size() && format_[at_] == '}') ++at_;
        push(value);
        return;
      }
      case 'l': push(0); return;  // no string parameter is ever given
      case '?': return;
      case 't':
        if (pop() == 0) skip_past_branch(true);
        return;
      case 'e': skip_past_branch(false); return;
      case ';': return;
      case '!': push(!pop()); return;
      case '~': push(~pop()); return;
      default: break;
    }
    if (binary(code)) return;
    --at_;  // a number's format: flags, width, precision and d, o, x, X or s
    print_number();
  }

  bool binary(char code) {
    switch (code) {
      case '+': case '-': case '*': case '/': case 'm': case '&': case '|': case '^':
      case '=': case '>': case '<': case 'A': case 'O':
        break;
      default:
        return false;
    }
    const int right = pop();
    const int left = pop();
    switch (code) {
      case '+': push(left + right); break;
      case '-': push(left - right); break;
      case '*': push(left * right); break;
      case '/': push(right != 0 ? left / right : 0); break;
      case 'm': push(right != 0 ? left % right : 0); break;
      case '&': push(left & right); break;
      case '|': push(left | right); break;
      case '^': push(left ^ right); break;
      case '=': push(left == right); break;
      case '>': push(left > right); break;
      case '<': push(left < right); break;
      case 'A': push(left != 0 && right != 0); break;
      default: push(left != 0 || right != 0); break;  // 'O'
    }
    return true;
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

  // "%[[:]flags][width[.precision]][doxXs]", as printf writes it.
  void print_number() {
    std::string printf_format = "%";
    if (at_ < format_.size() && format_[at_] == ':') ++at_;
    while (at_ < format_.size() && std::string_view("-+# ").find(format_[at_]) != std::string_view::npos) {
      printf_format += format_[at_++];
    }
    while (at_ < format_.size() && ((format_[at_] >= '0' && format_[at_] <= '9') || format_[at_] == '.')) {
      printf_format += format_[at_++];
    }
    if (at_ == format_.size()) return;
    char conversion = format_[at_++];
    if (std::string_view("doxXs").find(conversion) == std::string_view::npos) return;  // not the notation
    if (conversion == 's') conversion = 'd';
    std::array<char, 64> digits{};
    if (conversion == 'd' && printf_format.size() == 1) {  // a plain %d, the cursor address's, without printf
      out_.append(digits.data(), std::to_chars(digits.data(), digits.data() + digits.size(), pop()).ptr);
      return;
    }
    printf_format += conversion;
    const int length = std::snprintf(digits.data(), digits.size(), printf_format.c_str(), pop());
    if (length > 0) out_.append(digits.data(), std::min(static_cast<std::size_t>(length), digits.size() - 1));
  }

  std::string_view format_;
  std::size_t at_ = 0;
  std::string out_;
  // A fixed stack, as libtinfo's: the notation needs few entries, and the
  // failure report's drawing must find the memory it needs without asking.
  std::array<int, 16> stack_{};
  std::size_t depth_ = 0;
  std::array<int, 9> parameters_{};
  std::array<int, 52> variables_{};
  bool incremented_ = false;
};

}  // namespace

std::string with_parameters(std::string_view format, int first, int second) {
  return ParameterMachine(format, first, second).run();
}

}  // namespace host
