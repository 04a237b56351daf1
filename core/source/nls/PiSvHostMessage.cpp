/*
 * Keeps the two streams through which a host message arrives and converts the finished text. The
 * object owns both streams: a pointer from getLengthStream or getMessageStream is deleted by the
 * next successful call of the same method and by the destructor, so callers must not delete or
 * keep it.
 */
#include "nls/PiSvHostMessage.hpp"

#include <string>

#include "nls/PiNlConverter.hpp"
#include "platform/return_codes.hpp"

PiSvHostMessage::PiSvHostMessage(unsigned long sourceCcsid, unsigned long targetCcsid)
    : source_(sourceCcsid), target_(targetCcsid) {}

PiSvHostMessage::PiSvHostMessage(const PiSvHostMessage& other) : source_(other.source_), target_(other.target_) {
  if (other.message_ != nullptr) message_ = new PiBbBitStream(*other.message_);
}

PiSvHostMessage& PiSvHostMessage::operator=(const PiSvHostMessage& other) {
  if (this == &other) return *this;
  delete length_;
  length_ = nullptr;
  if (other.message_ != nullptr) {
    // Copied before the old stream goes, so an exception from the copy leaves message_ pointing at
    // a live stream.
    auto* copy = new PiBbBitStream(*other.message_);
    delete message_;
    message_ = copy;
  }
  return *this;
}

PiSvHostMessage::~PiSvHostMessage() {
  delete length_;
  delete message_;
}

bool PiSvHostMessage::operator==(const PiSvHostMessage& other) const {
  // With a stream missing, two objects are equal only when both lack it. CCSIDs and length streams
  // do not count.
  if (message_ == nullptr || other.message_ == nullptr) return message_ == other.message_;
  return *message_ == *other.message_;
}

PiBbBitStream* PiSvHostMessage::getLengthStream() {
  auto* stream = new PiBbBitStream();
  if (!stream->allocateBuffer(kPrefixLength)) {
    delete stream;
    return nullptr;
  }
  delete length_;
  length_ = stream;
  return length_;
}

PiBbBitStream* PiSvHostMessage::getMessageStream() {
  if (length_ == nullptr || length_->buffer() == nullptr || length_->size() < 4) return nullptr;
  const unsigned char* p = length_->buffer();
  // Widened before the shift, since a byte of 0x80 or more shifted by 24 does not fit an int.
  // Bytes 00 00 00 2A give 42, which leaves 36 bytes of text.
  const std::uint32_t total = std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
  // A length below the prefix would wrap to gigabytes.
  if (total < kPrefixLength || total > kMaxMessageLength) return nullptr;
  auto* stream = new PiBbBitStream();
  const std::uint32_t size = total - kPrefixLength;
  // A total of 6 is a valid empty message: the stream is kept without allocating a buffer.
  if (size != 0 && !stream->allocateBuffer(size)) {
    delete stream;
    return nullptr;
  }
  delete message_;
  message_ = stream;
  return message_;
}

unsigned PiSvHostMessage::messageText(PiNlString& out) const {
  if (message_ == nullptr) return 1;
  // The bytes read into the stream; all of it when it was filled directly.
  const std::uint64_t length = message_->dataLength() != 0 ? message_->dataLength() : message_->size();
  std::string bytes;
  if (length != 0) bytes.assign(reinterpret_cast<const char*>(message_->buffer()), static_cast<std::size_t>(length));
  PiNlString text(std::move(bytes), static_cast<std::int64_t>(source_));
  unsigned rc = tqz::nls::convertText(text, static_cast<std::int64_t>(target_), out);
  // A text in which characters were substituted still counts as converted.
  return rc == tqz::rc::kCharactersSubstituted ? 0 : rc;
}
