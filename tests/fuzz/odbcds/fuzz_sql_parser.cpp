// Feeds arbitrary text to the SQL parser: the bytes are read as wide
// characters (the first byte picks the server level and the size of the
// buffer the joined text goes into). The joined text must stay inside its
// buffer and be terminated there, the markers must be those an independent
// count finds, and the kind and the credential mask must not fault.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "odbcparse.hpp"

namespace {

// The markers of the text as a plain scan counts them: outside quoted text
// and comments.
std::uint32_t countMarkers(const std::wstring& t) {
  std::uint32_t markers = 0;
  std::size_t i = 0;
  const std::size_t n = t.size();
  while (i < n) {
    const wchar_t c = t[i];
    if (c == L'\'' || c == L'"') {
      bool closed = false;
      std::size_t j = i + 1;
      for (; j < n && !closed; ++j) {
        if (t[j] != c) continue;
        if (j + 1 < n && t[j + 1] == c) {
          ++j;  // a doubled quote stands for itself
        } else {
          closed = true;
        }
      }
      i = j;
    } else if (t.compare(i, 2, L"--") == 0) {
      const std::size_t end = t.find(L'\n', i);
      i = end == std::wstring::npos ? n : end + 1;
    } else if (t.compare(i, 2, L"/*") == 0) {
      std::size_t depth = 1, j = i + 2;
      while (j < n && depth > 0) {
        if (t.compare(j, 2, L"/*") == 0) {
          ++depth;
          j += 2;
        } else if (t.compare(j, 2, L"*/") == 0) {
          --depth;
          j += 2;
        } else {
          ++j;
        }
      }
      i = j;
    } else {
      markers += c == L'?' ? 1 : 0;
      ++i;
    }
  }
  return markers;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1 || size > 16384) return 0;
  const std::uint8_t level = data[0];
  std::wstring text;
  // Mostly ASCII, so keywords and escapes turn up; a high byte gives a wide character.
  for (std::size_t i = 1; i < size; ++i) {
    if (data[i] < 0x80) {
      text += static_cast<wchar_t>(data[i]);
    } else if (i + 1 < size) {
      text += static_cast<wchar_t>((data[i] & 0x7F) << 8 | data[i + 1]);
      ++i;
    }
  }
  OdbcParser parser(text.data(), text.size() * sizeof(wchar_t), level);
  if (parser.list.markerCount() != countMarkers(text)) std::abort();
  parser.identifyThatSql();
  const std::wstring whole = parser.list.joined();
  const std::size_t bytes = (level * 7u) % (whole.size() * sizeof(wchar_t) + 9);
  std::vector<wchar_t> buffer(bytes / sizeof(wchar_t) + 2, L'#');
  const std::size_t written = parser.list.coughUpString(buffer.data(), bytes);
  const std::size_t chars = bytes / sizeof(wchar_t);
  if (chars == 0) {
    if (written != 0 || buffer[0] != L'#') std::abort();
  } else {
    if (written % sizeof(wchar_t) != 0 || written / sizeof(wchar_t) >= chars) std::abort();
    if (buffer[written / sizeof(wchar_t)] != L'\0' || buffer[chars] != L'#') std::abort();
    if (std::wmemcmp(buffer.data(), whole.data(), written / sizeof(wchar_t)) != 0) std::abort();
  }
  maskStatementCredentials(text.data(), text.size() * sizeof(wchar_t));
  return 0;
}
