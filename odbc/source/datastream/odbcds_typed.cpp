// The typed request and reply objects.
#include "datastream/odbcds_typed.hpp"

#include <algorithm>
#include <cstring>

#include "base/util/byte_order.hpp"
#include "comm/PiCoServer.hpp"
#include "datastream/odbccomm.hpp"
#include "datastream/odbcds_alloc.hpp"
#include "datastream/odbcds_reply.hpp"
#include "frame/odbcerr.hpp"
#include "frame/odbcmsgids.hpp"
#include "frame/odbctrcd.hpp"
#include "platform/return_codes.hpp"

using tqz::base::getU16BE;
using tqz::base::getU32BE;
using tqz::base::putU16BE;
using tqz::base::putU32BE;

// ---- request

odbcRqDs::odbcRqDs(odbcComm& owner) : owner_(owner), params_(inline_), cursor_(inline_) {}

odbcRqDs::~odbcRqDs() = default;

// Sets only the IDs and the bitmap; makeSendable writes the other header fields, so the two calls
// can come in either order.
void odbcRqDs::setHeader(std::uint16_t serverID, std::uint16_t requestID, std::uint32_t bitmap) {
  putU16BE(header_ + 6, serverID);
  putU16BE(header_ + 18, requestID);
  putU32BE(header_ + 20, bitmap);
}

// Returns the write position with at least n free bytes and leaves cursor_ where it is; the writer
// moves it. With 1000 of 1024 bytes used, n = 100 grows the area to 2048, and n = 5000 grows it to
// 6000. Growth moves the area, so pointers from an earlier call no longer hold.
unsigned char* odbcRqDs::reserve(std::size_t n) {
  const std::size_t used = parameterLength();
  // The subtraction relies on used never exceeding capacity_, so advance must stay within what
  // reserve granted.
  if (capacity_ - used >= n) return cursor_;
  const std::size_t wanted = std::max(capacity_ * 2, used + n);
  std::unique_ptr<unsigned char[]> bigger = odbcds::allocate(wanted);
  // The copy comes before heap_ is replaced: params_ may point into the old heap block, which the
  // move frees.
  std::memcpy(bigger.get(), params_, used);
  heap_ = std::move(bigger);
  params_ = heap_.get();
  cursor_ = params_ + used;
  capacity_ = wanted;
  return cursor_;
}

// The LL counts itself and the code point: 4 + 2 + 1 value byte gives 7.
void odbcRqDs::addByte(std::uint16_t cp, std::uint8_t value) {
  unsigned char* at = reserve(7);
  putU32BE(at, 7);
  putU16BE(at + 4, cp);
  at[6] = value;
  cursor_ += 7;
  ++count_;
}

void odbcRqDs::addShort(std::uint16_t cp, std::uint16_t value) {
  unsigned char* at = reserve(8);
  putU32BE(at, 8);
  putU16BE(at + 4, cp);
  putU16BE(at + 6, value);
  cursor_ += 8;
  ++count_;
}

void odbcRqDs::addLong(std::uint16_t cp, std::uint32_t value) {
  unsigned char* at = reserve(10);
  putU32BE(at, 10);
  putU16BE(at + 4, cp);
  putU32BE(at + 6, value);
  cursor_ += 10;
  ++count_;
}

// A length of 0 gives a bare head with LL 6, and data is then not read. data must not point into
// this object's parameter area, which reserve may free.
void odbcRqDs::addBytes(std::uint16_t cp, const void* data, std::size_t length) {
  unsigned char* at = reserve(length + 6);
  putU32BE(at, static_cast<std::uint32_t>(length + 6));
  putU16BE(at + 4, cp);
  if (length != 0) std::memcpy(at + 6, data, length);
  cursor_ += length + 6;
  ++count_;
}

// Converts into the parameter area, growing the room a few times when the
// estimate was short, then writes the parameter's head.
template <typename Convert>
unsigned int odbcRqDs::addConvertedText(std::uint16_t cp, std::size_t room, Convert convert) {
  for (int attempt = 0; attempt < 4; ++attempt) {
    // Reserved anew on each attempt, since growth can move the area. cursor_ has not moved, so a
    // failed attempt leaves no parameter behind. An estimate of 10 is retried with 36, 88 and 192.
    unsigned char* at = reserve(room + 10);
    // Goes in as the room available and comes back as the bytes produced.
    std::size_t written = room;
    const unsigned int rc = convert(at + 10, written);
    if (rc == tqz::rc::kBufferOverflow) {
      room = room * 2 + 16;
      continue;
    }
    if (rc != 0) return rc;
    // The length field has 16 bits, so a longer text is refused before any of the head is written.
    if (written > 0xFFFF) return odbcmsg::kInvalidBufferLength;
    // The head is LL 4, code point 2, CCSID 2 and length 2: five converted bytes give LL 15 and
    // length 5.
    putU32BE(at, static_cast<std::uint32_t>(written + 10));
    putU16BE(at + 4, cp);
    at[6] = owner_.hostCCSIDWire[0];
    at[7] = owner_.hostCCSIDWire[1];
    putU16BE(at + 8, static_cast<std::uint16_t>(written));
    cursor_ += written + 10;
    ++count_;
    return 0;
  }
  return tqz::rc::kBufferOverflow;
}

