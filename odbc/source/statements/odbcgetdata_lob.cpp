// LOB columns of fetched rows, read through their locators (request 0x1816,
// fetchRtvLOBData), into any C type the LOB's own type converts to.
//
// SQLGetData takes a value in parts. Raw bytes (SQL_C_BINARY of a BLOB or
// CLOB) are asked of the host part by part, as each part is wanted. Every
// other target needs the conversion of the whole value (text in the client's
// code set with its converted length, hexadecimal text of a BLOB, wide text,
// numbers, dates from text), so a value of at most 15 MiB (half that for
// SQL_C_WCHAR) is read once and kept for the following parts; a larger one
// goes on in parts converted one at a time, each part read as far as the
// buffer can hold. A cut part is full (a character may go on in the next
// one), so every call with room for a byte takes something. The length
// still to come of a part read from the host is told exactly only where
// every character converts to the same number of bytes; elsewhere it is
// SQL_NO_TOTAL, as telling it would mean converting all the rest.
// A first call with no room beyond the terminator on a one-column result
// keeps the whole value too, so the length it reports is the converted one.
//
// A bound LOB column takes, per row, what its buffer holds. A maximum
// length (SQL_ATTR_MAX_LENGTH) cuts every LOB value as if it ended there.
#include <algorithm>
#include <cstring>

#include "base/util/byte_order.hpp"
#include "conversions/odbcconv.hpp"
#include "conversions/odbcconv_codepage.hpp"
#include "conversions/odbcconv_column.hpp"
#include "conversions/odbcconv_types.hpp"
#include "frame/odbcmsgids.hpp"
#include "statements/odbcstmt.hpp"

