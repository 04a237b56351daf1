#pragma once
// A wide text on its way into a request data stream as an LL/CP item: LL
// (u32, the whole item), the code point (u16), the CCSID (four bytes, 00 00
// and the CCSID) when the text came from a wide string, then the text
// converted to that CCSID. All big-endian.
#include <cstdint>
#include <memory>

#include "base/util/PiNlString.hpp"
#include "platform/export.hpp"

class TQZ_EXPORT PiBbLLCPString {
 public:
  explicit PiBbLLCPString(const PiNlWString& text);
  PiBbLLCPString(const PiNlWString& text, std::uint16_t codePoint);
  // Copies text, code point and CCSID; the copy has no item until its own
  // makeSendable.
  PiBbLLCPString(const PiBbLLCPString& other);
  PiBbLLCPString& operator=(const PiBbLLCPString& other);
  ~PiBbLLCPString();

  // Text bytes, item length, converted length, CCSID and code point all equal.
  bool operator==(const PiBbLLCPString& other) const;
  bool operator!=(const PiBbLLCPString& other) const { return !(*this == other); }

  // Converts the text to the item's CCSID and builds the item. 0 (also when
  // characters were substituted); otherwise the conversion's code, and there
  // is no item.
  unsigned makeSendable();

  const unsigned char* sendable() const { return sendable_.get(); }
  std::uint32_t sendableLength() const { return sendableLength_; }
  std::uint64_t convertedLength() const { return convertedLength_; }
  std::uint16_t codePoint() const { return codePoint_; }
  std::uint16_t ccsid() const { return ccsid_; }
  void setCodePoint(std::uint16_t codePoint) { codePoint_ = codePoint; }
  void setCCSID(std::uint16_t ccsid) { ccsid_ = ccsid; }
  const PiNlString& text() const { return text_; }

 private:
  void dropSendable();

  PiNlString text_;  // the wide characters' bytes, code page 1234
  std::uint64_t convertedLength_ = 0;
  std::unique_ptr<unsigned char[]> sendable_;
  std::uint16_t codePoint_ = 0;
  std::uint16_t ccsid_ = 1208;
  std::uint32_t sendableLength_ = 0;
};
