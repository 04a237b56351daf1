// The conversions' two code-page helpers: host text into the application's
// buffer (piecewise, with ODBC's terminator and total-length rules) and
// application text into a host field (with a second attempt that gives up
// trailing pad before the value is refused as too long).
#include <sqlext.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

#include "base/service/PiSvMessage.hpp"
#include "platform/lasting.hpp"
#include "platform/thread_own.hpp"
#include "nls/PiNlConverter.hpp"
#include "nls/unicode_units.hpp"
#include "frame/odbcmsgids.hpp"
#include "odbcconv_codepage.hpp"
#include "odbcconv_column.hpp"
#include "odbcconv_context.hpp"
#include "frame/odbctrcd.hpp"
#include "platform/return_codes.hpp"

namespace {

constexpr std::uint32_t kDebugKeepUnpairedByte = 262144;  // DEBUG bit 18

PiNlConverter::PADINFO padOf(unsigned int padType) {
  return PiNlConverter::g_pad[padType < 8 ? padType : 0];
}

bool usable(const PiNlConverter* c) { return c != nullptr && c->isSupported(); }

// Data between the host and the application goes through Unicode where a
// single-byte table would serve it byte by byte: a single-byte client reads
// and writes mixed text character by character (shift bytes parsed, added
// where the host's text needs them) and is told of a character one side
// lacks, as the other clients are.
constexpr unsigned long kDataConverter = PiNlConverter::kViaUnicode;

void traceLine(const char* text, long long value) {
  if (!odbctrace::on()) return;
  PiSvTrcData::ScopedRecord record(dTraceODBC);
  record << text << value << std::endl;
}

// The converter's own words go to the trace as ASCII ('?' for anything else).
void traceText(const char* text, const std::wstring& value) {
  if (!odbctrace::on()) return;
  std::string ascii;
  for (wchar_t c : value) ascii += c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?';
  PiSvTrcData::ScopedRecord record(dTraceODBC);
  record << text << ascii.c_str() << std::endl;
}

// The message list a conversion hands the converter. Building and tearing
// one down costs more than converting a short value, so each thread keeps
// one, built afresh only after a conversion that failed or left a message in
// it: every conversion starts from an empty list, as with one of its own. A
// conversion that begins while the thread's list is in use gets its own.
class ConversionMessage {
 public:
  ConversionMessage() {
    Slot& s = slot();
    if (!s.busy) {
      if (!s.message) s.message.emplace();
      s.busy = true;
      owner_ = &s;
      message_ = &*s.message;
    } else {
      local_.emplace();
      message_ = &*local_;
    }
  }
  ConversionMessage(const ConversionMessage&) = delete;
  ConversionMessage& operator=(const ConversionMessage&) = delete;
  ~ConversionMessage() {
    if (owner_ == nullptr) return;
    if (used_ || !message_->getText().empty()) owner_->message.reset();
    owner_->busy = false;
  }
  PiSvMessage& get() { return *message_; }
  // A conversion that did not end cleanly: the list is not trusted as empty.
  void noteResult(unsigned int rc) { used_ = used_ || rc != 0; }

