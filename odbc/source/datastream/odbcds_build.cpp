// Building one request data stream: the header and template, then LL/CP
// parameters appended by the writers. Every writer makes room first; the
// sizes the callers estimate are hints (mixed double-byte text can need
// more), so a buffer that fills up grows.
#include <algorithm>
#include <cstring>

#include "base/util/byte_order.hpp"
#include "nls/PiNlConverter.hpp"
#include "datastream/odbccomm.hpp"
#include "datastream/odbcds_alloc.hpp"
#include "frame/odbcmsgids.hpp"
#include "frame/odbctext.hpp"
#include "platform/return_codes.hpp"

using tqz::base::putU16BE;
using tqz::base::putU32BE;

namespace {

// A conversion that ran out of room is tried again with more, at most this often.
constexpr int kConversionTries = 4;

}  // namespace

// Starts from an empty buffer: nothing of the old request is carried over, which is growRequest's
// work. The pointers are cleared before allocate is called, so if it throws, the object has no
// request instead of pointers into freed memory.
unsigned int odbcComm::resizeDataStream(std::size_t size) {
  reqAlloc_.reset();
  reqBase_ = nullptr;
  cursor_ = nullptr;
  reqCapacity_ = 0;
  if (size == 0) return 0;
  reqAlloc_ = odbcds::allocate(size);
  reqBase_ = reqAlloc_.get();
  cursor_ = reqBase_;
  reqCapacity_ = size;
  return 0;
}

unsigned int odbcComm::beginRequest(std::uint16_t serverID, std::uint16_t requestID, std::uint32_t bitmap,
                                    std::size_t estimate) {
  // The header and template are written whatever the caller estimated, so the buffer must hold at
  // least these 40 bytes.
  estimate = std::max(estimate, kTemplateEnd);
  if (estimate <= kInlineArea) {
    // reqCapacity_ describes the buffer reqBase_ points to. Once the inline area is in use, the
    // size of a heap block still kept in reqAlloc_ is no longer known, so the reuse test below
    // fails and the next large request allocates anew.
    reqBase_ = inlineArea_;
    reqCapacity_ = kInlineArea;
  } else if (reqAlloc_ && reqBase_ == reqAlloc_.get() && reqCapacity_ >= estimate) {
    // The allocation of an earlier request is big enough.
  } else {
    resizeDataStream(estimate);
  }
  // Only the first 40 bytes are cleared. What lies behind them may come from an earlier request,
  // so a writer must fill every byte it moves the cursor over.
  std::memset(reqBase_, 0, kTemplateEnd);
  putU16BE(reqBase_ + 6, serverID);
  putU16BE(reqBase_ + 16, 20);
  putU16BE(reqBase_ + 18, requestID);
  putU32BE(reqBase_ + 20, bitmap);
  putU16BE(reqBase_ + 28, statementHandleNumber);
  putU16BE(reqBase_ + 30, statementHandleNumber);
  cursor_ = reqBase_ + kTemplateEnd;
  paramCount_ = 0;
  // The top bit of the bitmap's first wire byte asks for a reply: 0x80000000 gives 1, 0x00800000
  // gives 0.
  replyExpected = (bitmap >> 24 & 0x80) ? 1 : 0;
  return 0;
}

void odbcComm::setBitmapBits(std::size_t byteIndex, std::uint8_t bits) {
  // The index counts from the start of the request, so 20 is the bitmap's top byte. Other offsets,
  // or no request at all, change nothing.
  if (reqBase_ != nullptr && byteIndex >= 20 && byteIndex < 24) reqBase_[byteIndex] |= bits;
}

unsigned int odbcComm::growRequest(std::size_t needed) {
  const std::size_t used = requestLength();
  // Doubling keeps many small parameters from copying the request each time. With 1024 bytes of
  // capacity and 1000 used, 100 more give 2048, while 5000 more give 6000.
  const std::size_t wanted = std::max(reqCapacity_ * 2, used + needed);
  // The old buffer is released only after its bytes are copied, and a throw here leaves the
  // request as it was.
  std::unique_ptr<unsigned char[]> bigger = odbcds::allocate(wanted);
  if (used != 0) std::memcpy(bigger.get(), reqBase_, used);
  reqAlloc_ = std::move(bigger);
  reqBase_ = reqAlloc_.get();
  cursor_ = reqBase_ + used;
  reqCapacity_ = wanted;
  return 0;
}

// The cursor does not move here; the writer advances it after filling the bytes. A pointer from an
// earlier call is dead once a later one grows the buffer. Null means that no request was begun,
// while a failed growth throws from allocate.
unsigned char* odbcComm::reserve(std::size_t n) {
  if (reqBase_ == nullptr) return nullptr;
  if (reqCapacity_ - requestLength() < n) growRequest(n);
  return cursor_;
}

