#pragma once
// Reading one column of the current row in parts with SQLGetData, every part
// checked against the bytes the application should end up with (computed by
// the test): a cut part is full (its buffer less the terminator, in whole
// units of wide text), carries 01004 and the length still to come before
// it, and is terminated; the last part is SQL_SUCCESS; then SQL_NO_DATA.
#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "fetch_fixture.hpp"
#include "support/test_support.hpp"

namespace fetchtest {

class PartsTest : public FetchTest {
 protected:
  // The client code page of SQL_C_CHAR text (the connection's and the
  // statement's, which took the connection's when it was allocated).
  void clientCodePage(std::uint32_t ccsid) {
    conn().clientCodePage = ccsid;
    ASSERT_EQ(conn().setConvPtrs(), 0u);
    s_->clientCodePage = ccsid;
    ASSERT_EQ(s_->setConvPtrs(), 0u);
  }

  // Opens the query and fetches its first row.
  void openRow(const std::wstring& query) {
    if (s_->state >= STATEMENT_INFO::kResultOpen) s_->closeCursor(0xF1);
    ASSERT_EQ(open(query), 0u);
    ASSERT_EQ(fetch(), SQL_SUCCESS);
  }

  // Reads the column in parts of `part` bytes: empty when every part was
  // right and they joined to `value`, else what went wrong first. A length
  // of SQL_NO_TOTAL is taken for a cut part when `noTotal`.
  std::string readParts(unsigned long column, short cType, long part, const std::string& value,
                        bool noTotal = false) {
    const std::size_t terminator = cType == SQL_C_WCHAR ? 2 : cType == SQL_C_BINARY ? 0 : 1;
    const auto size = static_cast<std::size_t>(part);
    const std::size_t room = terminator == 0 ? size : (size - terminator) / terminator * terminator;
    // A value read whole, a part each call, the SQL_NO_DATA: never more calls.
    const std::size_t limit = value.size() / std::max<std::size_t>(room, 1) + 3;
    std::string joined;
    for (std::size_t n = 1; n <= limit; ++n) {
      std::vector<char> buffer(size + 8, '#');
      SQLLEN length = 12345;
      const SQLRETURN r = getData(column, cType, buffer.data(), part, &length);
      const std::size_t left = value.size() - joined.size();
      const std::string at = "part " + std::to_string(n) + " (" + std::to_string(joined.size()) + " of " +
                             std::to_string(value.size()) + " bytes before it): ";
      if (left == 0) return r == SQL_NO_DATA ? "" : at + "not SQL_NO_DATA after the last part";
      if (r == SQL_NO_DATA) return at + "SQL_NO_DATA with bytes still to come";
      if (!SQL_SUCCEEDED(r)) return at + "failed with " + (states().empty() ? "no record" : states()[0]);
      if (length != static_cast<SQLLEN>(left) && !(noTotal && length == SQL_NO_TOTAL && left > room)) {
        return at + "length " + std::to_string(length) + ", not the " + std::to_string(left) + " bytes still to come";
      }
      const std::size_t held = std::min(left, room);
      if (std::memcmp(buffer.data(), value.data() + joined.size(), held) != 0) {
        return at + "holds other bytes than the value's";
      }
      if (std::string(buffer.data() + held, terminator) != std::string(terminator, '\0')) {
        return at + "not terminated behind what it holds";
      }
      if (buffer[size] != '#') return at + "wrote past its buffer";
      joined.append(buffer.data(), held);
      const bool cut = joined.size() < value.size();
      if (r != (cut ? SQL_SUCCESS_WITH_INFO : SQL_SUCCESS)) {
        return at + (cut ? "cut without a warning" : "the last part with a warning");
      }
      if (cut && states() != std::vector<std::string>{"01004"}) {
        return at + "cut with " + (states().empty() ? "no record" : states()[0]) + ", not 01004 alone";
      }
    }
    return "no end after " + std::to_string(limit) + " calls";
  }
};

// The client's text of the most whole characters of a UTF-8 text that fit
// in `room` bytes.
inline std::string wholeCharactersThatFit(const std::string& utf8, const char* charset, std::size_t room) {
  std::string fits;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    const std::size_t n = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    const std::string more = fits + tqztest::iconvText(utf8.substr(i, n), "UTF-8", charset);
    if (more.size() > room) break;
    fits = more;
    i += n;
  }
  return fits;
}

// Bytes as lower-case hex digits, and back.
inline std::string toHex(const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char b : bytes) {
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}
inline std::string fromHexDigits(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
    out += static_cast<char>(std::stoi(text.substr(i, 2), nullptr, 16));
  }
  return out;
}

// Lines of tests/unit/odbc_fetch/client_text_oracle.py: the client's bytes
// of each UTF-8 text in the code set paired with it (empty when the oracle
// refuses it).
inline std::vector<std::string> clientTexts(const std::vector<std::pair<std::string, std::string>>& codesetAndText) {
  std::vector<std::string> args;
  for (const auto& c : codesetAndText) args.insert(args.end(), {c.first, toHex(c.second)});
  const std::string lines = tqztest::runPython("tests/unit/odbc_fetch/client_text_oracle.py", args);
  std::vector<std::string> out;
  for (std::size_t at = 0; at < lines.size();) {
    std::size_t end = lines.find('\n', at);
    if (end == std::string::npos) end = lines.size();
    out.push_back(fromHexDigits(lines.substr(at, end - at)));
    at = end + 1;
  }
  out.resize(codesetAndText.size());
  return out;
}

using tqztest::jsonText;

}  // namespace fetchtest
