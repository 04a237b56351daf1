// LOB values through a locator beside the same values with the rows or
// gathered by the driver: whatever way the host describes a LOB, the
// application sees one behaviour.
//
// Writing: a value with a character CCSID 37 lacks, sent with SQLPutData
// into a CLOB of CCSID 37 whose marker the host describes as a locator (each
// part written through it at once) or inline (the parts gathered and
// converted at the end). A part refused on the way ends the dialogue, as
// the driver manager ends it after an error of SQLPutData: later parts and
// SQLParamData are out of sequence (HY010), a cancel finds nothing to end;
// gathered, the value is refused by SQLParamData (22018). Either way no row
// is stored and the statement runs again. What the table holds is read from
// the host itself.
//
// Reading: DBCLOB values (UTF-16, characters beyond U+FFFF among them) of a
// DBCLOB(1M), which the host hands out through locators, and of a
// DBCLOB(16K), which comes with the rows, bound as SQL_C_BINARY (raw host
// bytes, cut at any byte), SQL_C_WCHAR and SQL_C_CHAR (cut on whole
// characters, never inside a surrogate pair) into buffers of every small
// size, each compared with what iconv computes from the value: the bytes,
// the length told and the one 01004 of a cut, nothing written past the
// buffer.
#include <algorithm>
#include <string>
#include <vector>

#include "roundtrip_fixture.hpp"