namespace {

// The length counts the whole parameter, its own four bytes and the two of the code point
// included. The result points to the body.
unsigned char* head(unsigned char* at, std::uint32_t ll, std::uint16_t cp) {
  putU32BE(at, ll);
  putU16BE(at + 4, cp);
  return at + 6;
}

}  // namespace

// Seven bytes are four of length, two of code point and one of value. As in the other writers,
// cursor and count move last, so a refused parameter leaves the request unchanged.
unsigned int odbcComm::addByteParam(std::uint16_t cp, std::uint8_t value) {
  unsigned char* at = reserve(7);
  if (at == nullptr) return odbcmsg::kFunctionSequence;
  head(at, 7, cp)[0] = value;
  cursor_ += 7;
  ++paramCount_;
  return 0;
}

unsigned int odbcComm::addShortParam(std::uint16_t cp, std::uint16_t value) {
  unsigned char* at = reserve(8);
  if (at == nullptr) return odbcmsg::kFunctionSequence;
  putU16BE(head(at, 8, cp), value);
  cursor_ += 8;
  ++paramCount_;
  return 0;
}

unsigned int odbcComm::addLongParam(std::uint16_t cp, std::uint32_t value) {
  unsigned char* at = reserve(10);
  if (at == nullptr) return odbcmsg::kFunctionSequence;
  putU32BE(head(at, 10, cp), value);
  cursor_ += 10;
  ++paramCount_;
  return 0;
}

unsigned int odbcComm::addEmptyParam(std::uint16_t cp) {
  unsigned char* at = reserve(6);
  if (at == nullptr) return odbcmsg::kFunctionSequence;
  head(at, 6, cp);
  cursor_ += 6;
  ++paramCount_;
  return 0;
}

unsigned int odbcComm::addGenParam(std::uint16_t cp, const void* data, std::size_t length) {
  // The length field has four bytes and includes the head; a length of 0xFFFFFFFA plus 6 would
  // wrap to 0.
  if (length > 0xFFFFFFFFu - 6) return odbcmsg::kInvalidBufferLength;
  unsigned char* at = reserve(length + 6);
  if (at == nullptr) return odbcmsg::kFunctionSequence;
  unsigned char* body = head(at, static_cast<std::uint32_t>(length + 6), cp);
  if (length != 0) std::memcpy(body, data, length);
  cursor_ += length + 6;
  ++paramCount_;
  return 0;
}

// The bytes go out as they are but are labelled with the host's CCSID, so the caller must pass
// text already in it. The ten extra bytes are the head, the CCSID and a two-byte text length.
unsigned int odbcComm::addVarStrParamNoXLate(std::uint16_t cp, const void* data, std::size_t length) {
  if (length > 0xFFFF) return odbcmsg::kInvalidBufferLength;
  unsigned char* at = reserve(length + 10);
  if (at == nullptr) return odbcmsg::kFunctionSequence;
  unsigned char* body = head(at, static_cast<std::uint32_t>(length + 10), cp);
  putTextCcsid(body, false);
  putU16BE(body + 2, static_cast<std::uint16_t>(length));
  if (length != 0) std::memcpy(body + 4, data, length);
  cursor_ += length + 10;
  ++paramCount_;
  return 0;
}

// Converts into the parameter's body after `prefix` bytes of head and
// fields, growing the room while the conversion says it was cut. On success
// `written` holds the converted length.
template <class Convert>
static unsigned int convertInto(odbcComm& comm, std::size_t prefix, std::size_t room, Convert&& convert,
                                std::size_t& written) {
  unsigned int rc = 0;
  for (int attempt = 0; attempt < kConversionTries; ++attempt) {
    // Room is asked for on each try because growing can move the buffer. The prefix stays
    // unwritten until the converted length is known, and each try converts the source from its
    // beginning.
    unsigned char* at = comm.reserve(prefix + room);
    if (at == nullptr) return odbcmsg::kFunctionSequence;
    written = room;
    rc = convert(at + prefix, written);
    if (rc != tqz::rc::kBufferOverflow) return rc;
    // The added 16 lets even a room of 0 grow: the four tries then get 0, 16, 48 and 112 bytes.
    room = room * 2 + 16;
  }
  return rc;
}

// A text parameter's CCSID: UTF-16's, or the host's as it goes on the wire.
void odbcComm::putTextCcsid(unsigned char* at, bool unicode) const {
  if (unicode) {
    putU16BE(at, 1200);
  } else {
    at[0] = hostCCSIDWire[0];
    at[1] = hostCCSIDWire[1];
  }
}

