#pragma once
// The record of one column or parameter (COLUMN_INFO): descriptors keep
// them, on the host side as ODBC SQL types, sizes and names, on the
// application side as the binding; the conversions read and write them
// value by value (types, lengths, CCSID, the piecewise counter, the
// column's converters). It sits with the conversions, the lowest area that
// works on it, and so do its member functions (odbcconv_column*.cpp); what
// needs a descriptor or a statement is theirs, given a record.
#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>

#include "odbcconv_types.hpp"
#include "nls/PiNlConverter.hpp"
#include "frame/odbcerr.hpp"

// A text a record owns, in 4-byte characters: absent until first given, and
// never longer than its capacity (terminator included), cut on characters.
class DescText {
 public:
  explicit DescText(std::size_t capacityBytes) : capacityChars_(capacityBytes / sizeof(wchar_t)) {}
  bool present() const { return present_; }
  const std::wstring& text() const { return text_; }
  std::size_t capacityChars() const { return capacityChars_; }
  // Present and holding the first characters of text that fit.
  void assign(const wchar_t* text, std::size_t chars);
  void assign(const std::wstring& text) { assign(text.data(), text.size()); }
  // Present and empty.
  void makeEmpty() {
    present_ = true;
    text_.clear();
  }
  // Absent again.
  void reset() {
    present_ = false;
    text_.clear();
  }

 private:
  bool present_ = false;
  std::wstring text_;
  std::size_t capacityChars_;
};

struct COLUMN_INFO {
  // Characters a name holds: 128 and the two quotes of a delimited one.
  static constexpr std::size_t kNameChars = 130;
  // Record flags.
  static constexpr std::uint32_t kBound = 0x02;

  COLUMN_INFO() = default;
  // Every field but the owned texts and the conversion state (the target's
  // are emptied).
  COLUMN_INFO(const COLUMN_INFO&) = delete;
  COLUMN_INFO& operator=(const COLUMN_INFO& other);

  // ---- the record as ODBC sees it
  // Concise type: a C type on application descriptors, an ODBC SQL type on
  // implementation descriptors.
  std::int16_t type = 0;
  std::uint16_t parameterType = 0;       // 1 input, 2 input/output, 4 output
  void* dataPtr = nullptr;               // SQL_DESC_DATA_PTR
  SQLLEN* indicatorPtr = nullptr;        // SQL_DESC_INDICATOR_PTR
  SQLLEN* octetLengthPtr = nullptr;      // SQL_DESC_OCTET_LENGTH_PTR
  std::uint64_t columnLength = 0;        // SQL_DESC_LENGTH
  std::int64_t iOctetLength_ = 0;        // SQL_DESC_OCTET_LENGTH
  std::uint64_t displayLength = 0;

  // ---- where a value lies in the host's data
  // For records built with a reply: the 2-byte indicator of the column in the
  // first row of the result data (null without indicators), and the
  // distances between rows of data and of indicators.
  const unsigned char* replyIndicator = nullptr;
  std::uint32_t rowStride = 0;
  std::uint32_t indicatorStride = 0;
  std::uint32_t rowOffset = 0;           // offset of the field within one row

  // ---- fields the conversions read (names they were written against)
  std::int16_t cType = 0;                // the C type a conversion works with
  // The host's SQL type code, without its nullable bit; 0 until known.
  std::int16_t sqlType = 0;
  // The record's second type field, which SQL_ARD_TYPE takes its default C
  // type from: an ODBC SQL type (up to 383) or a host type code.
  std::int16_t secondType = 0;
  std::int16_t precision = 0;            // SQL_DESC_PRECISION
  std::int16_t scale = 0;                // SQL_DESC_SCALE
  std::uint32_t length = 0;              // bytes of the value in the host's data
  std::uint16_t ccsid = 0;
  // Bytes of the current value already handed out piecewise. The statement
  // layer zeroes it per value.
  std::uint32_t bytesReturned = 0;
  // Set by a conversion that took the value whole, in one piece (a number,
  // a date or a time, text read as one): the counter is left as it stands,
  // so no count of bytes can be taken for this mark. Every host-to-C
  // conversion clears it first.
  bool deliveredWhole = false;
  std::uint8_t trimFlags = 0;            // bit 0: trim the trailing pad of host CHAR data
  std::uint8_t xmlEncodingFlag1 = 0;
  std::uint8_t xmlEncodingFlag2 = 0;
  std::uint8_t xmlWideKinds = 0;
  std::uint8_t xmlBinaryKinds = 0;

