// Mixed host text (single-byte characters and double-byte runs between
// shift-out and shift-in) of every mixed code set glibc's iconv has, read
// and written by clients of single-byte code sets: ASCII (a program that
// never set its locale), Latin-1 named by `CCSID = 819` and Latin-1 of an
// ISO-8859-1 locale; UTF-8 and UTF-16 beside them where a code set's
// conversions themselves are in question. Every value is computed here by
// glibc's iconv, a character at a time: the host's bytes, each host
// character in the client's code set or one substitute (0x7F) where the
// client's code set lacks it, and whether the host's code set holds each
// character the client writes (glibc's mixed converters put SUB, 0x3F, for
// a character they lack).
//
// Reads: VARCHAR, CHAR, a CLOB that comes with its row and one read through
// a locator (kept whole, or read from the host part by part), bound with a
// buffer that holds the value, one of half its length and one of every
// length around the shift bytes of a value, and with SQLGetData in parts of
// 2 to 5 bytes (a part of one byte holds its terminator alone), so that part
// boundaries fall on each side of every character the shift bytes enclose.
// Writes: a parameter bound whole, sent with SQLPutData in parts of 1 to 5
// bytes, and through a locator; what the table then holds is read from the
// host itself; U+000E and U+000F in the text, which are no data of mixed
// text, refused. CCSID 1140 with '€', which Latin-1 lacks, and Latin-1's '¤',
// which 1140 lacks, beside them.
#include <clocale>
#include <cstdlib>
#include <string>
#include <vector>

#include "odbcfetch_lob.hpp"
#include "process_locale.hpp"
#include "read_checks.hpp"