namespace {

// The LOB type whose value a locator type stands for; 0 for none.
std::int16_t valueTypeOf(std::int16_t locatorType) {
  switch (locatorType) {
    case 960: return 404;
    case 964: return 408;
    case 968: return 412;
    default: return 0;
  }
}

// Whether the value's parts can be asked of the host one by one with no
// conversion that needs what comes before or after. Text is not: its
// length in the client's code set is known only once it is converted, and
// a character of it can take several bytes there.
bool rawParts(std::int16_t valueType, std::int16_t cType) { return cType == SQL_C_BINARY && valueType != 412; }

bool textual(std::int16_t cType) { return cType == SQL_C_CHAR || cType == SQL_C_WCHAR || cType == SQL_C_BINARY; }

// How many units of a LOB a buffer of `bufferLength` bytes takes at most:
// a byte each of raw data, two hexadecimal digits a byte, a character (a
// byte or more, or a 2-byte unit of wide text) each of text, less the
// terminator. A text whose characters take more than that is cut by its
// conversion, which tells how much it took. A part of SQLGetData may end
// between a byte's two digits (`parts`): that byte is asked too.
std::uint64_t unitsFor(std::int16_t valueType, std::int16_t cType, SQLLEN bufferLength, bool parts = false) {
  if (bufferLength <= 0) return 0;
  const auto b = static_cast<std::uint64_t>(bufferLength);
  if (cType == SQL_C_BINARY) return valueType == 412 ? b / 2 : b;
  const std::uint64_t characters = cType == SQL_C_WCHAR ? b / 2 : b;
  if (characters == 0) return 0;
  if (valueType == 404) return parts ? characters / 2 : (characters - 1) / 2;
  return characters - 1;
}

// Units of a LOB left from `offset` (of `left` the host has), within the
// statement's maximum length (bytes; 0: none).
std::uint64_t withinMaxLength(const STATEMENT_INFO& s, std::uint64_t left, std::uint64_t offset, std::uint64_t unit) {
  if (s.attrs.maxLength == 0) return left;
  const std::uint64_t cap = s.attrs.maxLength / unit;
  return offset >= cap ? 0 : std::min(left, cap - offset);
}

SQLLEN clamp(std::uint64_t n) {
  return static_cast<SQLLEN>(std::min<std::uint64_t>(n, static_cast<std::uint64_t>(INT64_MAX)));
}

// Whether a part's buffer holds something of the value beyond its
// terminator (a byte, a unit of wide text, a hexadecimal digit): a smaller
// one can only be told the length.
bool roomForText(std::int16_t cType, SQLLEN bufferLength) {
  if (cType == SQL_C_BINARY) return bufferLength > 0;
  const SQLLEN wide = cType == SQL_C_WCHAR ? 2 : 1;
  return bufferLength >= 2 * wide;
}

// A piece of UTF-16 text (the LOB type's form: u32 units, big-endian units)
// that ends with the first unit of a surrogate pair gives that unit back to
// the next piece, so the pair is converted whole; a piece of one unit keeps
// it when a part must take something (it is asked two at least), and a
// bound buffer, which has no next part, drops it.
void keepPairsWhole(std::vector<unsigned char>& piece, bool keepLone = true) {
  const std::size_t n = piece.size();
  if (n < 4 + (keepLone ? 4 : 2) || (piece[n - 2] & 0xFC) != 0xD8) return;
  piece.resize(n - 2);
  tqz::base::putU32BE(piece.data(), tqz::base::getU32BE(piece.data()) - 1);
}

// A piece of mixed text (the CLOB's form: a u32 length, the bytes) read in
// the shift state `shift` that ends with the first byte of a double-byte
// character gives that byte back to the next piece, so the character is
// converted whole.
void keepDoubleBytesWhole(std::vector<unsigned char>& piece, std::uint32_t shift) {
  if (piece.size() <= 4 + 1) return;
  const std::uint64_t n = piece.size() - 4;
  if (wholeMixedLength(piece.data() + 4, n, shift) == n) return;
  piece.resize(piece.size() - 1);
  tqz::base::putU32BE(piece.data(), tqz::base::getU32BE(piece.data()) - 1);
}

// A piece of UTF-8 text (the CLOB's form: a u32 length, the bytes) that
// ends inside a character gives that character's bytes back to the next
// piece, so the character is converted whole, not as a broken one.
void keepUtf8Whole(std::vector<unsigned char>& piece) {
  if (piece.size() <= 4 + 1) return;
  const std::uint64_t n = piece.size() - 4;
  const std::uint64_t whole = wholeUtf8Length(piece.data() + 4, n);
  // Whole, or one broken character alone (whatever follows it): the piece
  // stays as it is.
  if (whole == n || whole == 0) return;
  piece.resize(piece.size() - (n - whole));
  tqz::base::putU32BE(piece.data(), tqz::base::getU32BE(piece.data()) - static_cast<std::uint32_t>(n - whole));
}

// Bytes of a LOB's value one character of the client's text may take at
// most: up to four of UTF-8 text, and of mixed text a double-byte character
// with the shift bytes around it; one of any other text (a DBCLOB counts
// characters), and of raw bytes or hexadecimal digits.
std::uint64_t hostBytesPerCharacter(ConversionContext& context, const COLUMN_INFO& h, const COLUMN_INFO& app,
                                    std::int16_t valueType) {
  if (valueType != 408 || (app.cType != SQL_C_CHAR && app.cType != SQL_C_WCHAR)) return 1;
  return h.ccsid == 1208 || mixedHostText(context, h, app) ? 4 : 1;
}

// The length of the client's data that `hostBytes` bytes of a LOB's value
// still to come give, less the `cut` bytes of its first character a part
// already held: exact when every character converts to the same number of
// bytes, else SQL_NO_TOTAL (or, under ALWAYSCALCLEN, four bytes a byte).
// Knowing it exactly would take converting the rest.
SQLLEN restLength(ConversionContext& context, const COLUMN_INFO& h, const COLUMN_INFO& app, std::int16_t valueType,
                  std::uint64_t hostBytes, std::uint32_t cut) {
  const std::uint64_t hexDigits = app.cType == SQL_C_BINARY ? 1 : app.cType == SQL_C_WCHAR ? 4 : 2;
  const std::uint64_t each = valueType == 404 ? hexDigits : clientBytesPerHostByte(context, h, app);
  if (each != 0) return clamp(each * hostBytes - std::min<std::uint64_t>(cut, each * hostBytes));
  if (context.options().ALWAYSCALCLEN != 0) return clamp(4 * hostBytes);
  return SQL_NO_TOTAL;
}

// Whether a double-byte LOB is read as narrow text, whose characters take a
// byte or more each whatever the units they take in the LOB.
bool narrowFromDoubleByte(std::int16_t valueType, std::int16_t cType) { return valueType == 412 && cType == SQL_C_CHAR; }

// Whether a double-byte LOB read as text holds UTF-16, whose pieces end
// before the first unit of a surrogate pair, not between its two.
bool utf16Text(std::int16_t valueType, std::int16_t cType, const COLUMN_INFO& h) {
  return valueType == 412 && cType != SQL_C_BINARY && (h.ccsid == 1200 || h.ccsid == 13488);
}

// Whether a record stored after the list's first `before` tells that the
// value was cut (01004, whichever conversion cut it: raw bytes cut inside a
// unit tell it as a cut string): the warnings of substituted characters do
// not.
bool cutTold(const ERROR_LIST_INFO& list, int before) {
  for (int n = before + 1; n <= list.count(); ++n) {
    const unsigned int native = static_cast<unsigned int>(list.record(n)->nativeError);
    if (native == odbcmsg::kValueTruncated || native == odbcmsg::kLobTruncated ||
        native == odbcmsg::kStringTruncated) {
      return true;
    }
  }
  return false;
}

}  // namespace

