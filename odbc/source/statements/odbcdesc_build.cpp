// Records of the implementation descriptors from the host's data formats:
// the basic data format (0x380C), the SX data format (0x3812) and the SX
// parameter-marker format (0x3813), with the host-to-ODBC type mapping.
// Every count, offset and length of a format is checked against the
// format's own length before it is used.
#include <cstdio>
#include <cstring>

#include "base/util/byte_order.hpp"
#include "connection/odbcconn.hpp"
#include "statements/odbcdesc.hpp"
#include "statements/odbcdesc_parse.hpp"
#include "frame/odbcmsgids.hpp"
#include "statements/odbcstmt.hpp"
#include "frame/odbctrcd.hpp"

using tqz::base::getU16BE;
using tqz::base::getU32BE;

namespace {

// Entries start at byte 22, behind the length (byte 0), the code point (4), the entry count (10),
// the date and time settings (14 to 17) and the row length (18).
constexpr std::size_t kFormatHeader = 22;
constexpr std::size_t kBasicEntry = 64;
constexpr std::size_t kSxEntry = 48;


void traceCp(const char* text, std::uint16_t cp) {
  if (!odbctrace::on()) return;
  PiSvTrcData::ScopedRecord record(dTraceODBC);
  record << text << toHex(cp) << std::endl;
}

// Form flags of an XML or type-2452 entry from byte 21.
void setFormFlags(COLUMN_INFO& r, std::uint8_t bits, bool dataFormat) {
  // Type 988 uses flags 0 to 3 and the other type flags 4 to 7. With bits 0x14, for example, 988
  // gets flag 1 and the other gets flag 5. A combination without a branch, such as 0x18, sets no
  // flag. The ccsid must already be in the record, because it decides between 4 and 5.
  const bool b04 = (bits & 0x04) != 0;
  const unsigned field = bits & 0x18;
  int flag = -1;
  if (r.sqlType == 988) {
    if (!b04 && field == 0x00) flag = 2;
    else if (!b04 && field == 0x08) flag = 0;
    else if (!b04 && field == 0x10) flag = 3;
    else if (b04 && field == 0x10) flag = 1;
  } else {
    if (!b04 && field == 0x00) flag = 6;
    else if (!b04 && field == 0x08) flag = dataFormat && odbccolumn::graphicUnicode(r.ccsid) ? 5 : 4;
    else if (!b04 && field == 0x10) flag = 7;
    else if (b04 && field == 0x10) flag = 5;
  }
  if (flag >= 0) r.formFlags[flag] = 1;
}

}  // namespace

// Puts quotes around a name that is not plain. A name already in quotes stays as it is. One that
// starts with an underscore is quoted even though the underscore is in the plain set, and an empty
// name becomes a pair of quotes.
void STATEMENT_INFO::updateColToDelimitNames_describe(std::wstring& name) const {
  static const wchar_t kPlain[] = L"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789$#@_";
  if (name.size() >= 2 && name.front() == L'"' && name.back() == L'"') return;
  if (!name.empty() && name.front() != L'_' && name.find_first_not_of(kPlain) == std::wstring::npos) return;
  // Cut first, so that the name and its two quotes together stay within kNameChars.
  if (name.size() > COLUMN_INFO::kNameChars - 2) name.resize(COLUMN_INFO::kNameChars - 2);
  name = L"\"" + name + L"\"";
}

