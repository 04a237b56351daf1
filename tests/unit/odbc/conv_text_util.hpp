#pragma once
// What the host text conversion tests share: one value fetched through the
// dispatch into a guarded buffer, piece by piece as SQLGetData does, and
// glibc iconv as the oracle of code-page conversions.
#include <sqlext.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/build_config.hpp"
#include "support/test_support.hpp"

#include "conv_test_util.hpp"
#include "odbcconv.hpp"

namespace odbctest {

using Bytes = std::vector<unsigned char>;

inline Bytes bytesOf(const std::string& s) { return Bytes(s.begin(), s.end()); }

// glibc iconv of `in` from one charset to another; empty on failure.
inline std::string iconvOf(const std::string& in, const char* from, const char* to) {
  return tqztest::iconvText(in, from, to);
}

// Copies the generated conversion tables (mixed host code pages) into this
// process's install folder, before any converter of theirs is asked for:
// false when the build has none.
inline bool installConversionTables() {
#ifdef TQZ_ODBC_CONV_TABLES
  namespace fs = std::filesystem;
  static const bool done = [] {
    const fs::path dir = fs::path(tqz::platform::installDir()) / "conv_tables";
    std::error_code ec;
    fs::create_directories(dir, ec);
    for (const auto& e : fs::directory_iterator(TQZ_ODBC_CONV_TABLES, ec)) {
      if (e.path().extension() == ".tbl")
        fs::copy_file(e.path(), dir / e.path().filename(), fs::copy_options::overwrite_existing, ec);
    }
    return !ec;
  }();
  return done;
#else
  return false;
#endif
}

struct Piece {
  unsigned int rc = 0;
  SQLLEN out = 0;
  std::string states;
  std::string data;      // the bytes before the terminator (all n bytes when there is none)
  bool terminated = false;
  bool guardIntact = true;
};

class TextConvTest : public ConvTest {
 protected:
  // One call of odbcConvSQLtoC into a buffer of n bytes with guard bytes
  // behind it.
  Piece fetch(std::int16_t hostType, std::int16_t cType, const Bytes& value, SQLLEN n, COLUMN_INFO& host,
              COLUMN_INFO& app) {
    constexpr std::size_t kGuard = 16;
    std::vector<unsigned char> buffer(static_cast<std::size_t>(n) + kGuard, 0xEE);
    Piece p;
    p.out = -77;
    p.rc = odbcConvSQLtoC(stmt(), hostType, cType, value.empty() ? nullptr : value.data(), buffer.data(),
                          static_cast<SQLLEN>(value.size()), n, host, app, p.out);
    p.states = takeStates();
    for (std::size_t i = static_cast<std::size_t>(n); i < buffer.size(); ++i) p.guardIntact &= buffer[i] == 0xEE;
    const std::size_t unit = cType == SQL_C_WCHAR ? 2 : 1;
    std::size_t end = 0;
    while (end + unit <= static_cast<std::size_t>(n)) {
      bool zero = true;
      for (std::size_t k = 0; k < unit; ++k) zero &= buffer[end + k] == 0;
      if (zero) {
        p.terminated = true;
        break;
      }
      end += unit;
    }
    p.data.assign(reinterpret_cast<const char*>(buffer.data()), end);
    return p;
  }

  // The whole value fetched piecewise until the counter passes its end (the
  // value's bytes behind a length prefix of `prefix` bytes; at most `limit`
  // calls); pieces in order.
  std::vector<Piece> fetchAll(std::int16_t hostType, std::int16_t cType, const Bytes& value, SQLLEN n,
                              COLUMN_INFO& host, COLUMN_INFO& app, std::size_t prefix = 0, int limit = 64) {
    std::vector<Piece> pieces;
    host.bytesReturned = 0;
    for (int i = 0; i < limit && host.bytesReturned + prefix < value.size(); ++i) {
      pieces.push_back(fetch(hostType, cType, value, n, host, app));
      if (pieces.back().rc != 0) break;
    }
    return pieces;
  }

  static std::string joined(const std::vector<Piece>& pieces) {
    std::string all;
    for (const Piece& p : pieces) all += p.data;
    return all;
  }
};

inline COLUMN_INFO& hostText(COLUMN_INFO& c, std::int16_t sqlType, std::uint16_t ccsid, std::uint32_t length) {
  c.sqlType = sqlType;
  c.ccsid = ccsid;
  c.length = length;
  return c;
}

inline COLUMN_INFO& appText(COLUMN_INFO& c, std::int16_t cType, std::uint16_t ccsid) {
  c.cType = cType;
  c.ccsid = ccsid;
  return c;
}

}  // namespace odbctest