namespace roundtrip {
namespace {

// ---- the oracle: glibc's iconv a character at a time ----

std::size_t utf8Length(const std::string& text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  return lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
}

std::vector<std::string> characters(const std::string& utf8) {
  std::vector<std::string> out;
  for (std::size_t at = 0; at < utf8.size(); at += out.back().size())
    out.push_back(utf8.substr(at, utf8Length(utf8, at)));
  return out;
}

// A mixed host code set: its CCSID and glibc's name.
struct Mixed {
  int ccsid;
  const char* iconvName;
};

const Mixed kMixed[] = {{930, "CP930"}, {939, "CP939"},   {1399, "CP1399"}, {935, "CP935"},   {933, "CP933"},
                        {937, "CP937"}, {1364, "CP1364"}, {1371, "CP1371"}, {1388, "CP1388"}, {1390, "CP1390"}};

// A character in the host's code set: its bytes (a double-byte one between
// its shift bytes), or nullopt when the code set lacks it.
std::optional<std::string> hostCharacter(const char* codeSet, const std::string& character) {
  const std::optional<std::string> bytes = tryIconvert(codeSet, "UTF-8", character);
  if (!bytes || bytes->empty()) return std::nullopt;
  // glibc's mixed converters write SUB for what they lack.
  if (*bytes == "\x3F" && character != "\x1A") return std::nullopt;
  if (tryIconvert("UTF-8", codeSet, *bytes) != character) return std::nullopt;
  return bytes;
}

bool doubleByte(const std::string& bytes) {
  return bytes.size() == 4 && bytes[0] == '\x0E';
}

// The host's bytes of a value whose every character the code set holds:
// single-byte characters as they are, double-byte runs between one
// shift-out and one shift-in.
std::string hostText(const char* codeSet, const std::string& utf8) {
  std::string out;
  bool inRun = false;
  for (const std::string& ch : characters(utf8)) {
    const std::string bytes = hostCharacter(codeSet, ch).value_or("?");
    if (doubleByte(bytes)) {
      if (!inRun) out += '\x0E';
      out += bytes.substr(1, 2);
      inRun = true;
    } else {
      if (inRun) out += '\x0F';
      out += bytes;
      inRun = false;
    }
  }
  if (inRun) out += '\x0F';
  return out;
}

// A client and its narrow code set as iconv names it.
enum class Setup { Ascii, Latin1Keyword, Latin1Locale, Utf8 };

struct NarrowClient {
  Setup setup;
  const char* label;
  const char* codeSet;
};

const NarrowClient kAsciiClient{Setup::Ascii, "ASCII client", "ASCII"};
const NarrowClient kLatin1Keyword{Setup::Latin1Keyword, "Latin-1 client (CCSID = 819)", "ISO-8859-1"};
const NarrowClient kLatin1Locale{Setup::Latin1Locale, "Latin-1 client (ISO-8859-1 locale)", "ISO-8859-1"};
const NarrowClient kUtf8Client{Setup::Utf8, "UTF-8 client", "UTF-8"};

// A character in the client's code set, or nullopt.
std::optional<std::string> clientCharacter(const NarrowClient& client, const std::string& utf8) {
  return tryIconvert(client.codeSet, "UTF-8", utf8);
}

// ---- the values of a code set ----

// Characters chosen by what the code set holds: a Latin-1 letter or sign
// that it holds as a double-byte character (Latin-1 reads it as its own
// byte), one it holds as a single byte, one it lacks, and two ideographs
// (double-byte, which Latin-1 lacks).
struct Alphabet {
  std::string latinDouble;
  std::string latinSingle;
  std::string latinLacking;
  std::string ideograph1;
  std::string ideograph2;
};

Alphabet alphabetOf(const Mixed& m) {
  Alphabet a;
  const auto first = [&m](std::initializer_list<const char*> candidates, int kind) {
    for (const char* c : candidates) {
      const std::optional<std::string> bytes = hostCharacter(m.iconvName, c);
      if (kind == 0 && !bytes) return std::string(c);
      if (kind == 1 && bytes && !doubleByte(*bytes)) return std::string(c);
      if (kind == 2 && bytes && doubleByte(*bytes)) return std::string(c);
    }
    return std::string();
  };
  a.latinDouble = first({"\xC3\xA9", "\xC2\xA7", "\xC2\xB0"}, 2);                           // é § °
  a.latinSingle = first({"\xC2\xA2", "\xC2\xA3", "\xC2\xAC"}, 1);                           // ¢ £ ¬
  a.latinLacking = first({"\xC3\xA9", "\xC2\xA2", "\xC3\x84", "\xC3\xB0", "\xC3\xBE"}, 0);  // é ¢ Ä ð þ
  a.ideograph1 = first({"\xE6\x97\xA5", "\xE4\xB8\xAD", "\xED\x95\x9C"}, 2);                // 日 中 한
  a.ideograph2 = first({"\xE6\x9C\xAC", "\xE8\xAA\x9E", "\xE5\x9C\x8B"}, 2);                // 本 語 國
  return a;
}

// Values whose double-byte runs begin and end at the value's ends and
// between single-byte characters, Latin-1's characters and others mixed.
std::vector<Value> valuesOf(const Alphabet& a, bool fixed) {
  std::vector<Value> v = {
      {"'abc' ideographs 'xyz'", "abc" + a.ideograph1 + a.ideograph2 + "xyz"},
      {"a Latin-1 double-byte character alone", a.latinDouble},
      {"'a', double-byte Latin-1 and ideograph, 'b', single-byte Latin-1, double-byte Latin-1",
       "a" + a.latinDouble + a.ideograph1 + "b" + a.latinSingle + a.latinDouble},
      {"empty", ""},
      {"an ideograph alone", a.ideograph2},
  };
  if (!fixed)
    v.push_back({"25 characters mixed", cycle({"a", a.latinDouble, "b", a.ideograph1, a.latinSingle, "c"}, 25)});
  return v;
}

// ---- columns ----

// A column of one mixed code set.
struct MixedColumn {
  Column column{};
  std::string table, key, name, declared;
};

enum class Kind { Varchar, Char, ClobInline, ClobLocator };

constexpr std::size_t kCharLength = 24;

MixedColumn mixedColumn(const Mixed& m, Kind kind) {
  MixedColumn c;
  const std::string n = std::to_string(m.ccsid);
  const char* prefix = kind == Kind::Varchar ? "V" : kind == Kind::Char ? "C" : kind == Kind::ClobInline ? "L" : "M";
  c.table = std::string("MX_") + prefix + n;
  c.key = std::string("K_") + prefix + n;
  c.name = std::string("V_") + prefix + n;
  switch (kind) {
    case Kind::Varchar: c.declared = "VARCHAR(80) CCSID " + n; break;
    case Kind::Char: c.declared = "CHAR(" + std::to_string(kCharLength) + ") CCSID " + n; break;
    case Kind::ClobInline: c.declared = "CLOB(30000) CCSID " + n; break;
    case Kind::ClobLocator: c.declared = "CLOB(1M) CCSID " + n; break;
  }
  const bool lob = kind == Kind::ClobInline || kind == Kind::ClobLocator;
  // The family only tells the read checks that the text is mixed.
  c.column.family = Family::Text1399;
  c.column.lob = lob;
  c.column.locator = kind == Kind::ClobLocator;
  c.column.fixed = kind == Kind::Char ? kCharLength : 0;
  c.column.sqlType = lob ? SQL_LONGVARCHAR : kind == Kind::Char ? SQL_CHAR : SQL_VARCHAR;
  c.column.size = kind == Kind::ClobLocator  ? 1048576
                  : kind == Kind::ClobInline ? 30000
                  : kind == Kind::Char       ? kCharLength
                                             : 80;
  return c;
}

const Kind kKinds[] = {Kind::Varchar, Kind::Char, Kind::ClobInline, Kind::ClobLocator};

// What a client reads of a value: each host character (a CHAR's pad too) in
// the client's code set or one substitute, and where each ends.
Target expectedRead(const Mixed& m, const MixedColumn& c, const std::string& data, const NarrowClient& client,
                    SQLSMALLINT cType = SQL_C_CHAR) {
  Target t;
  t.cType = cType;
  t.wide = cType == SQL_C_WCHAR;
  t.terminator = t.wide ? 2 : 1;
  t.utf8 = client.setup == Setup::Utf8;
  std::vector<std::string> chars = characters(data);
  if (c.column.fixed != 0) {
    const std::size_t hostLength = hostText(m.iconvName, data).size();
    for (std::size_t i = hostLength; i < c.column.fixed; ++i) chars.push_back(" ");
  }
  for (const std::string& ch : chars) {
    t.bytes += t.wide ? utf16(ch) : clientCharacter(client, ch).value_or(std::string(1, kSubstitute));
    t.characterEnds.push_back(t.bytes.size());
  }
  t.substituted = !t.utf8 && !t.wide && t.bytes.find(kSubstitute) != std::string::npos ? "22018" : "";
  return t;
}

// ---- the Latin-1 locale ----

// Sets the process's locale to one whose code set is ISO-8859-1: an
// installed one, else one built by localedef for this process. False when
// neither can be had.
bool setLatin1Locale() {
  return setProcessLocale({"de_DE.ISO-8859-1", "de_DE", "ISO-8859-1"}, {"de_DE", "en_US.ISO-8859-1", "en_US"});
}

class MixedSbcsMatrix : public RoundTripTest {
 protected:
  void SetUp() override {
    RoundTripTest::SetUp();
    if (HasFatalFailure()) return;
    latin1Keyword_ = newConnection();
    ASSERT_EQ(driverConnect(latin1Keyword_, baseString() + "CCSID=819;"), SQL_SUCCESS)
        << firstState(SQL_HANDLE_DBC, latin1Keyword_);
    // The locale's code set is chosen at connect: the process goes back to
    // the C locale behind it.
    ASSERT_TRUE(setLatin1Locale()) << "no ISO-8859-1 locale";
    latin1Locale_ = newConnection();
    const SQLRETURN rc = driverConnect(latin1Locale_, baseString());
    std::setlocale(LC_ALL, "C");
    ASSERT_EQ(rc, SQL_SUCCESS) << firstState(SQL_HANDLE_DBC, latin1Locale_);
  }

