#pragma once
// Text in the driver's three forms: narrow text in the process code set (the
// locale's multibyte encoding), 4-byte wchar_t text (the form the driver
// works in) and the driver manager's 2-byte SQLWCHAR (UTF-16). Conversions
// go character by character through the C library, never byte by byte;
// surrogate pairs are kept whole; a character the target cannot hold becomes
// '?' (narrow) or U+FFFD (wide). Output buffers are filled on whole
// characters only and always terminated when they have room for a unit.
#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include <cstddef>
#include <string>

namespace odbctext {

constexpr wchar_t kReplacement = 0xFFFD;

// The code set of the narrow text of the calls on this thread, where it is
// not the process locale's: a connection whose client code page is another
// one (the data source's CCSID) reads and writes every narrow text in it, so
// SQL text, parameters, results, names and messages share one code set.
class NarrowCodeSet {
 public:
  virtual ~NarrowCodeSet() = default;
  // Wide text of text[0, bytes); false, with the offset of the first byte
  // that is no character of the code set, when there is one (out then holds
  // substitutes).
  virtual bool decode(const char* text, std::size_t bytes, std::wstring& out, std::size_t& badOffset) const = 0;
  // Narrow text; a character the code set cannot hold becomes a substitute.
  virtual std::string encode(const wchar_t* text, std::size_t chars) const = 0;
  // The code set's name for messages.
  virtual std::string name() const = 0;
};

// Makes a code set the one of this thread's narrow text while it lives
// (null: the process locale's); the previous one comes back after.
class ScopedCodeSet {
 public:
  explicit ScopedCodeSet(const NarrowCodeSet* codeSet);
  ScopedCodeSet(const ScopedCodeSet&) = delete;
  ScopedCodeSet& operator=(const ScopedCodeSet&) = delete;
  ~ScopedCodeSet();

 private:
  const NarrowCodeSet* previous_;
};

// The CCSID of the process locale's code set (367 for ASCII), 0 when it has
// none.
unsigned long localeCcsid();
// The process locale's code set as the locale names it ("KOI8-U").
std::string localeCodeSetName();
// The name of the code set narrow text is in on this thread.
std::string codeSetName();
// False, with the offset of the first byte that is no character of this
// thread's code set, when text[0, bytes) holds one.
bool validNarrow(const char* text, std::size_t bytes, std::size_t& badOffset);

// Narrow text (process code set) to wide text; a byte sequence the code set
// does not accept becomes U+FFFD, one byte at a time.
std::wstring toWide(const char* text, std::size_t bytes);
inline std::wstring toWide(const std::string& text) { return toWide(text.data(), text.size()); }
// Wide text to narrow text; a character the code set cannot hold becomes '?'.
std::string toNarrow(const wchar_t* text, std::size_t chars);
inline std::string toNarrow(const std::wstring& text) { return toNarrow(text.data(), text.size()); }

// UTF-16 to wide text: surrogate pairs become one character, a lone
// surrogate becomes U+FFFD.
std::wstring fromUtf16(const SQLWCHAR* text, std::size_t units);
// Wide text to UTF-16: characters above U+FFFF become surrogate pairs;
// values that are no Unicode scalar become U+FFFD.
std::u16string toUtf16(const wchar_t* text, std::size_t chars);
inline std::u16string toUtf16(const std::wstring& text) { return toUtf16(text.data(), text.size()); }
// UTF-16 units of one wide character (1 or 2).
inline std::size_t utf16Units(wchar_t c) { return (c > 0xFFFF && c <= 0x10FFFF) ? 2 : 1; }

// The length of the longest prefix of text[0, bytes) that ends on a character
// boundary of the process code set and is at most limit bytes long.
std::size_t wholeCharPrefix(const char* text, std::size_t bytes, std::size_t limit);

// Length of a NUL-terminated UTF-16 text in units.
std::size_t utf16Length(const SQLWCHAR* text);

// What writing a text into an output buffer did.
struct Put {
  std::size_t fullUnits = 0;  // the whole text's length in the buffer's unit
  bool truncated = false;     // the whole text (and its terminator) did not fit
};

// Writes text into buffer (capacity units of the form, terminator included):
// as much as fits on whole characters, then a terminator. A null buffer or a
// capacity of 0 writes nothing. The full length counts the whole text.
Put putWide(const std::wstring& text, wchar_t* buffer, std::size_t capacity);
Put putUtf16(const std::wstring& text, SQLWCHAR* buffer, std::size_t capacity);
Put putUtf16(const std::u16string& units, SQLWCHAR* buffer, std::size_t capacity);
Put putNarrow(const std::wstring& text, char* buffer, std::size_t capacity);
Put putNarrow(const std::string& text, char* buffer, std::size_t capacity);

// Input text of an entry point: a null pointer or length -1 (SQL_NULL_DATA)
// is no text, SQL_NTS (-3) a terminated text, else the length in the form's
// unit. Other negative lengths give false (the caller reports HY090). Narrow
// text with a byte that is no character of the thread's code set gives false
// too (the caller reports 22018, see refusedByte): a substitute would reach
// the host as other data than the application wrote.
bool takeNarrow(const SQLCHAR* text, SQLLEN length, std::wstring& out);
bool takeUtf16(const SQLWCHAR* text, SQLLEN length, std::wstring& out);
// True, with the byte's offset, when the last takeNarrow of this thread
// refused its text for a byte that is no character of the code set.
bool refusedByte(std::size_t& offset);
// Forgets the thread's last refusal, for a take that fails on its length
// before any byte is read.
void forgetRefusal();

}  // namespace odbctext
