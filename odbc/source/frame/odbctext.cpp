/*
 * Converts text between narrow bytes, wide characters and UTF-16, and copies results into caller
 * buffers. Narrow text goes through the code set that a ScopedCodeSet has set for the thread, or
 * through the C library's locale functions when none is set. In the locale route toWide and
 * toNarrow replace what they cannot convert, while takeNarrow refuses it and leaves the byte
 * offset for refusedByte on the same thread. The put functions report the full length of the text,
 * cut only between whole characters and terminate what they write. Several steps wipe or presize
 * buffers because the text may be a password.
 */
#include "frame/odbctext.hpp"
#include "frame/odbcwipe.hpp"

#include <langinfo.h>

#include <climits>
#include <cstring>
#include <cwchar>

#include "nls/charset_names.hpp"

namespace odbctext {
namespace {

// Not owned: the code set must outlive the scope that set it. Null selects the locale's functions.
thread_local const NarrowCodeSet* t_codeSet = nullptr;
// The last takeNarrow of the thread refused its text at this byte.
thread_local bool t_refused = false;
thread_local std::size_t t_refusedAt = 0;

// A negative wchar_t turns into a huge unsigned value here and so fails the first test.
bool isScalar(unsigned long c) { return c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF); }

// Bytes of the next character of text[0, bytes): 0 for a NUL, 1 for a byte
// the code set does not accept (then *wc is U+FFFD).
std::size_t nextChar(const char* text, std::size_t bytes, std::mbstate_t& state, wchar_t* wc) {
  std::size_t n = std::mbrtowc(wc, text, bytes, &state);
  if (n == static_cast<std::size_t>(-1) || n == static_cast<std::size_t>(-2)) {
    // After an error the conversion state is unspecified, so it starts afresh. Taking one byte,
    // for an invalid or an unfinished character alike, keeps the caller's loop moving.
    state = std::mbstate_t{};
    *wc = kReplacement;
    return 1;
  }
  // The C library's UTF-8 still takes the old five- and six-byte forms and
  // encoded surrogates; what is no Unicode character becomes U+FFFD.
  if (n != 0 && !isScalar(static_cast<unsigned long>(*wc))) *wc = kReplacement;
  return n;
}

}  // namespace

std::wstring toWide(const char* text, std::size_t bytes) {
  std::wstring out;
  if (text == nullptr) return out;
  if (t_codeSet != nullptr) {
    std::size_t bad = 0;
    // The result and the offset of a bad byte are ignored: the caller gets whatever decode left in
    // out.
    t_codeSet->decode(text, bytes, out, bad);
    return out;
  }
  out.resize(bytes);  // never more characters than bytes
  wchar_t* to = &out[0];
  std::size_t written = 0;
  std::mbstate_t state{};
  bool initial = true;
  std::size_t at = 0;
  while (at < bytes) {
    // Every code set a locale can have here holds ASCII as single bytes.
    const auto byte = static_cast<unsigned char>(text[at]);
    // The shortcut holds only in the initial shift state; in a shifted state a byte below 0x80 may
    // be part of a longer character. NUL is left to nextChar.
    if (byte > 0 && byte < 0x80 && initial) {
      to[written++] = static_cast<wchar_t>(byte);
      ++at;
      continue;
    }
    wchar_t wc = 0;
    std::size_t n = nextChar(text + at, bytes - at, state, &wc);
    // nextChar reports 0 bytes for a NUL, so without the 1 the loop would stay on it for ever.
    if (n == 0) {  // an embedded NUL stays
      wc = L'\0';
      n = 1;
    }
    to[written++] = wc;
    at += n;
    initial = std::mbsinit(&state) != 0;
  }
  out.resize(written);
  return out;
}

namespace {

// Grows a text to size, wiping the buffer it leaves: the text may be a
// password.
void growWiping(std::string& text, std::size_t size) {
  // The new buffer is filled before the old one is wiped, and std::string's own growth is avoided
  // since it would free the old bytes unwiped. size must be at least the present length.
  std::string bigger;
  bigger.resize(size);
  std::memcpy(&bigger[0], text.data(), text.size());
  odbcwipe::wipe(text);
  text.swap(bigger);
}

}  // namespace

std::string toNarrow(const wchar_t* text, std::size_t chars) {
  std::string out;
  if (text == nullptr) return out;
  if (t_codeSet != nullptr) return t_codeSet->encode(text, chars);
  // Starts at one byte a character and grows when needed. Three characters of three bytes each
  // start with 3 bytes; the second needs 6, so the buffer grows to 3 * 2 + 3 + 8 = 17.
  out.resize(chars);
  std::size_t written = 0;
  std::mbstate_t state{};
  bool initial = true;
  char buf[MB_LEN_MAX];
  for (std::size_t i = 0; i < chars; ++i) {
    if (text[i] > 0 && text[i] < 0x80 && initial) {
      if (written == out.size()) growWiping(out, out.size() * 2 + 8);
      out[written++] = static_cast<char>(text[i]);
      continue;
    }
    // No Unicode character, no narrow one: the C library's UTF-8 would
    // still write the old five- and six-byte forms.
    std::size_t n = isScalar(static_cast<unsigned long>(text[i])) ? std::wcrtomb(buf, text[i], &state)
                                                                   : static_cast<std::size_t>(-1);
    if (n == static_cast<std::size_t>(-1)) {
      // A failed wcrtomb leaves the state unspecified, so it is reset before the next character.
      state = std::mbstate_t{};
      buf[0] = '?';
      n = 1;
    }
    if (written + n > out.size()) growWiping(out, out.size() * 2 + n + 8);
    std::memcpy(&out[written], buf, n);
    written += n;
    initial = std::mbsinit(&state) != 0;
  }
  out.resize(written);
  return out;
}

