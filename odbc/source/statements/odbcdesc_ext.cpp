// The extended column information (0x3811) and the descriptions rebuilt
// from a package's cached SQLDA.
#include <algorithm>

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

// The header holds the block's length at byte 0 and the entry count at byte 6; entries follow from
// byte 10.
constexpr std::size_t kExtHeader = 10;
constexpr std::size_t kExtEntry = 16;
constexpr std::size_t kSqldaHeader = 16;
// The last 32 bytes of an SQLDA entry are the name: a 2-byte length at 48 and up to 30 bytes of
// text at 50.
constexpr std::size_t kSqldaEntry = 80;

void traceLine(const char* text) {
  if (!odbctrace::on()) return;
  PiSvTrcData::ScopedRecord record(dTraceODBC);
  record << text << std::endl;
}

// Converts a label whose CCSID is not the job's. Without a usable converter the result is an empty
// label, not an error.
std::wstring convertLabel(STATEMENT_INFO& s, std::uint16_t ccsid, const unsigned char* text, std::size_t bytes,
                          std::size_t maxChars) {
  PiNlConverter* c = PiNlConverter::getMeAConverter(ccsid, odbcComm::kWideCcsid, true, PiNlConverter::PADINFO{},
                                                    s.system, 0);
  if (c == nullptr || !c->isSupported()) return std::wstring();
  std::wstring out(maxChars, L'\0');
  PiNlConversionDetail detail;
  c->convert(text, reinterpret_cast<unsigned char*>(&out[0]), bytes, out.size() * sizeof(wchar_t), detail);
  // The buffer starts at full size, so it is cut to what the converter reports written, or to
  // nothing when that count is not valid.
  std::size_t written = detail.bytesWrittenValid ? static_cast<std::size_t>(detail.bytesWritten) : 0;
  written = std::min(written, out.size() * sizeof(wchar_t));
  out.resize(written / sizeof(wchar_t));
  return out;
}

// Expects the nullable bit cleared, and is false for the locator types 960, 964 and 968.
bool isLob(std::int16_t t) { return t == 404 || t == 408 || t == 412; }

}  // namespace

