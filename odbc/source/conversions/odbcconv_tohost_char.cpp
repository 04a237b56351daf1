// C CHAR and C WCHAR parameters into the host's character, graphic, LOB,
// binary and BOOLEAN fields: text through the statement's code-page
// converter, hexadecimal text into bytes, the BOOLEAN words.
#include <cstring>

#include "odbcconv_tohost.hpp"
#include "odbcconv_tohost_text.hpp"
#include "odbcconv_codepage.hpp"
#include "odbcconv_column.hpp"
#include "frame/odbcmsgids.hpp"
#include "odbcconv_context.hpp"

namespace {

using odbcconv::HName;
using odbcconv::tohost::prefixBytes;
using odbcconv::tohost::refuseParam;
using odbcconv::tohost::roomOf;

// Value of a hexadecimal digit ("0"-"9", "A"-"F", "a"-"f", and the digits
// 0xF0-0xF9 and 0xB0-0xB9), 0xFF for any other byte.
struct HexTable {
  unsigned char v[256];
  // v() zeroes the array first, as a constexpr constructor before C++20 must initialise every
  // member.
  constexpr HexTable() : v() {
    // Has to run before the digit loops, because 0 is the value of a real digit and cannot mark an
    // unused entry.
    for (int i = 0; i < 256; ++i) v[i] = 0xFF;
    for (int i = 0; i < 10; ++i) {
      v['0' + i] = static_cast<unsigned char>(i);
      v[0xF0 + i] = static_cast<unsigned char>(i);
      v[0xB0 + i] = static_cast<unsigned char>(i);
    }
    for (int i = 0; i < 6; ++i) {
      v['A' + i] = static_cast<unsigned char>(10 + i);
      v['a' + i] = static_cast<unsigned char>(10 + i);
    }
  }
};
// Built at compile time, so it needs no start-up order and can be read from any thread.
constexpr HexTable A2X{};

// The hex digit of one unit of text (a byte, or a little-endian 16-bit
// unit of which only ASCII counts), 0xFF for no digit.
unsigned char digitOf(const unsigned char* source, std::size_t i, std::size_t unitBytes) {
  if (unitBytes == 1) return A2X.v[source[i]];
  // Assembled byte by byte, so the result depends neither on the machine's byte order nor on the
  // alignment of source.
  const unsigned int unit = source[2 * i] | (static_cast<unsigned int>(source[2 * i + 1]) << 8);
  // The table also takes 0xF0-0xF9 and 0xB0-0xB9 as digits, which is right for single bytes only.
  // Without this test the wide character U+00F1 would be read as the digit 1.
  return unit > 0x7F ? 0xFF : A2X.v[unit];
}

// Hexadecimal text into bytes. Text that is not whole pairs of hex digits
// is 22018 (30019) and text of more bytes than the field 22001 (30126), as
// ODBC refuses a value it would have to guess at or cut; the part that fits
// is written in the second case. The rest of the area is filled with `pad`.
unsigned int hexToBytes(ConversionContext& context, const unsigned char* source, SQLLEN sourceLength,
                        std::size_t unitBytes, unsigned char* area, SQLLEN targetLength, unsigned char pad,
                        SQLLEN& outLength) {
  // sourceLength is in bytes for both text types: 8 bytes of wide text are 4 units and give 2
  // bytes of data.
  const std::size_t units = roomOf(sourceLength) / unitBytes;
  const std::size_t room = roomOf(targetLength);
  // Zero units count as valid, so empty text succeeds with outLength 0 and an area made up of
  // padding alone.
  bool valid = units % 2 == 0;
  // The whole text is checked before the first write, including digits that will not fit. Invalid
  // text therefore leaves the area untouched, and a bad digit beyond the field's end is reported
  // as invalid, not as too long.
  for (std::size_t i = 0; valid && i < units; ++i) valid = digitOf(source, i, unitBytes) != 0xFF;
  if (!valid) {
    outLength = 0;
    return refuseParam(context, odbcmsg::kInvalidCharacterValue);
  }
  const std::size_t bytes = units / 2;
  const std::size_t n = bytes < room ? bytes : room;
  for (std::size_t i = 0; i < n; ++i) {
    // The first digit of a pair is the high half: "4AF1" gives 4A F1. With room for one byte, 4A
    // is written, outLength is 1 and the call reports the value as too long.
    area[i] = static_cast<unsigned char>((digitOf(source, 2 * i, unitBytes) << 4) |
                                         digitOf(source, 2 * i + 1, unitBytes));
  }
  // Padding runs to the end of the field for varying hosts too, beyond the length that outLength
  // reports.
  if (room > n) std::memset(area + n, pad, room - n);
  outLength = static_cast<SQLLEN>(n);
  return bytes > room ? refuseParam(context, odbcmsg::kParameterTooLong) : 0;
}

// The words a host BOOLEAN takes, in either case.
struct BooleanWord {
  // Must be in lower case, since the text is folded to lower case before it is compared.
  const char* word;
  // The EBCDIC digit 1 for true or 0 for false, written without regard to the column's CCSID.
  unsigned char hostByte;
};
// The longest word has five letters. A longer one would also need a larger limit on units and a
// larger word buffer in textToBoolean.
constexpr BooleanWord CLIENT_BOOLEAN_STRINGS[] = {
    {"1", 0xF1}, {"0", 0xF0}, {"t", 0xF1},   {"f", 0xF0},     {"y", 0xF1},  {"n", 0xF0},
    {"true", 0xF1}, {"false", 0xF0}, {"yes", 0xF1}, {"no", 0xF0}, {"on", 0xF1}, {"off", 0xF0},
};

// One of the words, exactly (no blanks trimmed), into the BOOLEAN byte;
// anything else is 07006 (30009). Wide text counts only ASCII units.
unsigned int textToBoolean(ConversionContext& context, const unsigned char* source, SQLLEN sourceLength,
                           std::size_t unitBytes, unsigned char* target, SQLLEN targetLength, SQLLEN& outLength) {
  // Set before any check, so a refused text also reports a length of 1.
  outLength = 1;
  const std::size_t units = roomOf(sourceLength) / unitBytes;
  char word[6] = {};
  // These limits protect both buffers: at most 5 units go into the 6 bytes of word, and a field
  // without room for one byte is never written. Text outside the limits falls through to the
  // refusal at the end.
  bool ascii = units >= 1 && units <= 5 && targetLength >= 1;
  for (std::size_t i = 0; ascii && i < units; ++i) {
    const unsigned int unit =
        unitBytes == 1 ? source[i] : source[2 * i] | (static_cast<unsigned int>(source[2 * i + 1]) << 8);
    // A unit above 0x7F clears the flag, which ends the loop and skips the word search. The
    // narrowing cast on the next line therefore never yields a character that is compared.
    ascii = unit <= 0x7F;
    // Folds only A to Z, without the C locale: "Yes" becomes "yes".
    word[i] = static_cast<char>(unit >= 'A' && unit <= 'Z' ? unit + ('a' - 'A') : unit);
  }
  if (ascii) {
    for (const BooleanWord& w : CLIENT_BOOLEAN_STRINGS) {
      // Equal length is required as well as equal letters, so "tr" matches neither "t" nor "true",
      // and "no " with a trailing blank is refused.
      if (std::strlen(w.word) == units && std::memcmp(w.word, word, units) == 0) {
        target[0] = w.hostByte;
        return 0;
      }
    }
  }
  return context.messageList->fail(odbcmsg::kRestrictedDataType);
}

// Pad types of the code-page converter.
constexpr unsigned int kPadNone = 0;
constexpr unsigned int kPadAsciiBlank = 3;
// The DATE conversion from text passes this same pad type to the converter as a plain 4, so the
// two have to stay in step.
constexpr unsigned int kPadEbcdicBlank = 4;
constexpr unsigned int kPadDbcsBlank = 6;
constexpr unsigned int kPadUtf16Blank = 7;

// Picks the pad type and the flag for the converter. Only the fixed-length CHAR and GRAPHIC get a
// blank fill; the others keep kPadNone, as their length tells where the data ends.
unsigned int codePage(ConversionContext& context, const unsigned char* source, unsigned char* target,
                      SQLLEN sourceLength, SQLLEN targetLength, COLUMN_INFO& appColumn, COLUMN_INFO& hostColumn,
                      SQLLEN& outLength, HName host) {
  unsigned int pad = kPadNone;
  // Stays 1 for CHAR, VARCHAR, CLOB and XML, and becomes 0 for the three graphic types.
  int flag = 1;
  switch (host) {
    // The blank has to match the field's encoding: CCSID 1208 is UTF-8 and takes the ASCII blank.
    case HName::CHAR: pad = hostColumn.ccsid == 1208 ? kPadAsciiBlank : kPadEbcdicBlank; break;
    case HName::GRAPHIC:
      pad = odbcconv::tohost::isUtf16Ccsid(hostColumn.ccsid) ? kPadUtf16Blank : kPadDbcsBlank;
      flag = 0;
      break;
    case HName::VARGRAPHIC: case HName::DBCLOB: flag = 0; break;
    default: break;
  }
  // The converter gets the address behind the length prefix, while targetLength is passed on
  // unchanged.
  return convertToHostCodePage(context, source, target + prefixBytes(host), sourceLength, targetLength, appColumn,
                                         hostColumn, outLength, pad, flag);
}

// The members of one text C type; unitBytes 1 for C CHAR, 2 for C WCHAR.
template <std::size_t unitBytes>
struct TextMembers {
  // Chooses between hexadecimal text and code-page conversion. unitBytes matters only for the
  // hexadecimal path; it is not handed to codePage, which learns about the application's side
  // through appColumn.
  static unsigned int text(ODBCCONV_TOHOST_ARGS, HName host) {
    // CCSID 65535 marks data that is not to be converted, so the text is taken as hexadecimal:
    // "C1" stores the single byte C1. CLOB and XML fields go to the converter whatever their
    // CCSID.
    if ((host == HName::CHAR || host == HName::VARCHAR) && hostColumn.ccsid == 65535) {
      return hexToBytes(context, source, sourceLength, unitBytes, target + prefixBytes(host), targetLength, 0x40,
                        outLength);
    }
    return codePage(context, source, target, sourceLength, targetLength, appColumn, hostColumn, outLength, host);
  }
  // For binary hosts the text is hexadecimal whatever the CCSID. The caller chooses the pad byte,
  // as BLOB and BINARY differ in it.
  static unsigned int hex(ODBCCONV_TOHOST_ARGS, HName host, unsigned char pad) {
    (void)appColumn;
    (void)hostColumn;
    return hexToBytes(context, source, sourceLength, unitBytes, target + prefixBytes(host), targetLength, pad,
                      outLength);
  }
};

}  // namespace