 private:
  struct Slot {
    std::optional<PiSvMessage> message;
    bool busy = false;
  };
  static Slot& slot() {
    static thread_local tqz::ThreadOwn<Slot> s;
    return s.get();
  }
  Slot* owner_ = nullptr;
  PiSvMessage* message_ = nullptr;
  std::optional<PiSvMessage> local_;
  bool used_ = false;
};

// The converter's message of the last call, if it left one.
std::wstring messageText(const PiSvMessage& message) {
  const PiNlWString text = message.getTextNoPrefix();
  return std::wstring(text.c_str());
}

// The unit of application text in its CCSID: 2 or 4 bytes for the UTF-16
// and UTF-32 forms, in their byte order; 1 for any other.
struct TextUnit {
  std::size_t bytes = 1;
  bool bigEndian = true;
};
TextUnit textUnitOf(unsigned long ccsid) {
  switch (ccsid) {
    case 1200: case 13488: case 17584: return {2, true};
    case 1202: case 13490: case 17586: return {2, false};
    case 1232: return {4, true};
    case 1234: return {4, false};
    default: return {};
  }
}

// Trailing blanks of application text in its CCSID: 16-bit and 32-bit blanks
// for the UTF-16 and UTF-32 forms, the ASCII blank otherwise.
std::size_t unpaddedLength(const unsigned char* s, std::size_t n, unsigned long ccsid) {
  const TextUnit form = textUnitOf(ccsid);
  const std::size_t unit = form.bytes;
  const bool bigEndian = form.bigEndian;
  n -= n % unit;
  while (n >= unit) {
    const unsigned char* u = s + n - unit;
    bool blank = true;
    for (std::size_t i = 0; i < unit; ++i) {
      const std::size_t pos = bigEndian ? unit - 1 - i : i;  // the low-order byte first
      if (u[pos] != (i == 0 ? 0x20 : 0x00)) blank = false;
    }
    if (!blank) break;
    n -= unit;
  }
  return n;
}

// The first bytes of the host text that end on a whole character: a window
// cut inside one would convert its first bytes as a broken character (mixed
// text refused, a UTF-8 sequence substituted). Other text is converted in
// one step, which ends where the room does, before a cut character.
std::uint64_t wholeWindow(const PiNlConverter& converter, const unsigned char* text, std::uint64_t window,
                          std::uint32_t shift) {
  if (converter.sourceShifts()) return wholeMixedLength(text, window, shift);
  if (converter.sourceCCSID() == 1208) return wholeUtf8Length(text, window);
  return window;
}

// The first character of `source` converted on its own: the smallest room
// that takes it is found by trying, so no second character comes with it.
// A window of the source is enough for any character and spares the
// converter a look at the rest. Mixed text starts in the shift state
// `shift`; `shiftAfter` is the state behind the character. length 0: it
// could not be converted.
constexpr std::size_t kCharacterBytes = 16;
struct Character {
  unsigned char bytes[kCharacterBytes];  // the first `length` of them
  std::size_t length = 0;
  std::size_t sourceBytes = 0;
  std::uint32_t shiftAfter = 0;
  bool substituted = false;  // the client's code set lacks it
};

Character firstCharacter(const PiNlConverter& converter, const unsigned char* source, std::uint64_t sourceLength,
                         std::uint32_t shift) {
  Character c;
  std::uint64_t window = std::min<std::uint64_t>(sourceLength, 64);
  if (window < sourceLength) window = wholeWindow(converter, source, window, shift);
  for (std::size_t room = 1; room <= kCharacterBytes && window != 0; ++room) {
    PiNlConversionDetail d;  // no message list: a try that is too small is no news
    d.byteCountsWanted = 1;
    d.shiftState = shift;
    const unsigned int rc = converter.convert(source, c.bytes, window, room, d);
    if (d.bytesWrittenValid && d.bytesWritten > 0 && d.bytesReadValid && d.bytesRead > 0) {
      c.length = static_cast<std::size_t>(std::min<std::uint64_t>(d.bytesWritten, room));
      c.sourceBytes = static_cast<std::size_t>(d.bytesRead);
      c.shiftAfter = d.shiftState;
      // A substitute the conversion met behind the character (one that
      // converts its whole source first) is not in it.
      c.substituted = d.substitutionCount != 0 && d.firstSubstitutionIndex < d.bytesRead;
      return c;
    }
    if (rc != tqz::rc::kBufferOverflow) break;
  }
  return Character{};
}

// Whether `n` bytes of mixed host text are shift bytes alone: no character.
bool onlyShiftBytes(const PiNlConverter& converter, const unsigned char* text, std::uint64_t n) {
  if (!converter.sourceShifts()) return false;
  for (std::uint64_t i = 0; i < n; ++i) {
    if (text[i] != 0x0E && text[i] != 0x0F) return false;
  }
  return true;
}

// The text a part converts when it does not measure the rest. A conversion
// in two steps takes all of its source through the first step before the
// second fills the target, so each part of a long value would convert all
// the rest again. Of UTF-8 or mixed text (read from the shift state
// `shift`), the bytes of one character more than `room`, as each character
// takes a byte of the client's text at least; all of any other text. A
// window that converts whole (characters that take no byte) is no end of the
// text: the caller converts all of it then.
std::uint64_t partSource(const PiNlConverter& converter, const unsigned char* text, std::uint64_t length,
                         std::uint64_t room, std::uint32_t shift) {
  if (converter.conversionType() != 47 || room >= length) return length;
  std::uint64_t characters = room + 1;
  std::uint64_t i = 0;
  if (converter.sourceShifts()) {
    for (; i < length && characters != 0; ++i) {
      const unsigned char b = text[i];
      if (b == 0x0E || b == 0x0F) {
        shift = b == 0x0E ? 1 : 0;
        continue;
      }
      if (shift != 0) ++i;  // the second byte of a double-byte character
      --characters;
    }
  } else if (converter.sourceCCSID() == 1208) {
    for (; i < length; ++i) {
      if ((text[i] & 0xC0) != 0x80 && characters-- == 0) break;  // the lead byte of one character too many
    }
  } else {
    return length;
  }
  return i < length ? i : length;
}

// The converter of a host column's character text (read with shift-in and
// shift-out) into the application's: the column's own when it has one.
const PiNlConverter* textConverter(ConversionContext& context, const COLUMN_INFO& hostColumn,
                                   const COLUMN_INFO& appColumn) {
  const PiNlConverter* converter = hostColumn.converter;
  if (converter == nullptr || hostColumn.converterSourceCcsid != hostColumn.ccsid ||
      hostColumn.converterTargetCcsid != appColumn.ccsid) {
    converter = PiNlConverter::getMeAConverter(hostColumn.ccsid, appColumn.ccsid, true, padOf(0),
                                               context.hostSystem(), kDataConverter);
  }
  return usable(converter) ? converter : nullptr;
}

// Whether `s` is well-formed UTF-8: no stray continuation byte, no sequence
// cut short or overlong, no surrogate, nothing past U+10FFFF.
bool wellFormedUtf8(const unsigned char* s, std::uint64_t n) {
  for (std::uint64_t i = 0; i < n;) {
    std::size_t used = 0;
    const std::uint32_t v = tqz::nls::read_utf32_value_from_utf8(s + i, static_cast<std::size_t>(n - i), used);
    if (v == tqz::nls::kInvalidValue || v == tqz::nls::kIncompleteValue) return false;
    i += used;
  }
  return true;
}

// A parameter value refused for its characters. The converter tells of the
// substitutes it wrote; the value is refused instead, so none of them goes
// anywhere: say what happened, with the two CCSIDs.
unsigned int refuseCharacters(ConversionContext& context, unsigned long from, unsigned long to) {
  context.messageList->vstoreError(odbcmsg::kParameterNotConvertible, context.currentColumn, static_cast<int>(from),
                                   static_cast<int>(to));
  return context.messageList->fail(odbcmsg::kInvalidCharacterValue, context.currentColumn);
}

// Whether application text in `ccsid` holds U+000E or U+000F: the units of
// UTF-16 and UTF-32 read whole, any other text byte by byte (its code sets
// are ASCII-based, or single-byte EBCDIC, where these bytes are those
// characters too).
bool holdsShiftControl(const unsigned char* s, std::size_t n, unsigned long ccsid) {
  const TextUnit form = textUnitOf(ccsid);
  const std::size_t unit = form.bytes;
  if (unit == 1) return std::memchr(s, 0x0E, n) != nullptr || std::memchr(s, 0x0F, n) != nullptr;
  for (std::size_t at = 0; at + unit <= n; at += unit) {
    std::uint32_t c = 0;
    for (std::size_t i = 0; i < unit; ++i) c = c << 8 | s[at + (form.bigEndian ? i : unit - 1 - i)];
    if (c == 0x0E || c == 0x0F) return true;
  }
  return false;
}

// The 22018 of substitutes a conversion hands out: one record a part, also
// when the part is converted in pieces.
void tellSubstitutes(ConversionContext& context, COLUMN_INFO& hostColumn) {
  if (hostColumn.substitutes == COLUMN_INFO::kTold) return;
  context.messageList->vstoreError(odbcmsg::warning(odbcmsg::kInvalidCharacterValue), context.currentColumn);
  if (hostColumn.substitutes == COLUMN_INFO::kOnce) hostColumn.substitutes = COLUMN_INFO::kTold;
}

bool isXmlHostType(std::int16_t sqlType) {
  const int code = sqlType & ~1;
  return code == 988 || code == 2452;
}

}  // namespace

