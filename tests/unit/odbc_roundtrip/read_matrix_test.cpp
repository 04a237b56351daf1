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

#include "read_checks.hpp"

namespace roundtrip {
namespace {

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

class RoundTripReads : public RoundTripTest {
 protected:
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
        const std::string problem = m.how == Read::Parts ? readInParts(s, t, m.part)
                                                               : readBound(s, c, client, t, m.how == Read::Bound);
        if (!problem.empty()) fault(cell, problem);
      }
    }
    odbcapi::SQLFreeHandle(SQL_HANDLE_STMT, s);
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
