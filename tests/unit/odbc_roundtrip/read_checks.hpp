#pragma once
// The checks of a read through the driver that the round-trip tables share:
// what a read into a C type must hand out (its bytes, computed by the test),
// one fetch into a bound buffer, and SQLGetData in parts until SQL_NO_DATA,
// each part held to its buffer, the length still to come and the value.
#include <iconv.h>

#include <algorithm>
#include <string>
#include <vector>

#include "roundtrip_fixture.hpp"

namespace roundtrip {

// What the driver puts for a character a single-byte code set lacks.
inline constexpr char kSubstitute = '\x7F';

// What a read into a C type must hand out: its bytes without the terminator,
// where a cut may fall, and whether the C type can hold the value at all.
struct Target {
  SQLSMALLINT cType = SQL_C_CHAR;
  bool applicable = true;
  std::string bytes;
  std::size_t terminator = 0;
  bool hex = false;
  bool wide = false;
  bool utf8 = false;  // narrow text of a UTF-8 client
  // The warning a read that hands out substitute characters may add
  // (empty: the value needs none, and no part may warn of them).
  std::string substituted;
  // Whether a part may tell SQL_NO_TOTAL instead of the length still to
  // come (text of a LOB read from the host part by part, see docs/driver.md).
  bool noTotal = false;
  // Where the host's characters end in `bytes`, when a character may become
  // several (mixed text): a bound value ends on one of them. Empty: every
  // character of the client's text is one of the host's.
  std::vector<std::size_t> characterEnds;