unsigned int convertToClientCodePage(ConversionContext& context, const unsigned char* source, unsigned char* target,
                                     SQLLEN sourceLength, SQLLEN targetLength, COLUMN_INFO& hostColumn,
                                     COLUMN_INFO& appColumn, SQLLEN& outLength, unsigned int padType, int flag) {
  const ConversionOptions& opt = context.options();
  static const unsigned char kNothing[1] = {0};
  if (sourceLength < 0) sourceLength = 0;
  if (source == nullptr || sourceLength == 0) {
    source = kNothing;  // an empty value: the converter never sees a null source
    sourceLength = 0;
  }
  if (targetLength < 0) targetLength = 0;
  const std::uint32_t hostCcsid = hostColumn.ccsid;
  const std::uint32_t appCcsid = appColumn.ccsid;
  const bool siso = flag == 1;
  const PiNlConverter::PADINFO pad = padOf(padType);

  // The column keeps its converter: no look-up per value.
  PiNlConverter* converter = hostColumn.converter;
  if (converter == nullptr || hostColumn.converterSourceCcsid != hostCcsid ||
      hostColumn.converterTargetCcsid != appCcsid || converter->siso() != siso ||
      converter->padInfo().type != pad.type) {
    converter = PiNlConverter::getMeAConverter(hostCcsid, appCcsid, siso, pad, context.hostSystem(), kDataConverter);
    if (!usable(converter)) {
      return context.messageList->fail(odbcmsg::kRestrictedDataType, context.currentColumn);
    }
    hostColumn.converter = converter;
    hostColumn.converterSourceCcsid = hostCcsid;
    hostColumn.converterTargetCcsid = appCcsid;
  }

  PiNlConversionDetail& detail = hostColumn.conversionDetail;
  detail = PiNlConversionDetail{};
  ConversionMessage list;
  PiSvMessage& message = list.get();
  detail.messageList = &message;
  detail.byteCountsWanted = 1;
  const SQLLEN terminator = appColumn.cType == SQL_C_WCHAR ? 2 : 1;
  const bool measuring = targetLength == 0 || target == nullptr;
  // A cut value tells the length still to come: an application reading it
  // in parts adds up what each part holds from these lengths. The rest is
  // measured once, at the first cut; later parts count it down.
  COLUMN_INFO::TextRest& rest = hostColumn.textRest;
  const unsigned char* const end = source + sourceLength;
  const std::uint32_t from = hostColumn.bytesReturned;
  const COLUMN_INFO::TextRest last = rest;
  const bool here = last.from == from && last.end == end;
  const bool restKnown = last.length >= 0 && from != 0 && here;
  // Mixed text goes on in the shift state the last part ended in: a part
  // may begin inside a double-byte run. Not a value of a bound column: each
  // begins in single-byte mode, wherever its row lies.
  const std::uint32_t shift = hostColumn.fillParts && here ? last.shift : 0;
  // The character the last part ended inside of: the rest of its bytes lead.
  Character head;
  std::size_t headFrom = 0;
  if (hostColumn.fillParts && last.cut > 0 && here) {
    head = firstCharacter(*converter, source, static_cast<std::uint64_t>(sourceLength), shift);
    if (head.length > last.cut) {
      headFrom = last.cut;
    } else {
      head = Character{};  // not the character that part cut: start afresh at `from`
    }
  }
  const auto headLeft = static_cast<SQLLEN>(head.length - headFrom);
  const unsigned char* const text = source + head.sourceBytes;
  const SQLLEN textLength = sourceLength - static_cast<SQLLEN>(head.sourceBytes);

  SQLLEN room = 0;
  if (!measuring) {
    room = targetLength > terminator ? targetLength - terminator : 0;
    if (hostColumn.fillParts) room -= room % terminator;  // whole units of wide text
  }
  const SQLLEN given = headLeft < room ? headLeft : room;
  if (given > 0) std::memcpy(target, head.bytes + headFrom, static_cast<std::size_t>(given));
  // Nothing of the text goes into the buffer when it only asks the length,
  // or when what is left of the cut character fills it.
  const bool lengthOnly = measuring || given < headLeft;
  const SQLLEN textRoom = lengthOnly ? 0 : room - given;
  detail.measureOnOverflow = measuring || !restKnown || opt.ALWAYSCALCLEN != 0 ? 1 : 0;
  detail.shiftState = head.length != 0 ? head.shiftAfter : shift;
  unsigned char none[4];
  unsigned char* const into = textRoom > 0 ? target + given : none;
  const auto wholeText = static_cast<std::uint64_t>(textLength);
  const std::uint64_t window =
      detail.measureOnOverflow == 0 && textRoom > 0
          ? partSource(*converter, text, wholeText, static_cast<std::uint64_t>(textRoom), detail.shiftState)
          : wholeText;
  const PiNlConversionDetail asked = detail;
  unsigned int rc = converter->convert(text, into, window, static_cast<std::uint64_t>(textRoom), detail);
  list.noteResult(rc);
  if (window < wholeText && rc != tqz::rc::kBufferOverflow) {
    // The window did not fill the part: the text goes on past it.
    message.reset();
    detail = asked;
    rc = converter->convert(text, into, wholeText, static_cast<std::uint64_t>(textRoom), detail);
    list.noteResult(rc);
  }
  detail.messageList = nullptr;

  // A cut conversion that was not asked to measure tells no total: the
  // same-code-set copies report the length of the part they copied as the
  // one required.
  const bool totalTold = detail.requiredLengthValid && (rc != tqz::rc::kBufferOverflow || detail.measureOnOverflow != 0);
  if (totalTold) {
    outLength = headLeft + static_cast<SQLLEN>(detail.requiredLength);
  } else if (rc == 0 && detail.bytesWrittenValid) {
    outLength = headLeft + static_cast<SQLLEN>(detail.bytesWritten);  // all of it fitted
  } else if (restKnown) {
    outLength = static_cast<SQLLEN>(last.length);
  } else if (opt.ALWAYSCALCLEN != 0) {
    outLength = sourceLength * 4;
    traceLine("User does not want SQL_NO_TOTAL, but converter failed to calculate the result length, returning ",
              static_cast<long long>(outLength));
  } else {
    outLength = SQL_NO_TOTAL;
  }

  // Whether this part hands out a substitute, told with 22018 beside its
  // 01004: the part that ends the value converts only its own text, so a
  // cut part is the one chance to tell it.
  const bool toldSubstitutes = opt.ALLOWUNSCHAR == 0;
  bool substituteGiven = given > 0 && head.substituted;
  if (lengthOnly) {
    if (substituteGiven && toldSubstitutes) tellSubstitutes(context, hostColumn);
    if (!measuring) {
      if (targetLength >= terminator) std::memset(target + given, 0, static_cast<std::size_t>(terminator));
      rest = COLUMN_INFO::TextRest{from, end, outLength >= given ? static_cast<std::int64_t>(outLength - given) : -1,
                                   last.cut + static_cast<std::uint32_t>(given), shift};
    }
    context.messageList->vstoreError(odbcmsg::warning(odbcmsg::kValueTruncated));
    return 0;
  }
  rest = COLUMN_INFO::TextRest{};

  unsigned int result = 0;
  if (rc != 0) {
    const bool unpaired = rc == tqz::rc::kIncompleteDoubleByte;
    const bool tolerated = rc == tqz::rc::kCharactersSubstituted ||
                           (unpaired && (opt.DEBUG & kDebugKeepUnpairedByte) != 0);
    if (rc == tqz::rc::kBufferOverflow) {
      // The cut is the 01004 below; the converter's overflow text adds nothing.
      context.messageList->vstoreError(odbcmsg::warning(odbcmsg::kValueTruncated));
    } else if (!tolerated) {
      if (!message.getText().empty())
        context.messageList->vstoreError(odbcmsg::kConverterMessage, context.currentColumn, messageText(message).c_str());
      context.messageList->vstoreError(odbcmsg::kInvalidCharacterValue, context.currentColumn);
      result = odbcmsg::kInvalidCharacterValue;
    } else if (opt.ALLOWUNSCHAR == 0) {
      // One record a part, however many substitutes it holds: the
      // converter's own text of them goes to the trace.
      if (!message.getText().empty()) traceText("Substitutes handed out: ", messageText(message));
      tellSubstitutes(context, hostColumn);
    }
  }

  std::uint64_t consumed = static_cast<std::uint64_t>(textLength);
  if (detail.bytesReadValid) {
    consumed = detail.bytesRead;
  } else {
    traceLine("WARNING: bytesRead was not set, assuming ", static_cast<long long>(textLength));
  }
  hostColumn.bytesReturned += static_cast<std::uint32_t>(head.sourceBytes + consumed);
  // Substitutes the converter met measuring past the cut belong to later
  // parts. The first one's offset may be that of the shift-out before its
  // character, which the part took without the character: only shift
  // bytes between it and the cut hand out nothing.
  if (rc == tqz::rc::kBufferOverflow && detail.substitutionCount != 0 && detail.firstSubstitutionIndex < consumed &&
      !onlyShiftBytes(*converter, text + detail.firstSubstitutionIndex, consumed - detail.firstSubstitutionIndex)) {
    substituteGiven = true;
  }

  std::uint64_t written = static_cast<std::uint64_t>(textRoom);
  if (detail.bytesWrittenValid) {
    written = detail.bytesWritten;
  } else {
    traceLine("WARNING: bytesWritten was not set, assuming ", static_cast<long long>(textRoom));
  }
  if (written > static_cast<std::uint64_t>(textRoom)) written = static_cast<std::uint64_t>(textRoom);
  auto filled = static_cast<std::uint64_t>(given) + written;
  std::uint32_t cut = 0;
  std::uint32_t shiftThere = detail.shiftState;  // at the next byte not handed out
  if (hostColumn.fillParts && rc == tqz::rc::kBufferOverflow && filled < static_cast<std::uint64_t>(room) &&
      consumed < static_cast<std::uint64_t>(textLength)) {
    // The next character does not fit whole: the room left takes its first
    // bytes, so the part is full.
    const Character next = firstCharacter(*converter, text + consumed,
                                          static_cast<std::uint64_t>(textLength) - consumed, shiftThere);
    const std::uint64_t take = std::min<std::uint64_t>(next.length, static_cast<std::uint64_t>(room) - filled);
    std::memcpy(target + filled, next.bytes, static_cast<std::size_t>(take));
    filled += take;
    substituteGiven = substituteGiven || (take > 0 && next.substituted);
    if (take == next.length) {
      hostColumn.bytesReturned += static_cast<std::uint32_t>(next.sourceBytes);
      shiftThere = next.shiftAfter;
    } else {
      cut = static_cast<std::uint32_t>(take);
    }
  }
  // A part whose conversion substituted has told it above, and one that
  // failed tells its failure.
  if (substituteGiven && toldSubstitutes && (rc == 0 || rc == tqz::rc::kBufferOverflow)) {
    tellSubstitutes(context, hostColumn);
  }
  if (targetLength >= terminator) {
    std::memset(target + filled, 0, static_cast<std::size_t>(terminator));
  } else if (rc == 0) {
    // No room for the terminator (a wide value into one byte), though the
    // value itself is empty: what the buffer holds is no whole value.
    context.messageList->vstoreError(odbcmsg::warning(odbcmsg::kValueTruncated));
  }
  // What the next part needs to go on where this one ended (a part of a LOB
  // read from the host also learns the state its piece ended in).
  const std::int64_t left = rc == tqz::rc::kBufferOverflow && outLength >= static_cast<SQLLEN>(filled)
                                ? static_cast<std::int64_t>(outLength) - static_cast<std::int64_t>(filled)
                                : -1;
  if (rc == tqz::rc::kBufferOverflow || shiftThere != 0) {
    rest = COLUMN_INFO::TextRest{hostColumn.bytesReturned, end, left, cut, shiftThere};
  }
  return result;
}

