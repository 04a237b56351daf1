#pragma once
// A message text the host sends: a 6-byte prefix whose first four bytes give
// the length of the whole message (big-endian), then the text in a host
// CCSID. The caller reads the prefix into the length stream, then the text
// into the message stream sized from it; messageText converts the text to
// the target CCSID (0: the process code page).
#include <cstdint>

#include "base/stream/PiBbBitStream.hpp"
#include "base/util/PiNlString.hpp"
#include "platform/export.hpp"

class TQZ_EXPORT PiSvHostMessage {
 public:
  static constexpr std::uint32_t kPrefixLength = 6;
  // A message longer than this is no message text: the prefix is refused.
  static constexpr std::uint32_t kMaxMessageLength = 1024 * 1024;

  PiSvHostMessage() = default;
  PiSvHostMessage(unsigned long sourceCcsid, unsigned long targetCcsid);
  // Both CCSIDs and a copy of the message stream; no length stream.
  PiSvHostMessage(const PiSvHostMessage& other);
  // Drops the length stream, copies the other's message stream (when it has
  // one) and keeps this one's CCSIDs.
  PiSvHostMessage& operator=(const PiSvHostMessage& other);
  ~PiSvHostMessage();

  bool operator==(const PiSvHostMessage& other) const;
  bool operator!=(const PiSvHostMessage& other) const { return !(*this == other); }

  // A new 6-byte stream for the prefix, kept as the length stream.
  PiBbBitStream* getLengthStream();
  // A new stream for the text, sized from the prefix; null without a length
  // stream, and for a length below the prefix's own 6 bytes or above
  // kMaxMessageLength.
  PiBbBitStream* getMessageStream();
  // 1 without a message stream (out unchanged); else 0 with the converted
  // text in out, or the conversion's code when it failed.
  unsigned messageText(PiNlString& out) const;

  unsigned long sourceCCSID() const { return source_; }
  unsigned long targetCCSID() const { return target_; }

 private:
  PiBbBitStream* length_ = nullptr;
  PiBbBitStream* message_ = nullptr;
  unsigned long source_ = 37;
  unsigned long target_ = 0;
};