  void TearDown() override {
    odbclob::setKeptLobLimitForTesting(0);
    host.command(R"("cmd": "procedure", "lob_markers": "inline")");
    RoundTripTest::TearDown();
  }

  SQLHDBC connectionOf(const NarrowClient& c) {
    switch (c.setup) {
      case Setup::Ascii: return dbc;
      case Setup::Latin1Keyword: return latin1Keyword_;
      case Setup::Latin1Locale: return latin1Locale_;
      case Setup::Utf8: return utf8_;
    }
    return dbc;
  }

  // Tables of each code set's columns, created at once.
  void createTables(const std::vector<MixedColumn>& columns) {
    std::string sql;
    for (const MixedColumn& c : columns) {
      sql += std::string(sql.empty() ? "" : ", ") + "\"CREATE TABLE " + c.table + " (" + c.key + " INTEGER, " + c.name +
             " " + c.declared + ")\"";
    }
    database("\"sql\": [" + sql + "]");
  }

  void fillMixed(const MixedColumn& c, const std::vector<Value>& values) {
    std::string rows;
    for (std::size_t i = 0; i < values.size(); ++i) {
      rows += std::string(rows.empty() ? "" : ", ") + "\"INSERT INTO " + c.table + " (" + c.key + ", " + c.name +
              ") VALUES (" + std::to_string(i + 1) + ", '" + jsonText(values[i].data) + "')\"";
    }
    database("\"sql\": [" + rows + "]");
  }

