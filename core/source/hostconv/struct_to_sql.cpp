// The ODBC date, time and timestamp structures into host text: character and
// graphic fields in the layouts of the target column's format and separator
// codes, host DATE and TIME in those layouts, and the host timestamp.
// Structures are validated before anything is written.
#include <cstring>

#include "hostconv/datetime_format.hpp"
#include "hostconv/host_write.hpp"
#include "hostconv/members_c_to_sql.hpp"

namespace tqz::hostconv {

namespace {

// Turns a date, time or timestamp structure into text and writes that text to the host field. Each
// member fixes the source structure and the host kind; the shared routine copies the structure
// out, lets the formatter validate it, and writes only if that succeeded. Dropped date/time parts
// are remembered separately and reported after a successful write, so the host field is still
// filled in that case.
enum class Source { kDate, kTime, kTimestamp };

// Copies through memcpy because src is a plain byte pointer with no promised alignment. It reads
// sizeof(T) bytes whatever length the caller gave, so src must hold a whole structure.
template <typename T>
T read(const unsigned char* src) {
  T v;
  std::memcpy(&v, src, sizeof v);
  return v;
}

std::uint32_t structToHost(Source source, HostKind kind, const unsigned char* src, unsigned char* dst,
                           std::uint64_t dstLen, const TqzDbColInfo& dstCol, std::uint64_t& outLen) {
  // Decided before the structure is read: the writer gets a text of length 0 and its return code
  // is the result.
  if (isGraphicText(kind) && !isUnicodeGraphicCcsid(dstCol.ccsid))
    return writeGraphicText(kind, "", 0, dst, dstLen, dstCol.ccsid, outLen);
  char text[kTimestampTextSize];
  // timestampToChar reports no length, so this preset serves timestamp text; the date and time
  // formatters replace it with their own.
  std::size_t length = kTimestampTextLength;
  std::uint32_t code = rc::kOk;
  std::uint32_t lost = rc::kOk;  // reported when the text fitted
  const unsigned format = dstCol.dateTimeFormat, separator = dstCol.dateTimeSeparator;
  switch (source) {
    case Source::kDate: {
      const auto date = read<TqzDbDate>(src);
      if (kind == HostKind::TIMESTAMP) {
        // A date alone becomes midnight of that day with a zero fraction.
        const TqzDbTimestamp ts{date.year, date.month, date.day, 0, 0, 0, 0};
        code = timestampToChar(ts, text);
      } else {
        code = dateToChar(date, text, length, format, separator);
      }
      break;
    }
    case Source::kTime: {
      const auto time = read<TqzDbTime>(src);
      if (kind == HostKind::TIMESTAMP) {
        // A time alone takes the current local date, so the same input gives a different timestamp
        // on another day.
        const LocalDate today = currentLocalDate();
        const TqzDbTimestamp ts{static_cast<std::int16_t>(today.year),
                                static_cast<std::uint16_t>(today.month),
                                static_cast<std::uint16_t>(today.day),
                                time.hour,
                                time.minute,
                                time.second,
                                0};
        code = timestampToChar(ts, text);
      } else {
        code = timeToChar(time, text, length, format, separator);
      }
      break;
    }
    case Source::kTimestamp: {
      const auto ts = read<TqzDbTimestamp>(src);
      // Runs for DATE and TIME targets as well, so an invalid hour refuses a conversion to DATE.
      // Their branches then overwrite the text.
      code = timestampToChar(ts, text);  // validates every field
      // A lost part is no failure here: the code moves to lost so that the text is still written.
      if (code == rc::kConvDateTimePartLost) {
        lost = code;
        code = rc::kOk;
      }
      if (code != rc::kOk) break;
      if (kind == HostKind::DATE) {
        code = dateToChar(TqzDbDate{ts.year, ts.month, ts.day}, text, length, format, separator);
        // Replaces any earlier lost value with a test on the structure itself: 10:30:00 on a date
        // reports the lost part, while midnight with fraction 0 returns kOk.
        lost = ts.hour || ts.minute || ts.second || ts.fraction ? rc::kConvDateTimePartLost : rc::kOk;
      } else if (kind == HostKind::TIME) {
        code = timeToChar(TqzDbTime{ts.hour, ts.minute, ts.second}, text, length, format, separator);
        // Only a nonzero fraction counts as lost; the date is dropped without a report.
        lost = ts.fraction ? rc::kConvDateTimePartLost : rc::kOk;
      }
      break;
    }
  }
  if (code != rc::kOk) {
    outLen = 0;
    return code;
  }
  // Host date/time values are written as character text, so these three kinds go to the writer as
  // CHAR.
  const bool hostDateTime = kind == HostKind::DATE || kind == HostKind::TIME || kind == HostKind::TIMESTAMP;
  const std::uint32_t written =
      writeText(hostDateTime ? HostKind::CHAR : kind, text, length, dst, dstLen, dstCol.ccsid, outLen);
  // A write error takes precedence over the lost-part code.
  return written != rc::kOk ? written : lost;
}

}  // namespace

}  // namespace tqz::hostconv

#define TQZ_STRUCT_MEMBER(CTYPE, TARGET, SOURCE)                                                                 \
  TQZ_CONV_MEMBER(TQZ_C_TO_SQL(CTYPE, TARGET)) {                                                                 \
    return tqz::hostconv::structToHost(tqz::hostconv::Source::SOURCE, tqz::hostconv::HostKind::TARGET, src, dst, \
                                       dstLen, dstCol, outLen);                                                  \
  }
#define TQZ_DATE_MEMBER(CTYPE, TARGET) TQZ_STRUCT_MEMBER(CTYPE, TARGET, kDate)
#define TQZ_TIME_MEMBER(CTYPE, TARGET) TQZ_STRUCT_MEMBER(CTYPE, TARGET, kTime)
#define TQZ_TIMESTAMP_MEMBER(CTYPE, TARGET) TQZ_STRUCT_MEMBER(CTYPE, TARGET, kTimestamp)

// The text target list also holds TIMESTAMP, so that pair needs no line of its own below.
TQZ_DATETIME_TEXT_TARGETS(TQZ_DATE_MEMBER, TYPE_DATE)
TQZ_DATETIME_TEXT_TARGETS(TQZ_TIME_MEMBER, TYPE_TIME)
TQZ_DATETIME_TEXT_TARGETS(TQZ_TIMESTAMP_MEMBER, TYPE_TIMESTAMP)
TQZ_DATE_MEMBER(TYPE_DATE, DATE)
TQZ_TIME_MEMBER(TYPE_TIME, TIME)
TQZ_TIMESTAMP_MEMBER(TYPE_TIMESTAMP, DATE)
TQZ_TIMESTAMP_MEMBER(TYPE_TIMESTAMP, TIME)
