// Text conversion and message-insert formatting of the Windows-call layer.
#include <errno.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>

#include "base/util/winapi.hpp"

namespace tqz::winapi {

namespace {

// The common frame of mb2wc and wc2mb: From is the source character type, and
// convert(destination, terminatedSource, limit) is the C library's call.
template <class From, class To, class Convert>
int convertCounted(const From* source, int sourceLength, To* destination, int destinationLength,
                   Convert convert) {
  if (source == nullptr || sourceLength < -1 || destinationLength < 0) {
    errno = EINVAL;
    return 0;
  }
  std::size_t counted = sourceLength == -1 ? std::char_traits<From>::length(source) + 1
                                           : static_cast<std::size_t>(sourceLength);
  if (counted == 0) {
    errno = EINVAL;
    return 0;
  }
  const bool terminatorCounted = source[counted - 1] == From(0);
  std::basic_string<From> copy;
  const From* terminated = source;
  if (!terminatorCounted) {
    copy.assign(source, counted);
    terminated = copy.c_str();
  }
  const std::size_t limit = destination == nullptr ? 0 : static_cast<std::size_t>(destinationLength);
  std::size_t produced = convert(limit == 0 ? nullptr : destination, terminated, limit);
  if (produced == static_cast<std::size_t>(-1)) return 0;
  // The terminator stands in the destination only when the whole text went in:
  // a multibyte character that did not fit also leaves the output short.
  if (terminatorCounted && produced < limit && convert(nullptr, terminated, 0) == produced) ++produced;
  return static_cast<int>(produced);
}

// Per-character-type pieces of the message formatter.
template <class C>
struct FormatText;

template <>
struct FormatText<char> {
  static std::string number(int value) { return std::to_string(value); }
  static const char* stringArg(va_list* args) { return va_arg(*args, const char*); }
};

template <>
struct FormatText<wchar_t> {
  static std::wstring number(int value) {
    wchar_t buffer[12];
    int n = std::swprintf(buffer, 12, L"%d", value);
    return n < 0 ? std::wstring() : std::wstring(buffer, static_cast<std::size_t>(n));
  }
  static const wchar_t* stringArg(va_list* args) { return va_arg(*args, const wchar_t*); }
};

// One insert found in the pattern as given.
struct Insert {
  std::size_t position = 0;
  std::size_t length = 0;  // 2 for "%k", 5 for "%k!d!" / "%k!i!"
  bool numeric = false;
};

// Finds the inserts %1.. in order of their number and stops at the first
// number that does not occur; each number is looked for in its numeric forms
// first, then as text, and only its first occurrence counts. The search runs
// over the pattern alone, so text that an insert brings in is never scanned
// again for "%k".
template <class C>
std::size_t findInserts(const std::basic_string<C>& pattern, std::array<Insert, 5>& found) {
  std::size_t count = 0;
  for (int k = 1; k <= 5; ++k) {
    const C digit = static_cast<C>('0' + k);
    const C formI[] = {C('%'), digit, C('!'), C('i'), C('!'), C(0)};
    const C formD[] = {C('%'), digit, C('!'), C('d'), C('!'), C(0)};
    const C plain[] = {C('%'), digit, C(0)};
    Insert insert;
    std::size_t at = pattern.find(formI);
    if (at == std::basic_string<C>::npos) at = pattern.find(formD);
    if (at != std::basic_string<C>::npos) {
      insert = {at, 5, true};
    } else if ((at = pattern.find(plain)) != std::basic_string<C>::npos) {
      insert = {at, 2, false};
    } else {
      break;
    }
    found[count++] = insert;
  }
  return count;
}

template <class C>
unsigned int formatMessage(unsigned int flags, const void* patternIn, C* destination, unsigned int size,
                           va_list* arguments, const std::uint64_t* argumentArray) {
  const C* patternText = static_cast<const C*>(patternIn);
  std::basic_string<C> pattern = patternText ? patternText : std::basic_string<C>();
  const bool fromArray = (flags & FORMAT_MESSAGE_ARGUMENT_ARRAY) != 0 && argumentArray != nullptr;
  std::basic_string<C> text;
  if (fromArray || arguments != nullptr) {
    std::array<Insert, 5> inserts;
    const std::size_t count = findInserts(pattern, inserts);
    // Values are taken in the order of the insert numbers, as the caller
    // passed them.
    std::array<std::basic_string<C>, 5> values;
    for (std::size_t i = 0; i < count; ++i) {
      if (inserts[i].numeric) {
        int number = fromArray ? static_cast<int>(static_cast<std::uint32_t>(argumentArray[i]))
                               : va_arg(*arguments, int);
        values[i] = FormatText<C>::number(number);
      } else {
        const C* s = fromArray ? reinterpret_cast<const C*>(static_cast<std::uintptr_t>(argumentArray[i]))
                               : FormatText<C>::stringArg(arguments);
        if (s != nullptr) values[i] = s;
      }
    }
    // One left-to-right pass over the pattern.
    std::size_t from = 0;
    for (;;) {
      std::size_t next = std::basic_string<C>::npos;
      std::size_t which = 0;
      for (std::size_t i = 0; i < count; ++i) {
        if (inserts[i].position >= from && (next == std::basic_string<C>::npos || inserts[i].position < next)) {
          next = inserts[i].position;
          which = i;
        }
      }
      if (next == std::basic_string<C>::npos) break;
      text.append(pattern, from, next - from);
      text += values[which];
      from = next + inserts[which].length;
    }
    text.append(pattern, from, std::basic_string<C>::npos);
  } else {
    text = pattern;
  }

  if (flags & FORMAT_MESSAGE_ALLOCATE_BUFFER) {
    if (destination == nullptr) return 0;
    C* copy = static_cast<C*>(std::malloc((text.size() + 1) * sizeof(C)));
    C** out = reinterpret_cast<C**>(destination);
    *out = copy;
    if (copy == nullptr) return 0;
    std::memcpy(copy, text.c_str(), (text.size() + 1) * sizeof(C));
    return static_cast<unsigned int>(text.size());
  }
  if (destination == nullptr) return 0;
  const std::size_t n = text.size() < size ? text.size() : size;
  std::memcpy(destination, text.data(), n * sizeof(C));
  for (std::size_t i = n; i < size; ++i) destination[i] = C(0);
  return static_cast<unsigned int>(n);
}

}  // namespace

int mb2wc(const char* source, int sourceLength, wchar_t* destination, int destinationLength) {
  return convertCounted(source, sourceLength, destination, destinationLength,
                        [](wchar_t* d, const char* s, std::size_t n) { return std::mbstowcs(d, s, n); });
}

int wc2mb(const wchar_t* source, int sourceLength, char* destination, int destinationLength) {
  return convertCounted(source, sourceLength, destination, destinationLength,
                        [](char* d, const wchar_t* s, std::size_t n) { return std::wcstombs(d, s, n); });
}

unsigned int FormatMessageA(unsigned int flags, const void* pattern, unsigned int, unsigned int,
                            char* destination, unsigned int size, va_list* arguments,
                            const std::uint64_t* argumentArray) {
  return formatMessage<char>(flags, pattern, destination, size, arguments, argumentArray);
}

unsigned int FormatMessageW(unsigned int flags, const void* pattern, unsigned int, unsigned int,
                            wchar_t* destination, unsigned int size, va_list* arguments,
                            const std::uint64_t* argumentArray) {
  return formatMessage<wchar_t>(flags, pattern, destination, size, arguments, argumentArray);
}

}  // namespace tqz::winapi
