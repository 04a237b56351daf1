// The entry points' argument adapters: an input text taken in one of the
// three forms (narrow in UTF-8, the driver manager's UTF-16 with lone
// surrogates, 4-byte wide with any value) with a random length, then written
// back into a buffer of a random size in a random form. Checked: a length
// below 0 other than SQL_NTS is refused, and so is narrow text that is not
// UTF-8, naming a byte within the text; no text is read past its length;
// the wide text holds Unicode scalars only where the form can carry nothing
// else; the output never passes its buffer (guard bytes), is terminated,
// holds whole characters only and is a prefix of the whole text; the whole
// length reported is the length of the whole text written.
#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include <clocale>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "odbcapi_forms.hpp"

namespace {

using odbcforms::Form;

constexpr unsigned char kGuard = 0xA5;
constexpr std::size_t kGuardBytes = 16;

struct Input {
  const std::uint8_t* p;
  std::size_t n;
  std::uint8_t byte() {
    if (n == 0) return 0;
    --n;
    return *p++;
  }
  std::uint32_t u32() {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = v << 8 | byte();
    return v;
  }
};

std::size_t unitOf(Form f) {
  return f == Form::Narrow ? 1 : f == Form::Utf16 ? sizeof(SQLWCHAR) : sizeof(wchar_t);
}

void fail(int line) {
  std::fprintf(stderr, "fuzz_arg_adapters: check at line %d failed\n", line);
  std::abort();
}
#define check(condition) ((condition) ? (void)0 : fail(__LINE__))

// A length as callers give them: the text's own, one of the special values,
// any negative number, or any number no larger than the text.
SQLLEN pickLength(std::uint8_t kind, std::uint32_t number, std::size_t units) {
  switch (kind % 6) {
    case 0:
      return SQL_NTS;
    case 1:
      return static_cast<SQLLEN>(units);
    case 2:
      return SQL_NULL_DATA;
    case 3:
      return static_cast<SQLLEN>(static_cast<std::int32_t>(number | 0x80000000u));
    case 4:
      return 0;
    default:
      return static_cast<SQLLEN>(number % (units + 1));
  }
}

// Decodes the written units of one form back into characters, strictly:
// false for a split or broken character.
bool decodeWhole(Form f, const unsigned char* data, std::size_t units, std::wstring& out) {
  out.clear();
  if (f == Form::Wide) {
    for (std::size_t i = 0; i < units; ++i) {
      wchar_t c;
      std::memcpy(&c, data + i * sizeof c, sizeof c);
      out += c;
    }
    return true;
  }
  if (f == Form::Utf16) {
    for (std::size_t i = 0; i < units; ++i) {
      SQLWCHAR u;
      std::memcpy(&u, data + i * sizeof u, sizeof u);
      if (u >= 0xDC00 && u <= 0xDFFF) return false;
      if (u >= 0xD800 && u <= 0xDBFF) {
        if (i + 1 >= units) return false;
        SQLWCHAR v;
        std::memcpy(&v, data + (i + 1) * sizeof v, sizeof v);
        if (v < 0xDC00 || v > 0xDFFF) return false;
        out += static_cast<wchar_t>(0x10000 + ((u - 0xD800) << 10) + (v - 0xDC00));
        ++i;
        continue;
      }
      out += static_cast<wchar_t>(u);
    }
    return true;
  }
  std::mbstate_t state{};
  std::size_t i = 0;
  while (i < units) {
    wchar_t c = 0;
    const std::size_t used = std::mbrtowc(&c, reinterpret_cast<const char*>(data) + i, units - i, &state);
    if (used == static_cast<std::size_t>(-1) || used == static_cast<std::size_t>(-2)) return false;
    out += c;
    i += used == 0 ? 1 : used;  // a NUL the text carried
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::setlocale(LC_ALL, "C.UTF-8");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Input in{data, size};
  const Form from = static_cast<Form>(in.byte() % 3);
  const Form to = static_cast<Form>(in.byte() % 3);
  const std::size_t capacity = in.byte() % 2 == 0 ? in.byte() % 48 : (in.u32() % 30000);
  const std::uint8_t lengthKind = in.byte();
  const std::uint32_t lengthNumber = in.u32();
  // The rest is the text, in whole units of its form, held in a buffer of
  // exactly its size plus a terminator, so reading past either shows.
  const std::size_t unit = unitOf(from);
  const std::size_t units = in.n / unit;
  std::vector<unsigned char> text((units + 1) * unit, 0);
  std::memcpy(text.data(), in.p, units * unit);
  // SQL_NTS stops at the first zero unit.
  std::size_t terminated = 0;
  while (terminated < units) {
    bool zero = true;
    for (std::size_t b = 0; b < unit; ++b) zero = zero && text[terminated * unit + b] == 0;
    if (zero) break;
    ++terminated;
  }
  const SQLLEN length = pickLength(lengthKind, lengthNumber, units);

  std::wstring wide;
  const bool taken = odbcforms::take(from, text.data(), length, wide);
  const bool lengthNamesText = !(length < 0 && length != SQL_NTS);
  const std::size_t given = length == SQL_NTS ? terminated : static_cast<std::size_t>(length);
  // Narrow text with a byte that is no character of the code set is refused,
  // and the refusal names a byte of the text; any other refusal is the
  // length's, with no byte named.
  std::size_t refusedAt = 0;
  const bool refusedByte = from == Form::Narrow && odbctext::refusedByte(refusedAt);
  if (!taken) {
    check(lengthNamesText ? refusedByte && refusedAt < given : !refusedByte);
    return 0;
  }
  check(lengthNamesText && !refusedByte);
  check(odbcforms::take(from, nullptr, length, wide) && wide.empty());
  check(odbcforms::take(from, text.data(), length, wide));
  if (from != Form::Wide) {
    for (wchar_t c : wide) check(c >= 0 && c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF));
  } else {
    check(wide.size() == given);
  }
  if (from == Form::Utf16) check(wide.size() <= given);
  if (from == Form::Narrow) check(wide.size() <= given);

  // The whole text in the target form, then the random buffer.
  std::vector<unsigned char> whole((wide.size() * 4 + 1) * unitOf(to) + 8, 0);
  const odbctext::Put all = odbcforms::put(to, wide, whole.data(), whole.size() / unitOf(to));
  check(!all.truncated);
  std::wstring decodedWhole;
  check(decodeWhole(to, whole.data(), all.fullUnits, decodedWhole));

  std::vector<unsigned char> buffer(kGuardBytes * 2 + capacity * unitOf(to), kGuard);
  unsigned char* out = buffer.data() + kGuardBytes;
  const odbctext::Put put = odbcforms::put(to, wide, out, capacity);
  for (std::size_t i = 0; i < kGuardBytes; ++i) {
    check(buffer[i] == kGuard);
    check(buffer[buffer.size() - 1 - i] == kGuard);
  }
  check(put.fullUnits == all.fullUnits);
  // Cut when some of the text is left out (the terminator needs a unit).
  check(put.truncated == (all.fullUnits > 0 && capacity <= all.fullUnits));
  if (capacity == 0) {
    for (std::size_t i = kGuardBytes; i < buffer.size() - kGuardBytes; ++i) check(buffer[i] == kGuard);
    return 0;
  }
  // Terminated inside the buffer; the units before it are whole characters
  // and the head of the whole text.
  std::size_t written = 0;
  for (;; ++written) {
    check(written < capacity);
    bool zero = true;
    for (std::size_t b = 0; b < unitOf(to); ++b) zero = zero && out[written * unitOf(to) + b] == 0;
    if (zero) break;
  }
  check(written <= all.fullUnits);
  check(std::memcmp(out, whole.data(), written * unitOf(to)) == 0);
  std::wstring head;
  check(decodeWhole(to, out, written, head));
  check(decodedWhole.compare(0, head.size(), head) == 0);
  return 0;
}