  // ---- parameters (a value sent in parts is its statement's own, not the
  // record's: odbcexec_dae.hpp)
  std::uint32_t flags = 0;               // kBound
  std::uint32_t locator = 0;             // LOB locator of a parameter
  // A sent parameter: the host type and length it goes with in the marker
  // format (its offset in the row is rowOffset).
  std::int16_t sendType = 0;
  std::uint32_t hostLength = 0;
  std::uint8_t doubleByte = 0;
  std::uint8_t nullable = 0;
  std::uint8_t nameUnusable = 0;
  std::uint8_t formFlags[8] = {};        // XML and type-2452 forms, numbered 0 to 7
  std::uint8_t updatableCode = 0;        // host codes 240, 241, 242 or 0
  std::uint8_t searchableCode = 0;       // host codes 240 to 243 or 0
  std::uint8_t columnFlags = 0;          // bit 7 set, bit 6 clear: auto-increment

  // The column's converter (owned by the core library's cache) with the
  // CCSID pair it was made for, and the conversion counts of its last use.
  PiNlConverter* converter = nullptr;
  std::uint32_t converterSourceCcsid = 0;
  std::uint32_t converterTargetCcsid = 0;
  PiNlConversionDetail conversionDetail{};
  // A value handed out in parts as client text: the converted length of what
  // the last cut part left (from source offset `from` of the value ending at
  // `end`), so the next part tells it without converting the rest again, how
  // many bytes of the converted character at `from` that part already held
  // when it ended inside it, and the shift state of mixed text at `from` (1:
  // inside a double-byte run whose shift-out an earlier part read).
  struct TextRest {
    std::uint32_t from = 0;
    const unsigned char* end = nullptr;
    std::int64_t length = -1;  // -1: not known
    std::uint32_t cut = 0;
    std::uint32_t shift = 0;
  } textRest;
  // Set while SQLGetData converts a part: a cut part is then filled to its
  // last byte, ending inside a character if it must, and the next part
  // begins with the rest of that character. Clients that read in parts count
  // a cut part as full (BufferLength less the terminator).
  bool fillParts = false;
  // Whether a conversion tells the substitutes it hands out: kAlways, or,
  // while a part is converted in pieces (a LOB read from the host as far as
  // the buffer needs), kOnce until one piece told them (kTold).
  enum SubstituteTelling : std::uint8_t { kAlways, kOnce, kTold };
  SubstituteTelling substitutes = kAlways;
  // The other way, for a parameter: the converter of application text into
  // this host field, with its CCSID pair (its siso and pad are its own).
  PiNlConverter* toHostConverter = nullptr;
  std::uint32_t toHostSourceCcsid = 0;
  std::uint32_t toHostTargetCcsid = 0;

  // ---- names
  std::uint64_t nameLength = 0;          // bytes, 4 per character
  wchar_t name[kNameChars + 1] = {};
  DescText typeName{1036};
  DescText baseColumnName{512};
  DescText baseTableName{512};
  DescText label{240};
  DescText schemaName{520};
  DescText tableName{512};