// The head of a text parameter whose `written` bytes of text already stand
// after it at the write cursor.
unsigned int odbcComm::closeVarStrParam(std::uint16_t cp, std::size_t written, bool unicode) {
  // The limit applies to the converted text, not the source. On refusal the cursor has not moved,
  // so the next parameter overwrites the text.
  if (written > 0xFFFF) return odbcmsg::kInvalidBufferLength;
  unsigned char* body = head(cursor_, static_cast<std::uint32_t>(written + 10), cp);
  putTextCcsid(body, unicode);
  putU16BE(body + 2, static_cast<std::uint16_t>(written));
  cursor_ += written + 10;
  ++paramCount_;
  return 0;
}

unsigned int odbcComm::addVarStrParam(std::uint16_t cp, const char* text, std::size_t bytes) {
  std::size_t written = 0;
  // The extra room is for the shift bytes of mixed text: 10 source bytes get 11 / 3 * 2 + 10 = 16.
  // Too little only costs another try.
  const std::size_t room = (bytes + 1) / 3 * 2 + bytes;
  unsigned int rc = convertInto(*this, 10, room, [&](unsigned char* to, std::size_t& n) {
    return convertWith(convClientToHost, text, to, bytes, n, nullptr);
  }, written);
  if (rc != 0) return rc;
  return closeVarStrParam(cp, written, false);
}

unsigned int odbcComm::addNameParam(std::uint16_t cp, const char* text, std::size_t bytes) {
  std::wstring wide;
  {
    // The inner block limits the switch to the locale's code set to this one reading.
    const odbctext::ScopedCodeSet locale(nullptr);
    wide = odbctext::toWide(text, bytes);
  }
  std::size_t written = 0;
  unsigned int rc = convertInto(*this, 10, wide.size() * 3 + 2, [&](unsigned char* to, std::size_t& n) {
    return convertWith(convWideToHost, wide.data(), to, wide.size() * sizeof(wchar_t), n, nullptr);
  }, written);
  if (rc != 0) return rc;
  return closeVarStrParam(cp, written, false);
}

unsigned int odbcComm::addVarStrParam(std::uint16_t cp, const wchar_t* text, std::size_t bytes, bool unicode) {
  std::size_t written = 0;
  const std::size_t chars = bytes / sizeof(wchar_t);
  std::size_t room;
  if (unicode) {
    room = chars * 2;
    // A character above 0xFFFF takes a surrogate pair in UTF-16, so one such character and one
    // plain letter need 4 + 2 = 6 bytes.
    for (std::size_t i = 0; i < chars; ++i)
      if (static_cast<std::uint32_t>(text[i]) > 0xFFFF) room += 2;
  } else {
    const std::size_t c = bytes / 2;
    room = (c + 1) / 3 * 2 + c;
  }
  unsigned int rc = convertInto(*this, 10, room, [&](unsigned char* to, std::size_t& n) {
    if (unicode) return w2w(text, to, bytes, n);
    return convertWith(convWideToHost, text, to, bytes, n, nullptr);
  }, written);
  // Text with substitutes is still sent here, whereas the narrow overload refuses any code other
  // than 0.
  if (rc != 0 && rc != tqz::rc::kCharactersSubstituted) return rc;
  return closeVarStrParam(cp, written, unicode);
}

unsigned int odbcComm::addLongVarStrParam(std::uint16_t cp, const wchar_t* text, std::size_t bytes, bool unicode) {
  std::size_t written = 0;
  const std::size_t chars = bytes / sizeof(wchar_t);
  std::size_t room = unicode ? chars * 2 : (chars + 1) / 3 * 2 + chars;
  unsigned int rc = convertInto(*this, 12, room, [&](unsigned char* to, std::size_t& n) {
    if (unicode) return w2w(text, to, bytes, n);
    return convertWith(convWideToHost, text, to, bytes, n, nullptr);
  }, written);
  // Set before the error return, so the flag describes the latest call even when it failed. It
  // must be read before the next long text is added.
  textSubstituted_ = rc == tqz::rc::kCharactersSubstituted;
  if (rc != 0 && rc != tqz::rc::kCharactersSubstituted) return rc;
  if (written > 0xFFFFFFFFu - 12) return odbcmsg::kInvalidBufferLength;
  unsigned char* body = head(cursor_, static_cast<std::uint32_t>(written + 12), cp);
  putTextCcsid(body, unicode);
  putU32BE(body + 2, static_cast<std::uint32_t>(written));
  cursor_ += written + 12;
  ++paramCount_;
  return 0;
}

unsigned int odbcComm::addFixStrParamAlready(std::uint16_t cp, std::uint16_t ccsid, std::size_t length) {
  // The buffer is not grown here: growRequest copies only up to the cursor and would lose the text
  // that already stands behind it. The caller must have reserved length + 8 bytes before writing
  // the text.
  if (reqBase_ == nullptr || reqCapacity_ - requestLength() < length + 8) return odbcmsg::kInvalidBufferLength;
  putU16BE(head(cursor_, static_cast<std::uint32_t>(length + 8), cp), ccsid);
  cursor_ += length + 8;
  ++paramCount_;
  return 0;
}