  // Whether a value cut at `at` bytes ends on a whole character.
  bool wholeAt(std::size_t at) const {
    if (at == 0 || at >= bytes.size()) return true;
    if (!characterEnds.empty()) return std::binary_search(characterEnds.begin(), characterEnds.end(), at);
    if (hex) return at % (wide ? 4 : 2) == 0;
    if (wide) {
      if (at % 2 != 0) return false;
      const unsigned unit = static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8;
      return unit < 0xDC00 || unit > 0xDFFF;
    }
    if (utf8) return (static_cast<unsigned char>(bytes[at]) & 0xC0) != 0x80;
    return true;
  }
};

// Whether a call's records are all `state` (a list of states, as states()
// gives it).
inline bool onlyWarns(const std::string& diag, const std::string& state) {
  if (state.empty() || diag.empty()) return false;
  for (std::size_t at = 0; at < diag.size(); at += state.size() + 1) {
    if (diag.compare(at, state.size(), state) != 0) return false;
  }
  return true;
}

// A part tells 22018 when it hands out a substitute, and only then, with
// one record however many it holds: a value read in parts would otherwise
// hide a substitute in a part cut with 01004 alone.
inline std::string substituteProblem(const Target& t, const std::string& part, const std::string& diag) {
  if (t.substituted.empty()) return "";
  const bool holds = part.find(kSubstitute) != std::string::npos;
  std::size_t records = 0;
  for (std::size_t at = diag.find(t.substituted); at != std::string::npos; at = diag.find(t.substituted, at + 1)) {
    ++records;
  }
  if (holds && records == 0) return "a substitute handed out without " + t.substituted + " (" + diag + ")";
  if (!holds && records != 0) return t.substituted + " for a part that holds no substitute (" + diag + ")";
  // One record a part, however many substitutes it holds.
  if (records > 1) return t.substituted + " told " + std::to_string(records) + " times (" + diag + ")";
  return "";
}

// Room for the value in a buffer of `length` bytes: less the terminator,
// whole 2-byte units for wide text.
inline std::size_t roomIn(long length, const Target& t) {
  if (length < static_cast<long>(t.terminator)) return 0;
  std::size_t room = static_cast<std::size_t>(length) - t.terminator;
  return t.wide ? room & ~static_cast<std::size_t>(1) : room;
}

// Where the terminator was placed, which tells how much a part holds (the
// bytes left, at most its room, for binary).
inline std::size_t heldBefore(const std::vector<char>& buffer, std::size_t room, std::size_t left, const Target& t) {
  if (t.terminator == 0) return std::min(room, left);
  for (std::size_t at = 0; at < room; at += t.terminator) {
    if (buffer[at] == 0 && (t.terminator == 1 || buffer[at + 1] == 0)) return at;
  }
  return room;
}

// One fetch into a buffer of `length` bytes bound for this row alone.
inline std::string readBoundInto(SQLHSTMT s, const Column& c, Client client, const Target& t, long length) {
  const std::size_t size = t.bytes.size();
  const BoundRead got = fetchBound(s, t.cType, length);
  if (!got.problem.empty()) return got.problem;
  const std::vector<char>& buffer = got.buffer;
  const SQLLEN indicator = got.indicator;
  const SQLRETURN r = got.rc;
  const std::string& diag = got.diag;
  const std::size_t held = heldBefore(buffer, roomIn(length, t), size, t);
  if (size <= roomIn(length, t)) {
    if (r != SQL_SUCCESS && !(r == SQL_SUCCESS_WITH_INFO && onlyWarns(diag, t.substituted))) {
      return "answered " + diag + " for a value its buffer holds";
    }
    if (indicator != static_cast<SQLLEN>(size)) {
      return "length " + std::to_string(indicator) + ", the value has " + std::to_string(size);
    }
    if (std::string(buffer.data(), size) != t.bytes) {
      return "handed out " + std::to_string(held) + " bytes other than the value's " + std::to_string(size);
    }
    if (std::string(buffer.data() + size, t.terminator) != std::string(t.terminator, '\0')) return "no terminator";
    return substituteProblem(t, t.bytes, diag);
  }
  // Cut: the longest prefix of whole characters that fits (whole digits
  // or whole pairs of them for hexadecimal), its length the whole one.
  if (r != SQL_SUCCESS_WITH_INFO || diag.find("01004") == std::string::npos) {
    return "cut without 01004 (" + diag + ")";
  }
  std::size_t whole = roomIn(length, t);
  while (!t.wholeAt(whole)) --whole;
  const bool wholeOk = held == whole || (t.hex && held == roomIn(length, t));
  if (!wholeOk) return "cut at " + std::to_string(held) + " bytes, " + std::to_string(whole) + " of it whole";
  if (std::string(buffer.data(), held) != t.bytes.substr(0, held)) return "the cut part is not the value's start";
  if (const std::string told = substituteProblem(t, t.bytes.substr(0, held), diag); !told.empty()) return told;
  const bool noTotalAllowed = c.lob && t.cType != SQL_C_BINARY && !t.hex &&
                              !(c.family == Family::Text37 && (t.wide || client == Client::Ascii));
  if (indicator != static_cast<SQLLEN>(size) && !(noTotalAllowed && indicator == SQL_NO_TOTAL)) {
    return "cut, length " + std::to_string(indicator) + ", the value has " + std::to_string(size);
  }
  return "";
}

// One fetch into a buffer bound for this row alone: one that holds the
// value, or one of half its length.
inline std::string readBound(SQLHSTMT s, const Column& c, Client client, const Target& t, bool holdsIt) {
  const std::size_t size = t.bytes.size();
  std::size_t room = holdsIt ? size : size / 2;
  if (t.wide) room &= ~static_cast<std::size_t>(1);
  return readBoundInto(s, c, client, t, static_cast<long>(std::max<std::size_t>(room + t.terminator, 1)));
}

// One fetch, then SQLGetData until SQL_NO_DATA. A part that tells a
// wrong length is noted and the reading goes on, to tell whether the
// value still comes whole.
inline std::string readInParts(SQLHSTMT s, const Target& t, long part) {
  const SQLRETURN f = odbcapi::SQLFetch(s);
  if (f != SQL_SUCCESS) return "SQLFetch answered " + std::to_string(f) + " " + states(SQL_HANDLE_STMT, s);
  const std::size_t size = t.bytes.size();
  const std::size_t room = roomIn(part, t);
  const std::size_t pairs = t.hex ? room - room % (t.wide ? 4 : 2) : room;
  std::string wrongLength;
  const auto report = [&wrongLength](const std::string& data) {
    return wrongLength.empty() ? data : data.empty() ? wrongLength : wrongLength + "; " + data;
  };
  std::size_t done = 0;
  for (std::size_t n = 1; n <= size / std::max<std::size_t>(t.hex ? pairs : room, 1) + 4; ++n) {
    std::vector<char> buffer(static_cast<std::size_t>(part) + 8, '#');
    SQLLEN indicator = 12345;
    const SQLRETURN r = odbcapi::SQLGetData(s, 1, t.cType, buffer.data(), part, &indicator);
    const std::string at = "part " + std::to_string(n) + ": ";
    if (n > 1 && done == size) {
      return report(r == SQL_NO_DATA ? "" : at + "answered " + std::to_string(r) + " after the whole value");
    }
    if (r == SQL_NO_DATA) {
      return report(at + "SQL_NO_DATA after " + std::to_string(done) + " of " + std::to_string(size) + " bytes");
    }
    // Hexadecimal into a buffer with room for less than a pair of digits
    // may be refused.
    if (r == SQL_ERROR && n == 1 && t.hex && pairs == 0) return "";
    const std::string diag = states(SQL_HANDLE_STMT, s);
    if (!SQL_SUCCEEDED(r)) return report(at + "answered " + std::to_string(r) + " " + diag);
    if (std::string(buffer.data() + part, 8) != std::string(8, '#')) return report(at + "written past its buffer");
    const std::size_t left = size - done;
    const bool toldNoTotal = t.noTotal && indicator == SQL_NO_TOTAL;
    if (indicator != static_cast<SQLLEN>(left) && !toldNoTotal && wrongLength.empty()) {
      wrongLength = at + "length " +
                    (indicator == SQL_NO_TOTAL ? std::string("SQL_NO_TOTAL") : std::to_string(indicator)) + ", " +
                    std::to_string(left) + " still to come";
    }
    // A cut part is full; hexadecimal may stop at a whole pair.
    const std::size_t held = heldBefore(buffer, room, left, t);
    const bool full = held == std::min(left, room) || (t.hex && held == std::min(left, pairs) && held > 0);
    if (!full) {
      return report(at + "holds " + std::to_string(held) + " bytes, " + std::to_string(std::min(left, room)) +
                    " expected");
    }
    if (std::string(buffer.data(), held) != t.bytes.substr(done, held)) {
      return report(at + "bytes " + std::to_string(done) + ".." + std::to_string(done + held) +
                    " differ from the value");
    }
    if (std::string(buffer.data() + held, t.terminator) != std::string(t.terminator, '\0')) {
      return report(at + "no terminator behind what it holds");
    }
    if (const std::string told = substituteProblem(t, t.bytes.substr(done, held), diag); !told.empty()) {
      return report(at + told);
    }
    done += held;
    const bool cut = done < size;
    if (cut && (r != SQL_SUCCESS_WITH_INFO || diag.find("01004") == std::string::npos)) {
      return report(at + "cut without 01004 (" + diag + ")");
    }
    if (!cut && r != SQL_SUCCESS && !(r == SQL_SUCCESS_WITH_INFO && onlyWarns(diag, t.substituted))) {
      return report(at + "the last part answered " + diag);
    }
  }
  return report("no end after " + std::to_string(done) + " of " + std::to_string(size) + " bytes");
}

// ---- the narrow text of single-byte and UTF-8 clients ----

// A client and its narrow code set as glibc's iconv names it.
struct NarrowClient {
  const char* label;
  const char* keyword;  // the connection string's CCSID, empty for the process's code set (ASCII)
  const char* codeSet;
  bool utf8;
};

inline const NarrowClient kAscii{"ASCII client", "", "ASCII", false};
inline const NarrowClient kLatin1{"Latin-1 client", "CCSID=819;", "ISO-8859-1", false};
inline const NarrowClient kUtf8{"UTF-8 client", "CCSID=1208;", "UTF-8", true};

// The bytes of the UTF-8 character that begins at `at`.
inline std::size_t characterLength(const std::string& text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  return lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
}

// The client's text of UTF-8 text by glibc's iconv, one character (code
// point) at a time: a character iconv cannot put into the code set is one
// substitute.
inline std::string narrowText(const std::string& utf8, const NarrowClient& client) {
  iconv_t cd = ::iconv_open(client.codeSet, "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    ADD_FAILURE() << "iconv has no UTF-8 to " << client.codeSet;
    return {};
  }
  std::string out;
  for (std::size_t at = 0; at < utf8.size();) {
    const std::size_t n = characterLength(utf8, at);
    std::string character = utf8.substr(at, n);
    char converted[8];
    char* source = character.data();
    std::size_t sourceLeft = character.size();
    char* target = converted;
    std::size_t targetLeft = sizeof converted;
    ::iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (::iconv(cd, &source, &sourceLeft, &target, &targetLeft) == static_cast<std::size_t>(-1) || sourceLeft != 0) {
      out += kSubstitute;
    } else {
      out.append(converted, sizeof converted - targetLeft);
    }
    at += n;
  }
  ::iconv_close(cd);
  return out;
}

}  // namespace roundtrip