namespace odbcdesc {

// Converts at most maxChars characters plus one spare. The length goes in as the buffer's size in
// bytes, and its value after the call sets the size of the string.
std::wstring hostToWide(STATEMENT_INFO& s, const unsigned char* text, std::size_t bytes, std::size_t maxChars) {
  std::wstring out(maxChars + 1, L'\0');
  std::size_t length = out.size() * sizeof(wchar_t);
  s.e2wT(text, &out[0], bytes, length);
  out.resize(length / sizeof(wchar_t));
  return out;
}

std::wstring clientToWide(STATEMENT_INFO& s, const unsigned char* text, std::size_t bytes, std::size_t maxChars) {
  std::wstring out(maxChars + 1, L'\0');
  std::size_t length = out.size() * sizeof(wchar_t);
  s.a2wT(text, &out[0], bytes, length);
  out.resize(length / sizeof(wchar_t));
  return out;
}

// Trailing blanks go first, so a name of blanks alone counts as missing and gets a generated one:
// record 3 becomes _COLUMN_3. With DELIMITNAMES at 1 that generated name is quoted too, since it
// starts with an underscore.
std::wstring columnName(const STATEMENT_INFO& s, std::wstring name, std::uint32_t number) {
  while (!name.empty() && name.back() == L' ') name.pop_back();
  if (name.empty()) {
    wchar_t buffer[32];
    std::swprintf(buffer, 32, L"_COLUMN_%u", number);
    name = buffer;
  }
  if (s.connection->opt.DELIMITNAMES == 1) s.updateColToDelimitNames_describe(name);
  return name;
}

// Fills precision, scale, column length and display length according to r.type, so the ODBC type,
// doubleByte and r.length must be set before the call. It stores the length without its prefix
// back into r.length; a second call on the same record would take the prefix off again.
void deriveSizes(STATEMENT_INFO& s, COLUMN_INFO& r, bool sxFormat, std::uint16_t at8, std::uint16_t at10) {
  std::uint32_t dataLength = r.length;
  // Takes the length prefix off a varying field: none for the locator types, four bytes for 988
  // and the 404 group, otherwise two, and never below zero. A double-byte field of type 12 with a
  // two-byte prefix and length 102 thus has 100 bytes of data and a column length of 50.
  auto varying = [&]() {
    switch (r.sqlType) {
      case 960: case 964: case 968: case 2452: return dataLength;
      case 988: case 404: case 408: case 412: return dataLength >= 4 ? dataLength - 4 : 0u;
      case 996: if (sxFormat) return dataLength; [[fallthrough]];
      default: return dataLength >= 2 ? dataLength - 2 : 0u;
    }
  };
  switch (r.type) {
    case -10: case -9: case -1: case 12:
      dataLength = varying();
      r.precision = static_cast<std::int16_t>(dataLength);
      r.columnLength = r.doubleByte ? dataLength / 2 : dataLength;
      r.displayLength = r.columnLength;
      break;
    case -8: case -7: case -2: case 1:
      r.precision = static_cast<std::int16_t>(dataLength);
      r.columnLength = r.doubleByte ? dataLength / 2 : dataLength;
      r.displayLength = r.type == -2 ? r.columnLength * 2 : r.columnLength;
      break;
    case -5: r.precision = 20; r.scale = 0; r.columnLength = 8; r.displayLength = 20; break;
    case -4: case -3:
      dataLength = varying();
      r.precision = static_cast<std::int16_t>(dataLength);
      r.columnLength = dataLength;
      r.displayLength = 2ull * dataLength;
      break;
    // The two extra positions are for the sign and the decimal point: precision 9 gives 11.
    case 2: case 3:
      r.precision = static_cast<std::int16_t>(at10);
      r.scale = static_cast<std::int16_t>(at8);
      r.columnLength = r.displayLength = static_cast<std::uint64_t>(at10) + 2;
      break;
    case 4: r.precision = 10; r.scale = static_cast<std::int16_t>(at8); r.columnLength = 4; r.displayLength = 11; break;
    case 5: r.precision = 5; r.scale = static_cast<std::int16_t>(at8); r.columnLength = 2; r.displayLength = 6; break;
    case 7: r.precision = 7; r.columnLength = 4; r.displayLength = 13; break;
    case 8: r.precision = 15; r.columnLength = 8; r.displayLength = 22; break;
    case 91: r.precision = 10; r.columnLength = 6; r.displayLength = 10; break;
    case 92: r.precision = 8; r.columnLength = 6; r.displayLength = 8; break;
    // Below level 72 the entry's two fields are ignored and the fixed 26 and 6 apply. The display
    // length follows the precision, so it is set last.
    case 93:
      if (s.serverLevel < 72) {
        r.precision = 26;
        r.scale = 6;
      } else {
        r.precision = static_cast<std::int16_t>(at8);
        r.scale = static_cast<std::int16_t>(at10);
      }
      r.columnLength = 16;
      r.displayLength = static_cast<std::uint64_t>(r.precision);
      break;
    default: break;
  }
  r.length = dataLength;
}

}  // namespace odbcdesc

