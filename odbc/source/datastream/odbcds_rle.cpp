// Reply records and run-length compression of requests and replies.
#include <cstring>

#include "datastream/odbccomm.hpp"
#include "datastream/odbcds_alloc.hpp"
#include "datastream/odbcds_reply.hpp"
#include "frame/odbcerr.hpp"
#include "frame/odbcmsgids.hpp"
#include "frame/odbctrcd.hpp"
#include "tqzbb.h"

using tqz::base::getU16BE;
using tqz::base::getU32BE;
using tqz::base::putU16BE;
using tqz::base::putU32BE;

// Also run by the destructor. It may be called repeatedly, as pointers and flags are reset along
// with what they own.
void ParameterPointers::freeServerDataStream() {
  // Without its flag the pointer lies inside the reply and goes with reply.reset(); deleting it
  // here would free memory that is no allocation of its own.
  if (resultDataOwned) delete[] const_cast<unsigned char*>(resultData);
  if (dataFormatOwned) delete[] const_cast<unsigned char*>(dataFormat);
  for (unsigned char*& a : arrays) {
    delete[] a;
    a = nullptr;
  }
  reply.reset();
  replyLength = 0;
  errorClass = 0;
  returnCode = 0;
  messageID = firstLevelText = secondLevelText = serverAttributes = sqlca = nullptr;
  cp380A = packageInfo = dataFormat = resultData = cp3810 = nullptr;
  extendedColumnInfo = parameterMarkerFormat = cursorAttributes = nullptr;
  resultDataOwned = false;
  dataFormatOwned = false;
}

namespace odbcds {

// out and outLength are set on success alone, so a failed expansion leaves the caller's reply as
// it was.
unsigned int expandReply(const unsigned char* reply, std::size_t length, std::unique_ptr<unsigned char[]>& out,
                         std::uint32_t& outLength) {
  constexpr std::size_t kHead = kFirstParameter + 10;  // LL, CP and U after the template
  if (length < kHead) return odbcmsg::kMalformedReply;
  const std::uint32_t ll = getU32BE(reply + kFirstParameter);
  // The one compressed parameter is the whole rest of the reply.
  if (ll < 10 || ll != length - kFirstParameter) return odbcmsg::kMalformedReply;
  if (getU16BE(reply + kFirstParameter + 4) != kCompressedCP) return odbcmsg::kMalformedReply;
  const std::uint32_t expanded = getU32BE(reply + kFirstParameter + 6);
  const std::uint32_t compressed = ll - 10;
  // A run record (5 bytes) gives at most 131,070 bytes, any other byte one.
  constexpr std::uint64_t kMostPerByte = 131070 / 5 + 1;
  // For example, 20 compressed bytes can give at most 20 * 26215 = 524,300 bytes, so a stated
  // length of 1,000,000 is refused before any memory is taken.
  if (expanded > odbcComm::kMaxReplyBytes - kFirstParameter ||
      static_cast<std::uint64_t>(expanded) > static_cast<std::uint64_t>(compressed) * kMostPerByte)
    return odbcmsg::kMalformedReply;
  std::unique_ptr<unsigned char[]> buffer = allocate(expanded + kFirstParameter);
  // The template is copied unchanged, so the compressed bit at byte 24 stays set in the expanded
  // reply: it must not be taken as a sign to expand again.
  std::memcpy(buffer.get(), reply, kFirstParameter);
  const std::uint32_t total = expanded + static_cast<std::uint32_t>(kFirstParameter);
  std::memcpy(buffer.get(), &total, sizeof total);  // the total length in host order, as the queue left it
  // Both counts go in as the room available and come back as the bytes used, which is what the
  // check after the call compares.
  std::uint32_t consumed = compressed;
  std::uint32_t written = expanded;
  std::uint32_t needed = 0;
  const std::uint32_t rc = tqzBB_DecompressRLE(reply + kHead, &consumed, buffer.get() + kFirstParameter, &written,
                                              &needed, kRleEscape);
  if (rc != TQZ_RLE_OK || consumed != compressed || written != expanded) {
    if (odbctrace::on()) {
      PiSvTrcData::ScopedRecord record(dTraceODBC);
      record << "Decompression failed on the buffer!  rc=" << toDec(rc) << std::endl;
    }
    return odbcmsg::kMalformedReply;
  }
  out = std::move(buffer);
  outLength = total;
  return 0;
}

unsigned int compressRequest(const unsigned char* request, std::size_t length, std::unique_ptr<unsigned char[]>& out,
                             std::size_t& outLength) {
  // The lengths are stored in 32-bit fields, so a longer request is turned away as well.
  if (length < odbcComm::kInlineArea || length > 0xFFFFFFFFu) return TQZ_RLE_TARGET_TOO_SMALL;
  const std::size_t area = length - kFirstParameter;
  // The limit is the target size given to the compressor, which makes it the test of worth: an
  // area of 1000 bytes must fit in 800. The 10 bytes in front of the data are not counted in it.
  const std::size_t limit = area * 4 / 5;
  std::unique_ptr<unsigned char[]> buffer = allocate(limit + 50);
  std::memcpy(buffer.get(), request, kFirstParameter);
  std::uint32_t consumed = static_cast<std::uint32_t>(area);
  std::uint32_t written = static_cast<std::uint32_t>(limit);
  std::uint32_t needed = 0;
  const std::uint32_t rc = tqzBB_CompressRLE(request + kFirstParameter, &consumed, buffer.get() + 50, &written,
                                            &needed, kRleEscape);
  if (rc != TQZ_RLE_OK) return rc;
  // The LL covers itself, the code point, the expanded length and the data. With 700 bytes written
  // it is 710, and the total at offset 0 is 750, big-endian here unlike in an expanded reply.
  putU32BE(buffer.get() + kFirstParameter, written + 10);
  putU16BE(buffer.get() + kFirstParameter + 4, kCompressedCP);
  putU32BE(buffer.get() + kFirstParameter + 6, static_cast<std::uint32_t>(area));
  putU32BE(buffer.get(), written + 50);
  buffer[21] |= 0x08;
  out = std::move(buffer);
  outLength = written + 50;
  return 0;
}

}  // namespace odbcds

// Any code other than 0 leaves the request buffer untouched, still in its uncompressed form.
unsigned int odbcComm::compressRLEDataBuffer() {
  std::unique_ptr<unsigned char[]> compressed;
  std::size_t length = 0;
  const unsigned int rc = odbcds::compressRequest(reqBase_, requestLength(), compressed, length);
  if (rc != 0) return rc;
  // The old buffer may be freed by this move, so the base, cursor and capacity are all set anew
  // from the compressed one.
  reqAlloc_ = std::move(compressed);
  reqBase_ = reqAlloc_.get();
  cursor_ = reqBase_ + length;
  reqCapacity_ = length;
  return 0;
}

// Must run before the parameters are recorded: the move below frees the compressed reply, and
// pointers into it would dangle.
unsigned int odbcComm::deCompressRLEDataBuffer(ParameterPointers& pp) {
  std::unique_ptr<unsigned char[]> expanded;
  std::uint32_t length = 0;
  const unsigned int rc = odbcds::expandReply(pp.reply.get(), pp.replyLength, expanded, length);
  if (rc != 0) {
    return diagnostics->fail(rc);
  }
  pp.reply = std::move(expanded);
  pp.replyLength = length;
  return 0;
}