// Adds names and flags to records that must already be built, since their count and host types are
// read here. All bounds come from the block's own length, which the caller must know to lie inside
// the reply. A refusal can come after earlier columns have been filled.
unsigned int STATEMENT_INFO::odbcDescBldExtColInfoDescr(const unsigned char* ext) {
  if (ext == nullptr) return 0;
  const std::uint32_t ll = getU32BE(ext);
  // Must come before the count is read, as that takes bytes 6 to 9.
  if (ll <= 9) {
    traceLine("Warning: Extended column information was received but contains no data");
    return 0;
  }
  // The count is tested by division so that a huge one cannot overflow: one entry needs 28 bytes,
  // and (28 - 10 - 2) / 16 is 1.
  const std::uint32_t count = getU32BE(ext + 6);
  if (count == 0) return 0;
  auto broken = [&]() {
    return errList.fail(odbcmsg::kMalformedReply);
  };
  // Each entry's item length (a u32 at its byte 14) runs 2 bytes past the
  // entry: the last one's must still lie inside the parameter.
  if (ll - kExtHeader < 2 || count > (ll - kExtHeader - 2) / kExtEntry) return broken();
  DESCRIPTOR_INFO& desc = ird();
  const bool delimit = connection->opt.DELIMITNAMES == 1;
  // Entries beyond the descriptor's columns are ignored; columns beyond the entries keep what they
  // had.
  const std::uint32_t usable = static_cast<std::uint32_t>(std::min<std::uint64_t>(count, desc.records.count));
  for (std::uint32_t i = 1; i <= usable; ++i) {
    const unsigned char* e = ext + kExtHeader + (i - 1) * kExtEntry;
    COLUMN_INFO& r = desc.records[i];
    r.updatableCode = e[6];
    // For a BOOLEAN column the code sent by the host is ignored and 242 stored.
    r.searchableCode = r.sqlType == 2436 ? 242 : e[7];
    r.columnFlags = e[8];
    // The offset counts from the start of the whole block, not from this entry.
    const std::uint32_t itemsAt = getU32BE(e + 10);
    const std::uint32_t itemsLength = getU32BE(e + 14);
    if (itemsLength == 0) {
      if (r.sqlType != 396) r.nameUnusable = 1;
      for (DescText* t : {&r.baseColumnName, &r.tableName, &r.label, &r.schemaName}) t->makeEmpty();
      continue;
    }
    // Subtracting avoids a 32-bit wrap: with ll 100, offset 90 and length 20, 20 is more than the
    // 10 bytes left and is refused.
    if (itemsAt > ll || itemsLength > ll - itemsAt) return broken();
    std::uint64_t at = itemsAt;
    const std::uint64_t end = std::uint64_t{itemsAt} + itemsLength;
    while (at < end) {
      if (end - at < 6) return broken();
      const std::uint32_t itemLength = getU32BE(ext + at);
      // An item's length includes its own 6-byte head, so a smaller value is refused; zero would
      // keep the loop in place for ever.
      if (itemLength < 6 || itemLength > end - at) return broken();
      const std::uint16_t cp = getU16BE(ext + at + 4);
      const unsigned char* item = ext + at;
      // Moves on before the item is looked at, so each continue below goes to the next item.
      at += itemLength;
      if (itemLength < 7) continue;
      DescText* target = nullptr;
      switch (cp) {
        case 0x3900: target = &r.baseColumnName; break;
        case 0x3901: target = &r.baseTableName; break;
        case 0x3904: target = &r.schemaName; break;
        case 0x3905: target = &r.tableName; break;
        case 0x3902: {
          // A label has its CCSID between the head and the text, so its text starts at byte 8, not
          // 6.
          if (itemLength < 8) continue;
          const std::uint16_t ccsid = getU16BE(item + 6);
          // Only a label in the job's CCSID goes through the delimiting step; one in another CCSID
          // is stored as converted.
          if (ccsid == hostCCSID) {
            std::wstring text = odbcdesc::hostToWide(*this, item + 8, itemLength - 8, r.label.capacityChars());
            if (delimit) updateColToDelimitNames_describe(text);
            r.label.assign(text);
          } else {
            r.label.assign(convertLabel(*this, ccsid, item + 8, itemLength - 8, r.label.capacityChars()));
          }
          continue;
        }
        default: continue;
      }
      std::wstring text = odbcdesc::hostToWide(*this, item + 6, itemLength - 6, target->capacityChars());
      if (delimit) updateColToDelimitNames_describe(text);
      target->assign(text);
    }
  }
  return 0;
}