// Works in two passes: the header and every entry are checked first, and only then are records
// filled. Checks that need the running row offset or the name items happen in the second pass, so
// a refusal there can leave earlier records already rewritten.
unsigned int STATEMENT_INFO::odbcDescBldDescrFromDtaFmtStrm(DESCRIPTOR_INFO& desc, const unsigned char* format,
                                                            const unsigned char* resultData) {
  using namespace odbcdesc;
  // A description that breaks its layout or describes what no field of its
  // known type can be came changed on the way: nothing else of that reply
  // is trusted. A type the driver does not know is described as character
  // data; its field, bounded by the row like any other, is never read.
  auto broken = [&]() { return refuseMalformedReply(); };
  // No format is no error: the descriptor keeps what it had.
  if (format == nullptr) return 0;
  // The format's own length is the only bound known here, so the caller must pass a pointer with
  // that many readable bytes behind it.
  const std::uint32_t ll = getU32BE(format);
  const std::uint16_t cp = getU16BE(format + 4);
  if (ll < kFormatHeader || (cp != 0x380C && cp != 0x3812 && cp != 0x3813)) return broken();
  const bool basic = cp == 0x380C;
  const bool markers = cp == 0x3813;
  const std::size_t entrySize = basic ? kBasicEntry : kSxEntry;
  const std::uint32_t entries = getU32BE(format + 10);
  // Dividing avoids a product that could overflow: a length of 118 leaves 96 bytes, room for two
  // 48-byte entries. One record is kept back for the return value, which has no entry of its own.
  if (entries > (ll - kFormatHeader) / entrySize || entries > COLUMN_LIST::kMaxRecords - 1) return broken();

  dateFormat = connection->opt.DFT;
  dateSeparator = static_cast<std::uint8_t>(connection->opt.DSP);
  timeFormat = connection->opt.TFT;
  timeSeparator = static_cast<std::uint8_t>(connection->opt.TSP);
  // Here the format's own settings replace the connection's. Both formats come before both
  // separators.
  if (cp == 0x3812 && callWithResultSets && statementKind == 7) {
    dateFormat = format[14];
    timeFormat = format[15];
    dateSeparator = format[16];
    timeSeparator = format[17];
  }
  // The lowest bit of the host type is the nullable flag, so it is masked off before the type is
  // judged.
  for (std::uint32_t i = 0; i < entries; ++i) {
    const unsigned char* e = format + kFormatHeader + i * entrySize;
    if (!entryFits(getU16BE(e + 2) & 0xFFFE, getU32BE(e + 4), getU16BE(e + 8), getU16BE(e + 10), !basic,
                   serverLevel >= 72)) {
      return broken();
    }
  }
  const bool returnValue = markers && returnValueMarker;
  const std::uint32_t count = entries + (returnValue ? 1 : 0);
  if (count == 0) {
    // A statement without columns (or markers) describes none: the records
    // of an earlier description stay, but no longer count.
    desc.records.count = 0;
    return 0;
  }
  const std::uint32_t formatRowLength = getU32BE(format + 18);
  ResultLayout data;
  if (!markers) {
    // Checked before setCount, so result data that fails leaves the records untouched. On success
    // it fills the layout from which the data pointers below are taken.
    if (resultData != nullptr && odbcds::checkResultData(resultData, entries, formatRowLength, data) != 0) return broken();
    desc.rowLength = formatRowLength;
    rowLength = formatRowLength;
    // Counted afresh by the loop below, so each new column description starts from zero.
    lobLocatorColumns = 0;
  }
  if (const unsigned int rc = desc.setCount(count, errList); rc != 0) return rc;

  std::uint32_t number = 1;
  // The return value takes record 1 and moves the described markers up by one: entry 0 then fills
  // record 2.
  if (returnValue) {
    COLUMN_INFO& r = desc.records[1];
    r.clearForDescribe();
    r.sqlType = 496;
    r.length = 4;
    r.columnLength = 4;
    r.parameterType = SQL_PARAM_OUTPUT;
    r.type = SQL_INTEGER;
    r.precision = 10;
    r.scale = 0;
    r.displayLength = 11;
    r.iOctetLength_ = 4;
    hasOutputParameters = true;
    number = 2;
  }
  const bool keepCharTypes = (statementKind == 50 && (parseFlags & 0x04) != 0) ||
                             (statementKind == 205 && (parseFlags & 0x40) != 0);
  // 64 bits wide, so that adding up 32-bit field lengths cannot wrap before the comparison with
  // the row length.
  std::uint64_t rowAt = 0;
  for (std::uint32_t i = 0; i < entries; ++i, ++number) {
    const unsigned char* e = format + kFormatHeader + i * entrySize;
    const std::size_t entryAt = kFormatHeader + i * entrySize;
    COLUMN_INFO& r = desc.records[number];
    // Read before the record is cleared and given its new type; it may be the SQL type that
    // bindParam stored.
    const std::int16_t typeBefore = r.type;
    r.clearForDescribe();
    const std::uint16_t hostType = getU16BE(e + 2);
    r.sqlType = static_cast<std::int16_t>(hostType & 0xFFFE);
    r.nullable = hostType & 1;
    r.rowOffset = static_cast<std::uint32_t>(rowAt);
    const std::uint32_t fieldLength = getU32BE(e + 4);
    r.length = fieldLength;
    r.ccsid = getU16BE(e + 12);
    if (markers) r.parameterType = SQL_PARAM_INPUT;
    // The bytes the field takes up in the row, which can differ from r.length. A 960 column with a
    // maximum of 1000000 gets that as its length but advances the row by only 4.
    std::uint64_t advance = fieldLength;
    switch (r.sqlType) {
      case 960: case 964: case 968:
        // The maximum for 968 counts two-byte characters, so 500 becomes 1000 bytes.
        r.length = getU32BE(e + 26) * (r.sqlType == 968 ? 2u : 1u);
        advance = 4;
        if (markers) {
          locatorParameters = true;
          r.locator = getU32BE(e + 17);
        } else {
          ++lobLocatorColumns;
        }
        break;
      case 988:
        if (!basic) {
          setFormFlags(r, e[21], !markers);
          // A length of zero stands for no stated limit and becomes the largest signed 32-bit
          // value.
          r.length = fieldLength == 0 ? 0x7FFFFFFFu : fieldLength;
        }
        break;
      case 2452:
        if (!basic) {
          setFormFlags(r, e[21], !markers);
          const std::uint32_t maxLength = getU32BE(e + 26);
          // Needs the flags setFormFlags has just set. Forms 5 and 7 double the maximum to get
          // bytes; without a maximum they get 0xFFFFFFFE, twice 0x7FFFFFFF.
          if (r.formFlags[5] || r.formFlags[7]) r.length = maxLength == 0 ? 0xFFFFFFFEu : maxLength * 2;
          else r.length = maxLength == 0 ? 0x7FFFFFFFu : maxLength;
          advance = 4;
          if (markers) {
            locatorParameters = true;
            r.locator = getU32BE(e + 17);
          } else {
            ++lobLocatorColumns;
          }
        }
        break;
      default: break;
    }
    if (!markers) {
      // A field may end exactly at the row's end: in a row of 14 bytes, 4 bytes at offset 10 pass
      // and 5 are refused.
      if (rowAt + advance > formatRowLength) return broken();
      if (resultData != nullptr && data.rows != 0) {
        // The record borrows these addresses and copies nothing, so the result data must outlive
        // their use. They point at the first row, and the strides lead to the later ones.
        // Indicators are two bytes each, so column 3 has its first at offset 4.
        r.dataPtr = const_cast<unsigned char*>(data.rowData) + r.rowOffset;
        r.replyIndicator = data.indicators != nullptr ? data.indicators + 2 * (number - 1) : nullptr;
        r.rowStride = desc.rowLength;
        r.indicatorStride = data.indicatorSize * data.columns;
      }
    }
    rowAt += advance;
    if (markers) {
      switch (e[14]) {
        case 0xD6: case 0xF1: r.parameterType = SQL_PARAM_OUTPUT; break;
        case 0xC2: case 0xF2: r.parameterType = SQL_PARAM_INPUT_OUTPUT; break;
        default: r.parameterType = SQL_PARAM_INPUT; break;
      }
      // Only ever raised here; a format with input markers alone does not lower it.
      if (r.parameterType != SQL_PARAM_INPUT) hasOutputParameters = true;
    }
    // Must come before deriveSizes, which chooses its sizes by the ODBC type set here.
    r.setOdbcTypeAndCCSID(connection->dbcsCCSID, hostCCSID, connection->opt.TRANSLATE == 0);
    deriveSizes(*this, r, !basic, getU16BE(e + 8), getU16BE(e + 10));
    if (!basic && r.sqlType == 996 && r.length == 4) {
      return errList.fail(odbcmsg::kDecFloatTooShort, 996);
    }
    r.iOctetLength_ = static_cast<std::int64_t>(r.lengthInBytes());
    // Only the type is put back. The sizes stay those of the date or time type: a type 91 marker
    // previously SQL_VARCHAR is VARCHAR again, with column length 6 and display length 10.
    if (markers && keepCharTypes && r.type >= 91 && r.type <= 93 &&
        (typeBefore == SQL_LONGVARCHAR || typeBefore == SQL_CHAR || typeBefore == SQL_VARCHAR)) {
      r.type = typeBefore;
    }
    // Names.
    std::wstring name;
    bool typeNameGiven = false;
    if (basic) {
      // The name field fills bytes 34 to 63 of the 64-byte entry, so a larger stated length is
      // held to 30.
      const std::size_t bytes = std::min<std::size_t>(getU16BE(e + 30), 30);
      if (getU16BE(e + 32) == clientCodePage) name = clientToWide(*this, e + 34, bytes, COLUMN_INFO::kNameChars);
      else name = hostToWide(*this, e + 34, bytes, COLUMN_INFO::kNameChars);
    } else {
      const std::uint32_t itemsAt = getU32BE(e + 32);
      const std::uint32_t itemsLength = getU32BE(e + 36);
      if (itemsLength != 0) {
        // The offset counts from the start of this entry, not of the format: 100 in the second SX
        // entry, which starts at 70, means byte 170.
        const std::uint64_t from = entryAt + std::uint64_t{itemsAt};
        // Compared by subtraction, after from is known not to exceed ll, so the difference cannot
        // wrap.
        if (from > ll || itemsLength > ll - from) return broken();
        std::uint64_t at = from;
        const std::uint64_t end = from + itemsLength;
        while (at < end) {
          if (end - at < 8) return broken();
          const std::uint32_t itemLength = getU32BE(format + at);
          // An item's length includes its 8-byte header, so 18 means 10 bytes of text. The minimum
          // of 8 also guarantees that the loop moves forward.
          if (itemLength < 8 || itemLength > end - at) return broken();
          const std::uint16_t itemCp = getU16BE(format + at + 4);
          const unsigned char* text = format + at + 8;
          if (itemCp == 0x3840) {
            name = hostToWide(*this, text, itemLength - 8, COLUMN_INFO::kNameChars);
          } else if (itemCp == 0x3841) {
            r.typeName.assign(hostToWide(*this, text, itemLength - 8, r.typeName.capacityChars()));
            typeNameGiven = true;
          } else {
            // An unknown item is traced and stepped over, not refused. If a known item repeats,
            // the last one counts.
            traceCp(markers ? "SXPMFormat, Var field info - unrecognized CP: " : "SXDataFormat, Var field info - unrecognized CP: ",
                    itemCp);
          }
          at += itemLength;
        }
      }
      // Without this, a type name from an earlier description would remain in the reused record.
      if (!typeNameGiven && r.typeName.present()) r.typeName.makeEmpty();
    }
    // Markers keep the name as received, even an empty one; only columns are trimmed, given a
    // generated name or quoted.
    if (!markers) name = columnName(*this, name, number);
    r.setName(name.data(), name.size());
  }
  return 0;
}