std::wstring fromUtf16(const SQLWCHAR* text, std::size_t units) {
  std::wstring out;
  if (text == nullptr) return out;
  out.reserve(units);
  for (std::size_t i = 0; i < units; ++i) {
    unsigned int u = text[i];
    // The bound on i + 1 keeps a high surrogate in the last unit from reading past the text; it
    // then counts as unpaired and becomes U+FFFD.
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      unsigned int low = text[++i];
      // The pair D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      out.push_back(static_cast<wchar_t>(0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00)));
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      out.push_back(kReplacement);
    } else {
      out.push_back(static_cast<wchar_t>(u));
    }
  }
  return out;
}

std::u16string toUtf16(const wchar_t* text, std::size_t chars) {
  std::u16string out;
  if (text == nullptr) return out;
  // Sized exactly first: a buffer given up on growing would keep a copy of
  // the text (which may be a password) in freed memory.
  std::size_t units = chars;
  for (std::size_t i = 0; i < chars; ++i) {
    const unsigned long c = static_cast<unsigned long>(text[i]);
    if (c > 0xFFFF && isScalar(c)) ++units;
  }
  out.reserve(units);
  for (std::size_t i = 0; i < chars; ++i) {
    unsigned long c = static_cast<unsigned long>(text[i]);
    if (!isScalar(c)) c = kReplacement;
    if (c > 0xFFFF) {
      // The reverse of the joining in fromUtf16: 0x1F600 leaves 0xF600, whose upper bits 0x3D give
      // D83D and whose low ten bits 0x200 give DE00.
      c -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(c));
    }
  }
  return out;
}

std::size_t wholeCharPrefix(const char* text, std::size_t bytes, std::size_t limit) {
  // A text that fits is returned whole without being looked at, so even malformed bytes pass here.
  if (bytes <= limit) return bytes;
  if (t_codeSet != nullptr) {
    // The code set's characters one at a time, as it writes them.
    std::wstring wide;
    std::size_t bad = 0;
    // Text that does not decode has no reliable character borders after the bad byte, so the
    // prefix ends there or at the limit, whichever comes first.
    if (!t_codeSet->decode(text, bytes, wide, bad)) return bad < limit ? bad : limit;
    std::size_t at = 0;
    for (wchar_t c : wide) {
      // Encoding each character again tells how many bytes it takes, since decode gives no
      // lengths.
      const std::size_t n = t_codeSet->encode(&c, 1).size();
      if (at + n > limit) break;
      at += n;
    }
    return at;
  }
  std::mbstate_t state{};
  std::size_t at = 0;
  while (at < bytes) {
    const auto byte = static_cast<unsigned char>(text[at]);
    std::size_t n = 1;
    if (byte >= 0x80 || !std::mbsinit(&state)) {
      wchar_t wc = 0;
      n = nextChar(text + at, bytes - at, state, &wc);
      if (n == 0) n = 1;
    }
    if (at + n > limit) break;
    at += n;
  }
  return at;
}

// Counts units, not characters, and needs a terminating zero unit.
std::size_t utf16Length(const SQLWCHAR* text) {
  std::size_t n = 0;
  while (text[n] != 0) ++n;
  return n;
}

Put putWide(const std::wstring& text, wchar_t* buffer, std::size_t capacity) {
  Put put{text.size(), false};
  if (buffer == nullptr || capacity == 0) {
    // A null buffer only asks for the length and is no truncation; a real buffer with no room is
    // one, unless the text is empty. Nothing is written in either case.
    put.truncated = buffer != nullptr && !text.empty();
    return put;
  }
  // The capacity includes the terminator: 3 characters into a capacity of 3 give 2 and truncated.
  std::size_t n = text.size() < capacity ? text.size() : capacity - 1;
  std::wmemcpy(buffer, text.data(), n);
  buffer[n] = L'\0';
  put.truncated = n < text.size();
  return put;
}

Put putUtf16(const std::wstring& text, SQLWCHAR* buffer, std::size_t capacity) {
  return putUtf16(toUtf16(text), buffer, capacity);
}