unsigned int STATEMENT_INFO::convertLobValue(std::int16_t valueType, COLUMN_INFO& h, COLUMN_INFO& app,
                                             const std::vector<unsigned char>& value, std::uint32_t skip,
                                             unsigned char* target, SQLLEN targetLength, SQLLEN& outLength,
                                             std::uint32_t& consumed) {
  const std::uint32_t returned = h.bytesReturned;
  h.bytesReturned = skip;
  const unsigned int rc = odbcConvSQLtoC(*this, valueType, app.cType, value.data(), target,
                                         static_cast<SQLLEN>(value.size()), targetLength, h, app, outLength);
  const std::uint32_t present = value.size() > 4 ? static_cast<std::uint32_t>(value.size() - 4) : 0;
  // A value delivered in one piece is taken whole.
  consumed = h.deliveredWhole || h.bytesReturned > present
                 ? present - std::min(skip, present)
                 : h.bytesReturned - std::min(skip, h.bytesReturned);
  h.bytesReturned = returned;
  return rc;
}

unsigned int STATEMENT_INFO::boundLobValue(COLUMN_INFO& h, COLUMN_INFO& app, const unsigned char* value,
                                           SQLLEN bytes, unsigned char* target, SQLLEN bufferLength,
                                           SQLLEN& outLength) {
  const std::int16_t valueType = valueTypeOf(h.sqlType);
  const std::int16_t cType = app.cType;
  if (valueType == 0 || (!textual(cType) && !odbcconv::isCTypeFixedLength(cType))) {
    return errList.fail(odbcmsg::kNotSupported);
  }
  if (bytes < 4) {
    return errList.fail(odbcmsg::kMalformedReply);
  }
  const std::uint32_t locator = tqz::base::getU32BE(value);
  lobDoubleByte = valueType == 412;
  const std::uint64_t unit = lobDoubleByte ? 2 : 1;
  unsigned int rc = fetchRtvLOBData(locator, 0, 0);
  if (rc != 0) return rc;
  const auto length = static_cast<std::uint32_t>(withinMaxLength(*this, lobChunk.length, 0, unit));
  // What the buffer can hold: no more units than it has bytes (a text's
  // character never takes less than a byte); a fixed type takes the value
  // whole, as far as it may be kept.
  std::uint64_t units = length;
  if (textual(cType)) {
    // A character of UTF-8 or mixed text may take more bytes of the value
    // than of the buffer: enough of them for a buffer full of characters.
    std::uint64_t characters = unitsFor(valueType, cType, bufferLength);
    // Raw bytes of a double-byte LOB are cut at any byte, as inline: a
    // buffer of an odd length ends inside a unit, which is read too.
    if (valueType == 412 && cType == SQL_C_BINARY && bufferLength > 0) {
      characters = (static_cast<std::uint64_t>(bufferLength) + 1) / 2;
    }
    const std::uint64_t each = hostBytesPerCharacter(*this, h, app, valueType);
    if (narrowFromDoubleByte(valueType, cType)) {
      // A character of a DBCLOB may be two of its units (beyond U+FFFF) and
      // one byte of narrow text, and how many bytes the value takes there
      // is known once all of it is converted: a value that is kept for
      // SQLGetData is read whole, so the buffer gets what it gets with the
      // row, its length too; a longer one as many units as fill the buffer.
      if (std::uint64_t{length} * unit > odbclob::keptLobLimit() && characters < units / 2) units = characters * 2;
    } else if (characters < units / each) {
      units = characters * each;
    }
  } else if (std::uint64_t{length} * unit > odbclob::keptLobLimit()) {
    return errList.fail(odbcmsg::kNotSupported);
  }
  if ((rc = readLobValue(locator, 0, static_cast<std::uint32_t>(units), lobPiece)) != 0) return rc;
  if (units < length && valueType == 408 && cType != SQL_C_BINARY) {
    if (mixedHostText(*this, h, app)) keepDoubleBytesWhole(lobPiece, 0);
    if (h.ccsid == 1208) keepUtf8Whole(lobPiece);
  }
  // Text ends on a whole character: never the first unit of a pair alone.
  if (units < length && utf16Text(valueType, cType, h)) {
    keepPairsWhole(lobPiece, false);
  }
  const std::uint8_t warningBefore = errList.flags & ERROR_LIST_INFO::kWarningStored;
  errList.flags = static_cast<std::uint8_t>(errList.flags & ~ERROR_LIST_INFO::kWarningStored);
  const int recordsBefore = errList.count();
  std::uint32_t consumed = 0;
  SQLLEN out = 0;
  rc = convertLobValue(valueType, h, app, lobPiece, 0, target, bufferLength, out, consumed);
  const bool warned = (errList.flags & ERROR_LIST_INFO::kWarningStored) != 0;
  errList.flags = static_cast<std::uint8_t>(errList.flags | warningBefore);
  if (rc != 0 && !odbcmsg::isWarning(rc)) return rc;
  outLength = out;
  if (consumed < std::uint64_t{length} * unit) {
    // Only a part of the value is in the buffer: the whole one's length, as
    // the conversion measured it when it had the whole value, else as far as
    // it is known without reading and converting the rest.
    if (units < length || out < 0) outLength = restLength(*this, h, app, valueType, std::uint64_t{length} * unit, 0);
    if (!cutTold(errList, recordsBefore)) errList.vstoreError(odbcmsg::warning(odbcmsg::kLobTruncated));
    return odbcmsg::warning(odbcmsg::kLobTruncated);
  }
  return warned ? odbcmsg::warning(odbcmsg::kLobTruncated) : rc;
}