namespace {

// Both cache builders: columns (true) or parameters.
unsigned int buildFromSqlda(STATEMENT_INFO& s, const unsigned char* sqlda, std::size_t bytes, bool columns) {
  auto broken = [&]() {
    return s.errList.fail(odbcmsg::kMalformedReply);
  };
  if (sqlda == nullptr || bytes < kSqldaHeader) return broken();
  // Any value but 0x40 here means a second set of entries follows the first, from which the LOB
  // lengths are taken.
  const bool twins = sqlda[6] != 0x40;
  const std::uint32_t entries = getU16BE(sqlda + 14);
  // Computed in 64 bits: 3 entries need 16 + 240 = 256 bytes, or 496 with the second set.
  const std::uint64_t need = kSqldaHeader + std::uint64_t{entries} * kSqldaEntry * (twins ? 2 : 1);
  if (need > bytes) return broken();
  const bool returnValue = !columns && s.returnValueMarker;
  // The return value marker is not in the SQLDA, so it adds a record of its own in front of the
  // others.
  const std::uint32_t count = entries + (returnValue ? 1 : 0);
  if (count == 0) return 0;
  DESCRIPTOR_INFO& desc = columns ? s.ird() : s.ipd();
  if (const unsigned int rc = desc.setCount(count, s.errList); rc != 0) return rc;
  // Counted up again below; without the reset a second build would add to the first.
  if (columns) s.lobLocatorColumns = 0;
  std::uint32_t number = 1;
  if (returnValue) {
    // The return value is described by hand as a 4-byte integer: 10 digits, and 11 characters with
    // the sign. SQLDA entry 0 then fills record 2.
    COLUMN_INFO& r = desc.records[1];
    r.clearForDescribe();
    r.sqlType = 496;
    r.type = SQL_INTEGER;
    r.length = 4;
    r.columnLength = 4;
    r.parameterType = SQL_PARAM_OUTPUT;
    r.precision = 10;
    r.displayLength = 11;
    r.iOctetLength_ = 4;
    s.hasOutputParameters = true;
    number = 2;
  }
  // The option is in units of 1024 bytes: 32 allows LOBs of up to 32768 bytes inline.
  const std::uint64_t maxInline = std::uint64_t{s.connection->opt.MAXFIELDLEN} * 1024;
  std::uint64_t rowAt = 0;
  for (std::uint32_t i = 0; i < entries; ++i, ++number) {
    const unsigned char* e = sqlda + kSqldaHeader + i * kSqldaEntry;
    COLUMN_INFO& r = desc.records[number];
    r.clearForDescribe();
    const std::uint16_t hostType = getU16BE(e);
    // The low bit is the nullable flag: 449 is type 448 and nullable.
    r.sqlType = static_cast<std::int16_t>(hostType & 0xFFFE);
    r.nullable = hostType & 1;
    r.ccsid = getU16BE(e + 18);
    if (!columns) r.parameterType = SQL_PARAM_INPUT;
    const std::uint16_t lengthField = getU16BE(e + 2);
    std::uint64_t hostLength = lengthField;
    // Both stay 0 for types other than decimals, so entryFits has no scale to object to there.
    std::uint16_t precision = 0, scale = 0;
    // For decimals the length field is two separate bytes. Precision 9 and scale 2 take 9 / 2 + 1
    // = 5 bytes packed, or 9 zoned.
    if (r.sqlType == 484 || r.sqlType == 488) {
      precision = e[2];
      scale = e[3];
      hostLength = r.sqlType == 488 ? precision : precision / 2 + 1;
    } else if (isLob(r.sqlType) && twins) {
      // The second set runs parallel to the first, so the twin of an entry lies exactly one set
      // further on.
      hostLength = getU32BE(e + kSqldaEntry * entries);
    }
    // These lengths count 2-byte characters. Doubling must come before the prefix is added:
    // VARGRAPHIC(50) is 50 * 2 + 2 = 102 bytes.
    switch (r.sqlType) {
      case 412: case 464: case 468: case 472: hostLength *= 2; break;
      default: break;
    }
    if (r.sqlType == 2452) hostLength = 4;
    if (r.sqlType == 988) {
      // Chosen so that the 4 bytes added next give 0x7FFFFFFF.
      if (columns && hostLength == 0) hostLength = 0x7FFFFFFB;
      hostLength += 4;
    }
    switch (r.sqlType) {
      case 448: case 456: case 464: case 472: case 908: hostLength += 2; break;
      default: break;
    }
    // A length no field of the type can have would size every parameter
    // row and value by it: the cached description is not used.
    if (!isLob(r.sqlType) &&
        !odbcdesc::entryFits(static_cast<std::uint16_t>(r.sqlType),
                             static_cast<std::uint32_t>(std::min<std::uint64_t>(hostLength, 0xFFFFFFFFu)), scale,
                             precision, false, false)) {
      return s.refuseMalformedReply();
    }
    // What the value takes in the row, which differs from its length when only a locator is sent.
    std::uint64_t advance = hostLength;
    if (isLob(r.sqlType)) {
      // LOB parameters are laid out inline whatever their size; the inline limit applies to
      // columns only.
      if (!columns) {
        hostLength += 4;
        advance = hostLength;
      } else if (hostLength <= maxInline) {
        hostLength += 4;
        advance = hostLength;
      } else {
        // Too long to come inline: the column comes as a locator.
        r.length = static_cast<std::uint32_t>(std::min<std::uint64_t>(hostLength, 0xFFFFFFFFu));
        // The ODBC type is worked out from the LOB type first, because a LOB that maps to binary
        // must become locator type 960 even if it is a CLOB or DBCLOB. The CCSID is then read
        // afresh, as the same call is made again below.
        const std::int16_t lobType = r.sqlType;
        r.setOdbcTypeAndCCSID(s.connection->dbcsCCSID, s.hostCCSID, s.connection->opt.TRANSLATE == 0);
        const bool character = r.type != SQL_LONGVARBINARY;
        r.sqlType = static_cast<std::int16_t>(!character ? 960 : lobType == 412 ? 968 : 964);
        if (lobType == 412 && !character) hostLength /= 2;
        r.ccsid = getU16BE(e + 18);
        advance = 4;
        ++s.lobLocatorColumns;
      }
    } else if (r.sqlType == 2452) {
      advance = 4;
    }
    r.length = static_cast<std::uint32_t>(std::min<std::uint64_t>(hostLength, 0xFFFFFFFFu));
    // The offset is taken before advancing: an INTEGER and a VARCHAR(10) start at 0 and 4, and the
    // row is 4 + 12 = 16 bytes.
    r.rowOffset = static_cast<std::uint32_t>(std::min<std::uint64_t>(rowAt, 0xFFFFFFFFu));
    rowAt += advance;
    if (!columns) {
      // Byte 32 gives the direction; any value not listed counts as input.
      switch (e[32]) {
        case 0xD6: case 0xF1: r.parameterType = SQL_PARAM_OUTPUT; break;
        case 0xC2: case 0xF2: r.parameterType = SQL_PARAM_INPUT_OUTPUT; break;
        default: r.parameterType = SQL_PARAM_INPUT; break;
      }
      if (r.parameterType != SQL_PARAM_INPUT) s.hasOutputParameters = true;
    }
    // Needs the final host type and length, so it comes after the locator choice and before the
    // sizes derived from it.
    r.setOdbcTypeAndCCSID(s.connection->dbcsCCSID, s.hostCCSID, s.connection->opt.TRANSLATE == 0);
    odbcdesc::deriveSizes(s, r, true, scale, precision);
    // Corrects what deriveSizes left: character, binary and bit types report no precision.
    switch (r.type) {
      case -10: case -9: case -8: case -7: case -4: case -3: case -2: case -1: case 1: case 12:
        r.precision = 0;
        break;
      case 93:
        // From this level on, the length field itself serves as precision and display length, 26
        // for a 26-character timestamp.
        if (s.serverLevel >= 72) {
          r.precision = static_cast<std::int16_t>(lengthField);
          r.displayLength = lengthField;
          r.scale = 0;
        }
        break;
      default: break;
    }
    r.iOctetLength_ = static_cast<std::int64_t>(r.lengthInBytes());
    if (columns) {
      // The stated name length is capped at the 30 bytes the entry has for it.
      const std::size_t nameBytes = std::min<std::size_t>(getU16BE(e + 48), kSqldaEntry - 50);
      std::wstring name = odbcdesc::hostToWide(s, e + 50, nameBytes, COLUMN_INFO::kNameChars);
      while (!name.empty() && name.back() == L' ') name.pop_back();
      // A name that is empty or all blanks is replaced by its position, such as _COLUMN_3.
      if (name.empty()) name = L"_COLUMN_" + std::to_wstring(number);
      r.setName(name.data(), name.size());
    }
  }
  if (columns) {
    // Fetching steps from row to row by the descriptor's copy, so it must equal the sum of the
    // advances behind the offsets.
    const auto total = static_cast<std::uint32_t>(std::min<std::uint64_t>(rowAt, 0xFFFFFFFFu));
    s.rowLength = total;
    desc.rowLength = total;
  }
  return 0;
}

}  // namespace

// Fills the row descriptor. After a non-zero return it may be only partly rebuilt and must not be
// used.
unsigned int STATEMENT_INFO::descBldColsFromCache(const unsigned char* sqlda, std::size_t bytes) {
  return buildFromSqlda(*this, sqlda, bytes, true);
}

// Fills the parameter descriptor; returnValueMarker must be set beforehand, as it shifts the
// record numbers.
unsigned int STATEMENT_INFO::descBldParamsFromCache(const unsigned char* sqlda, std::size_t bytes) {
  return buildFromSqlda(*this, sqlda, bytes, false);
}