Put putUtf16(const std::u16string& units, SQLWCHAR* buffer, std::size_t capacity) {
  Put put{units.size(), false};
  if (buffer == nullptr || capacity == 0) {
    put.truncated = buffer != nullptr && !units.empty();
    return put;
  }
  // With the units 'a', D83D, DE00 and a capacity of 3, n is first 2 and then drops to 1, so only
  // 'a' is stored.
  std::size_t n = units.size() < capacity ? units.size() : capacity - 1;
  // Never end between the two halves of a pair.
  if (n > 0 && n < units.size() && units[n - 1] >= 0xD800 && units[n - 1] <= 0xDBFF) --n;
  for (std::size_t i = 0; i < n; ++i) buffer[i] = units[i];
  buffer[n] = 0;
  put.truncated = n < units.size();
  return put;
}

Put putNarrow(const std::string& text, char* buffer, std::size_t capacity) {
  Put put{text.size(), false};
  if (buffer == nullptr || capacity == 0) {
    put.truncated = buffer != nullptr && !text.empty();
    return put;
  }
  // The thread's code set must still be the one the text was encoded in, because wholeCharPrefix
  // finds the character borders with it.
  std::size_t n = wholeCharPrefix(text.data(), text.size(), capacity - 1);
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
  put.truncated = n < text.size();
  return put;
}

Put putNarrow(const std::wstring& text, char* buffer, std::size_t capacity) {
  return putNarrow(toNarrow(text), buffer, capacity);
}

bool takeNarrow(const SQLCHAR* text, SQLLEN length, std::wstring& out) {
  out.clear();
  // Cleared first, so that refusedByte speaks of this call only.
  t_refused = false;
  if (text == nullptr || length == SQL_NULL_DATA) return true;
  if (length == SQL_NTS) length = static_cast<SQLLEN>(std::strlen(reinterpret_cast<const char*>(text)));
  // A negative length other than the two special values fails with no refusal recorded, which lets
  // refusedByte tell it from bad text.
  if (length < 0) return false;
  const char* narrow = reinterpret_cast<const char*>(text);
  const auto bytes = static_cast<std::size_t>(length);
  std::size_t bad = 0;
  if (t_codeSet != nullptr) {
    // Read once: the text may be a password, and a second reading would
    // leave a copy behind.
    if (t_codeSet->decode(narrow, bytes, out, bad)) return true;
    // Stretching to the capacity, which does not reallocate, brings the whole buffer under the
    // wipe; the swap then frees it.
    out.resize(out.capacity());
    odbcwipe::wipe(out.data(), out.size() * sizeof(wchar_t));
    std::wstring().swap(out);
  } else if (validNarrow(narrow, bytes, bad)) {
    // Checked beforehand because toWide would turn bad bytes into U+FFFD instead of failing.
    out = toWide(narrow, bytes);
    return true;
  }
  t_refused = true;
  t_refusedAt = bad;
  return false;
}

bool refusedByte(std::size_t& offset) {
  // The offset is written either way and means something only when the result is true.
  offset = t_refusedAt;
  return t_refused;
}

void forgetRefusal() { t_refused = false; }

// Scopes may nest: each puts back what it found, so they must end in reverse order and on the
// thread that began them. A null code set selects the locale for the scope.
ScopedCodeSet::ScopedCodeSet(const NarrowCodeSet* codeSet) : previous_(t_codeSet) { t_codeSet = codeSet; }
ScopedCodeSet::~ScopedCodeSet() { t_codeSet = previous_; }

unsigned long localeCcsid() {
  const char* name = nl_langinfo(CODESET);
  // 0 stands for a locale that names no code set.
  return name != nullptr && *name != '\0' ? PiNlChsetToCcsid(name) : 0;
}

std::string localeCodeSetName() {
  const char* name = nl_langinfo(CODESET);
  return name != nullptr ? name : "";
}

std::string codeSetName() { return t_codeSet != nullptr ? t_codeSet->name() : localeCodeSetName(); }

bool validNarrow(const char* text, std::size_t bytes, std::size_t& badOffset) {
  if (t_codeSet != nullptr) {
    std::wstring wide;
    return t_codeSet->decode(text, bytes, wide, badOffset);
  }
  std::mbstate_t state{};
  std::size_t at = 0;
  while (at < bytes) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte < 0x80 && std::mbsinit(&state)) {
      ++at;
      continue;
    }
    wchar_t wc = 0;
    const std::size_t n = std::mbrtowc(&wc, text + at, bytes - at, &state);
    // An unfinished character at the end is an error too: the UTF-8 bytes 41 C3 fail with
    // badOffset 1. In this route badOffset is set only on failure.
    if (n == static_cast<std::size_t>(-1) || n == static_cast<std::size_t>(-2) ||
        (n != 0 && !isScalar(static_cast<unsigned long>(wc)))) {
      badOffset = at;
      return false;
    }
    at += n == 0 ? 1 : n;
  }
  return true;
}

bool takeUtf16(const SQLWCHAR* text, SQLLEN length, std::wstring& out) {
  out.clear();
  if (text == nullptr || length == SQL_NULL_DATA) return true;
  if (length == SQL_NTS) length = static_cast<SQLLEN>(utf16Length(text));
  // Only a bad length fails. Unpaired surrogates are accepted and become U+FFFD in fromUtf16.
  if (length < 0) return false;
  out = fromUtf16(text, static_cast<std::size_t>(length));
  return true;
}

}  // namespace odbctext