// A template argument of 1 reads the source as bytes. The WCHAR entry points further down pass 2
// and otherwise follow the same paths.
unsigned int odbcConv_C_CHAR_to_SQLVELK_CHAR(ODBCCONV_TOHOST_ARGS) {
  return TextMembers<1>::text(context, source, target, sourceLength, targetLength, appColumn, hostColumn, outLength,
                              HName::CHAR);
}

unsigned int odbcConv_C_CHAR_to_SQLVELK_VARCHAR(ODBCCONV_TOHOST_ARGS) {
  return TextMembers<1>::text(context, source, target, sourceLength, targetLength, appColumn, hostColumn, outLength,
                              HName::VARCHAR);
}

unsigned int odbcConv_C_CHAR_to_SQLVELK_GRAPHIC(ODBCCONV_TOHOST_ARGS) {
  return TextMembers<1>::text(context, source, target, sourceLength, targetLength, appColumn, hostColumn, outLength,
                              HName::GRAPHIC);
}

unsigned int odbcConv_C_CHAR_to_SQLVELK_VARGRAPHIC(ODBCCONV_TOHOST_ARGS) {
  return TextMembers<1>::text(context, source, target, sourceLength, targetLength, appColumn, hostColumn, outLength,
                              HName::VARGRAPHIC);
}

