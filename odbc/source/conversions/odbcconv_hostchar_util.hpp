#pragma once
// What the host text members share: binary text as hexadecimal characters,
// the work text numeric and date targets read, raw copies into SQL_C_BINARY
// and the readers of a work text into each fixed-size C type.
#include <sql.h>

#include <cstddef>
#include <cstdint>
#include <memory>

#include "odbcconv_column.hpp"

struct ConversionContext;

namespace odbcconv {

// Binary host data (BLOB, CCSID 65535 text, binary XML) as uppercase
// hexadecimal digits, two a byte, bytes (SQL_C_CHAR) or 16-bit units in the
// client's byte order (`wide`), always with a terminator where one fits. A
// bound value takes whole pairs: a target of n characters takes
// min((n - 1) / 2, m) bytes. A part of SQLGetData (the column's fillParts)
// is full: it may end between a byte's two digits (COLUMN_INFO::textRest
// then holds one digit's bytes as its cut), and the next part begins with
// the second one. outLength is the length of the digits still to come; a
// cut posts 01004 (30016). The column's counter advances by the source
// bytes whose digits are all out, so the next call resumes behind them.
unsigned int hexTextToC(ConversionContext& context, const unsigned char* source, SQLLEN sourceLength,
                        unsigned char* target, SQLLEN targetLength, bool wide, COLUMN_INFO& hostColumn,
                        SQLLEN& outLength);

// min(m, n) bytes copied, the counter advanced by them, 01004 (30002) when
// the source was longer; outLength the source length.
unsigned int copyToBinary(ConversionContext& context, const unsigned char* source, SQLLEN sourceLength,
                          unsigned char* target, SQLLEN targetLength, COLUMN_INFO& hostColumn, SQLLEN& outLength);

// The host value as NUL-terminated ASCII text for the numeric and date
// readers. What fits kStackChars characters stays in the object; a longer
// value takes a heap copy that goes with the object.
class WorkText {
 public:
  static constexpr std::size_t kStackChars = 318;
  WorkText() = default;
  WorkText(const WorkText&) = delete;
  WorkText& operator=(const WorkText&) = delete;

  // Host CHAR text: each byte through the EBCDIC table, UTF-8 (1208) as it
  // is; a BOOLEAN value reads as "0" or "1" by its low bit. At most
  // `maxChars` characters. Returns 0, or 30027 (posted) without memory.
  unsigned int fromChar(ConversionContext& context, const unsigned char* source, SQLLEN sourceLength,
                        const COLUMN_INFO& hostColumn, std::size_t maxChars = SIZE_MAX);
  // Host GRAPHIC text in UTF-16 (1200, 13488; else 30009), each unit
  // narrowed to its character, which must be ASCII (else 30019).
  unsigned int fromGraphic(ConversionContext& context, const unsigned char* source, SQLLEN sourceLength,
                           const COLUMN_INFO& hostColumn);

  const char* text() const { return text_; }
  std::size_t size() const { return size_; }
  // Drops trailing blanks.
  void trimRight();

 private:
  bool reserve(ConversionContext& context, std::size_t chars);

  char stack_[kStackChars + 1] = {};
  std::unique_ptr<char[]> heap_;
  char* text_ = stack_;
  std::size_t size_ = 0;
};

// Readers of a work text into the fixed-size C type `cType` at target
// (targetLength bytes, at least the type's size, else 30204). They post what
// they return: 0 (with 01S07 for a dropped fraction), 30019 (22018) for text
// that is no number or date, 30160 or 30018 (22003) out of range, 30121
// (22008) for a date field out of range.
unsigned int textToNumber(ConversionContext& context, const WorkText& text, std::int16_t cType,
                          unsigned char* target, SQLLEN targetLength, const COLUMN_INFO& appColumn);
// `format` is a DFT or TFT code.
unsigned int textToDateTime(ConversionContext& context, WorkText& text, std::int16_t cType, unsigned int format,
                            unsigned char* target, SQLLEN targetLength);

// The C type the code-page helper delivers for, for as long as a member runs
// (its terminator size follows it); the caller's record is left as it was.
class DeliverAs {
 public:
  DeliverAs(COLUMN_INFO& column, std::int16_t cType) : column_(column), saved_(column.cType) {
    column.cType = cType;
  }
  ~DeliverAs() { column_.cType = saved_; }
  DeliverAs(const DeliverAs&) = delete;
  DeliverAs& operator=(const DeliverAs&) = delete;

 private:
  COLUMN_INFO& column_;
  std::int16_t saved_;
};

// True for the characters numeric text may hold: tab, blank, + , - . digits E e.
bool isValidNumericLiteralChar(unsigned char c);

}  // namespace odbcconv