  void setName(const wchar_t* text, std::size_t chars);
  std::wstring nameText() const { return std::wstring(name, nameLength / sizeof(wchar_t)); }
  bool hasUsableName() const { return nameUnusable == 0 && nameLength != 0; }
  // Parameters (odbcconv_column_param.cpp). setBufLen settles the octet
  // length of a fixed-length C type before values are sent.
  void setBufLen();
  // Bytes between two values of a column-wise bound array of this C type.
  std::uint64_t calculateElementOffset() const;
  // Whether the CCSID is one of the host's mixed single- and double-byte ones.
  bool isHostCCSIDMixed() const;

  // Drops the conversion state and every field a description fills.
  void clearForDescribe();

  // The host's type and CCSID as ODBC sees them (odbcconv_column_field.cpp).
  void setOdbcTypeAndCCSID(unsigned int dbcsCCSID, unsigned int jobCCSID, bool keepUntranslated);
  // Sizes by type; `implementation`: the record is on an implementation
  // descriptor, not an application one.
  int numPrecRadix(bool implementation) const;
  std::uint64_t getSQLLength(std::int16_t sqlType) const;
  std::uint64_t descLength(bool implementation) const;
  std::uint64_t lengthInBytes() const;
  std::int16_t getExtendedType() const;
};

// Every execute asks these of each parameter: written here so that the
// statements' execute inlines them.
inline std::uint64_t COLUMN_INFO::calculateElementOffset() const {
  const std::uint32_t fixed = odbcconv::isCTypeFixedLength(type) ? odbcconv::getCTypeLength(type) : 0;
  if (fixed != 0) return fixed;
  return iOctetLength_ > 0 ? static_cast<std::uint64_t>(iOctetLength_) : 0;
}

namespace odbccolumn {

// The mixed host CCSIDs, in ascending order (isHostCCSIDMixed searches them).
inline constexpr std::uint16_t kMixedCcsids[] = {
    930,  931,  933,  935,  937,  939,  1364, 1371,  1388,  1390,  1399,  5026,  5029,  5031,  5033,  5035,
    5460, 5484, 9122, 9125, 9127, 9131, 9580, 13218, 13219, 13221, 13223, 13676, 17314, 17317, 33698, 33699};

constexpr bool ascending(const std::uint16_t* first, const std::uint16_t* last) {
  for (const std::uint16_t* p = first; p + 1 < last; ++p) {
    if (!(*p < p[1])) return false;
  }
  return true;
}
static_assert(ascending(std::begin(kMixedCcsids), std::end(kMixedCcsids)),
              "the mixed CCSIDs must stay in ascending order");

inline bool isMixedCcsid(unsigned long ccsid) {
  return std::binary_search(std::begin(kMixedCcsids), std::end(kMixedCcsids), ccsid);
}

}  // namespace odbccolumn

inline bool COLUMN_INFO::isHostCCSIDMixed() const { return odbccolumn::isMixedCcsid(ccsid); }

namespace odbccolumn {

// A C type whose values are NUL-terminated text when their length says so.
inline bool isTextCType(std::int16_t cType) { return cType == SQL_C_CHAR || cType == SQL_C_WCHAR; }

// Bytes of a NUL-terminated text, in 2-byte units for wide text, never past
// limit bytes (a negative limit: unbounded).
inline std::uint64_t textLength(const void* data, std::int16_t cType, std::int64_t limit) {
  if (data == nullptr) return 0;
  const auto* p = static_cast<const unsigned char*>(data);
  const std::uint64_t max = limit < 0 ? UINT64_MAX : static_cast<std::uint64_t>(limit);
  if (cType == SQL_C_WCHAR) {
    std::uint64_t n = 0;
    while (n + 2 <= max && !(p[n] == 0 && p[n + 1] == 0)) n += 2;
    return n;
  }
  std::uint64_t n = 0;
  while (n < max && p[n] != 0) ++n;
  return n;
}

// A graphic CCSID that holds Unicode: its columns are wide text to ODBC.
inline bool graphicUnicode(std::uint16_t ccsid) { return ccsid == 13488 || ccsid == 1200; }

}  // namespace odbccolumn