unsigned int odbcConv_C_CHAR_to_SQLVELK_CLOB(ODBCCONV_TOHOST_ARGS) {
  return TextMembers<1>::text(context, source, target, sourceLength, targetLength, appColumn, hostColumn, outLength,
                              HName::CLOB);
}

unsigned int odbcConv_C_CHAR_to_SQLVELK_DBCLOB(ODBCCONV_TOHOST_ARGS) {
  return TextMembers<1>::text(context, source, target, sourceLength, targetLength, appColumn, hostColumn, outLength,
                              HName::DBCLOB);
}

// XML takes the default branch in codePage: no padding and flag 1, just like CLOB.
unsigned int odbcConv_C_CHAR_to_SQLVELK_XML(ODBCCONV_TOHOST_ARGS) {
  return TextMembers<1>::text(context, source, target, sourceLength, targetLength, appColumn, hostColumn, outLength,
                              HName::XML);
}

unsigned int odbcConv_C_CHAR_to_SQLVELK_BLOB(ODBCCONV_TOHOST_ARGS) {
  return TextMembers<1>::hex(context, source, target, sourceLength, targetLength, appColumn, hostColumn, outLength,
                             HName::BLOB, 0x40);
}

// The unused end of a BINARY field is filled with 0x00, where BLOB uses 0x40.
unsigned int odbcConv_C_CHAR_to_SQLVELK_BINARY(ODBCCONV_TOHOST_ARGS) {
  return TextMembers<1>::hex(context, source, target, sourceLength, targetLength, appColumn, hostColumn, outLength,
                             HName::BINARY, 0x00);
}