  // Every value of a column in one way of reading, on a statement of its own.
  void readPass(const Mixed& m, const MixedColumn& c, const std::vector<Value>& values, const NarrowClient& client,
                long part, bool fromHost, SQLSMALLINT cType = SQL_C_CHAR) {
    const std::string where = std::to_string(m.ccsid) + " " + c.declared + " / " + client.label + " / " +
                              cTypeName(cType) + " / " +
                              (part == 0  ? "bound, a buffer that holds it"
                               : part < 0 ? "bound, a buffer of half its length"
                                          : "SQLGetData in parts of " + std::to_string(part) + " bytes" +
                                                (fromHost ? ", each read from the host" : ""));
    odbclob::setKeptLobLimitForTesting(fromHost ? 8 : 0);
    SQLHSTMT s = SQL_NULL_HANDLE;
    ASSERT_EQ(odbcapi::SQLAllocHandle(SQL_HANDLE_STMT, connectionOf(client), &s), SQL_SUCCESS);
    const SQLRETURN rc = execDirect(s, "SELECT " + c.name + " FROM " + c.table + " ORDER BY " + c.key);
    if (rc != SQL_SUCCESS) {
      fault(where, "the query answered " + std::to_string(rc) + " " + states(SQL_HANDLE_STMT, s));
    } else {
      for (const Value& v : values) {
        Target t = expectedRead(m, c, v.data, client, cType);
        t.noTotal = fromHost;
        const Client kind = client.setup == Setup::Utf8 ? Client::Utf8 : Client::Ascii;
        const std::string problem = part > 0 ? readInParts(s, t, part) : readBound(s, c.column, kind, t, part == 0);
        if (!problem.empty()) fault(where + " / " + v.label, problem);
      }
    }
    odbcapi::SQLFreeHandle(SQL_HANDLE_STMT, s);
  }

  // One value bound into buffers of every length from 1 to a byte past its
  // client text: the cut falls before, inside and after every double-byte
  // run, next to each shift byte of the host's text.
  void readEveryLength(const Mixed& m, const MixedColumn& c, const Value& v, const NarrowClient& client) {
    const Target t = expectedRead(m, c, v.data, client);
    const long longest = static_cast<long>(t.bytes.size()) + 2;
    std::string rows;
    for (long k = 1; k <= longest; ++k) {
      rows += std::string(rows.empty() ? "" : ", ") + "\"INSERT INTO " + c.table + " (" + c.key + ", " + c.name +
              ") VALUES (" + std::to_string(100 + k) + ", '" + jsonText(v.data) + "')\"";
    }
    database("\"sql\": [" + rows + "]");
    SQLHSTMT s = SQL_NULL_HANDLE;
    ASSERT_EQ(odbcapi::SQLAllocHandle(SQL_HANDLE_STMT, connectionOf(client), &s), SQL_SUCCESS);
    if (execDirect(s, "SELECT " + c.name + " FROM " + c.table + " WHERE " + c.key + " > 100 ORDER BY " + c.key) !=
        SQL_SUCCESS) {
      fault(std::to_string(m.ccsid) + " " + c.declared, "the query answered " + states(SQL_HANDLE_STMT, s));
    } else {
      const Client kind = client.setup == Setup::Utf8 ? Client::Utf8 : Client::Ascii;
      for (long k = 1; k <= longest; ++k) {
        const std::string problem = readBoundInto(s, c.column, kind, t, k);
        if (!problem.empty()) {
          fault(std::to_string(m.ccsid) + " " + c.declared + " / " + client.label + " / " + v.label + " / bound into " +
                    std::to_string(k) + " bytes",
                problem);
        }
      }
    }
    odbcapi::SQLFreeHandle(SQL_HANDLE_STMT, s);
    database("\"sql\": [\"DELETE FROM " + c.table + " WHERE " + c.key + " > 100\"]");
  }

