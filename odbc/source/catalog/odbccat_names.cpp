// Catalog names: argument lengths, search patterns, identifiers, the escape
// bytes of host text parameters and delimited names in host text.
#include <cctype>
#include <cstring>

#include "base/util/byte_order.hpp"
#include "catalog/odbccat.hpp"

namespace odbccat {

bool argumentLength(const wchar_t* text, long given, long& out) {
  out = 0;
  if (text == nullptr) return true;
  if (given == SQL_NTS) {
    long n = 0;
    while (text[n] != L'\0') ++n;
    out = n;
    return true;
  }
  // SQL_NULL_DATA and every other negative length name no text.
  if (given < 0) return false;
  out = given;
  return true;
}

std::size_t clientCharBytes(std::uint32_t codePage, const unsigned char* s, std::size_t left) {
  if (left < 2 || s[0] < 0x80) return left == 0 ? 0 : 1;
  const unsigned char lead = s[0];
  const unsigned char next = s[1];
  switch (codePage) {
    case 932: case 943:
      if (((lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xFC)) && next >= 0x40 && next != 0x7F)
        return 2;
      return 1;
    case 936: case 949: case 950: case 1363: case 1386:
      return lead >= 0x81 && lead <= 0xFE && next >= 0x40 && next != 0x7F ? 2 : 1;
    case 1392: case 5488:
      if (lead < 0x81 || lead > 0xFE) return 1;
      if (next >= 0x30 && next <= 0x39) {
        return left >= 4 && s[2] >= 0x81 && s[2] <= 0xFE && s[3] >= 0x30 && s[3] <= 0x39 ? 4 : 1;
      }
      return next >= 0x40 && next != 0x7F ? 2 : 1;
    case 1208: {
      std::size_t n = 1;
      if (lead >= 0xC2 && lead <= 0xDF) n = 2;
      else if (lead >= 0xE0 && lead <= 0xEF) n = 3;
      else if (lead >= 0xF0 && lead <= 0xF4) n = 4;
      if (n > left) return 1;
      for (std::size_t i = 1; i < n; ++i)
        if ((s[i] & 0xC0) != 0x80) return 1;
      return n;
    }
    default:
      return 1;
  }
}

void adjustForSearchPattern(const char* source, std::size_t length, szbufSQLCat& out, std::size_t maximum,
                            char escape, bool unescapeWildcards, bool stripQuotes, std::uint32_t codePage) {
  out.flags = 0;
  out.text.clear();
  const std::size_t n = length < maximum ? length : maximum;
  if (n == 0 || source == nullptr) return;
  const auto* bytes = reinterpret_cast<const unsigned char*>(source);
  // The source's characters up to the terminator, never past `limit` bytes
  // nor cutting a character: the end of the text as the host will see it.
  auto textEnd = [&](std::size_t limit) {
    std::size_t at = 0;
    while (at < limit && source[at] != '\0') {
      const std::size_t k = clientCharBytes(codePage, bytes + at, length - at);
      if (at + k > limit) break;
      at += k;
    }
    return at;
  };

  std::string copy;
  copy.reserve(n);
  bool wildcard = false;
  bool quote = false;
  bool marker = false;
  bool lastPercentFree = false;  // the last output character is a % that no escape stands before
  bool lastEscape = false;       // the last output character is the escape character
  long escapes = 0;
  std::size_t firstEscapeOut = 0;
  std::size_t firstEscapeSource = 0;
  std::size_t read = 0;
  while (read < length && copy.size() < n && source[read] != '\0') {
    const std::size_t k = clientCharBytes(codePage, bytes + read, length - read);
    if (k > 1) {
      // A multi-byte character: copied whole, none of its bytes is syntax.
      if (copy.size() + k > n) break;
      copy.append(source + read, k);
      read += k;
      lastPercentFree = false;
      lastEscape = false;
      continue;
    }
    const char c = source[read];
    if (c == escape) {
      ++escapes;
      copy += c;
      lastPercentFree = false;
      lastEscape = true;
    } else if (c == '%' || c == '_') {
      if (lastEscape) {
        if (!marker) {
          marker = true;
          firstEscapeOut = copy.size() - 1;
          firstEscapeSource = read - 1;
          if (unescapeWildcards) --escapes;
        } else {
          --escapes;
        }
        copy += c;
        lastPercentFree = false;
      } else {
        wildcard = true;
        if (!(c == '%' && lastPercentFree)) copy += c;
        lastPercentFree = c == '%';
      }
      lastEscape = false;
    } else {
      if (c == '"') quote = true;
      copy += c;
      lastPercentFree = false;
      lastEscape = false;
    }
    ++read;
  }

  if (marker && unescapeWildcards && !wildcard && !quote) {
    // Only escaped wildcards: the name is a plain one.
    copy.resize(firstEscapeOut);
    std::size_t j = firstEscapeSource;
    while (j < read) {
      const std::size_t k = clientCharBytes(codePage, bytes + j, read - j);
      if (k == 1 && source[j] == escape && j + 1 < read && (source[j + 1] == '%' || source[j + 1] == '_')) {
        copy += source[j + 1];
        j += 2;
      } else {
        copy.append(source + j, k);
        j += k;
      }
    }
    marker = false;
  } else if (quote) {
    // Blanks and quotes are single-byte and no trail byte equals them, so
    // the ends can be looked at bytewise once the end is a whole character.
    std::size_t end = textEnd(n);
    std::size_t first = 0;
    while (first < end && source[first] == ' ') ++first;
    while (end > first && source[end - 1] == ' ') --end;
    if (stripQuotes && end - first >= 2 && source[first] == '"' && source[end - 1] == '"') {
      out.text.assign(source + first + 1, end - first - 2);
    } else {
      out.text.assign(source + first, end - first);
    }
    if (marker) out.flags = szbufSQLCat::kWildcard | szbufSQLCat::kEscape;
    return;
  }
  out.text = std::move(copy);
  if (out.text == "%") out.flags |= szbufSQLCat::kMatchAll;
  if (marker) out.flags |= szbufSQLCat::kEscape;
  if (escapes != 0) out.flags |= szbufSQLCat::kEscapeChar;
  if (wildcard) out.flags |= szbufSQLCat::kWildcard;
}

void VerifyIDArg(const char* narrow, std::size_t length, std::string& out, std::uint32_t codePage) {
  out.clear();
  if (narrow == nullptr || length == 0) return;
  std::size_t first = 0;
  std::size_t end = length;
  while (first < end && narrow[first] == ' ') ++first;
  while (end > first && narrow[end - 1] == ' ') --end;
  if (end - first >= 2 && narrow[first] == '"' && narrow[end - 1] == '"') {
    out.assign(narrow + first + 1, end - first - 2);
    return;
  }
  out.assign(narrow + first, end - first);
  // Only single-byte characters have a case here: a trail byte that looks
  // like a small letter is part of another character.
  const auto* bytes = reinterpret_cast<const unsigned char*>(out.data());
  for (std::size_t i = 0; i < out.size();) {
    const std::size_t k = clientCharBytes(codePage, bytes + i, out.size() - i);
    if (k == 1) out[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(out[i])));
    i += k;
  }
}

