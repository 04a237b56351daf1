#pragma once
// The two keys that scramble the XA open string. They are settings, so a site
// can choose its own; their defaults are the keys the scrambling has always
// used, so strings made elsewhere with the defaults still open.
//
// Key "XA" of the product's settings, values "ScrambleMask" (the first seven
// of its eight bytes are the mask) and "ScrambleAdder", each 16 hex digits.
// The user's own value holds; without one the machine file's; without either
// the default. A value that is not 16 hex digits is not used: the default
// holds, and the trace says so.
#include <cstddef>

namespace tqz::xa {

constexpr std::size_t kScrambleKeySize = 8;

struct ScrambleKeys {
  unsigned char mask[kScrambleKeySize];
  unsigned char adder[kScrambleKeySize];
  ~ScrambleKeys();
};

// The keys as the settings give them now.
void readScrambleKeys(ScrambleKeys& out);

// 16 hex digits (either case) into 8 bytes; false, out untouched, otherwise.
bool parseScrambleKey(const wchar_t* text, unsigned char out[kScrambleKeySize]);

}  // namespace tqz::xa