  SQLHDBC latin1Keyword_ = SQL_NULL_HANDLE;
  SQLHDBC latin1Locale_ = SQL_NULL_HANDLE;
};

// ---- reads ----

TEST_F(MixedSbcsMatrix, SingleByteClientsReadMixedTextCharacterByCharacterNeverItsShiftBytes) {
  std::vector<MixedColumn> all;
  for (const Mixed& m : kMixed) {
    for (Kind k : kKinds) all.push_back(mixedColumn(m, k));
  }
  createTables(all);
  const NarrowClient clients[] = {kAsciiClient, kLatin1Keyword, kLatin1Locale};
  std::size_t at = 0;
  for (const Mixed& m : kMixed) {
    const Alphabet a = alphabetOf(m);
    ASSERT_FALSE(a.latinDouble.empty() || a.latinSingle.empty() || a.ideograph1.empty() || a.ideograph2.empty())
        << m.ccsid << ": no character of a kind";
    for (Kind k : kKinds) {
      const MixedColumn& c = all[at++];
      const std::vector<Value> values = valuesOf(a, k == Kind::Char);
      fillMixed(c, values);
      for (const NarrowClient& client : clients) {
        // Every way for VARCHAR and the CLOB behind a locator; bound whole,
        // cut and one part size for the others, whose conversion is the same
        // (the locale's client: bound and parts of 2 bytes, its code set
        // being the keyword's).
        std::vector<long> parts = {0, -1, 2, 3, 4, 5};
        if (k == Kind::Char || k == Kind::ClobInline) parts = {0, -1, 3};
        if (client.setup == Setup::Latin1Locale && k != Kind::Varchar) parts = {0, 2};
        for (long part : parts) {
          readPass(m, c, values, client, part, false);
          if (HasFatalFailure()) return;
        }
        if (k == Kind::ClobLocator && client.setup != Setup::Latin1Locale) {
          for (long part : {2L, 3L}) readPass(m, c, values, client, part, true);
        }
        if (k == Kind::Varchar && client.setup != Setup::Latin1Locale) readEveryLength(m, c, values[2], client);
        if (HasFatalFailure()) return;
      }
      // Every code set reads as UTF-8 and as UTF-16 too.
      if (k == Kind::Varchar || k == Kind::ClobLocator) {
        readPass(m, c, values, kUtf8Client, 0, false);
        readPass(m, c, values, kUtf8Client, 2, false);
        readPass(m, c, values, kAsciiClient, 0, false, SQL_C_WCHAR);
        if (HasFatalFailure()) return;
      }
    }
  }
}

// ---- writes ----

// How a value is sent: bound whole (part 0) or with SQLPutData in parts of
// `part` bytes; through a locator where the host describes the CLOB's
// marker so.
struct Send {
  long part;
  bool locator;
};

std::string sendName(const Send& w) {
  return (w.part == 0 ? std::string("bound whole") : "SQLPutData in parts of " + std::to_string(w.part) + " bytes") +
         (w.locator ? ", through a locator" : "");
}

class MixedSbcsWrites : public MixedSbcsMatrix {
 protected:
  struct Sent {
    const MixedColumn* column;
    SQLINTEGER key;
    std::string cell;
    std::optional<std::string> stored;  // what the table must hold, nullopt: refused with 22018
  };

