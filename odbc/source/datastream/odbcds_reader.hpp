#pragma once
// The one reader of the database server's replies: it cuts a reply into its
// header and template and its LL/CP items, records the items the driver
// reads, and lays out a block of result data. Every read goes through the
// core's bounds-checked ByteReader; an item that runs past its container or
// bytes a container does not account for make the reply malformed (30187).
// Pure functions over bytes, so a unit test or a fuzz target can feed them.
#include <cstddef>
#include <cstdint>

#include "base/stream/byte_reader.hpp"
#include "base/stream/ds_header.hpp"
#include "datastream/odbcds_reply.hpp"
#include "frame/odbcmsgids.hpp"

namespace odbcds {

// What the driver reads of a reply's template: the compression flag, the
// error class and the return code.
struct ReplyTemplate {
  bool compressed = false;
  std::uint16_t errorClass = 0;
  std::int32_t returnCode = 0;
};

// Reads the template of reply[0, length) (the 20-byte header first); false
// for a reply too short to hold both.
bool readTemplate(const unsigned char* reply, std::size_t length, ReplyTemplate& out);

// Walks the LL/CP items of data[0, length): each must have an LL of at least
// 6 that fits in what is left, and the last must end at length; visit(cp,
// item, ll) sees every one (item points at its LL) and may end the walk with
// a code. Returns 0, visit's code, or 30187 for an item that breaks the
// layout (an LL of 0 ends the walk as broken, it never loops).
template <class Visit>
unsigned int walkParameters(const unsigned char* data, std::size_t length, Visit&& visit) {
  tqz::base::ByteReader items(data, length);
  tqz::base::LLCPItem item;
  while (items.remaining() != 0) {
    const unsigned char* at = items.position();
    if (!tqz::base::readItem(items, item)) return odbcmsg::kMalformedReply;
    const auto ll = static_cast<std::uint32_t>(item.length + tqz::base::kItemHeaderLength);
    const unsigned int rc = visit(item.codePoint, at, ll);
    if (rc != 0) return rc;
  }
  return items.atEnd() ? 0 : odbcmsg::kMalformedReply;
}

// Records the parameters of a whole reply (header included, reply[0, length))
// in pp: those with an LL of 7 or more and a code point of 0x3801 to 0x3814,
// the last occurrence winning. 0 or 30187.
unsigned int recordParameters(const unsigned char* reply, std::size_t length, ParameterPointers& pp);

// Result data: rows (u32 at 10), indicator size (u16 at 14), column count
// (u16 at 16), the indicators from 26 (row by row, one per column), then the
// rows.
constexpr std::size_t kResultHeader = 26;

struct ResultLayout {
  std::uint32_t rows = 0;
  std::uint16_t indicatorSize = 0;
  std::uint16_t columns = 0;
  const unsigned char* indicators = nullptr;
  const unsigned char* rowData = nullptr;
  std::uint64_t rowBytes = 0;
};

// Checks a result-data parameter (at its LL, bounded by it) against the
// columns and the row length of its format (0: not known, rows of varying
// length). With a row length known the rows fill the parameter exactly.
// 0 or 30187.
unsigned int checkResultData(const unsigned char* resultData, std::uint32_t columns, std::uint32_t rowLength,
                             ResultLayout& out);

}  // namespace odbcds
