// Every column kind written through the driver by an ASCII and by a UTF-8
// client as SQL_C_CHAR, SQL_C_WCHAR and SQL_C_BINARY: bound whole, and with
// SQLPutData in parts of 1, 2 and 100 bytes, gathered by the driver or
// written through a LOB locator part by part. The values put a NUL at the
// end of a part, split a character (and a surrogate pair, and a pair of
// hexadecimal digits) between parts, and reach 9,999, 10,000 and 20,000
// bytes. What the host's table holds afterwards is read from the host
// itself and compared byte for byte with the value computed here.
#include <algorithm>
#include <string>
#include <vector>

#include "roundtrip_fixture.hpp"

namespace roundtrip {
namespace {

// A NUL inside each value, never its last character (a NUL there would be
// the terminator of a toolkit's string).
std::vector<Value> shortValues(const Column& c) {
  const std::string nul(1, '\0');
  if (c.family == Family::Binary) return {{"41 00 FF", std::string("\x41\x00\xFF", 3)}};
  std::vector<Value> v = {{"'a\\0b'", "a" + nul + "b"}, {"'a\xC3\xA9\\0b'", "a" + kE + nul + "b"}};
  if (c.family == Family::Text1208) v.push_back({"'\xE4\xB8\xAD\\0\xF0\x9F\x98\x80" "b'", kZhong + nul + kGrin + "b"});
  return v;
}

// Values of a few hundred bytes: a NUL that ends the first 100-byte part
// of narrow text and of wide text, characters split at 100 bytes.
std::vector<Value> midValues(const Column& c) {
  const std::string nul(1, '\0');
  if (c.family == Family::Binary) {
    std::string bytes = binary(250);
    bytes[99] = '\0';
    bytes[100] = '\xFF';
    return {{"250 bytes, 00 at 99", bytes}};
  }
  std::vector<Value> v = {{"250 ASCII, NUL at 99", ascii(99) + nul + ascii(150)},
                          {"250 ASCII, NUL at 49", ascii(49) + nul + ascii(200)}};
  if (c.family == Family::Text1208) {
    v.push_back({"'a' and 60 '\xF0\x9F\x98\x80'", "a" + cycle({kGrin}, 60)});
  } else {
    v.push_back({"'a' and 149 '\xC3\xA9'", "a" + cycle({kE}, 149)});
  }
  return v;
}

// Values around 9,999 and 10,000 bytes; `across` only the one that reaches
// past both.
std::vector<Value> longValues(const Column& c, bool across) {
  if (c.fixed != 0 && c.fixed < 10001) return {};
  std::vector<std::size_t> lengths = {10001};
  if (!across) lengths = c.fixed != 0 ? std::vector<std::size_t>{9999, 10001} :
                                        std::vector<std::size_t>{9999, 10000, 10001, 20000};
  std::vector<Value> v;
  for (std::size_t n : lengths) {
    v.push_back(c.family == Family::Binary ? Value{std::to_string(n) + " bytes", binary(n)}
                                           : Value{std::to_string(n) + " ASCII", ascii(n)});
  }
  if (c.family == Family::Text1208) v.push_back({"5000 '\xC3\xA9' (10000 bytes)", cycle({kE}, 5000)});
  if (c.family == Family::Text37) v.push_back({"'a\xC3\xA9' x 5000", cycle({"a", kE}, 10000)});
  return v;
}

class RoundTripWrites : public RoundTripTest {
 protected:
  struct Expected {
    std::string cell;
    std::string bytes;
  };

