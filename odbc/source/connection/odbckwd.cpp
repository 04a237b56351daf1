// The keyword set's values and the connection-string parser; the masked
// connection string the trace shows.
#include "connection/odbckwd.hpp"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "connection/odbckwd_lex.hpp"
#include "frame/odbcmsgids.hpp"
#include "frame/odbctrcd.hpp"
#include "frame/odbcwipe.hpp"

namespace kwdlex {

std::size_t effectiveLength(const char* text, std::size_t length) {
  if (text == nullptr) return 0;
  const void* zero = std::memchr(text, 0, length);
  return zero == nullptr ? length : static_cast<std::size_t>(static_cast<const char*>(zero) - text);
}

void wipeValue(Pair& pair) noexcept {
  odbcwipe::wipe(pair.value);  // released too: the next value gets a buffer of its own size
}

namespace {

// Reads one value from position i (blanks after "=" skipped) into out,
// which needs push_back, pop_back, back, size and resize; i ends at the ";"
// that ended it or at n. Braced parts and, for a value that begins with a
// quote, quoted parts keep ";" and blanks; trailing blanks outside them are
// dropped when a ";" ends the value. False when the string ends inside a
// braced or quoted part: what follows an unclosed "{" or quote is not a value
// the writer meant (it would swallow the keywords after it).
template <class Out>
bool readValue(const char* t, std::size_t n, std::size_t& i, Out& v) {
  const char quote = (i < n && (t[i] == '"' || t[i] == '\'')) ? t[i] : '\0';
  bool inQuote = false;
  std::size_t quoteStart = 0;
  std::size_t keep = 0;  // v's length without blanks that a ";" would drop
  while (i < n) {
    const char c = t[i];
    if (inQuote) {
      if (c == quote) {
        while (v.size() > quoteStart && v.back() == ' ') v.pop_back();
        inQuote = false;
        keep = v.size();
      } else {
        v.push_back(c);
      }
      ++i;
      continue;
    }
    if (c == '{') {
      ++i;
      bool closed = false;
      while (i < n) {
        if (t[i] == '}') {
          if (i + 1 < n && t[i + 1] == '}') {
            v.push_back('}');
            i += 2;
            continue;
          }
          ++i;
          closed = true;
          break;
        }
        v.push_back(t[i++]);
      }
      if (!closed) return false;
      keep = v.size();
      continue;
    }
    if (quote != '\0' && c == quote) {
      inQuote = true;
      ++i;
      while (i < n && t[i] == ' ') ++i;
      quoteStart = v.size();
      continue;
    }
    if (c == ';') break;
    v.push_back(c);
    ++i;
    if (c != ' ') keep = v.size();
  }
  if (inQuote) return false;
  if (i < n) v.resize(keep);  // ended by ";"
  return true;
}

// Counts what readValue would store. Only blanks at the end are ever taken
// back, so knowing how many trailing blanks there are keeps it exact.
struct Counter {
  std::size_t count = 0;
  std::size_t trailingBlanks = 0;
  void push_back(char c) {
    ++count;
    trailingBlanks = c == ' ' ? trailingBlanks + 1 : 0;
  }
  void pop_back() {
    --count;
    if (trailingBlanks != 0) --trailingBlanks;
  }
  char back() const { return trailingBlanks != 0 ? ' ' : 'x'; }
  std::size_t size() const { return count; }
  void resize(std::size_t n) { count = n; }
};

}  // namespace

unsigned int readPair(const char* t, std::size_t n, std::size_t& i, Pair& pair) {
  pair.keyBegin = i;
  while (i < n && t[i] != '=') {
    if (t[i] == ';') return odbcmsg::kMalformedConnString;
    ++i;
  }
  if (i == n) return odbcmsg::kMalformedConnString;
  pair.keyEnd = i;
  while (pair.keyEnd > pair.keyBegin && t[pair.keyEnd - 1] == ' ') --pair.keyEnd;
  ++i;  // the "="
  if (i == n) return odbcmsg::kMalformedConnString;
  while (i < n && t[i] == ' ') ++i;
  pair.rawBegin = i;
  wipeValue(pair);
  // Sized first, so no reallocation leaves a copy of a password behind.
  std::size_t end = i;
  Counter counter;
  if (!readValue(t, n, end, counter)) return odbcmsg::kMalformedConnString;
  pair.value.reserve(counter.size());
  readValue(t, n, i, pair.value);
  pair.rawEnd = i;
  if (i < n) {
    while (pair.rawEnd > pair.rawBegin && t[pair.rawEnd - 1] == ' ') --pair.rawEnd;
  }
  return 0;
}

}  // namespace kwdlex

namespace {

constexpr std::size_t kMaxKeyword = 64;

// Offsets of the value slots in the arena, and its size.
struct SlotLayout {
  std::size_t offset[KW_COUNT] = {};
  std::size_t size = 0;
  SlotLayout() {
    for (std::size_t row = 0; row < KW_COUNT; ++row) {
      offset[row] = size;
      size += acstKeywordTable[row].maxLength + 1u;
    }
  }
};

const SlotLayout& layout() {
  static const SlotLayout l;
  return l;
}

// The keyword of a pair in capitals; false when it is longer than any
// keyword the parser looks at.
bool capitalKeyword(const char* text, const kwdlex::Pair& pair, char (&out)[kMaxKeyword + 1], std::size_t& length) {
  length = pair.keyEnd - pair.keyBegin;
  if (length > kMaxKeyword) return false;
  for (std::size_t k = 0; k < length; ++k)
    out[k] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[pair.keyBegin + k])));
  out[length] = '\0';
  return true;
}

}  // namespace