std::uint64_t wholeMixedLength(const unsigned char* text, std::uint64_t length, std::uint32_t shift) {
  std::uint64_t i = 0;
  while (i < length) {
    const unsigned char b = text[i];
    if (shift == 0) {
      if (b == 0x0E) shift = 1;  // shift-out: a double-byte run begins
      ++i;
    } else if (b == 0x0F) {
      shift = 0;  // shift-in: it ends
      ++i;
    } else {
      i += 2;
    }
  }
  return i == length ? length : length - 1;
}

std::uint64_t wholeUtf8Length(const unsigned char* text, std::uint64_t length) {
  std::uint64_t follow = 0;  // continuation bytes at the end
  while (follow < length && follow < 3 && (text[length - 1 - follow] & 0xC0) == 0x80) ++follow;
  if (follow == length) return length;
  const unsigned char lead = text[length - 1 - follow];
  const std::uint64_t need = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  return need > follow + 1 ? length - 1 - follow : length;
}

bool mixedHostText(ConversionContext& context, const COLUMN_INFO& hostColumn, const COLUMN_INFO& appColumn) {
  if (appColumn.cType != SQL_C_CHAR && appColumn.cType != SQL_C_WCHAR) return false;
  if (hostColumn.ccsid == 65535) return false;
  const PiNlConverter* converter = textConverter(context, hostColumn, appColumn);
  return converter != nullptr && converter->sourceShifts();
}

