// A catalog reply checked before the rebuild reads it: the data format's
// descriptions, the fields the rebuild uses, and the rows with their
// indicators, all against the LLs the host sent.
#include "base/util/byte_order.hpp"
#include "catalog/odbccat.hpp"
#include "datastream/odbcds_reader.hpp"
#include "statements/odbcdesc_parse.hpp"
#include "datastream/odbcds_reply.hpp"
#include "frame/odbcmsgids.hpp"

using tqz::base::getU16BE;
using tqz::base::getU32BE;

namespace odbccat {

namespace {

// Fills a CatalogReply step by step, each step relying on the sizes the one before has proved:
// format header, description count, field offsets, needed fields, then rows and varying lengths.
// It returns 0 or the malformed-reply code; after a failure the output may be partly filled and
// must not be used. Success with rows at 0 means there are no values to read.
constexpr std::size_t kFormatHeader = 22;
constexpr std::size_t kDescription = 64;

}  // namespace

unsigned int checkCatalogReply(const ParameterPointers& pp, const std::vector<FieldNeed>& needs,
                               CatalogReply& out) {
  constexpr unsigned int kBroken = odbcmsg::kMalformedReply;
  out = CatalogReply();
  if (pp.dataFormat == nullptr) {
    // Without a format only an empty answer makes sense.
    if (pp.resultData == nullptr) return 0;
    odbcds::ResultLayout layout;
    if (odbcds::checkResultData(pp.resultData, 0, 0, layout) != 0 || layout.rows != 0) return kBroken;
    return 0;
  }
  const unsigned char* f = pp.dataFormat;
  const std::uint32_t ll = getU32BE(f);
  // The SX format's entries are 48 bytes: its fields are not those of a
  // catalog reply.
  if (getU16BE(f + 4) != 0x380C || ll < kFormatHeader) return kBroken;
  const std::uint32_t count = getU32BE(f + 10);
  // Dividing avoids an overflow that count * 64 could cause. An ll of 150 leaves 128 bytes, so at
  // most 2 descriptions.
  if (count > (ll - kFormatHeader) / kDescription) return kBroken;
  out.format = f;
  out.formatLength = ll;
  out.fieldCount = count;
  out.recordLength = getU32BE(f + 18);
  out.fields.resize(count);
  // Offsets are the running sum of the widths: 10, 132 and 4 give 0, 10 and 142. The sum is 64-bit
  // so that it cannot wrap before the test against the 32-bit limit.
  std::uint64_t at = 0;
  for (std::uint32_t i = 0; i < count; ++i) {
    const unsigned char* d = f + kFormatHeader + std::size_t{i} * kDescription;
    ReplyField& field = out.fields[i];
    field.description = d;
    field.type = static_cast<std::uint16_t>(getU16BE(d + 2) & ~1u);
    field.width = getU32BE(d + 4);
    field.ccsid = getU16BE(d + 12);
    field.offset = static_cast<std::uint32_t>(at);
    at += field.width;
    if (at > 0xFFFFFFFFu) return kBroken;
  }
  // Only fields the rebuild reads must lie inside the record. For text minWidth is a lower bound;
  // any other field must match it exactly, as it is read with a fixed size.
  for (const FieldNeed& n : needs) {
    if (n.field >= count) return kBroken;
    const ReplyField& field = out.fields[n.field];
    if (std::uint64_t{field.offset} + field.width > out.recordLength) return kBroken;
    if (n.text) {
      if (field.width < n.minWidth || (field.varying() && field.width < 2)) return kBroken;
    } else if (field.width != n.minWidth) {
      return kBroken;
    }
  }
  if (pp.resultData == nullptr) return 0;

  odbcds::ResultLayout layout;
  if (odbcds::checkResultData(pp.resultData, count, out.recordLength, layout) != 0) return kBroken;
  if (layout.rows == 0) return 0;
  // The rows must fit in the bytes received: 100 rows of 300 bytes need 30000. A record length of
  // 0 would pass that product, so it is refused separately.
  if (out.recordLength == 0 || std::uint64_t{layout.rows} * out.recordLength > layout.rowBytes) return kBroken;
  out.rows = layout.rows;
  out.indicatorSize = layout.indicatorSize;
  out.resultColumns = layout.columns;
  out.indicators = layout.indicators;
  out.rowData = layout.rowData;
  for (const FieldNeed& n : needs) {
    const ReplyField& field = out.fields[n.field];
    if (!n.text || !field.varying()) continue;
    const std::uint32_t room = field.width - 2;
    for (std::uint32_t r = 0; r < out.rows; ++r) {
      // A varying field of width 130 has room for 128 bytes, so a stored length of 129 is refused.
      // Later code can then use the lengths without testing them again.
      if (getU16BE(out.value(n.field, r)) > room) return kBroken;
    }
  }
  return 0;
}

}  // namespace odbccat
