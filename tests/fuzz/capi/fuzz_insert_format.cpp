// Feeds arbitrary bytes as a message text, widened four bytes a character:
// the inserts are filled from slots that hold text and numbers in turn, and
// nothing is read outside the pattern or taken for a pointer that is not one.
#include <cstdint>
#include <cstring>
#include <string>

#include "capi/tqzco_rcmsg.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::wstring pattern;
  for (std::size_t i = 0; i + 1 < size; i += 2) {
    // Two bytes a character: enough to reach "%", the digits and "!".
    pattern += static_cast<wchar_t>(data[i] | (data[i + 1] << 8));
  }
  tqz::capi::Insert slots[tqz::capi::kInsertSlots];
  for (int k = 0; k < tqz::capi::kInsertSlots; ++k) {
    if (k % 2 == 0) {
      slots[k] = {true, L"", static_cast<unsigned int>(0xDEADBEEFu + k)};
    } else {
      slots[k] = {false, std::wstring(static_cast<std::size_t>(k), L'x'), 0};
    }
  }
  const std::wstring out = tqz::capi::formatInserts(pattern, slots);
  // Each insert adds at most its text or eleven digits.
  if (out.size() > pattern.size() * 12 + 16) __builtin_trap();
  return 0;
}