  // Values sent by a client on one prepared statement; what each row must
  // hold is noted.
  void send(const Mixed& m, const MixedColumn& c, const NarrowClient& client, const Send& w,
            const std::vector<Value>& values, SQLSMALLINT cType = SQL_C_CHAR) {
    if (w.locator != locatorMarkers_) {
      host.command(std::string(R"("cmd": "procedure", "lob_markers": ")") + (w.locator ? "locator" : "inline") + "\"");
      locatorMarkers_ = w.locator;
    }
    SQLHSTMT s = SQL_NULL_HANDLE;
    ASSERT_EQ(odbcapi::SQLAllocHandle(SQL_HANDLE_STMT, connectionOf(client), &s), SQL_SUCCESS);
    ASSERT_EQ(prepare(s, "INSERT INTO " + c.table + " (" + c.key + ", " + c.name + ") VALUES (?, ?)"), SQL_SUCCESS)
        << states(SQL_HANDLE_STMT, s);
    for (const Value& v : values) {
      const std::string cell = std::to_string(m.ccsid) + " " + c.declared + " / " + client.label + " / " +
                               cTypeName(cType) + " / " + sendName(w) + " / " + v.label;
      // The client's bytes: each character in its code set (UTF-16 for wide
      // text); a value with a character it lacks cannot be written at all.
      std::string bytes;
      bool hostHoldsAll = true;
      bool clientHoldsAll = true;
      for (const std::string& ch : characters(v.data)) {
        const std::optional<std::string> mine =
            cType == SQL_C_WCHAR ? std::optional<std::string>(utf16(ch)) : clientCharacter(client, ch);
        clientHoldsAll = clientHoldsAll && mine.has_value();
        bytes += mine.value_or("");
        hostHoldsAll = hostHoldsAll && hostCharacter(m.iconvName, ch).has_value();
      }
      if (!clientHoldsAll) continue;
      SQLINTEGER key = ++lastKey_;
      SQLLEN keyLength = sizeof key;
      SQLLEN length = w.part == 0 ? static_cast<SQLLEN>(bytes.size()) : SQL_DATA_AT_EXEC;
      odbcapi::SQLBindParameter(s, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &key, 0, &keyLength);
      odbcapi::SQLBindParameter(s, 2, SQL_PARAM_INPUT, cType, c.column.sqlType, c.column.size, 0, bytes.data(),
                                static_cast<SQLLEN>(bytes.size()), &length);
      SQLRETURN rc = odbcapi::SQLExecute(s);
      SQLPOINTER token = nullptr;
      if (rc == SQL_NEED_DATA) {
        rc = odbcapi::SQLParamData(s, &token);
        for (std::size_t at = 0; rc == SQL_NEED_DATA && at < bytes.size(); at += static_cast<std::size_t>(w.part)) {
          const std::size_t n = std::min(bytes.size() - at, static_cast<std::size_t>(w.part));
          const SQLRETURN put = odbcapi::SQLPutData(s, bytes.data() + at, static_cast<SQLLEN>(n));
          if (put != SQL_SUCCESS) rc = put;
        }
        if (bytes.empty() && rc == SQL_NEED_DATA) odbcapi::SQLPutData(s, bytes.data(), 0);
        if (rc == SQL_NEED_DATA) rc = odbcapi::SQLParamData(s, &token);
      }
      const std::string told = states(SQL_HANDLE_STMT, s);
      if (hostHoldsAll && rc != SQL_SUCCESS) {
        fault(cell, "answered " + std::to_string(rc) + " " + told);
      } else if (!hostHoldsAll && (rc != SQL_ERROR || told.rfind("22018", 0) != 0)) {
        fault(cell, "a character the host's code set lacks: answered " + std::to_string(rc) + " " + told +
                        ", 22018 expected");
      }
      if (rc != SQL_SUCCESS) odbcapi::SQLCancel(s);
      sent_.push_back({&c, key, cell, hostHoldsAll ? std::optional<std::string>(v.data) : std::nullopt});
    }
    odbcapi::SQLFreeHandle(SQL_HANDLE_STMT, s);
  }