unsigned int clientBytesPerHostByte(ConversionContext& context, const COLUMN_INFO& hostColumn,
                                    const COLUMN_INFO& appColumn) {
  const std::int16_t cType = appColumn.cType;
  if (cType == SQL_C_BINARY) return 1;
  if (cType != SQL_C_CHAR && cType != SQL_C_WCHAR) return 0;
  const unsigned int wide = cType == SQL_C_WCHAR ? 2 : 1;
  if (hostColumn.ccsid == 65535) return 2 * wide;  // two hexadecimal digits a byte
  const PiNlConverter* converter = textConverter(context, hostColumn, appColumn);
  // Shift bytes take nothing in the client's text.
  if (converter == nullptr || converter->sourceShifts()) return 0;
  switch (converter->conversionType()) {
    case 0:   // the same code page: copied
    case 1:   // single-byte into single-byte
    case 23:  // UTF-16 into UTF-16
      return 1;
    case 2:   // single-byte into UTF-16
      return 2;
    case 47:  // in two steps
    case 49:  // by the C library's converter
      break;
    default:
      return 0;
  }
  // A pair whose kinds its type does not tell: converting every byte at
  // once does, as only a width that holds for each of them adds up to 256
  // times it. Not for UTF-8, whose broken sequences would each become one
  // character too.
  if (converter->sourceCCSID() == 1208) return 0;
  unsigned char every[256];
  for (unsigned int b = 0; b < 256; ++b) every[b] = static_cast<unsigned char>(b);
  unsigned char out[256 * 4];
  PiNlConversionDetail d;
  d.byteCountsWanted = 1;
  const unsigned int rc = converter->convert(every, out, sizeof every, sizeof out, d);
  if ((rc != 0 && rc != tqz::rc::kCharactersSubstituted) || !d.bytesReadValid || !d.bytesWrittenValid ||
      d.bytesRead != sizeof every) {
    return 0;
  }
  return d.bytesWritten == wide * sizeof every ? wide : 0;
}


