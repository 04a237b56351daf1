// The fixed answers of SQLGetInfo, one row per information type in the
// order infoRow gives.
#include "catalog/odbcinfo_table.hpp"

namespace odbcinfo {
namespace {

// Counts characters up to the terminator and returns bytes without it. Being constexpr, it lets a
// row derive its length from the same literal that row holds, so the two agree as long as both
// mentions in the row are edited together. With the 4-byte wchar_t this table assumes, L"N" gives
// 4, L"03.51" gives 20 and L"" gives 0. The argument must not be null, because the first character
// is read before any test.
constexpr std::uint32_t textBytes(const wchar_t* text) {
  std::uint32_t n = 0;
  while (text[n] != 0) ++n;
  // The cast keeps the product in the 32 bits of InfoRow::number; sizeof alone would widen it to
  // size_t, which a braced row initializer may refuse to narrow.
  return n * static_cast<std::uint32_t>(sizeof(wchar_t));
}

// One list without blanks, split over adjacent literals that the compiler joins. Each piece but
// the last must end in a comma: without the one after DAYS, the joined text would read
// DAYSDEFAULT. The pointer is constexpr so that its row can pass it to textBytes as well.
constexpr const wchar_t* kKeywords =
    L"CCSID,COLLECTION,COMMENT,CONCAT,CROSS,CURRENT_SERVER,CURRENT_TIMEZONE,CURRENT_USER,DATA,DATABASE,DAYS,"
    L"DEFAULT,HOURS,INOUT,MICROSECOND,MICROSECONDS,MINUTES,MONTHS,OPTIMIZE,OUT,PACKAGE,PROGRAM,REFERENCES,RESET,"
    L"ROW,RRN,RUN,SECONDS,SIMPLE,TRIM,VARIABLE,YEARS";
// The list starts with a blank, which counts as one of its characters, and the escaped quote is a
// single character too. That makes 21 characters, or 84 bytes at 4 bytes each.
constexpr const wchar_t* kSpecialCharacters = L" \"%&'*+,|-./:;<=>?$@#";

}  // namespace

// Packs four separate ranges of types into consecutive rows: 173 rows for 0 to 172, then 1, 6 and
// 2 more, which adds up to the 182 of kInfoRows. A type added here needs its row at the matching
// place in getinfotable and a larger kInfoRows.
bool infoRow(std::uint32_t infoType, std::size_t& row) {
  // The type is unsigned, so no lower bound is needed, and here the type is its own row number.
  if (infoType <= 172) {
    row = infoType;
  } else if (infoType == 1750) {
    row = 173;
  } else if (infoType >= 10000 && infoType <= 10005) {
    // Closes the gap after row 173: 10000 - 9826 = 174 and 10005 - 9826 = 179. The range test
    // comes first because a smaller unsigned type would wrap around in the subtraction.
    row = infoType - 9826;
  } else if (infoType == 10021 || infoType == 10022) {
    // Continues straight after row 179: 10021 gives 180 and 10022 gives 181, the last row.
    row = infoType - 9841;
  } else {
    // Types in the gaps, such as 173, 10006 or 10023, end here with row left as the caller had it,
    // so the result must be tested before row is used as an index.
    return false;
  }
  return true;
}

// Goes through infoRow and the table instead of returning the constant, so the catalog functions
// and SQLGetInfo cannot disagree. With the present row it returns the single backslash, 0x5C.
char searchPatternEscape() {
  constexpr std::uint32_t kSearchPatternEscapeType = 14;
  std::size_t row = 0;
  // Type 14 lies in the first range, so row becomes 14. If the mapping ever dropped it, row would
  // still be 0 and the wrong entry would be read without this test.
  if (!infoRow(kSearchPatternEscapeType, row)) return 0;
  const InfoRow& r = getinfotable[row];
  // The row must be a text with at least one whole character. An empty text has length 0 and stops
  // here; the null test comes before the text is read below.
  if (r.kind != kText || r.text == nullptr || r.number < sizeof(wchar_t)) return 0;
  const wchar_t c = r.text[0];
  // Only 1 to 0x7F survives the cast to char unchanged. The lower bound also turns away negative
  // values where wchar_t is signed; whatever is refused becomes 0, the same answer as for an
  // unusable row.
  return c > 0 && c < 0x80 ? static_cast<char>(c) : '\0';
}

// Rows are found by position alone: the number behind each row is only a comment, so inserting or
// removing one shifts the answers of all rows after it. Too many rows do not compile, but too few
// do, and the rest would be zero-filled, which reads as kText with a null text. Number rows and
// kState rows keep text null; the 0 in a kState row is a filler, not an answer. The header's
// extern declaration gives this const array external linkage and lets searchPatternEscape use it
// above its definition.
const InfoRow getinfotable[kInfoRows] = {
    {nullptr, 0, kNumber16},  // 0
    {nullptr, 0, kNumber16},  // 1
    {nullptr, 0, kState},  // 2
    {nullptr, 0, kNumber32},  // 3
    {nullptr, 0, kNumber32},  // 4
    {nullptr, 0, kNumber32},  // 5
    {L"libtqzodbc.so", textBytes(L"libtqzodbc.so"), kText},  // 6
    {L"07.01.027", textBytes(L"07.01.027"), kText},  // 7
    {nullptr, 63, kNumber32},  // 8
    {nullptr, 2, kNumber16},  // 9
    {L"##.##.0000", textBytes(L"##.##.0000"), kText},  // 10
    {L"N", textBytes(L"N"), kText},  // 11
    {nullptr, 1, kNumber16},  // 12
    {nullptr, 0, kState},  // 13
    {kSearchPatternEscapeText, textBytes(kSearchPatternEscapeText), kText},  // 14
    {nullptr, 1, kNumber16},  // 15
    {nullptr, 0, kState},  // 16
    {L"Strada/Velk SQL", textBytes(L"Strada/Velk SQL"), kText},  // 17
    {nullptr, 0, kState},  // 18
    {L"N", textBytes(L"N"), kText},  // 19
    {L"N", textBytes(L"N"), kText},  // 20
    {L"Y", textBytes(L"Y"), kText},  // 21
    {nullptr, 0, kNumber16},  // 22
    {nullptr, 0, kState},  // 23
    {nullptr, 0, kState},  // 24
    {nullptr, 0, kState},  // 25
    {nullptr, 1, kNumber32},  // 26
    {L"N", textBytes(L"N"), kText},  // 27
    {nullptr, 0, kState},  // 28
    {nullptr, 0, kState},  // 29
    {nullptr, 0, kState},  // 30
    {nullptr, 0, kState},  // 31
    {nullptr, 130, kNumber16},  // 32
    {nullptr, 128, kNumber16},  // 33
    {nullptr, 0, kState},  // 34
    {nullptr, 128, kNumber16},  // 35
    {L"Y", textBytes(L"Y"), kText},  // 36
    {L"Y", textBytes(L"Y"), kText},  // 37
    {L"Y", textBytes(L"Y"), kText},  // 38
    {L"Schema", textBytes(L"Schema"), kText},  // 39
    {L"Procedure", textBytes(L"Procedure"), kText},  // 40
    {nullptr, 0, kState},  // 41
    {nullptr, 0, kState},  // 42
    {nullptr, 3, kNumber32},  // 43
    {nullptr, 21, kNumber32},  // 44
    {L"Table", textBytes(L"Table"), kText},  // 45
    {nullptr, 2, kNumber16},  // 46
    {nullptr, 0, kState},  // 47
    {nullptr, 0, kNumber32},  // 48
    {nullptr, 0, kNumber32},  // 49
    {nullptr, 0, kState},  // 50
    {nullptr, 7, kNumber32},  // 51
    {nullptr, 0, kState},  // 52
    {nullptr, 0, kNumber32},  // 53
    {nullptr, 0, kNumber32},  // 54
    {nullptr, 0, kNumber32},  // 55
    {nullptr, 0, kNumber32},  // 56
    {nullptr, 0, kNumber32},  // 57
    {nullptr, 0, kNumber32},  // 58
    {nullptr, 0, kNumber32},  // 59
    {nullptr, 0, kNumber32},  // 60
    {nullptr, 0, kNumber32},  // 61
    {nullptr, 0, kNumber32},  // 62
    {nullptr, 0, kNumber32},  // 63
    {nullptr, 0, kNumber32},  // 64
    {nullptr, 0, kNumber32},  // 65
    {nullptr, 0, kNumber32},  // 66
    {nullptr, 0, kNumber32},  // 67
    {nullptr, 0, kNumber32},  // 68
    {nullptr, 0, kNumber32},  // 69
    {nullptr, 0, kNumber32},  // 70
    {nullptr, 0, kNumber32},  // 71
    {nullptr, 15, kNumber32},  // 72
    {L"Y", textBytes(L"Y"), kText},  // 73
    {nullptr, 2, kNumber16},  // 74
    {nullptr, 1, kNumber16},  // 75
    {nullptr, 0, kNumber32},  // 76
    {L"03.51", textBytes(L"03.51"), kText},  // 77
    {nullptr, 7, kNumber32},  // 78
    {nullptr, 1, kNumber32},  // 79
    {nullptr, 7, kNumber32},  // 80
    {nullptr, 3, kNumber32},  // 81
    {nullptr, 0, kNumber32},  // 82
    {nullptr, 0, kNumber32},  // 83
    {nullptr, 0, kNumber16},  // 84
    {nullptr, 0, kNumber16},  // 85
    {nullptr, 3, kNumber16},  // 86
    {L"Y", textBytes(L"Y"), kText},  // 87
    {nullptr, 2, kNumber16},  // 88
    {kKeywords, textBytes(kKeywords), kText},  // 89
    {nullptr, 0, kState},  // 90
    {nullptr, 31, kNumber32},  // 91
    {nullptr, 0, kState},  // 92
    {nullptr, 3, kNumber16},  // 93
    {kSpecialCharacters, textBytes(kSpecialCharacters), kText},  // 94
    {nullptr, 31, kNumber32},  // 95
    {nullptr, 3, kNumber32},  // 96
    {nullptr, 120, kNumber16},  // 97
    {nullptr, 120, kNumber16},  // 98
    {nullptr, 10000, kNumber16},  // 99
    {nullptr, 8000, kNumber16},  // 100
    {nullptr, 8000, kNumber16},  // 101
    {nullptr, 2000, kNumber32},  // 102
    {L"N", textBytes(L"N"), kText},  // 103
    {nullptr, 32740, kNumber32},  // 104
    {nullptr, 0, kState},  // 105
    {nullptr, 32, kNumber16},  // 106
    {nullptr, 10, kNumber16},  // 107
    {nullptr, 32739, kNumber32},  // 108
    {nullptr, 0, kState},  // 109
    {nullptr, 0, kState},  // 110
    {L"N", textBytes(L"N"), kText},  // 111
    {nullptr, 32739, kNumber16},  // 112
    {L"Y", textBytes(L"Y"), kText},  // 113
    {nullptr, 1, kNumber16},  // 114
    {nullptr, 0, kState},  // 115
    {nullptr, 0, kNumber16},  // 116
    {nullptr, 0, kNumber32},  // 117
    {nullptr, 1, kNumber32},  // 118
    {nullptr, 7, kNumber32},  // 119
    {nullptr, 0, kNumber32},  // 120
    {nullptr, 0, kNumber32},  // 121
    {nullptr, 0, kNumber32},  // 122
    {nullptr, 0, kNumber32},  // 123
    {nullptr, 0, kNumber32},  // 124
    {nullptr, 0, kNumber32},  // 125
    {nullptr, 0, kNumber32},  // 126
    {nullptr, 0, kNumber32},  // 127
    {nullptr, 0, kNumber32},  // 128
    {nullptr, 0, kNumber32},  // 129
    {nullptr, 0, kNumber32},  // 130
    {nullptr, 0, kNumber32},  // 131
    {nullptr, 9729, kNumber32},  // 132
    {nullptr, 0, kNumber32},  // 133
    {nullptr, 15, kNumber32},  // 134
    {nullptr, 0, kNumber32},  // 135
    {nullptr, 0, kNumber32},  // 136
    {nullptr, 0, kNumber32},  // 137
    {nullptr, 0, kNumber32},  // 138
    {nullptr, 0, kNumber32},  // 139
    {nullptr, 0, kNumber32},  // 140
    {nullptr, 1, kNumber32},  // 141
    {nullptr, 0, kNumber32},  // 142
    {nullptr, 1, kNumber32},  // 143
    {nullptr, 58311, kNumber32},  // 144
    {nullptr, 18675, kNumber32},  // 145
    {nullptr, 58305, kNumber32},  // 146
    {nullptr, 18675, kNumber32},  // 147
    {nullptr, 3, kNumber32},  // 148
    {nullptr, 0, kNumber32},  // 149
    {nullptr, 58311, kNumber32},  // 150
    {nullptr, 18675, kNumber32},  // 151
    {nullptr, 2, kNumber32},  // 152
    {nullptr, 2, kNumber32},  // 153: one row count for a whole parameter array
    {nullptr, 3, kNumber32},  // 154
    {nullptr, 7, kNumber32},  // 155
    {nullptr, 15, kNumber32},  // 156
    {nullptr, 2, kNumber32},  // 157
    {nullptr, 8048, kNumber32},  // 158
    {nullptr, 0, kState},  // 159
    {nullptr, 15879, kNumber32},  // 160
    {nullptr, 850, kNumber32},  // 161
    {nullptr, 32128, kNumber32},  // 162
    {nullptr, 0, kState},  // 163
    {nullptr, 254, kNumber32},  // 164
    {nullptr, 15, kNumber32},  // 165
    {nullptr, 1, kNumber32},  // 166
    {nullptr, 583, kNumber32},  // 167
    {nullptr, 4225, kNumber32},  // 168
    {nullptr, 64, kNumber32},  // 169
    {nullptr, 3, kNumber32},  // 170
    {L"##.##.####.####", textBytes(L"##.##.####.####"), kText},  // 171
    {nullptr, 7, kNumber32},  // 172
    {nullptr, 0, kNumber32},  // 1750
    {L"", textBytes(L""), kText},  // 10000
    {nullptr, 0, kNumber32},  // 10001
    {L"Y", textBytes(L"Y"), kText},  // 10002
    {nullptr, 0, kState},  // 10003
    {L"", textBytes(L""), kText},  // 10004
    {nullptr, 18, kNumber16},  // 10005
    {nullptr, 0, kNumber32},  // 10021
    {nullptr, 0, kNumber32},  // 10022
};

}  // namespace odbcinfo