namespace roundtrip {
namespace {

class LocatorMatrix : public RoundTripTest {};

// ---- a part refused on its way through the locator ----

enum class End {
  ParamData,      // SQLParamData straight after the refused part
  RestThenParam,  // the remaining parts, then SQLParamData
  Cancel,         // SQLCancel
};

const char* name(End e) {
  switch (e) {
    case End::ParamData: return "SQLParamData at once";
    case End::RestThenParam: return "the rest of the parts, then SQLParamData";
    case End::Cancel: return "SQLCancel";
  }
  return "?";
}

TEST_F(LocatorMatrix, APartRefusedThroughALocatorFailsTheValueAsItsGatheredPartsDo) {
  const Column* clob = nullptr;
  for (const Column& c : columns()) {
    if (std::string(c.table) == "RT_M37") clob = &c;
  }
  ASSERT_NE(clob, nullptr);
  struct Way {
    Client client;
    SQLSMALLINT cType;
    long part;
  };
  // Narrow text of a UTF-8 client in parts of a byte (a character's bytes
  // held back until it is whole), two bytes and one part; wide text a unit
  // at a time and in one part.
  const Way ways[] = {{Client::Utf8, SQL_C_CHAR, 1},
                      {Client::Utf8, SQL_C_CHAR, 2},
                      {Client::Utf8, SQL_C_CHAR, 100},
                      {Client::Ascii, SQL_C_WCHAR, 2},
                      {Client::Ascii, SQL_C_WCHAR, 100}};
  // '中' has no form in CCSID 37: first, and after a character that was
  // already written through the locator.
  const Value values[] = {{"'\xE4\xB8\xAD" "a'", kZhong + "a"}, {"'a\xE4\xB8\xAD'", "a" + kZhong}};
  std::vector<SQLINTEGER> refusedKeys;
  std::vector<SQLINTEGER> goodKeys;
  SQLINTEGER lastKey = 0;
  for (bool locator : {true, false}) {
    host.command(std::string(R"("cmd": "procedure", "lob_markers": ")") + (locator ? "locator" : "inline") + "\"");
    for (const Way& w : ways) {
      SQLHSTMT s = SQL_NULL_HANDLE;
      ASSERT_EQ(odbcapi::SQLAllocHandle(SQL_HANDLE_STMT, connection(w.client), &s), SQL_SUCCESS);
      ASSERT_EQ(prepare(s, "INSERT INTO RT_M37 (K_M37, V_M37) VALUES (?, ?)"), SQL_SUCCESS)
          << states(SQL_HANDLE_STMT, s);
      for (const Value& v : values) {
        for (End end : {End::ParamData, End::RestThenParam, End::Cancel}) {
          const std::string cell = std::string(locator ? "through a locator" : "gathered") + " / " + name(w.client) +
                                   " / " + cTypeName(w.cType) + " in parts of " + std::to_string(w.part) + " / " +
                                   v.label + " / " + name(end);
          std::string bytes = *applicationBytes(*clob, v.data, w.client, w.cType);
          SQLINTEGER key = ++lastKey;
          SQLLEN keyLength = sizeof key;
          SQLLEN length = SQL_DATA_AT_EXEC;
          ASSERT_EQ(odbcapi::SQLBindParameter(s, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &key, 0,
                                              &keyLength),
                    SQL_SUCCESS);
          ASSERT_EQ(odbcapi::SQLBindParameter(s, 2, SQL_PARAM_INPUT, w.cType, clob->sqlType, clob->size, 0,
                                              bytes.data(), static_cast<SQLLEN>(bytes.size()), &length),
                    SQL_SUCCESS);
          SQLRETURN rc = odbcapi::SQLExecute(s);
          SQLPOINTER token = nullptr;
          if (rc == SQL_NEED_DATA) rc = odbcapi::SQLParamData(s, &token);
          if (rc != SQL_NEED_DATA) {
            fault(cell, "the dialogue did not begin: " + std::to_string(rc) + " " + states(SQL_HANDLE_STMT, s));
            continue;
          }
          bool refused = false;
          for (std::size_t at = 0; at < bytes.size(); at += static_cast<std::size_t>(w.part)) {
            const std::size_t n = std::min(bytes.size() - at, static_cast<std::size_t>(w.part));
            const SQLRETURN put = odbcapi::SQLPutData(s, bytes.data() + at, static_cast<SQLLEN>(n));
            if (put == SQL_SUCCESS) continue;
            const std::string told = states(SQL_HANDLE_STMT, s);
            if (refused) {
              // The refused part ended the dialogue.
              if (put != SQL_ERROR || told.rfind("HY010", 0) != 0) {
                fault(cell, "a part after the refused one answered " + std::to_string(put) + " " + told);
              }
              continue;
            }
            if (put != SQL_ERROR || told.rfind("22018", 0) != 0) {
              fault(cell, "a part answered " + std::to_string(put) + " " + told);
            }
            refused = true;
            if (end != End::RestThenParam) break;
          }
          if (end == End::Cancel) {
            if (odbcapi::SQLCancel(s) != SQL_SUCCESS) fault(cell, "SQLCancel: " + states(SQL_HANDLE_STMT, s));
          } else {
            // A part refused ended the dialogue, as the driver manager ends
            // it; a value gathered whole is refused when its end comes.
            const char* const expected = refused ? "HY010" : "22018";
            const SQLRETURN last = odbcapi::SQLParamData(s, &token);
            const std::string told = states(SQL_HANDLE_STMT, s);
            if (last != SQL_ERROR || told.rfind(expected, 0) != 0) {
              fault(cell, std::string(refused ? "after a refused part, " : "") + "SQLParamData answered " +
                              std::to_string(last) + " " + told + ", " + expected + " expected");
              if (last == SQL_NEED_DATA) odbcapi::SQLCancel(s);
            }
          }
          refusedKeys.push_back(key);
          // The dialogue is over: the statement runs again.
          std::string ok = *applicationBytes(*clob, "ok", w.client, w.cType);
          key = ++lastKey;
          length = static_cast<SQLLEN>(ok.size());
          ASSERT_EQ(odbcapi::SQLBindParameter(s, 2, SQL_PARAM_INPUT, w.cType, clob->sqlType, clob->size, 0,
                                              ok.data(), length, &length),
                    SQL_SUCCESS);
          rc = odbcapi::SQLExecute(s);
          if (rc != SQL_SUCCESS) {
            fault(cell, "the next execute answered " + std::to_string(rc) + " " + states(SQL_HANDLE_STMT, s));
          } else {
            goodKeys.push_back(key);
          }
        }
      }
      odbcapi::SQLFreeHandle(SQL_HANDLE_STMT, s);
    }
  }
  const std::map<long long, std::string> held = stored(*clob);
  for (SQLINTEGER k : refusedKeys) {
    const auto it = held.find(k);
    if (it != held.end()) fault("key " + std::to_string(k), "a row was stored for a refused value: '" + it->second + "'");
  }
  for (SQLINTEGER k : goodKeys) {
    const auto it = held.find(k);
    if (it == held.end() || it->second != "ok") fault("key " + std::to_string(k), "the value after it is not stored");
  }
}

// ---- DBCLOBs bound through a locator ----

struct GraphicColumn {
  const char* label;
  const char* table;
  const char* key;
  const char* name;
  const char* declared;
  bool locator;
};

const GraphicColumn kGraphicColumns[] = {{"DBCLOB(1M) by locator", "RT_GM", "K_GM", "V_GM", "DBCLOB(1M)", true},
                                         {"DBCLOB(16K) inline", "RT_GL", "K_GL", "V_GL", "DBCLOB(16K)", false}};

// What a buffer of `length` bytes bound as `cType` must hold of a DBCLOB
// value (UTF-8 here): the bytes before any terminator, whether it is cut.
struct Expected {
  std::string bytes;
  std::size_t whole = 0;  // the value's length in the C type
  bool cut = false;
  std::size_t terminator = 0;
};

Expected expected(const std::string& text, SQLSMALLINT cType, long length) {
  Expected e;
  std::string all;
  if (cType == SQL_C_BINARY) {
    all = iconvert("UTF-16BE", "UTF-8", text);
  } else if (cType == SQL_C_WCHAR) {
    all = utf16(text);
    e.terminator = 2;
  } else {
    all = text;
    e.terminator = 1;
  }
  e.whole = all.size();
  const std::size_t room =
      static_cast<std::size_t>(length) < e.terminator ? 0 : static_cast<std::size_t>(length) - e.terminator;
  std::size_t take = std::min(room, all.size());
  if (cType == SQL_C_WCHAR) {
    take &= ~static_cast<std::size_t>(1);
    // Never the first unit of a pair without the second.
    if (take < all.size() && take >= 2) {
      const unsigned unit = static_cast<unsigned char>(all[take - 2]) | static_cast<unsigned char>(all[take - 1]) << 8;
      if (unit >= 0xD800 && unit <= 0xDBFF) take -= 2;
    }
  } else if (cType == SQL_C_CHAR) {
    while (take < all.size() && take > 0 && (static_cast<unsigned char>(all[take]) & 0xC0) == 0x80) --take;
  }
  e.bytes = all.substr(0, take);
  e.cut = take < all.size();
  return e;
}

TEST_F(LocatorMatrix, ADbclobBoundThroughALocatorIsCutAsTheSameValueInline) {
  std::vector<Value> values = {{"empty", ""},
                               {"'ab'", "ab"},
                               {"'\xF0\x9F\x98\x80'", kGrin},
                               {"'a\xF0\x9F\x98\x80" "b'", "a" + kGrin + "b"},
                               {"'\xE4\xB8\xAD\xF0\x9F\x98\x80" "a'", kZhong + kGrin + "a"},
                               {"'ab\xE4\xB8\xAD' x 10", cycle({"a", "b", kZhong}, 30)},
                               {"'a\xF0\x9F\x98\x80' x 10", cycle({"a", kGrin}, 20)}};
  std::string inserts;
  for (const GraphicColumn& g : kGraphicColumns) {
    inserts += std::string(inserts.empty() ? "" : ", ") + "\"CREATE TABLE " + g.table + " (" + g.key + " INTEGER, " +
               g.name + " " + g.declared + ")\"";
    for (std::size_t i = 0; i < values.size(); ++i) {
      inserts += std::string(", \"INSERT INTO ") + g.table + " VALUES (" + std::to_string(i + 1) + ", '" +
                 jsonText(values[i].data) + "')\"";
    }
  }
  database("\"sql\": [" + inserts + "]");
  struct Read {
    Client client;
    SQLSMALLINT cType;
    std::vector<long> lengths;
  };
  // Odd lengths cut raw bytes inside a unit and wide text between the
  // bytes of one; 4, 6 and 8 bytes of wide text end inside pairs.
  const Read reads[] = {{Client::Ascii, SQL_C_BINARY, {1, 2, 3, 4, 5, 6, 7, 9, 64}},
                        {Client::Ascii, SQL_C_WCHAR, {2, 3, 4, 5, 6, 7, 8, 10, 12, 64}},
                        {Client::Utf8, SQL_C_CHAR, {1, 2, 3, 4, 5, 6, 8, 64}},
                        {Client::Ascii, SQL_C_CHAR, {1, 2, 3, 64}}};
  for (const GraphicColumn& g : kGraphicColumns) {
    for (const Read& r : reads) {
      for (long length : r.lengths) {
        const std::string where = std::string(g.label) + " / " + name(r.client) + " / " + cTypeName(r.cType) +
                                  " bound into " + std::to_string(length) + " bytes";
        SQLHSTMT s = SQL_NULL_HANDLE;
        ASSERT_EQ(odbcapi::SQLAllocHandle(SQL_HANDLE_STMT, connection(r.client), &s), SQL_SUCCESS);
        std::string keys;
        std::vector<const Value*> rows;
        for (std::size_t i = 0; i < values.size(); ++i) {
          // An ASCII client reads only ASCII text narrow.
          if (r.cType == SQL_C_CHAR && r.client == Client::Ascii && !isAscii(values[i].data)) continue;
          keys += (keys.empty() ? "" : ", ") + std::to_string(i + 1);
          rows.push_back(&values[i]);
        }
        std::vector<char> buffer(static_cast<std::size_t>(length) + 8);
        SQLLEN indicator = 0;
        ASSERT_EQ(odbcapi::SQLBindCol(s, 1, r.cType, buffer.data(), length, &indicator), SQL_SUCCESS);
        const std::string sql = std::string("SELECT ") + g.name + " FROM " + g.table + " WHERE " + g.key + " IN (" +
                                keys + ") ORDER BY " + g.key;
        if (execDirect(s, sql) != SQL_SUCCESS) {
          fault(where, "the query answered " + states(SQL_HANDLE_STMT, s));
          odbcapi::SQLFreeHandle(SQL_HANDLE_STMT, s);
          continue;
        }
        for (const Value* v : rows) {
          const std::string cell = where + " / " + v->label;
          std::fill(buffer.begin(), buffer.end(), '#');
          indicator = 12345;
          const SQLRETURN rc = odbcapi::SQLFetch(s);
          const std::string told = states(SQL_HANDLE_STMT, s);
          const Expected e = expected(v->data, r.cType, length);
          if (!SQL_SUCCEEDED(rc)) {
            fault(cell, "SQLFetch answered " + std::to_string(rc) + " " + told);
            continue;
          }
          if (std::string(buffer.data() + length, 8) != std::string(8, '#')) fault(cell, "written past its buffer");
          std::string problem;
          if (e.cut != (rc == SQL_SUCCESS_WITH_INFO && told.find("01004") != std::string::npos)) {
            problem += (e.cut ? "cut without 01004 (" : "not cut, answered (") + told + "); ";
          } else if (e.cut && told.find("01004") != told.rfind("01004")) {
            problem += "01004 told more than once (" + told + "); ";
          }
          // Narrow text through a locator may not know the whole length of
          // a cut value without reading the rest of it (SQL_NO_TOTAL).
          const bool noTotal = g.locator && r.cType == SQL_C_CHAR && e.cut && indicator == SQL_NO_TOTAL;
          if (indicator != static_cast<SQLLEN>(e.whole) && !noTotal) {
            problem += "length " + std::to_string(indicator) + ", the value has " + std::to_string(e.whole) + "; ";
          }
          const bool roomForTerminator = static_cast<std::size_t>(length) >= e.bytes.size() + e.terminator;
          const std::string want = e.bytes + (roomForTerminator ? std::string(e.terminator, '\0') : std::string());
          const std::string got(buffer.data(), std::min(want.size(), static_cast<std::size_t>(length)));
          if (got != want) {
            problem += "holds " + hexOf(got.substr(0, 24)) + ", expected " + hexOf(want.substr(0, 24)) + "; ";
          }
          if (r.cType == SQL_C_BINARY && want.size() < static_cast<std::size_t>(length) &&
              buffer[want.size()] != '#') {
            problem += "wrote past the value's bytes; ";
          }
          if (!problem.empty()) fault(cell, problem);
        }
        odbcapi::SQLFreeHandle(SQL_HANDLE_STMT, s);
      }
    }
  }
}

}  // namespace
}  // namespace roundtrip
