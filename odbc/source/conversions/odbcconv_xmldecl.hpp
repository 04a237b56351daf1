#pragma once
// Rewrites the encoding named in the declaration of a serialized XML value
// after the value was converted to another CCSID, so that the declaration
// names the character set its bytes are now in.
#include <cstdint>

#if defined(__GNUC__)
#define TQZODBC_EXPORT __attribute__((visibility("default")))
#else
#define TQZODBC_EXPORT
#endif

class TQZODBC_EXPORT XmlDataBuf {
 public:
  static constexpr std::uint64_t kInlineSize = 5120;
  // status after a value whose declaration has no encoding attribute.
  static constexpr std::uint16_t kNoEncoding = 0xFFFD;
  // status after a value the rewrite would make longer than the value's
  // length (or the buffer's capacity): the value is left unchanged.
  static constexpr std::uint16_t kTooLong = 0xFFFC;
  // status when no converter serves the target CCSID: value unchanged.
  static constexpr std::uint16_t kNoConverter = 0xFFFB;

  // A buffer of `size` bytes: the inline one up to 5120, else one from the heap
  // (the inline one when that allocation fails).
  explicit XmlDataBuf(std::uint64_t size);
  // A fresh object: nothing of the other one is copied.
  XmlDataBuf(const XmlDataBuf& other);
  XmlDataBuf& operator=(const XmlDataBuf&) = delete;
  virtual ~XmlDataBuf();

  // Rewrites the value of n bytes in place for target CCSID `ccsid`. Only the
  // declaration that opens the value (behind a byte-order mark, if any) is
  // read: its encoding attribute, in double or single quotes, gets the
  // character-set name of ccsid (empty for a CCSID without one); any other
  // attribute stays. For 1200 a little-endian byte-order mark becomes the
  // big-endian one. A longer name takes the room of blanks behind the
  // document; a result that would still be longer than n (or the buffer)
  // leaves the value unchanged (kTooLong). The first `length` bytes of the
  // value are the result; bytes behind them keep their content. status says
  // what happened (0 after a rewrite or a value without a declaration).
  void updateXmlDeclaration(unsigned char*& value, std::uint64_t n, std::uint16_t ccsid);

  unsigned char* data;
  unsigned char inlineBuffer[kInlineSize + 1];
  std::uint64_t capacity;
  std::uint64_t length;
  std::uint16_t status;
  // Byte-order marks: UTF-8, UTF-16 little-endian (looked for), UTF-16
  // big-endian (its replacement for 1200); each with a terminator.
  unsigned char utf8Mark[4];
  unsigned char compareMark[3];
  unsigned char replaceMark[3];
};

// The IANA character-set name the declaration gets for a CCSID, or null.
const char* xmlCharsetName(std::uint16_t ccsid);