unsigned int STATEMENT_INFO::getLobData(std::uint32_t column, COLUMN_INFO& h, COLUMN_INFO& app,
                                        const unsigned char* value, SQLLEN bytes, char* target, long bufferLength,
                                        long* indicator, std::uint8_t& done) {
  const int cType = app.cType;
  const std::int16_t valueType = valueTypeOf(h.sqlType);
  const bool raw = valueType != 0 ? rawParts(valueType, static_cast<std::int16_t>(cType))
                                  : (cType == SQL_C_CHAR || cType == SQL_C_BINARY);
  if (!raw && valueType == 0) {
    return errList.fail(odbcmsg::kNotSupported);
  }
  if (bytes < 4) {
    return errList.fail(odbcmsg::kMalformedReply);
  }
  if (done == 2) {
    errList.flags |= ERROR_LIST_INFO::kNoData;
    return 0;
  }
  const std::uint32_t locator = tqz::base::getU32BE(value);
  // A double-byte LOB counts its length and offset in characters.
  lobDoubleByte = h.sqlType == 968;
  const std::size_t unit = lobDoubleByte ? 2 : 1;
  const std::size_t terminator = odbcconv::getNullTerminatorLength(static_cast<std::int16_t>(cType));
  unsigned int rc = 0;
  if (done == 0) {
    h.bytesReturned = 0;
    h.textRest = COLUMN_INFO::TextRest{};
    if (fetch.lobColumn == column) {
      fetch.lobKept = false;
      fetch.lobValue.clear();
    }
    const bool tiny = bufferLength <= static_cast<long>(terminator) && cType != SQL_C_BINARY;
    if (valueType != 0 && (!raw || (tiny && impRowDesc.records.count == 1))) {
      if ((rc = fetchRtvLOBData(locator, 0, 0)) != 0) return rc;
      const auto length = static_cast<std::uint32_t>(withinMaxLength(*this, lobChunk.length, 0, unit));
      const std::uint64_t kept = odbclob::keptLobLimit();
      const std::uint64_t limit = cType == SQL_C_WCHAR ? kept / 2 : kept;
      if (std::uint64_t{length} * unit <= limit) {
        if ((rc = readLobValue(locator, 0, length, fetch.lobValue)) != 0) return rc;
        fetch.lobKept = true;
        fetch.lobColumn = column;
      } else if (!textual(static_cast<std::int16_t>(cType))) {
        // A number or a date from more text than is kept: nothing to convert.
        return errList.fail(odbcmsg::kNotSupported);
      }
    }
  }
  if (fetch.lobKept && fetch.lobColumn == column) {
    return getKeptLobData(valueType, h, app, target, bufferLength, indicator, done);
  }
  if (!raw) return getLobPart(locator, valueType, h, app, target, bufferLength, indicator, done);

  // Raw parts: each asked of the host as it is wanted.
  const auto offset = static_cast<std::uint32_t>(h.bytesReturned);
  if ((rc = fetchRtvLOBData(locator, 0, offset)) != 0) return rc;
  const std::uint64_t left = withinMaxLength(*this, lobChunk.length, offset, unit);  // units from the offset on
  const std::size_t room = bufferLength > static_cast<long>(terminator) ? bufferLength - terminator : 0;
  const std::uint64_t take = std::min<std::uint64_t>(left, room / unit);
  if (left != 0 && take == 0) {
    // Room for the terminator at most: the length is told, nothing is taken.
    if (indicator != nullptr) *indicator = static_cast<long>(left * unit);
    if (target != nullptr && terminator != 0 && bufferLength >= 1) target[0] = '\0';
    errList.vstoreError(odbcmsg::warning(odbcmsg::kLobTruncated));
    return 0;
  }
  std::size_t written = 0;
  if (take != 0) {
    if ((rc = fetchRtvLOBData(locator, static_cast<std::uint32_t>(take), offset)) != 0) return rc;
    if (lobChunk.bytes != take * unit) {
      return errList.fail(odbcmsg::kMalformedReply);
    }
    if (cType == SQL_C_BINARY) {
      std::memcpy(target, lobChunk.data, lobChunk.bytes);
      written = lobChunk.bytes;
    } else {
      written = room;
      rc = e2a(lobChunk.data, target, lobChunk.bytes, written);
      if (rc != 0) {
        return errList.fail(odbcmsg::kDataNotConverted);
      }
    }
  }
  if (terminator != 0) target[written] = '\0';
  if (indicator != nullptr) *indicator = static_cast<long>(left * unit);
  h.bytesReturned = offset + static_cast<std::uint32_t>(take);
  if (take < left) {
    errList.vstoreError(odbcmsg::warning(odbcmsg::kLobTruncated));
    done = 1;
  } else {
    done = 2;
  }
  return 0;
}

