// The connection-string parser and the masked copy the trace shows. Oracle:
// the masked string parses to the same pairs as the input, except that every
// password value (PWD, PASSWORD, NEWPWD, any case, any form) reads "***"; an
// input that does not parse shows none of its characters. A keyword set
// parsed from the input and completed without odbc.ini gives an out string
// with no password that parses back to the same values.
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "odbckwd.hpp"
#include "odbckwd_lex.hpp"

namespace {

struct Seen {
  std::string keyword;  // in capitals
  std::string value;
};

unsigned int pairs(const std::string& text, std::vector<Seen>& out) {
  return kwdlex::walk(text.data(), text.size(), [&](const kwdlex::Pair& p) -> unsigned int {
    Seen s;
    for (std::size_t i = p.keyBegin; i < p.keyEnd; ++i)
      s.keyword += static_cast<char>(std::toupper(static_cast<unsigned char>(text[i])));
    s.value = p.value;
    out.push_back(std::move(s));
    return 0;
  });
}

bool secret(const std::string& keyword) {
  if (keyword.size() > 64) return false;
  const int row = OdbcConnOptionHasher::find_keyword(keyword.data(), keyword.size());
  return row == KW_PWD || row == KW_NEWPWD;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::string masked = maskConnectionString(input.data(), input.size());

  std::vector<Seen> before;
  if (pairs(input, before) != 0) {
    if (masked != "(not shown: the string is not well formed)") std::abort();
    return 0;
  }
  std::vector<Seen> after;
  if (pairs(masked, after) != 0 || after.size() != before.size()) std::abort();
  for (std::size_t i = 0; i < before.size(); ++i) {
    if (after[i].keyword != before[i].keyword) std::abort();
    if (secret(before[i].keyword)) {
      if (after[i].value != "***" && !(after[i].value.empty() && before[i].value.empty())) std::abort();
    } else if (after[i].value != before[i].value) {
      std::abort();
    }
  }

  stKeyword kw(nullptr);
  if (kw.parseConnectionString(input.data(), input.size()) != 0 || !kw.empty(KW_DSN)) return 0;
  kw.buildKeywordStructures();
  char out[8192];
  const std::size_t n = kw.buildFullOutString(out, sizeof out, true, nullptr);
  if (n >= sizeof out) return 0;
  if (std::strlen(out) != n) std::abort();
  stKeyword back(nullptr);
  if (back.parseConnectionString(out, n) != 0) std::abort();
  if (!back.empty(KW_PWD) || !back.empty(KW_NEWPWD)) std::abort();
  for (std::size_t row = 0; row < KW_COUNT; ++row) {
    if (!back.setOnConnString(row)) continue;
    if (back.length(row) != kw.length(row) || std::memcmp(back.value(row), kw.value(row), kw.length(row)) != 0)
      std::abort();
  }
  return 0;
}