// ---- values

stKeyword::stKeyword(ERROR_LIST_INFO* diagnostics)
    : diagnostics_(diagnostics), arena_(new char[layout().size]()), arenaSize_(layout().size) {}

stKeyword::~stKeyword() { wipe(); }

void stKeyword::wipe() noexcept {
  odbcwipe::wipe(arena_.get(), arenaSize_);
  std::fill(std::begin(length_), std::end(length_), std::uint16_t{0});
}

char* stKeyword::slot(std::size_t row) { return arena_.get() + layout().offset[row]; }

const char* stKeyword::value(std::size_t row) const { return arena_.get() + layout().offset[row]; }

std::size_t stKeyword::length(std::size_t row) const { return length_[row]; }

void stKeyword::assign(std::size_t row, const char* text, std::size_t length) {
  char* s = slot(row);
  const std::size_t max = acstKeywordTable[row].maxLength;
  if (length > max) length = max;
  odbcwipe::wipe(s, max + 1u);
  if (length != 0) std::memcpy(s, text, length);
  s[length] = '\0';
  length_[row] = static_cast<std::uint16_t>(length);
}

void stKeyword::assignNumber(std::size_t row, long long number) {
  const std::string text = std::to_string(number);
  assign(row, text.data(), text.size());
}

std::uint32_t stKeyword::number(std::size_t row) const {
  std::uint32_t n = 0;
  return kwdlex::parseNumber(value(row), n) ? n : 0;
}

bool kwdlex::parseNumber(const char* text, std::uint32_t& out) {
  const char* p = text;
  while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' || *p == '\v') ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  unsigned long long n = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    n = n * 10 + static_cast<unsigned>(*p - '0');
    if (n > 0xFFFFFFFFull) return false;
  }
  if (negative) {
    if (n > 0x80000000ull) return false;
    out = static_cast<std::uint32_t>(0x100000000ull - n);
  } else {
    out = static_cast<std::uint32_t>(n);
  }
  return true;
}

unsigned int stKeyword::storeValue(std::size_t row, const char* text, std::size_t length) {
  if (row >= KW_COUNT) return 0;
  if (length > acstKeywordTable[row].maxLength) return odbcmsg::kKeywordValueTooLong;
  assign(row, text, length);
  flags_[row] |= kFromConnString;
  return 0;
}

void stKeyword::upperCase(std::size_t row) {
  char* s = slot(row);
  for (std::size_t k = 0; k < length_[row]; ++k) s[k] = static_cast<char>(std::toupper(static_cast<unsigned char>(s[k])));
}

// ---- the connection string

unsigned int stKeyword::findAndStoreKeyValue(const char* keyword, std::size_t keywordLength, const char* value,
                                             std::size_t valueLength) {
  if (keywordLength < 3 || keywordLength > 27 || valueLength == 0) return 0;
  const int row = OdbcConnOptionHasher::find_keyword(keyword, keywordLength);
  if (row < 0) return 0;
  if (flags_[row] & kFromConnString) return 0;  // the first occurrence wins
  return storeValue(static_cast<std::size_t>(row), value, valueLength);
}

unsigned int stKeyword::parseConnectionString(const char* text, std::size_t length) {
  if (kwdlex::effectiveLength(text, length) == 0) {
    assign(KW_DSN, "Default", 7);
    return 0;
  }
  char keyword[kMaxKeyword + 1];
  return kwdlex::walk(text, length, [&](const kwdlex::Pair& pair) -> unsigned int {
    std::size_t keywordLength = 0;
    if (!capitalKeyword(text, pair, keyword, keywordLength)) return 0;
    return findAndStoreKeyValue(keyword, keywordLength, pair.value.data(), pair.value.size());
  }, &malformedAt_);
}

unsigned int stKeyword::verifyRequiredKeys() const {
  if (empty(KW_SYSTEM)) return odbcmsg::kNoSystemName;
  if (value(KW_SORTTYPE)[0] == '3' && empty(KW_SORTTABLE)) return odbcmsg::kSortTableMissing;
  return 0;
}

// ---- the trace's copy of a connection string

std::string maskConnectionString(const char* text, std::size_t length) {
  std::string out;
  std::size_t copied = 0;  // text before this position is in out
  char keyword[kMaxKeyword + 1];
  const unsigned int rc = kwdlex::walk(text, length, [&](const kwdlex::Pair& pair) -> unsigned int {
    std::size_t keywordLength = 0;
    if (!capitalKeyword(text, pair, keyword, keywordLength)) return 0;
    const int row = OdbcConnOptionHasher::find_keyword(keyword, keywordLength);
    if ((row == KW_PWD || row == KW_NEWPWD) && pair.rawEnd > pair.rawBegin) {
      out.append(text + copied, pair.rawBegin - copied);
      out += "***";
      copied = pair.rawEnd;
    }
    return 0;
  });
  if (rc != 0) {
    odbcwipe::wipe(out);
    return "(not shown: the string is not well formed)";
  }
  out.append(text + copied, kwdlex::effectiveLength(text, length) - copied);
  return out;
}

void traceConnStringWithoutPWD(const char* text, std::size_t length) {
  if (!odbctrace::on()) return;
  const std::string masked = maskConnectionString(text, length);
  PiSvTrcData::ScopedRecord record(dTraceODBC);
  record << "connection string: " << masked.c_str() << std::endl;
}