unsigned int convertToHostCodePage(ConversionContext& context, const unsigned char* source, unsigned char* target,
                                   SQLLEN sourceLength, SQLLEN targetLength, COLUMN_INFO& appColumn,
                                   COLUMN_INFO& hostColumn, SQLLEN& outLength, unsigned int padType, int flag) {
  const ConversionOptions& opt = context.options();
  static const unsigned char kNothing[1] = {0};
  if (sourceLength < 0) sourceLength = 0;
  if (source == nullptr || sourceLength == 0) {
    source = kNothing;
    sourceLength = 0;
  }
  if (targetLength < 0) targetLength = 0;
  const bool xml = isXmlHostType(hostColumn.sqlType) || hostColumn.xmlEncodingFlag1 != 0 ||
                   hostColumn.xmlEncodingFlag2 != 0;
  const unsigned long targetCcsid = xml ? 1208 : hostColumn.ccsid;
  const PiNlConverter::PADINFO pad = padOf(padType);
  const bool siso = flag == 1;

  // The host column keeps its converter: no look-up per value.
  PiNlConverter* converter = hostColumn.toHostConverter;
  if (converter == nullptr || hostColumn.toHostSourceCcsid != appColumn.ccsid ||
      hostColumn.toHostTargetCcsid != targetCcsid || converter->siso() != siso ||
      converter->padInfo().type != pad.type) {
    converter =
        PiNlConverter::getMeAConverter(appColumn.ccsid, targetCcsid, siso, pad, context.hostSystem(), kDataConverter);
    if (!usable(converter)) {
      return context.messageList->fail(odbcmsg::kRestrictedDataType, context.currentColumn);
    }
    hostColumn.toHostConverter = converter;
    hostColumn.toHostSourceCcsid = appColumn.ccsid;
    hostColumn.toHostTargetCcsid = static_cast<std::uint32_t>(targetCcsid);
  }
  // UTF-8 into UTF-8 is a copy: no converter sees bytes that are no UTF-8,
  // and a UTF-8 column would keep them as they are.
  if (!xml && appColumn.ccsid == 1208 && targetCcsid == 1208 && opt.ALLOWUNSCHAR == 0 &&
      !wellFormedUtf8(source, static_cast<std::uint64_t>(sourceLength))) {
    outLength = 0;
    return refuseCharacters(context, appColumn.ccsid, targetCcsid);
  }
  // In mixed host text the bytes of U+000E and U+000F are the shift-out
  // and shift-in themselves: as characters they are none the target can
  // hold, whatever a converter would make of them (drop them, pass them on
  // as shifts, put its substitute). Refused before anything is converted
  // (no client code set is mixed EBCDIC, whose shifts they would be).
  if (!xml && hostColumn.isHostCCSIDMixed() &&
      holdsShiftControl(source, static_cast<std::size_t>(sourceLength), appColumn.ccsid)) {
    outLength = 0;
    return refuseCharacters(context, appColumn.ccsid, targetCcsid);
  }
  ConversionMessage list;
  PiSvMessage& message = list.get();
  PiNlConversionDetail detail;
  detail.messageList = &message;
  detail.byteCountsWanted = 1;
  const std::uint64_t room = static_cast<std::uint64_t>(targetLength);
  unsigned int rc = converter->convert(source, target, static_cast<std::uint64_t>(sourceLength), room, detail);
  list.noteResult(rc);
  outLength = detail.bytesWrittenValid ? static_cast<SQLLEN>(detail.bytesWritten) : targetLength;

  if (rc == tqz::rc::kBufferOverflow) {
    // Too long as given: trailing pad of the application text may go.
    message.reset();
    const std::size_t kept =
        unpaddedLength(source, static_cast<std::size_t>(sourceLength), appColumn.ccsid);
    PiNlConversionDetail again;
    again.messageList = &message;
    again.byteCountsWanted = 1;
    // Past the full point the converter still counts the characters that
    // have no equivalent: a value that holds one is refused for that, not
    // for its length (an ASCII client's 'é' becomes two three-byte
    // substitutes in UTF-8, more than a field sized for the value's bytes),
    // and a value cut under DBCSNoTruncErr takes no substitute along.
    again.measureOnOverflow = 1;
    rc = converter->convert(source, target, kept, room, again);
    list.noteResult(rc);
    if (rc == tqz::rc::kBufferOverflow && again.substitutionCount != 0 && opt.ALLOWUNSCHAR == 0)
      rc = tqz::rc::kCharactersSubstituted;
    outLength = again.bytesWrittenValid ? static_cast<SQLLEN>(again.bytesWritten) : targetLength;
    if (rc == 0 && again.bytesReadValid && again.bytesWrittenValid && again.bytesWritten < room) {
      // The pad that still fits goes in behind the text (a mixed value keeps
      // its shift-in: the field must end in single-byte mode).
      PiNlConversionDetail rest;
      rest.byteCountsWanted = 1;
      converter->convert(source + again.bytesRead, target + again.bytesWritten,
                         static_cast<std::uint64_t>(sourceLength) - again.bytesRead, room - again.bytesWritten, rest);
      if (rest.bytesWrittenValid) outLength = static_cast<SQLLEN>(again.bytesWritten + rest.bytesWritten);
    }
  }

  if (rc == 0) return 0;
  if (rc == tqz::rc::kBufferOverflow && opt.DBCSNoTruncErr != 0) return 0;
  if (rc == tqz::rc::kCharactersSubstituted && opt.ALLOWUNSCHAR != 0) return 0;

  if (rc == tqz::rc::kBufferOverflow) {
    if (!message.getText().empty()) context.messageList->vstoreError(odbcmsg::kHostFieldTooShort, context.currentColumn);
    return context.messageList->fail(odbcmsg::kParameterTooLong, context.currentColumn);
  }
  if (rc == tqz::rc::kCharactersSubstituted || rc == tqz::rc::kIncompleteDoubleByte) {
    return refuseCharacters(context, appColumn.ccsid, targetCcsid);
  }
  if (!message.getText().empty()) {
    context.messageList->vstoreError(odbcmsg::kConverterMessage, context.currentColumn, messageText(message).c_str());
  }
  return context.messageList->fail(odbcmsg::kInvalidCharacterValue, context.currentColumn);
}