void replaceBackSlash(unsigned char* parameter, std::size_t parameterBytes) {
  if (parameter == nullptr || parameterBytes < 10) return;
  const std::uint16_t ccsid = tqz::base::getU16BE(parameter + 6);
  std::size_t n = tqz::base::getU16BE(parameter + 8);
  if (n > parameterBytes - 10) n = parameterBytes - 10;
  unsigned char from = 0;
  unsigned char to = 0;
  switch (ccsid) {
    case 833: case 933: case 1364:
      from = 0xE0; to = 0xB2; break;
    case 290: case 836: case 930: case 935: case 1388: case 1390: case 5026:
      from = 0x5B; to = 0xB2; break;
    case 939: case 1027: case 1399: case 5035:
      from = 0xB2; to = 0xE0; break;
    default:
      return;
  }
  unsigned char* text = parameter + 10;
  // Between shift-out (0x0E) and shift-in (0x0F) the bytes are double-byte
  // characters: a trail byte equal to the escape before a lead byte 0x6C or
  // 0x6D is part of a name, not an escape.
  bool doubleByte = false;
  for (std::size_t i = 0; i < n; ++i) {
    if (text[i] == 0x0E) {
      doubleByte = true;
    } else if (text[i] == 0x0F) {
      doubleByte = false;
    } else if (doubleByte) {
      ++i;  // the pair's second byte
    } else if (i + 1 < n && text[i] == from && (text[i + 1] == 0x6C || text[i + 1] == 0x6D)) {
      text[i] = to;
    }
  }
}

namespace {

bool ordinaryHostByte(unsigned char b) {
  return (b >= 0xC1 && b <= 0xC9) || (b >= 0xD1 && b <= 0xD9) || (b >= 0xE2 && b <= 0xE9) ||
         (b >= 0xF0 && b <= 0xF9) || b == 0x5B || b == 0x6D || b == 0x7B || b == 0x7C;
}

}  // namespace

bool needsDelimiters(const unsigned char* name, std::size_t length) {
  for (std::size_t i = 0; i < length; ++i)
    if (!ordinaryHostByte(name[i])) return true;
  return false;
}

std::size_t delimitName(const unsigned char* name, std::size_t length, unsigned char* cell, std::size_t width) {
  while (length > 0 && name[length - 1] == 0x40) --length;
  if (length == 0) return 0;
  const bool delimited = length >= 2 && name[0] == 0x7F && name[length - 1] == 0x7F;
  if (!delimited && needsDelimiters(name, length) && length + 2 <= width) {
    cell[0] = 0x7F;
    std::memcpy(cell + 1, name, length);
    cell[length + 1] = 0x7F;
    return length + 2;
  }
  const std::size_t n = length < width ? length : width;
  std::memcpy(cell, name, n);
  return n;
}

void removeDelimiters(unsigned char* cell, std::size_t width) {
  std::size_t end = width;
  while (end > 0 && cell[end - 1] == 0x40) --end;
  if (end < 2 || cell[0] != 0x7F || cell[end - 1] != 0x7F) return;
  std::memmove(cell, cell + 1, end - 2);
  cell[end - 2] = 0x40;
  cell[end - 1] = 0x40;
}

// ---- SQL texts

std::wstring viewName(std::uint16_t naming, const wchar_t* view) {
  std::wstring out = L"QSYS2";
  out += naming == 0 ? L'.' : L'/';
  out += view;
  return out;
}

void appendNameCondition(CatalogSql& sql, const wchar_t* column, const szbufSQLCat& name, bool schema,
                         bool asPattern) {
  sql.text += column;
  if (asPattern) {
    sql.text += L" LIKE ? ESCAPE '";
    sql.text += static_cast<wchar_t>(kSearchEscape);
    sql.text += L"' ";
  } else {
    sql.text += L" = ? ";
  }
  sql.markers.push_back({name.text, schema ? 130ul : 128ul});
}

}  // namespace odbccat
