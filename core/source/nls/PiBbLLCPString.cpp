/*
 * Holds a wide text as raw bytes and, on request, builds from it one length-prefixed item in the
 * chosen CCSID. Constructors and setters only supply inputs; makeSendable converts the text and
 * lays out the item that the accessors then show. A code point or CCSID set after that call does
 * not reach the built item, so the setters come first.
 */
#include "nls/PiBbLLCPString.hpp"

#include <cstring>
#include <limits>

#include "nls/PiNlConverter.hpp"
#include "platform/return_codes.hpp"

namespace {

PiNlString wideBytes(const PiNlWString& text) {
  return PiNlString(std::string(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t)),
                    PiNlString::kWideBytesCodePage);
}

void putU32(unsigned char* p, std::uint32_t v) {
  p[0] = static_cast<unsigned char>(v >> 24);
  p[1] = static_cast<unsigned char>(v >> 16);
  p[2] = static_cast<unsigned char>(v >> 8);
  p[3] = static_cast<unsigned char>(v);
}

}  // namespace

PiBbLLCPString::PiBbLLCPString(const PiNlWString& text) : text_(wideBytes(text)) {}

PiBbLLCPString::PiBbLLCPString(const PiNlWString& text, std::uint16_t codePoint)
    : text_(wideBytes(text)), codePoint_(codePoint) {}

PiBbLLCPString::PiBbLLCPString(const PiBbLLCPString& other)
    : text_(other.text_), codePoint_(other.codePoint_), ccsid_(other.ccsid_) {}

// The self-check keeps an object assigned to itself from losing its item; otherwise the old item
// goes, as it was built from the replaced text.
PiBbLLCPString& PiBbLLCPString::operator=(const PiBbLLCPString& other) {
  if (this == &other) return *this;
  dropSendable();
  codePoint_ = other.codePoint_;
  ccsid_ = other.ccsid_;
  text_ = other.text_;
  return *this;
}

PiBbLLCPString::~PiBbLLCPString() = default;

// A built and an unbuilt copy of one text differ here, because the unbuilt one has item length 0.
bool PiBbLLCPString::operator==(const PiBbLLCPString& other) const {
  return static_cast<const std::string&>(text_) == static_cast<const std::string&>(other.text_) &&
         sendableLength_ == other.sendableLength_ && convertedLength_ == other.convertedLength_ &&
         ccsid_ == other.ccsid_ && codePoint_ == other.codePoint_;
}

void PiBbLLCPString::dropSendable() {
  sendable_.reset();
  sendableLength_ = 0;
  convertedLength_ = 0;
}

unsigned PiBbLLCPString::makeSendable() {
  // Done first, so a failing return leaves a null item and zero lengths.
  dropSendable();
  PiNlString converted;
  unsigned rc = tqz::nls::convertText(text_, ccsid_, converted);
  // Substituted characters still make a whole text; anything else leaves
  // none to send.
  if (rc != 0 && rc != tqz::rc::kCharactersSubstituted) return rc;
  const bool wide = text_.codePage() == PiNlString::kWideBytesCodePage;
  // Four bytes of LL and two of code point, plus four of CCSID for wide text. LL counts itself: 20
  // converted bytes give 30, sent as 00 00 00 1E.
  const std::size_t head = wide ? 10 : 6;
  // Leaves room for the head, so the 32-bit sum below cannot wrap.
  if (converted.size() > std::numeric_limits<std::uint32_t>::max() - head) return tqz::rc::kBadLength;
  const std::uint32_t ll = static_cast<std::uint32_t>(converted.size() + head);
  sendable_.reset(new unsigned char[ll]);
  unsigned char* p = sendable_.get();
  putU32(p, ll);
  p[4] = static_cast<unsigned char>(codePoint_ >> 8);
  p[5] = static_cast<unsigned char>(codePoint_);
  if (wide) {
    p[6] = 0;
    p[7] = 0;
    p[8] = static_cast<unsigned char>(ccsid_ >> 8);
    p[9] = static_cast<unsigned char>(ccsid_);
  }
  if (!converted.empty()) std::memcpy(p + head, converted.data(), converted.size());
  convertedLength_ = converted.size();
  sendableLength_ = ll;
  return 0;
}