  // The INSERTs of one column, client, C type and way of writing; each
  // value stored under a key of its own, what the table must hold noted.
  void pass(const Column& c, Client client, SQLSMALLINT cType, long part, const std::vector<Value>& values) {
    host.command(std::string(R"("cmd": "procedure", "lob_markers": ")") + (c.locator ? "locator" : "inline") + "\"");
    const std::string where = std::string(c.label) + " / " + name(client) + " / " + cTypeName(cType) + " / " +
                              (part == 0 ? std::string("bound whole") : "in parts of " + std::to_string(part) +
                                                                            " bytes");
    SQLHSTMT s = SQL_NULL_HANDLE;
    ASSERT_EQ(odbcapi::SQLAllocHandle(SQL_HANDLE_STMT, connection(client), &s), SQL_SUCCESS);
    if (prepare(s, std::string("INSERT INTO ") + c.table + " (" + c.key + ", " + c.name + ") VALUES (?, ?)") !=
        SQL_SUCCESS) {
      fault(where, "the prepare answered " + states(SQL_HANDLE_STMT, s));
      odbcapi::SQLFreeHandle(SQL_HANDLE_STMT, s);
      return;
    }
    for (const Value& v : values) {
      const std::optional<std::string> app = applicationBytes(c, v.data, client, cType);
      if (!app) continue;
      const std::string cell = where + " / " + v.label;
      SQLINTEGER key = ++lastKey_;
      SQLLEN keyLength = sizeof key;
      std::string bytes = *app;
      SQLLEN length = part == 0 ? static_cast<SQLLEN>(bytes.size()) : SQL_DATA_AT_EXEC;
      SQLRETURN rc = odbcapi::SQLBindParameter(s, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &key, 0,
                                               &keyLength);
      if (rc == SQL_SUCCESS) {
        rc = odbcapi::SQLBindParameter(s, 2, SQL_PARAM_INPUT, cType, c.sqlType, c.size, 0, bytes.data(),
                                       static_cast<SQLLEN>(bytes.size()), &length);
      }
      if (rc == SQL_SUCCESS) rc = odbcapi::SQLExecute(s);
      if (part != 0 && rc == SQL_NEED_DATA) {
        SQLPOINTER token = nullptr;
        rc = odbcapi::SQLParamData(s, &token);
        for (std::size_t at = 0; rc == SQL_NEED_DATA && at < bytes.size(); at += static_cast<std::size_t>(part)) {
          const SQLRETURN put = odbcapi::SQLPutData(
              s, bytes.data() + at, static_cast<SQLLEN>(std::min(bytes.size() - at, static_cast<std::size_t>(part))));
          if (put != SQL_SUCCESS) {
            rc = put;
            break;
          }
        }
        if (rc == SQL_NEED_DATA) rc = odbcapi::SQLParamData(s, &token);
      }
      if (rc != SQL_SUCCESS) {
        fault(cell, "answered " + std::to_string(rc) + " " + states(SQL_HANDLE_STMT, s));
        odbcapi::SQLCancel(s);  // ends a dialogue a refused part left open
        continue;
      }
      expected_[c.table][key] = {cell, v.data};
    }
    odbcapi::SQLFreeHandle(SQL_HANDLE_STMT, s);
  }

  // Every value written into a column is what its table holds.
  void compare(const Column& c) {
    const std::map<long long, std::string> held = stored(c);
    for (const auto& [key, e] : expected_[c.table]) {
      const auto it = held.find(key);
      if (it == held.end()) {
        fault(e.cell, "no row stored");
      } else if (it->second != e.bytes) {
        std::size_t at = 0;
        while (at < it->second.size() && at < e.bytes.size() && it->second[at] == e.bytes[at]) ++at;
        fault(e.cell, "stored " + std::to_string(it->second.size()) + " bytes for " + std::to_string(e.bytes.size()) +
                          ", the first difference at byte " + std::to_string(at));
      }
    }
  }

  SQLINTEGER lastKey_ = 0;
  std::map<std::string, std::map<long long, Expected>> expected_;
};

TEST_F(RoundTripWrites, EveryValueIsStoredWholeWrittenWholeOrInPartsOfEverySize) {
  for (std::size_t k = 0; k < columns().size(); ++k) {
    const Column& c = columns()[k];
    for (Client client : {Client::Ascii, Client::Utf8}) {
      for (SQLSMALLINT cType : {SQL_C_CHAR, SQL_C_WCHAR, SQL_C_BINARY}) {
        // Wide and binary values do not depend on the client's code set:
        // one client writes them, each client every other column.
        const bool primary = (client == Client::Ascii) == (k % 2 == 0);
        if (cType != SQL_C_CHAR && !primary) continue;
        std::vector<Value> all = shortValues(c);
        for (const Value& v : midValues(c)) all.push_back(v);
        for (const Value& v : longValues(c, false)) all.push_back(v);
        pass(c, client, cType, 0, all);
        // A 2-byte unit of wide text is never cut in two.
        if (cType != SQL_C_WCHAR) pass(c, client, cType, 1, shortValues(c));
        pass(c, client, cType, 2, shortValues(c));
        std::vector<Value> hundreds = midValues(c);
        for (const Value& v : longValues(c, true)) hundreds.push_back(v);
        pass(c, client, cType, 100, hundreds);
        if (HasFatalFailure()) return;
      }
    }
    compare(c);
  }
}

}  // namespace
}  // namespace roundtrip