unsigned int STATEMENT_INFO::getKeptLobData(std::int16_t valueType, COLUMN_INFO& h, COLUMN_INFO& app, char* target,
                                            long bufferLength, long* indicator, std::uint8_t& done) {
  const std::int16_t cType = app.cType;
  const std::vector<unsigned char>& kept = fetch.lobValue;
  const std::uint32_t size = kept.size() > 4 ? static_cast<std::uint32_t>(kept.size() - 4) : 0;
  const std::size_t terminator = odbcconv::getNullTerminatorLength(cType);
  auto* out = reinterpret_cast<unsigned char*>(target);
  const SQLLEN length = odbcconv::isCTypeFixedLength(cType) ? static_cast<SQLLEN>(odbcconv::getCTypeLength(cType))
                                                             : static_cast<SQLLEN>(bufferLength);
  if (done != 0 && h.bytesReturned >= size) {
    errList.flags |= ERROR_LIST_INFO::kNoData;
    done = 2;
    return 0;
  }
  const GetDataParts parts(h);
  if (textual(cType) && cType != SQL_C_BINARY && size == 0 && length < static_cast<SQLLEN>(terminator)) {
    // An empty value and no room for its terminator: cut, as an empty value
    // with its row, and a next call with room hands it out.
    if (indicator != nullptr) *indicator = 0;
    errList.vstoreError(odbcmsg::warning(odbcmsg::kLobTruncated));
    return 0;
  }
  if (textual(cType) && cType != SQL_C_BINARY && !roomForText(cType, length) && size != 0) {
    // No room for a character beyond the terminator: what is left is
    // measured and told, with one 01004 (the conversion's own, or ours).
    SQLLEN measured = 0;
    std::uint32_t ignored = 0;
    const std::uint8_t warningBefore = errList.flags & ERROR_LIST_INFO::kWarningStored;
    errList.flags = static_cast<std::uint8_t>(errList.flags & ~ERROR_LIST_INFO::kWarningStored);
    const unsigned int rc = convertLobValue(valueType, h, app, kept, h.bytesReturned, nullptr, 0, measured, ignored);
    const bool warned = (errList.flags & ERROR_LIST_INFO::kWarningStored) != 0;
    errList.flags = static_cast<std::uint8_t>(errList.flags | warningBefore);
    if (rc != 0 && !odbcmsg::isWarning(rc)) return rc;
    if (terminator != 0 && length >= static_cast<SQLLEN>(terminator)) std::memset(out, 0, terminator);
    if (indicator != nullptr) *indicator = static_cast<long>(measured);
    if (!warned) errList.vstoreError(odbcmsg::warning(odbcmsg::kLobTruncated));
    // Kept, not moved: the next call starts where this one would have.
    done = 1;
    return 0;
  }
  SQLLEN converted = 0;
  std::uint32_t consumed = 0;
  const unsigned char* const end = kept.data() + 4 + size;
  const std::uint32_t cut = h.textRest.from == h.bytesReturned && h.textRest.end == end ? h.textRest.cut : 0;
  const unsigned int rc = convertLobValue(valueType, h, app, kept, h.bytesReturned, out, length, converted, consumed);
  if (rc != 0 && !odbcmsg::isWarning(rc)) return rc;
  // A conversion that could not measure the rest: told where it is known
  // without converting it.
  if (converted == SQL_NO_TOTAL) converted = restLength(*this, h, app, valueType, size - h.bytesReturned, cut);
  h.bytesReturned += consumed;
  if (indicator != nullptr) *indicator = static_cast<long>(converted);
  done = h.bytesReturned < size && textual(cType) ? 1 : 2;
  return 0;  // a warning is on the list
}

