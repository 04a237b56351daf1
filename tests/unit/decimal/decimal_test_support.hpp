#pragma once
// Helpers of the decimal library's table tests: records with room for long
// results, text in and out, and a SIGFPE handler that counts trap signals.
#include <signal.h>

#include <string>
#include <vector>

#include "Nurvak.h"

namespace dectest {

class Num {
 public:
  explicit Num(int32_t digits = 64) : bytes_(NURVAK_BYTES(digits), 0) {}
  Nurvak* get() { return reinterpret_cast<Nurvak*>(bytes_.data()); }
  const Nurvak* get() const { return reinterpret_cast<const Nurvak*>(bytes_.data()); }
  operator Nurvak*() { return get(); }
  operator const Nurvak*() const { return get(); }

 private:
  std::vector<unsigned char> bytes_;
};

// A context of the given kind with no traps.
inline decContext quietContext(int32_t kind) {
  decContext c;
  decContextDefault(&c, kind == 0 ? DEC_INIT_BASE : kind);
  c.traps = 0;
  return c;
}

inline Num parse(const std::string& text, decContext& c, int32_t room = 64) {
  Num n(room);
  NurvakFromString(n, text.c_str(), &c);
  return n;
}

// Exact conversion: precision of the text's length, no exponent limit.
inline Num exact(const std::string& text) {
  decContext c = quietContext(0);
  c.digits = static_cast<int32_t>(text.size()) + 1;
  return parse(text, c, c.digits);
}

inline std::string str(const Nurvak* n, const decContext* c = nullptr) {
  decContext plain = quietContext(0);
  std::vector<char> buf(static_cast<size_t>(n->digits) + 40);
  return NurvakToString(n, buf.data(), c ? c : &plain);
}

// Counts SIGFPE while installed; the previous handler comes back afterwards.
class TrapCounter {
 public:
  TrapCounter() {
    count() = 0;
    struct sigaction sa = {};
    sa.sa_handler = [](int) { ++count(); };
    sigemptyset(&sa.sa_mask);
    sigaction(SIGFPE, &sa, &old_);
  }
  ~TrapCounter() { sigaction(SIGFPE, &old_, nullptr); }
  int raised() const { return count(); }

 private:
  static volatile int& count() {
    static volatile int n = 0;
    return n;
  }
  struct sigaction old_;
};

}  // namespace dectest