  // What each table holds, against what was sent.
  void checkStored() {
    std::map<const MixedColumn*, std::map<long long, std::string>> held;
    for (const Sent& x : sent_) {
      if (held.find(x.column) == held.end()) {
        Column named = x.column->column;
        named.table = x.column->table.c_str();
        named.key = x.column->key.c_str();
        named.name = x.column->name.c_str();
        held[x.column] = stored(named);
      }
      const std::map<long long, std::string>& rows = held[x.column];
      const auto it = rows.find(x.key);
      if (!x.stored && it != rows.end()) {
        fault(x.cell, "refused, yet the table holds '" + it->second + "'");
      } else if (x.stored && it == rows.end()) {
        fault(x.cell, "no row stored");
      } else if (x.stored && it->second != *x.stored) {
        fault(x.cell, "stored '" + it->second + "' (" + hexOf(it->second) + "), sent '" + *x.stored + "'");
      }
    }
  }

  SQLINTEGER lastKey_ = 0;
  bool locatorMarkers_ = false;
  std::vector<Sent> sent_;
};

TEST_F(MixedSbcsWrites, SingleByteClientsWriteMixedTextWithShiftBytesAndARefusedCharacterStoresNothing) {
  std::vector<MixedColumn> all;
  for (const Mixed& m : kMixed) {
    for (Kind k : kKinds) all.push_back(mixedColumn(m, k));
  }
  createTables(all);
  const NarrowClient clients[] = {kAsciiClient, kLatin1Keyword, kLatin1Locale, kUtf8Client};
  std::size_t at = 0;
  for (const Mixed& m : kMixed) {
    const Alphabet a = alphabetOf(m);
    std::vector<Value> values = {
        {"'abc'", "abc"},
        {"'a', Latin-1 double-byte, 'b', Latin-1 single-byte, Latin-1 double-byte",
         "a" + a.latinDouble + "b" + a.latinSingle + a.latinDouble},
        {"Latin-1 double-byte alone", a.latinDouble},
        {"empty", ""},
    };
    if (!a.latinLacking.empty()) {
      values.push_back({"'a', a Latin-1 character the code set lacks, 'b'", "a" + a.latinLacking + "b"});
    }
    for (Kind k : kKinds) {
      const MixedColumn& c = all[at++];
      for (const NarrowClient& client : clients) {
        // Every part size for VARCHAR and through a locator by the Latin-1
        // client of the keyword; fewer for the others, whose conversions are
        // the same (the locale's client and the UTF-8 one into VARCHAR and
        // through a locator only).
        const bool locator = k == Kind::ClobLocator;
        const bool others = client.setup == Setup::Latin1Locale || client.setup == Setup::Utf8;
        if (others && k != Kind::Varchar && !locator) continue;
        std::vector<Send> ways = {{0, false}};
        switch (client.setup) {
          case Setup::Latin1Keyword:
            if (k == Kind::Varchar)
              ways.insert(ways.end(), {{1, false}, {2, false}, {3, false}, {4, false}, {5, false}});
            else if (locator)
              ways.insert(ways.end(), {{0, true}, {1, true}, {2, true}, {3, true}, {4, true}, {5, true}});
            else
              ways.push_back({2, false});
            break;
          case Setup::Ascii:
          case Setup::Latin1Locale:
            if (k == Kind::Varchar) ways.push_back({2, false});
            if (locator) ways.insert(ways.end(), {{0, true}, {3, true}});
            break;
          case Setup::Utf8: break;
        }
        for (const Send& w : ways) {
          send(m, c, client, w, values);
          if (HasFatalFailure()) return;
        }
      }
    }
  }
  checkStored();
}

// U+000E and U+000F in the application's text: in a mixed code set these
// bytes are the shift-out and shift-in themselves, never data (glibc's
// mixed converters put SUB for them, as for any character the code set
// lacks). Refused with 22018 and nothing stored, for narrow clients of every
// kind and wide text, bound whole, in parts and through a locator; what is
// no shift control beside them is stored.
TEST_F(MixedSbcsWrites, ShiftOutAndShiftInInTheApplicationsTextAreRefusedWith22018IntoMixedText) {
  const Mixed mixed[] = {{930, "CP930"}, {937, "CP937"}, {1399, "CP1399"}};
  std::vector<MixedColumn> all;
  for (const Mixed& m : mixed) {
    for (Kind k : {Kind::Varchar, Kind::ClobLocator}) all.push_back(mixedColumn(m, k));
  }
  createTables(all);
  struct Writer {
    NarrowClient client;
    SQLSMALLINT cType;
  };
  const Writer writers[] = {{kAsciiClient, SQL_C_CHAR},   {kLatin1Keyword, SQL_C_CHAR}, {kLatin1Locale, SQL_C_CHAR},
                            {kUtf8Client, SQL_C_CHAR},    {kAsciiClient, SQL_C_WCHAR}};
  std::size_t at = 0;
  for (const Mixed& m : mixed) {
    const std::string ideograph = "\xE6\x97\xA5";  // '日', double-byte in each of them
    const std::vector<Value> values = {{"'a' U+000E 'z'", "a\x0Ez"},
                                       {"'a' U+000F 'z'", "a\x0Fz"},
                                       {"an ideograph, U+000F", ideograph + "\x0F"},
                                       {"U+000E, an ideograph, U+000F", "\x0E" + ideograph + "\x0F"},
                                       {"'az', an ideograph", "az" + ideograph}};
    for (Kind k : {Kind::Varchar, Kind::ClobLocator}) {
      const MixedColumn& c = all[at++];
      const std::vector<Send> ways = k == Kind::Varchar ? std::vector<Send>{{0, false}, {1, false}}
                                                        : std::vector<Send>{{0, true}, {2, true}};
      for (const Writer& w : writers) {
        for (const Send& way : ways) {
          send(m, c, w.client, way, values, w.cType);
          if (HasFatalFailure()) return;
        }
      }
    }
  }
  checkStored();
}

// ---- single-byte host text ----

// '€' of CCSID 1140, which Latin-1 lacks, and Latin-1's '¤', which CCSID
// 1140 lacks (the euro sign took its place): told with 22018 as to the
// other clients, never handed out or stored as SUB with success. And an
// empty value bound as wide text into one byte: no room for its terminator.
TEST_F(MixedSbcsWrites, ACharacterCcsid1140OrLatin1LacksIsToldWith22018) {
  MixedColumn c;
  c.table = "SB_1140";
  c.key = "K_1140";
  c.name = "V_1140";
  c.declared = "VARCHAR(40) CCSID 1140";
  c.column.family = Family::Text37;
  c.column.sqlType = SQL_VARCHAR;
  c.column.size = 40;
  createTables({c});
  const Mixed ebcdic1140{1140, "CP1140"};
  const std::vector<Value> values = {{"'\xE2\x82\xAC"
                                      "ab'",
                                      "\xE2\x82\xAC"
                                      "ab"},
                                     {"'a\xC3\xA9\xE2\x82\xAC'", "a\xC3\xA9\xE2\x82\xAC"},
                                     {"empty", ""}};
  fillMixed(c, values);
  for (const NarrowClient& client : {kLatin1Keyword, kLatin1Locale, kAsciiClient}) {
    for (long part : {0L, -1L, 2L, 3L}) readPass(ebcdic1140, c, values, client, part, false);
  }
  lastKey_ = 100;  // behind the rows read above
  for (const NarrowClient& client : {kLatin1Keyword, kLatin1Locale}) {
    for (long part : {0L, 1L}) {
      send(ebcdic1140, c, client, {part, false},
           {{"'a\xC2\xA4"
             "b'",
             "a\xC2\xA4"
             "b"},
            {"'a\xC3\xA9"
             "b'",
             "a\xC3\xA9"
             "b"}});
    }
  }
  checkStored();

  // The empty value (key 3) as SQL_C_WCHAR into a buffer of one byte.
  SQLHSTMT s = SQL_NULL_HANDLE;
  ASSERT_EQ(odbcapi::SQLAllocHandle(SQL_HANDLE_STMT, dbc, &s), SQL_SUCCESS);
  ASSERT_EQ(execDirect(s, "SELECT V_1140 FROM SB_1140 WHERE K_1140 = 3"), SQL_SUCCESS);
  const BoundRead got = fetchBound(s, SQL_C_WCHAR, 1);
  EXPECT_EQ(got.problem, "");
  EXPECT_EQ(got.rc, SQL_SUCCESS_WITH_INFO) << got.diag;
  EXPECT_TRUE(onlyWarns(got.diag, "01004")) << got.diag;
  EXPECT_EQ(got.indicator, 0);
  odbcapi::SQLFreeHandle(SQL_HANDLE_STMT, s);
}

}  // namespace
}  // namespace roundtrip