unsigned int STATEMENT_INFO::getLobPart(std::uint32_t locator, std::int16_t valueType, COLUMN_INFO& h,
                                        COLUMN_INFO& app, char* target, long bufferLength, long* indicator,
                                        std::uint8_t& done) {
  const std::int16_t cType = app.cType;
  const std::uint64_t unit = lobDoubleByte ? 2 : 1;
  const std::size_t terminator = odbcconv::getNullTerminatorLength(cType);
  // Where the parts handed out end, in bytes of the host's value: raw bytes
  // of a double-byte LOB may end inside a character.
  const std::uint32_t position = h.bytesReturned;
  unsigned int rc = fetchRtvLOBData(locator, 0, static_cast<std::uint32_t>(position / unit));
  if (rc != 0) return rc;
  const std::uint64_t units = withinMaxLength(*this, lobChunk.length, position / unit, unit);
  const std::uint64_t left = units * unit > position % unit ? units * unit - position % unit : 0;  // bytes
  // Of the converted character at `position`, the bytes the last part held,
  // and the shift state of mixed text there.
  const bool resumed = h.textRest.end == nullptr && h.textRest.from == position;
  const std::uint32_t cut = resumed ? h.textRest.cut : 0;
  const std::uint32_t shift = resumed ? h.textRest.shift : 0;
  auto* out = reinterpret_cast<unsigned char*>(target);
  if (left == 0) {
    // Nothing (more) to hand out: an empty value, or SQL_NO_DATA after the last part.
    if (done != 0) {
      errList.flags |= ERROR_LIST_INFO::kNoData;
    } else {
      if (indicator != nullptr) *indicator = 0;
      if (bufferLength < static_cast<long>(terminator)) {
        // No room for the terminator: cut, and a next call with room hands
        // the empty value out.
        errList.vstoreError(odbcmsg::warning(odbcmsg::kLobTruncated));
        return 0;
      }
      if (terminator != 0) std::memset(out, 0, terminator);
    }
    done = 2;
    return 0;
  }
  if (!roomForText(cType, bufferLength)) {
    if (terminator != 0 && bufferLength >= static_cast<long>(terminator)) std::memset(out, 0, terminator);
    if (indicator != nullptr) *indicator = restLength(*this, h, app, valueType, left, cut);
    errList.vstoreError(odbcmsg::warning(odbcmsg::kLobTruncated));
    return 0;
  }
  // As many units as the buffer has room for characters; when they convert
  // to less than fills it (host characters or shift bytes that take fewer
  // bytes, or none, in the client's code set), more, three times what the
  // room left would take: a cut part is always full.
  const int recordsBefore = errList.count();
  const GetDataParts parts(h);
  // UTF-16 text: a piece ends before a pair's first unit, not between its two.
  const bool pairs = utf16Text(valueType, cType, h);
  // Mixed text: a piece ends on a whole double-byte character and the next
  // one goes on in the shift state it ended in.
  const bool mixed = valueType == 408 && mixedHostText(*this, h, app);
  // UTF-8 text: a piece ends on a whole character (of up to four bytes).
  const bool utf8 = valueType == 408 && cType != SQL_C_BINARY && h.ccsid == 1208;
  // A piece holds a whole character at least, so the part that goes on
  // inside one finds all of it: up to four bytes of UTF-8, and of mixed text
  // a double-byte character with the shift-out before it and the shift-in
  // behind it (which also ends a value whose last character fills a part).
  const std::uint64_t least = utf8 || mixed ? 4 : 2;
  std::uint64_t taken = 0;  // bytes of the host's value
  SQLLEN filled = 0;
  const SQLLEN full = cType == SQL_C_BINARY ? bufferLength : (bufferLength - terminator) / terminator * terminator;
  std::uint32_t cutNow = cut;
  std::uint32_t shiftNow = shift;
  bool whole = true;
  // One 22018 for the part, however many of its pieces hand out substitutes;
  // the column tells them again, and holds no piece's rest, once the part is
  // over, however it ends.
  h.substitutes = COLUMN_INFO::kOnce;
  struct PartEnds {
    COLUMN_INFO& h;
    ~PartEnds() {
      h.textRest = COLUMN_INFO::TextRest{};
      h.substitutes = COLUMN_INFO::kAlways;
    }
  };
  {
    const PartEnds partEnds{h};
    for (std::uint64_t readAhead = 1; whole && taken < left && filled < full; readAhead = 3) {
      const std::uint64_t from = position + taken;
      const std::uint64_t room = unitsFor(valueType, cType, bufferLength - filled, true);
      if (room == 0 && cType != SQL_C_BINARY) break;  // room for the terminator only
      const std::uint64_t rest = (left - taken + from % unit + unit - 1) / unit;  // units
      // Mixed text: a byte more, so that the shift-in behind the last
      // character that fits comes along (a value that ends with it is whole).
      const std::uint64_t ask =
          std::min<std::uint64_t>(rest, std::max<std::uint64_t>(least, room * readAhead) + (mixed ? 1 : 0));
      if ((rc = readLobValue(locator, static_cast<std::uint32_t>(from / unit), static_cast<std::uint32_t>(ask),
                             lobPiece)) != 0) {
        break;
      }
      if (ask < rest && pairs) keepPairsWhole(lobPiece);
      if (ask < rest && mixed) keepDoubleBytesWhole(lobPiece, shiftNow);
      if (ask < rest && utf8) keepUtf8Whole(lobPiece);
      const auto skip = static_cast<std::uint32_t>(from % unit);
      const unsigned char* const pieceEnd = lobPiece.data() + lobPiece.size();
      h.textRest = COLUMN_INFO::TextRest{skip, pieceEnd, -1, cutNow, shiftNow};
      SQLLEN converted = 0;
      std::uint32_t consumed = 0;
      rc = convertLobValue(valueType, h, app, lobPiece, skip, out + filled, bufferLength - filled, converted, consumed);
      if (rc != 0 && !odbcmsg::isWarning(rc)) break;
      rc = 0;
      const bool ended = h.textRest.end == pieceEnd && h.textRest.from == skip + consumed;
      cutNow = ended ? h.textRest.cut : 0;
      shiftNow = ended ? h.textRest.shift : 0;
      taken += consumed;
      // The whole piece fitted: what it took of the buffer is its length.
      whole = consumed == lobPiece.size() - 4 - skip && cutNow == 0 && converted >= 0;
      if (whole) filled += converted;
    }
  }
  if (rc != 0) return rc;
  h.bytesReturned = static_cast<std::uint32_t>(position + taken);
  if (cutNow != 0 || shiftNow != 0) h.textRest = COLUMN_INFO::TextRest{h.bytesReturned, nullptr, -1, cutNow, shiftNow};
  const bool more = taken < left || cutNow != 0;
  if (indicator != nullptr) *indicator = more ? restLength(*this, h, app, valueType, left, cut) : filled;
  if (more && !cutTold(errList, recordsBefore)) errList.vstoreError(odbcmsg::warning(odbcmsg::kLobTruncated));
  done = more ? 1 : 2;
  return 0;  // a warning is on the list
}