unsigned int odbcRqDs::addHostText(std::uint16_t cp, const char* text, std::size_t bytes, std::size_t room) {
  return addConvertedText(cp, room, [&](unsigned char* to, std::size_t& written) {
    return owner_.a2e(text, to, bytes, written);
  });
}

unsigned int odbcRqDs::addHostText(std::uint16_t cp, const std::wstring& text) {
  // Three bytes a character hold any host form but a long mixed run's
  // shifts; a longer one grows the room.
  return addConvertedText(cp, text.size() * 3 + 2, [&](unsigned char* to, std::size_t& written) {
    // The source length goes in as bytes, not characters.
    return owner_.w2e(text.data(), to, text.size() * sizeof(wchar_t), written);
  });
}

// Comes after the last parameter is added: the lengths and the count are fixed here, and the send
// list keeps a raw address that a later growth would leave dangling. startOfParameters must lie in
// the current parameter area, at or before cursor_.
void odbcRqDs::makeSendable(const unsigned char* startOfParameters) {
  const std::size_t length = static_cast<std::size_t>(cursor_ - startOfParameters);
  putU16BE(header_ + 4, 0);
  putU32BE(header_ + 8, 0);
  correlation_ = owner_.queue != nullptr ? owner_.queue->getCorrelationID() : 0;
  // Stored in host byte order, unlike the big-endian fields around it. sendrecv hands the same
  // value to the work order before it is queued.
  tqz::base::putU32Host(header_ + 12, correlation_);
  putU16BE(header_ + 16, 20);
  putU16BE(header_ + 28, owner_.statementHandleNumber);
  putU16BE(header_ + 30, owner_.statementHandleNumber);
  putU16BE(header_ + 38, count_);
  // The 40 bytes of header and template count too: 18 bytes of parameters give 58.
  putU32BE(header_, static_cast<std::uint32_t>(length + 40));
  send_.count = 2;
  send_.totalBytes = static_cast<std::uint32_t>(length + 40);
  send_.entries[0].length = 40;
  send_.entries[0].address = header_;
  send_.entries[1].length = static_cast<std::uint32_t>(length);
  send_.entries[1].address = const_cast<unsigned char*>(startOfParameters);
}

// ---- reply

odbcRpDs::odbcRpDs(ERROR_LIST_INFO& errorList, unsigned char* params, std::size_t capacity)
    : errors(errorList), params_(params), capacity_(capacity) {}

odbcRpDs::~odbcRpDs() = default;

bool odbcRpDs::isReceiveDone() { return received_; }

PiCoBufferList* odbcRpDs::recvbs(const ds_header& h, PiCoWorkOrderBase& order) {
  // Keeps the length the host announced, even when less is stored below.
  replyLength_ = h.totalLength;
  const std::uint64_t room = 40 + static_cast<std::uint64_t>(capacity_);
  std::uint32_t length = h.totalLength;
  // With a capacity of 100 the room is 140, so a reply of 200 bytes is cut to 140: 40 for the
  // header and 100 for the parameters.
  if (length > room) {
    if (odbctrace::on()) {
      PiSvTrcData::ScopedRecord record(dTraceODBC);
      record << "gaackhh!! too much data!: " << toDec(length) << " max: " << toDec(room) << std::endl;
    }
    // What fits is taken, the queue reads past the rest and ends the order
    // with 111: the exchange fails and the connection stays in step.
    overflow_ = true;
    order.setResult(odbcmsg::kMalformedReply);
    length = static_cast<std::uint32_t>(room);
  }
  receive_.count = 2;
  receive_.totalBytes = length;
  // A reply shorter than 40 bytes goes wholly into the first entry, and the second gets length 0.
  receive_.entries[0].length = std::min<std::uint32_t>(length, 40);
  receive_.entries[0].address = header_;
  receive_.entries[1].length = length > 40 ? length - 40 : 0;
  receive_.entries[1].address = params_;
  received_ = true;
  return receive_.asList();
}

std::uint32_t odbcRpDs::errorClass() const { return getU16BE(header_ + odbcds::kReplyErrorClass); }

std::int32_t odbcRpDs::returnCode() const {
  // Read as signed: 0xFFFFFFFF becomes -1, which parseClassAndRc takes as an error.
  return static_cast<std::int32_t>(getU32BE(header_ + odbcds::kReplyReturnCode));
}

// The class decides first: with class 0 the return code is ignored. Otherwise -1 or 0 sets kError
// and 100 sets kWarning, and both return kHostError, so callers tell them apart by flags.
unsigned int odbcRpDs::parseClassAndRc() {
  if (errorClass() == 0) return 0;
  flags |= returnCode() < 1 ? kError : kWarning;
  return odbcmsg::kHostError;
}

// The default ignores the parameter. The other handlers except parserlob forward here, so one
// override can serve them all.
unsigned int odbcRpDs::parsemsg(std::uint16_t, const unsigned char*, std::uint32_t) { return 0; }

// Notes only that result data is present; the parameter itself is not read.
unsigned int odbcRpDs::parserlob(const unsigned char*, std::uint32_t) {
  flags |= kResultData;
  return 0;
}
