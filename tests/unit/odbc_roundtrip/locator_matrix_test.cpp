// LOB values through a locator beside the same values with the rows or
// gathered by the driver: whatever way the host describes a LOB, the
// application sees one behaviour.
//
// Writing: a value with a character CCSID 37 lacks, sent with SQLPutData
// into a CLOB of CCSID 37 whose marker the host describes as a locator (each
// part written through it at once) or inline (the parts gathered and
// converted at the end). A part refused on the way leaves the dialogue open,
// as the driver manager has it after an error of SQLPutData; whether the
// application then ends it with SQLParamData, with the rest of its parts
// first, or cancels it, no row is stored, SQLParamData answers 22018 as the
// gathered value's conversion does, and the statement runs again. What the
// table holds is read from the host itself.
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
            if (put != SQL_ERROR || told.rfind("22018", 0) != 0) {
              fault(cell, "a part answered " + std::to_string(put) + " " + told);
            }
            refused = true;
            if (end != End::RestThenParam) break;
          }
          if (end == End::Cancel) {
            if (odbcapi::SQLCancel(s) != SQL_SUCCESS) fault(cell, "SQLCancel: " + states(SQL_HANDLE_STMT, s));
          } else {
            const SQLRETURN last = odbcapi::SQLParamData(s, &token);
            const std::string told = states(SQL_HANDLE_STMT, s);
            if (last != SQL_ERROR || told.rfind("22018", 0) != 0) {
              fault(cell, std::string(refused ? "after a refused part, " : "") + "SQLParamData answered " +
                              std::to_string(last) + " " + told + ", 22018 expected");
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

}  // namespace
}  // namespace roundtrip