// Takes neither column description: the accepted words and the stored byte are the same for every
// column.
unsigned int odbcConv_C_CHAR_to_SQLVELK_BOOLEAN(ODBCCONV_TOHOST_ARGS) {
  return textToBoolean(context, source, sourceLength, 1, target, targetLength, outLength);
}

unsigned int odbcConv_C_WCHAR_to_SQLVELK_CHAR(ODBCCONV_TOHOST_ARGS) {
  return TextMembers<2>::text(context, source, target, sourceLength, targetLength, appColumn, hostColumn, outLength,
                              HName::CHAR);
}

unsigned int odbcConv_C_WCHAR_to_SQLVELK_VARCHAR(ODBCCONV_TOHOST_ARGS) {
  return TextMembers<2>::text(context, source, target, sourceLength, targetLength, appColumn, hostColumn, outLength,
                              HName::VARCHAR);
}

unsigned int odbcConv_C_WCHAR_to_SQLVELK_GRAPHIC(ODBCCONV_TOHOST_ARGS) {
  return TextMembers<2>::text(context, source, target, sourceLength, targetLength, appColumn, hostColumn, outLength,
                              HName::GRAPHIC);
}

unsigned int odbcConv_C_WCHAR_to_SQLVELK_VARGRAPHIC(ODBCCONV_TOHOST_ARGS) {
  return TextMembers<2>::text(context, source, target, sourceLength, targetLength, appColumn, hostColumn, outLength,
                              HName::VARGRAPHIC);
}

unsigned int odbcConv_C_WCHAR_to_SQLVELK_CLOB(ODBCCONV_TOHOST_ARGS) {
  return TextMembers<2>::text(context, source, target, sourceLength, targetLength, appColumn, hostColumn, outLength,
                              HName::CLOB);
}

unsigned int odbcConv_C_WCHAR_to_SQLVELK_DBCLOB(ODBCCONV_TOHOST_ARGS) {
  return TextMembers<2>::text(context, source, target, sourceLength, targetLength, appColumn, hostColumn, outLength,
                              HName::DBCLOB);
}

unsigned int odbcConv_C_WCHAR_to_SQLVELK_XML(ODBCCONV_TOHOST_ARGS) {
  return TextMembers<2>::text(context, source, target, sourceLength, targetLength, appColumn, hostColumn, outLength,
                              HName::XML);
}

// Each stored byte takes four source bytes here, two wide units of one hex digit each.
unsigned int odbcConv_C_WCHAR_to_SQLVELK_BLOB(ODBCCONV_TOHOST_ARGS) {
  return TextMembers<2>::hex(context, source, target, sourceLength, targetLength, appColumn, hostColumn, outLength,
                             HName::BLOB, 0x40);
}

unsigned int odbcConv_C_WCHAR_to_SQLVELK_BINARY(ODBCCONV_TOHOST_ARGS) {
  return TextMembers<2>::hex(context, source, target, sourceLength, targetLength, appColumn, hostColumn, outLength,
                             HName::BINARY, 0x00);
}

// Wide text is compared by its ASCII units, so it accepts the same words as the CHAR form.
unsigned int odbcConv_C_WCHAR_to_SQLVELK_BOOLEAN(ODBCCONV_TOHOST_ARGS) {
  return textToBoolean(context, source, sourceLength, 2, target, targetLength, outLength);
}
