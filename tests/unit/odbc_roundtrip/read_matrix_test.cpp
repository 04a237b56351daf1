// Every value of every column kind read back whole, as SQL_C_CHAR,
// SQL_C_WCHAR and SQL_C_BINARY: bound with a buffer that holds it and with
// one that cuts it, and with SQLGetData in parts of 2, 4, 37, 100, 101 and
// 10,000 bytes and in the parts whose ends meet 9,999 bytes of the host's
// value (200 bytes of wide text, 199 and 398 of hexadecimal digits). The
// rows are stored by the host's own SQL, so no fault of the driver's writes
// hides one of its reads. Each part must hold its buffer less the
// terminator (a bound value ends on a whole character), tell the length
// still to come before it, and join with the others into the value
// computed here.
//
// Not the whole product: narrow text is read by both clients, wide text and
// binary (which do not depend on the client's code set) by one client per
// column, taking turns; parts of 2 and 4 bytes read the values of a few
// characters, and the values around 10,000 bytes are read bound, in parts
// of 10,000 bytes and in the parts that meet 9,999 bytes, one of them in
// parts of 37.
#include <algorithm>
#include <string>
#include <vector>

#include "roundtrip_fixture.hpp"

namespace roundtrip {
namespace {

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

  // Whether a value cut at `at` bytes ends on a whole character.
  bool wholeAt(std::size_t at) const {
    if (at == 0 || at >= bytes.size()) return true;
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

Target target(const Column& column, const std::string& data, Client client, SQLSMALLINT cType) {
  Target t;
  t.cType = cType;
  t.wide = cType == SQL_C_WCHAR;
  t.terminator = cType == SQL_C_WCHAR ? 2 : cType == SQL_C_CHAR ? 1 : 0;
  if (cType == SQL_C_BINARY) {
    t.bytes = hostBytes(column, data);
    return t;
  }
  if (column.family == Family::Binary) {
    t.hex = true;
    t.bytes = t.wide ? utf16(hexOf(data)) : hexOf(data);
    return t;
  }
  const std::string text = columnText(column, data);
  if (t.wide) {
    t.bytes = utf16(text);
  } else {
    t.applicable = client == Client::Utf8 || isAscii(text);
    t.utf8 = client == Client::Utf8;
    t.bytes = text;
  }
  return t;
}

// How far a row is read in parts: each SQLGetData call costs, and with
// SQL_C_BINARY through a locator each part is a request to the host.
enum class Reach {
  Short,  // in parts of every size
  Long,   // bound and in parts of 10,000 bytes
  Mark,   // also in the parts whose boundaries meet 9,999 bytes
  Cross,  // also in parts of 37 bytes, which no length here divides
};

struct Row {
  std::string label;
  std::string data;
  Reach reach;
};

std::string lengthLabel(std::size_t n, const char* what) { return std::to_string(n) + " " + what; }

Reach byLength(std::size_t n) {
  return n < 9998 ? Reach::Short : n == 10000 ? Reach::Mark : n == 10001 ? Reach::Cross : Reach::Long;
}

std::vector<Row> readRows(const Column& c) {
  std::vector<Row> v;
  const bool utf8 = c.family == Family::Text1208;
  if (c.family == Family::Binary) {
    for (std::size_t n : {0, 1, 3, 9998, 9999, 10000, 10001, 20000}) {
      v.push_back({lengthLabel(n, "bytes"), binary(n), byLength(n)});
    }
    return v;
  }
  if (c.fixed == 300) {
    v = {{"empty", "", Reach::Short},
         {"'a'", "a", Reach::Short},
         {"3 ASCII", ascii(3), Reach::Short},
         {"300 ASCII", ascii(300), Reach::Short},
         {"'a\xC3\xA9\xC3\xA9'", "a" + kE + kE, Reach::Short}};
    if (utf8) {
      v.push_back({"'\xE4\xB8\xAD'", kZhong, Reach::Short});
      v.push_back({"'\xF0\x9F\x98\x80'", kGrin, Reach::Short});
      v.push_back({"'a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80' x 30 (300 bytes)", cycle({"a", kE, kZhong, kGrin}, 120),
                   Reach::Short});
    } else {
      v.push_back({"'a\xC3\xA9' x 150", cycle({"a", kE}, 300), Reach::Short});
    }
    return v;
  }
  if (c.fixed != 0) {
    // Every value is 10,001 bytes with its pad.
    v = {{"3 ASCII", ascii(3), Reach::Mark},
         {"9999 ASCII", ascii(9999), Reach::Long},
         {"10001 ASCII", ascii(10001), Reach::Cross}};
    if (utf8) {
      v.push_back({"3333 '\xE4\xB8\xAD' (9999 bytes)", cycle({kZhong}, 3333), Reach::Long});
    } else {
      v.push_back({"'a\xC3\xA9' x 5000", cycle({"a", kE}, 10000), Reach::Long});
    }
    return v;
  }
  v.push_back({"empty", "", Reach::Short});
  for (std::size_t n : {1, 3, 9998, 9999, 10000, 10001, 20000}) {
    v.push_back({lengthLabel(n, "ASCII"), ascii(n), byLength(n)});
  }
  v.push_back({"'a\xC3\xA9\xC3\xA9'", "a" + kE + kE, Reach::Short});
  if (utf8) {
    v.push_back({"'a\xE4\xB8\xAD\xF0\x9F\x98\x80'", "a" + kZhong + kGrin, Reach::Short});
    v.push_back({"9000 '\xC3\xA9' (18000 bytes)", cycle({kE}, 9000), Reach::Long});
    v.push_back({"3333 '\xE4\xB8\xAD' (9999 bytes)", cycle({kZhong}, 3333), Reach::Long});
    v.push_back({"2500 '\xF0\x9F\x98\x80' (10000 bytes)", cycle({kGrin}, 2500), Reach::Cross});
    v.push_back({"'a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80' x 2000 (20000 bytes)", cycle({"a", kE, kZhong, kGrin}, 8000),
                 Reach::Long});
  } else {
    v.push_back({"'a\xC3\xA9' x 5000", cycle({"a", kE}, 10000), Reach::Long});
  }
  return v;
}

enum class Read { Bound, BoundCut, Parts };

struct Mode {
  Read how;
  long part;  // the buffer of each SQLGetData call
};

std::string modeName(const Mode& m) {
  switch (m.how) {
    case Read::Bound: return "bound, a buffer that holds it";
    case Read::BoundCut: return "bound, a buffer of half its length";
    case Read::Parts: return "SQLGetData in parts of " + std::to_string(m.part) + " bytes";
  }
  return "?";
}

// The buffer whose parts end at 9,999 bytes of the host's value: 99 bytes
// of text, 99 units of wide text, 101 bytes, 99 bytes as hexadecimal digits.
long markPart(const Column& c, SQLSMALLINT cType) {
  if (cType == SQL_C_BINARY) return 101;
  if (c.family == Family::Binary) return cType == SQL_C_WCHAR ? 398 : 199;
  return cType == SQL_C_WCHAR ? 200 : 100;
}

// Room for the value in a buffer of `length` bytes: less the terminator,
// whole 2-byte units for wide text.
std::size_t roomIn(long length, const Target& t) {
  if (length < static_cast<long>(t.terminator)) return 0;
  std::size_t room = static_cast<std::size_t>(length) - t.terminator;
  return t.wide ? room & ~static_cast<std::size_t>(1) : room;
}

// Where the terminator was placed, which tells how much a part holds (the
// bytes left, at most its room, for binary).
std::size_t heldBefore(const std::vector<char>& buffer, std::size_t room, std::size_t left, const Target& t) {
  if (t.terminator == 0) return std::min(room, left);
  for (std::size_t at = 0; at < room; at += t.terminator) {
    if (buffer[at] == 0 && (t.terminator == 1 || buffer[at + 1] == 0)) return at;
  }
  return room;
}

class RoundTripReads : public RoundTripTest {
 protected:
  void fill(const Column& c, const std::vector<Row>& values) {
    std::string rows;
    for (std::size_t i = 0; i < values.size(); ++i) {
      rows += std::string(rows.empty() ? "" : ", ") + "\"INSERT INTO " + c.table + " (" + c.key + ", " + c.name +
              ") VALUES (" + std::to_string(i + 1) + ", " + literal(c, values[i].data) + ")\"";
    }
    database("\"sql\": [" + rows + "]");
  }

  // Whether a row is read in this mode: parts of 2 and 4 bytes only for
  // values of a few characters, the long values only in the parts their
  // reach names and in parts of 37 bytes by one of the clients, never in
  // more than a few hundred calls.
  static bool worthReading(const Row& v, const Target& t, const Mode& m, long mark, bool primary) {
    if (!t.applicable) return false;
    if (m.how == Read::BoundCut) return t.bytes.size() >= 2;
    if (m.how != Read::Parts) return true;
    const std::size_t room = roomIn(m.part, t);
    if (room == 0) return false;
    if (m.part <= 4) return t.bytes.size() <= 64;
    const std::size_t calls = t.bytes.size() / room;
    switch (v.reach) {
      case Reach::Short: return true;
      case Reach::Long: return m.part == 10000;
      case Reach::Mark: return m.part == 10000 || (m.part == mark && calls <= 210);
      case Reach::Cross:
        return m.part == 10000 || (m.part == mark && calls <= 210) || (m.part == 37 && primary && calls <= 300);
    }
    return false;
  }

  void pass(const Column& c, const std::vector<Row>& values, Client client, SQLSMALLINT cType, const Mode& m,
            bool primary) {
    std::vector<std::size_t> rows;
    std::string keys;
    for (std::size_t i = 0; i < values.size(); ++i) {
      const Target t = target(c, values[i].data, client, cType);
      if (!worthReading(values[i], t, m, markPart(c, cType), primary)) continue;
      rows.push_back(i);
      keys += (keys.empty() ? "" : ", ") + std::to_string(i + 1);
    }
    if (rows.empty()) return;
    const std::string where = std::string(c.label) + " / " + name(client) + " / " + cTypeName(cType) + " / " +
                              modeName(m);
    SQLHSTMT s = SQL_NULL_HANDLE;
    ASSERT_EQ(odbcapi::SQLAllocHandle(SQL_HANDLE_STMT, connection(client), &s), SQL_SUCCESS);
    const SQLRETURN rc = execDirect(s, std::string("SELECT ") + c.name + " FROM " + c.table + " WHERE " + c.key +
                                           " IN (" + keys + ") ORDER BY " + c.key);
    if (rc != SQL_SUCCESS) {
      fault(where, "the query answered " + std::to_string(rc) + " " + states(SQL_HANDLE_STMT, s));
    } else {
      for (std::size_t i : rows) {
        const Row& v = values[i];
        const std::string cell = where + " / " + v.label;
        const Target t = target(c, v.data, client, cType);
        const std::string problem = m.how == Read::Parts ? readInParts(s, t, m.part) : readBound(s, c, client, t, m);
        if (!problem.empty()) fault(cell, problem);
      }
    }
    odbcapi::SQLFreeHandle(SQL_HANDLE_STMT, s);
  }

  // One fetch into a buffer bound for this row alone.
  static std::string readBound(SQLHSTMT s, const Column& c, Client client, const Target& t, const Mode& m) {
    const std::size_t size = t.bytes.size();
    std::size_t room = m.how == Read::Bound ? size : size / 2;
    if (t.wide) room &= ~static_cast<std::size_t>(1);
    const long length = static_cast<long>(std::max<std::size_t>(room + t.terminator, 1));
    const BoundRead got = fetchBound(s, t.cType, length);
    if (!got.problem.empty()) return got.problem;
    const std::vector<char>& buffer = got.buffer;
    const SQLLEN indicator = got.indicator;
    const SQLRETURN r = got.rc;
    const std::string& diag = got.diag;
    const std::size_t held = heldBefore(buffer, roomIn(length, t), size, t);
    if (size <= roomIn(length, t)) {
      if (r != SQL_SUCCESS) return "answered " + diag + " for a value its buffer holds";
      if (indicator != static_cast<SQLLEN>(size)) {
        return "length " + std::to_string(indicator) + ", the value has " + std::to_string(size);
      }
      if (std::string(buffer.data(), size) != t.bytes) {
        return "handed out " + std::to_string(held) + " bytes other than the value's " + std::to_string(size);
      }
      if (std::string(buffer.data() + size, t.terminator) != std::string(t.terminator, '\0')) return "no terminator";
      return "";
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
    const bool noTotalAllowed = c.lob && t.cType != SQL_C_BINARY && !t.hex &&
                                !(c.family == Family::Text37 && (t.wide || client == Client::Ascii));
    if (indicator != static_cast<SQLLEN>(size) && !(noTotalAllowed && indicator == SQL_NO_TOTAL)) {
      return "cut, length " + std::to_string(indicator) + ", the value has " + std::to_string(size);
    }
    return "";
  }

  // One fetch, then SQLGetData until SQL_NO_DATA. A part that tells a
  // wrong length is noted and the reading goes on, to tell whether the
  // value still comes whole.
  static std::string readInParts(SQLHSTMT s, const Target& t, long part) {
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
      if (indicator != static_cast<SQLLEN>(left) && wrongLength.empty()) {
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
      done += held;
      const bool cut = done < size;
      if (cut && (r != SQL_SUCCESS_WITH_INFO || diag.find("01004") == std::string::npos)) {
        return report(at + "cut without 01004 (" + diag + ")");
      }
      if (!cut && r != SQL_SUCCESS) return report(at + "the last part answered " + diag);
    }
    return report("no end after " + std::to_string(done) + " of " + std::to_string(size) + " bytes");
  }
};

TEST_F(RoundTripReads, EveryValueComesBackWholeBoundAndInPartsOfEverySize) {
  for (std::size_t k = 0; k < columns().size(); ++k) {
    const Column& c = columns()[k];
    const std::vector<Row> rows = readRows(c);
    fill(c, rows);
    for (Client client : {Client::Ascii, Client::Utf8}) {
      for (SQLSMALLINT cType : {SQL_C_CHAR, SQL_C_WCHAR, SQL_C_BINARY}) {
        std::vector<Mode> modes = {{Read::Bound, 0}, {Read::BoundCut, 0}};
        for (long part : {2L, 4L, 37L, 100L, 101L, 10000L, markPart(c, cType)}) {
          if (std::none_of(modes.begin(), modes.end(), [part](const Mode& m) { return m.part == part; })) {
            modes.push_back({Read::Parts, part});
          }
        }
        // Wide and binary reads do not depend on the client's code set:
        // one client reads them, each client every other column.
        const bool primary = (client == Client::Ascii) == (k % 2 == 0);
        if (cType != SQL_C_CHAR && !primary) continue;
        for (const Mode& m : modes) {
          pass(c, rows, client, cType, m, primary);
          if (HasFatalFailure()) return;
        }
      }
    }
  }
}

}  // namespace
}  // namespace roundtrip
