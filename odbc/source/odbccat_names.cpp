// Catalog names: argument lengths, search patterns, identifiers, the escape
// bytes of host text parameters and delimited names in host text.
#include <cctype>
#include <cstring>

#include "base/util/byte_order.hpp"
#include "odbccat.hpp"

namespace odbccat {

// The answer comes back in out and the return value says whether the length was usable. A null
// text counts as length 0 whatever given says, so it succeeds even with a negative length.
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

// One pass builds a copy and notes what it met; then one of three results is taken: a plain name
// with its escapes removed, a quoted name cut from the source itself, or the copy as a pattern
// with its flags.
void adjustForSearchPattern(const char* source, std::size_t length, szbufSQLCat& out, std::size_t maximum,
                            char escape, bool unescapeWildcards, bool stripQuotes) {
  out.flags = 0;
  out.text.clear();
  // n limits the output, while the loop below may read up to length, because dropped % signs take
  // no room. "A%%%B" with a maximum of 3 still gives "A%B".
  const std::size_t n = length < maximum ? length : maximum;
  if (n == 0 || source == nullptr) return;

  std::string copy;
  copy.reserve(n);
  bool wildcard = false;
  bool quote = false;
  bool marker = false;
  bool lastPercentFree = false;  // the last output byte is a % that no escape stands before
  long escapes = 0;
  std::size_t firstEscapeOut = 0;
  std::size_t firstEscapeSource = 0;
  std::size_t read = 0;
  while (read < length && copy.size() < n && source[read] != '\0') {
    const char c = source[read];
    if (c == escape) {
      ++escapes;
      copy += c;
      lastPercentFree = false;
    } else if (c == '%' || c == '_') {
      // An escape is always copied first, so the last output byte tells whether this wildcard is
      // escaped.
      const bool escaped = !copy.empty() && copy.back() == escape;
      if (escaped) {
        if (!marker) {
          marker = true;
          firstEscapeOut = copy.size() - 1;
          firstEscapeSource = read - 1;
          // Each escape was counted when read. The first one that stands before a wildcard is
          // taken off the count only when unescaping, later ones in either case. "A\_B\_C" thus
          // ends with a count of 0 when unescaping and 1 otherwise, which sets kEscapeChar.
          if (unescapeWildcards) --escapes;
        } else {
          --escapes;
        }
        copy += c;
        lastPercentFree = false;
      } else {
        wildcard = true;
        // A run of free % signs matches the same as one, so "A%%B" becomes "A%B". A % after an
        // escaped % is kept.
        if (!(c == '%' && lastPercentFree)) copy += c;
        lastPercentFree = c == '%';
      }
    } else {
      if (c == '"') quote = true;
      copy += c;
      lastPercentFree = false;
    }
    ++read;
  }

  if (marker && unescapeWildcards && !wildcard && !quote) {
    // Only escaped wildcards: the name is a plain one.
    copy.resize(firstEscapeOut);
    // With no free wildcard nothing was dropped, so the copy is right up to the first escape and
    // only the rest is redone. "AB\_C\_D" is cut back to "AB" and grows to "AB_C_D". An escape
    // before any other byte stays in the name.
    std::size_t j = firstEscapeSource;
    while (j < read) {
      if (source[j] == escape && j + 1 < read && (source[j + 1] == '%' || source[j + 1] == '_')) {
        copy += source[j + 1];
        j += 2;
      } else {
        copy += source[j++];
      }
    }
    marker = false;
  } else if (quote) {
    // A quote anywhere leads here. The text comes from the source, not from the copy, so repeated
    // % signs inside a quoted name survive. Outer blanks go first, since the quotes are only
    // recognised at the very ends.
    std::size_t end = 0;
    while (end < n && source[end] != '\0') ++end;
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
  // Runs were collapsed above, so "%%%" also counts as match-all.
  if (out.text == "%") out.flags |= szbufSQLCat::kMatchAll;
  if (marker) out.flags |= szbufSQLCat::kEscape;
  if (escapes != 0) out.flags |= szbufSQLCat::kEscapeChar;
  if (wildcard) out.flags |= szbufSQLCat::kWildcard;
}

// Outer blanks are dropped, then a quoted name keeps its case and any other is folded to upper
// case: mytab gives MYTAB, "MyTab" gives MyTab. An argument of blanks only leaves out empty.
void VerifyIDArg(const char* narrow, std::size_t length, std::string& out) {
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
  // The cast to unsigned char is needed because toupper is undefined for negative values other
  // than EOF.
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

// Works in place and keeps the length. The parameter holds its CCSID at byte 6 and its text length
// at byte 8, both big-endian, and the text from byte 10; a CCSID not listed leaves the text
// unchanged.
void replaceBackSlash(unsigned char* parameter, std::size_t parameterBytes) {
  if (parameter == nullptr || parameterBytes < 10) return;
  const std::uint16_t ccsid = tqz::base::getU16BE(parameter + 6);
  std::size_t n = tqz::base::getU16BE(parameter + 8);
  // The stated length is held to the bytes present: 50 stated in a parameter of 30 bytes gives 20.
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
  // The byte is swapped only directly before a host % (0x6C) or _ (0x6D), so the last byte never
  // changes. Writing the bound as i + 1 < n also keeps n = 0 from wrapping.
  for (std::size_t i = 0; i + 1 < n; ++i) {
    if (text[i] == from && (text[i + 1] == 0x6C || text[i + 1] == 0x6D)) text[i] = to;
  }
}

namespace {

// EBCDIC letters lie in three separate runs, so a single range would let the bytes in the gaps
// pass. Lower-case letters are not ordinary here and make a name need delimiters.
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

// Returns the bytes written and does not pad the rest, so the caller blanks the cell beforehand. A
// blank name writes nothing and returns 0.
std::size_t delimitName(const unsigned char* name, std::size_t length, unsigned char* cell, std::size_t width) {
  while (length > 0 && name[length - 1] == 0x40) --length;
  if (length == 0) return 0;
  const bool delimited = length >= 2 && name[0] == 0x7F && name[length - 1] == 0x7F;
  // Delimiters are added only if both fit: with a width of 130, a name of up to 128 bytes can take
  // them. Otherwise the name is copied as it is, cut to the width.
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
  // The name moves one byte left over itself, hence memmove, and two blanks fill the end so that
  // the cell keeps its width: 7F 81 7F 40 becomes 81 40 40 40.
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

// The value is never written into the text; it goes to the markers, so conditions must be appended
// in the order of their question marks. The trailing blank lets more text follow directly.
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
