// Data at execution: SQLParamData walks the parameters that wait for data
// and runs the statement once none is left; SQLPutData gathers a value's
// parts in the driver's buffer, or, for a LOB locator parameter, writes each
// part to the host at once. handlePMLocator writes the values of locator
// parameters bound the ordinary way ahead of the execute.
#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "base/util/byte_order.hpp"
#include "connection/odbcconn.hpp"
#include "conversions/odbcconv.hpp"
#include "conversions/odbcconv_codepage.hpp"
#include "conversions/odbcconv_types.hpp"
#include "statements/odbcexec.hpp"
#include "statements/odbcexec_dae.hpp"
#include "frame/odbcmsgids.hpp"
#include "statements/odbcparse.hpp"
#include "statements/odbcstmt.hpp"
#include "frame/odbctrcd.hpp"

using namespace odbcexec;

namespace {

bool isError(unsigned int rc) { return rc != 0 && !odbcmsg::isWarning(rc); }

void traceLine(const char* text, long long value) {
  if (!odbctrace::on()) return;
  PiSvTrcData::ScopedRecord record(dTraceODBC);
  record << text << toDec(value) << std::endl;
}

// Bytes of NUL-terminated text: narrow, or wide in 2-byte units.
std::size_t measuredText(const void* data, std::int16_t cType) {
  if (cType == SQL_C_WCHAR) {
    const auto* p = static_cast<const unsigned char*>(data);
    std::size_t n = 0;
    while (p[n] != 0 || p[n + 1] != 0) n += 2;
    return n;
  }
  return std::strlen(static_cast<const char*>(data));
}

// The host type a locator value converts into.
std::int16_t lobTypeOf(std::int16_t locatorType) {
  return locatorType == kType2452 ? kBlob
         : locatorType == kBlobLocator ? kBlob
         : locatorType == kClobLocator ? kClob
                                       : kDbclob;
}

// Whether a parameter's value goes through a LOB locator, by the host type
// the prepare described it with: a dialogue runs before its execute builds
// the marker format, so the type that format last sent (sendType) may be
// another statement's, prepared on the handle before.
bool isLocatorParameter(const COLUMN_INFO& p) { return isLocatorType(p.sqlType) || p.sqlType == kType2452; }

constexpr unsigned char kShiftOut = 0x0E;
constexpr unsigned char kShiftIn = 0x0F;

// Mixed host text converted a piece at a time, joined as the whole value
// converts: a piece that ends inside a double-byte run holds its shift-in
// back, as the run may go on in the next piece (whose shift-out then goes),
// and gives it to the next piece that begins with a single-byte character,
// or to the value's end (`last`). `shiftOpen` tells, before and after,
// whether a shift-in is held back.
std::vector<unsigned char> joinedMixed(const unsigned char* text, std::size_t n, bool& shiftOpen, bool last) {
  std::vector<unsigned char> out;
  out.reserve(n + 2);
  if (n > 0) {
    std::size_t from = 0;
    if (shiftOpen && text[0] == kShiftOut) {
      from = 1;
    } else if (shiftOpen) {
      out.push_back(kShiftIn);
    }
    out.insert(out.end(), text + from, text + n);
    // A shift-in is never a byte of a double-byte character.
    shiftOpen = !out.empty() && out.back() == kShiftIn;
    if (shiftOpen) out.pop_back();
  }
  if (last && shiftOpen) {
    out.push_back(kShiftIn);
    shiftOpen = false;
  }
  return out;
}

// Where a value written through a parameter's locator stands: the host
// units written (characters of a double-byte LOB, else bytes), and whether
// mixed text written so far holds its last shift-in back.
struct LocatorPosition {
  std::uint32_t& units;
  bool& shiftOpen;
};

// A piece of an application value in the LOB's host form (its CCSID): the
// text to write and its units, and whether mixed text then holds its last
// shift-in back.
struct HostPiece {
  unsigned int rc = 0;
  std::unique_ptr<unsigned char[]> host;  // a u32 length, the text
  std::vector<unsigned char> joined;      // mixed text joined to what was written before
  bool mixed = false;
  std::uint64_t units = 0;
  bool shiftOpen = false;

  const unsigned char* text() const { return mixed ? joined.data() : host.get() + 4; }
};

HostPiece hostPiece(STATEMENT_INFO& s, COLUMN_INFO& a, COLUMN_INFO& p, const unsigned char* data, std::uint64_t bytes,
                    bool shiftOpen, bool last) {
  HostPiece out;
  out.shiftOpen = shiftOpen;
  const std::int16_t lobType = lobTypeOf(p.sqlType);
  // Text may grow twice over into a double-byte or UTF-8 form.
  const std::uint64_t room = bytes * 2 + 8;
  if (room > kMaxParameterBytes) {
    out.rc = s.errList.fail(odbcmsg::kOutOfMemory);
    return out;
  }
  out.host.reset(new (std::nothrow) unsigned char[4 + room]);
  if (out.host == nullptr) {
    out.rc = s.errList.fail(odbcmsg::kOutOfMemory);
    return out;
  }
  std::memset(out.host.get(), 0, 4);
  SQLLEN converted = 0;
  const std::int16_t savedType = p.sqlType;
  p.sqlType = lobType;
  out.rc = odbcConvCtoSQL(s, a.type, lobType, data, out.host.get(), static_cast<SQLLEN>(bytes),
                          static_cast<SQLLEN>(room), a, p, converted);
  p.sqlType = savedType;
  if (isError(out.rc)) return out;
  out.units = tqz::base::getU32BE(out.host.get());
  const std::uint64_t unit = lobType == kDbclob ? 2 : 1;
  if (out.units * unit > room) out.units = room / unit;
  if (lobType == kClob && p.isHostCCSIDMixed()) {
    out.joined = joinedMixed(out.host.get() + 4, static_cast<std::size_t>(out.units), out.shiftOpen, last);
    out.mixed = true;
    out.units = out.joined.size();
  }
  return out;
}

// Bytes of a blank of the application's text whose trailing blanks give way
// before a LOB's value is refused as too long, as with its row: narrow and
// wide text into a CLOB or DBCLOB. 0: none do (bytes, hexadecimal text into
// a BLOB).
std::size_t padBlank(std::int16_t cType, std::int16_t lobType) {
  if (lobType == kBlob) return 0;
  return cType == SQL_C_CHAR ? 1 : cType == SQL_C_WCHAR ? 2 : 0;
}

bool isBlank(const unsigned char* d, std::size_t blank) { return d[0] == 0x20 && (blank == 1 || d[1] == 0x00); }

// Where the text of `n` bytes ends without its trailing blanks.
std::size_t withoutTrailingBlanks(const unsigned char* d, std::size_t n, std::size_t blank) {
  while (n >= blank && isBlank(d + n - blank, blank)) n -= blank;
  return n;
}

// One piece of an application value for a locator parameter: converted into
// the LOB's host form and written through the locator at the host offset,
// which grows by what was written. `last`: no piece of the value follows.
// Trailing blanks of text give way as far as the LOB needs (those that fit
// are written; gaveWay, if given, counts the others). A value that would
// pass the LOB's length is refused (22001) before anything of the piece is
// written, as a value sent with its row is refused whole.
unsigned int writeLocatorPiece(STATEMENT_INFO& s, COLUMN_INFO& a, COLUMN_INFO& p, const unsigned char* data,
                               std::uint64_t bytes, LocatorPosition at, bool last, std::uint64_t* gaveWay = nullptr) {
  const std::int16_t lobType = lobTypeOf(p.sqlType);
  const std::uint64_t unit = lobType == kDbclob ? 2 : 1;
  HostPiece piece = hostPiece(s, a, p, data, bytes, at.shiftOpen, last);
  if (isError(piece.rc)) return piece.rc;
  // The LOB's length (bytes) holds what is written and a shift-in held back.
  const auto over = [&](const HostPiece& h) {
    return p.length != 0 && (at.units + h.units + (h.shiftOpen ? 1 : 0)) * unit > p.length;
  };
  const std::size_t blank = padBlank(a.type, lobType);
  if (over(piece) && blank != 0) {
    // The text without its terminator (a NUL its length counts) and its
    // trailing blanks; then as many of the blanks as still fit.
    std::size_t end = static_cast<std::size_t>(bytes) - static_cast<std::size_t>(bytes) % blank;
    if (end >= blank && data[end - blank] == 0 && data[end - 1] == 0) end -= blank;
    const std::size_t kept = withoutTrailingBlanks(data, end, blank);
    if (kept < end) {
      HostPiece shorter = hostPiece(s, a, p, data, kept, at.shiftOpen, last);
      if (isError(shorter.rc)) return shorter.rc;
      if (!over(shorter)) {
        // A blank takes one unit of the LOB's text.
        const std::uint64_t used = at.units + shorter.units + (shorter.shiftOpen ? 1 : 0);
        const std::uint64_t fit = std::min<std::uint64_t>((end - kept) / blank, p.length / unit - used);
        piece = std::move(shorter);
        std::uint64_t given = (end - kept) / blank;
        if (fit != 0) {
          HostPiece padded = hostPiece(s, a, p, data, kept + fit * blank, at.shiftOpen, last);
          if (isError(padded.rc)) return padded.rc;
          if (!over(padded)) {
            piece = std::move(padded);
            given -= fit;
          }
        }
        if (gaveWay != nullptr) *gaveWay = given;
      }
    }
  }
  if (over(piece)) {
    return s.errList.fail(odbcmsg::kParameterTooLong, s.currentColumn);
  }
  const unsigned int written = s.writeLOBData(p.locator, at.units, static_cast<std::uint32_t>(piece.units),
                                              piece.text(), static_cast<std::size_t>(piece.units * unit), p.ccsid);
  if (isError(written)) return written;
  at.units += static_cast<std::uint32_t>(piece.units);
  at.shiftOpen = piece.shiftOpen;
  return piece.rc != 0 ? piece.rc : written;
}

// The characters the host's double-byte code sets join with the one before
// them into one character of their own (a kana and its semi-voiced mark, a
// letter and its accent, the variation selectors): a value must not be cut
// before one of them.
constexpr std::uint32_t kJoiners[] = {0x0300, 0x0301, 0x0304, 0x030C, 0x02E5,
                                      0x02E9, 0x309A, 0xFE00, 0xFE01, 0xFE02};

bool isJoiner(std::uint32_t c) {
  return std::find(std::begin(kJoiners), std::end(kJoiners), c) != std::end(kJoiners);
}

// Whether the LOB's host text may join two characters of Unicode into one:
// mixed text, and double-byte text other than UTF-16.
bool joinsCharacters(const COLUMN_INFO& p) {
  const std::int16_t lobType = lobTypeOf(p.sqlType);
  if (lobType == kClob) return p.isHostCCSIDMixed();
  return lobType == kDbclob && p.ccsid != 1200 && p.ccsid != 13488;
}

// The character of whole text (UTF-16 of SQL_C_WCHAR, or narrow UTF-8) that
// ends at `end`: where it begins, and its code point.
std::pair<std::size_t, std::uint32_t> characterBefore(const unsigned char* d, std::size_t end, SQLSMALLINT cType) {
  if (cType == SQL_C_WCHAR) {
    std::size_t begin = end - 2;
    std::uint32_t c = d[begin] | d[begin + 1] << 8;
    if (c >= 0xDC00 && c <= 0xDFFF && begin >= 2) {
      begin -= 2;
      c = 0x10000 + (((d[begin] | d[begin + 1] << 8) - 0xD800u) << 10) + (c - 0xDC00);
    }
    return {begin, c};
  }
  std::size_t begin = end - 1;
  while (begin > 0 && (d[begin] & 0xC0) == 0x80) --begin;
  std::uint32_t c = d[begin];
  if (c >= 0xC0) {
    const std::size_t length = end - begin;
    c &= length == 2 ? 0x1F : length == 3 ? 0x0F : 0x07;
    for (std::size_t i = begin + 1; i < end; ++i) c = c << 6 | (d[i] & 0x3Fu);
  }
  return {begin, c};
}

// How many leading bytes of whole characters may be written now where the
// host's code set joins characters: not the last character, as the next
// part may begin with one that joins it, nor a character that one joins.
// Text other than UTF-16 and UTF-8 is not read here: its characters go as
// they are whole.
std::size_t beforeJoining(const unsigned char* d, std::size_t whole, SQLSMALLINT cType, std::uint32_t narrowCcsid) {
  if (cType != SQL_C_WCHAR && !(cType == SQL_C_CHAR && narrowCcsid == 1208)) return whole;
  std::size_t end = whole;
  while (end > 0) {
    const auto [begin, c] = characterBefore(d, end, cType);
    end = begin;
    if (!isJoiner(c)) break;
  }
  return end;
}

// How many leading bytes of text end on a whole character: UTF-16 in whole
// units without a trailing high surrogate; UTF-8 narrow text without a
// sequence its last bytes leave open. Other data are whole at any byte.
std::size_t wholeCharacters(const unsigned char* d, std::size_t n, SQLSMALLINT cType, std::uint32_t narrowCcsid) {
  if (cType == SQL_C_WCHAR) {
    std::size_t k = n & ~std::size_t{1};
    if (k >= 2) {
      const unsigned unit = d[k - 2] | (d[k - 1] << 8);
      if (unit >= 0xD800 && unit <= 0xDBFF) k -= 2;
    }
    return k;
  }
  if (cType != SQL_C_CHAR || narrowCcsid != 1208) return n;
  return static_cast<std::size_t>(wholeUtf8Length(d, n));
}

// Bytes of a NUL of text in the C type (0: not text).
std::size_t nulUnit(SQLSMALLINT cType) { return cType == SQL_C_CHAR ? 1 : cType == SQL_C_WCHAR ? 2 : 0; }

bool endsInNul(const unsigned char* d, std::size_t n, std::size_t unit) {
  return unit != 0 && n >= unit && d[n - 1] == 0 && d[n - unit] == 0;
}

// How many leading bytes of what SQLPutData has for a locator (a part, after
// what the last one held back) may be written now: whole characters; of
// text, not a NUL it ends with, which is the terminator its length counts
// when the part is the value's last and a character when another follows;
// of hexadecimal text (text into a BLOB), whole pairs of digits.
std::size_t writableNow(const unsigned char* d, std::size_t n, SQLSMALLINT cType, std::uint32_t narrowCcsid,
                        std::int16_t lobType) {
  std::size_t k = wholeCharacters(d, n, cType, narrowCcsid);
  const std::size_t unit = nulUnit(cType);
  if (endsInNul(d, k, unit)) k -= unit;
  if (unit != 0 && lobType == kBlob) k -= k % (2 * unit);
  return k;
}

// What SQLPutData held back of a value for a locator, in the value's order:
// a blank past the LOB's length, then the bytes it carries; both given up.
std::vector<unsigned char> heldBack(DataAtExecValue& v, std::size_t blank) {
  std::vector<unsigned char> out;
  out.reserve(blank + v.lobCarry.size());
  if (v.lobBlankPast && blank != 0) {
    out.push_back(0x20);
    if (blank == 2) out.push_back(0x00);
  }
  out.insert(out.end(), v.lobCarry.begin(), v.lobCarry.end());
  v.lobBlankPast = false;
  v.lobCarry.clear();
  return out;
}

// A part refused for its data: the value is refused with it (see
// DataAtExecValue::refused), and rc, the part's failure, is returned; the
// entry point then ends the dialogue, as the driver manager ends it after a
// failed SQLPutData.
unsigned int refuseValue(DataAtExecValue& v, const ERROR_LIST_INFO& list, unsigned int rc) {
  v.refused = rc;
  v.partReceived = true;
  v.refusal.clear();
  try {
    for (int n = 1; n <= list.count(); ++n) v.refusal.push_back(*list.record(n));
  } catch (const std::bad_alloc&) {
    // The refusal stands; SQLParamData then tells its message alone.
  }
  return rc;
}

}  // namespace

unsigned int STATEMENT_INFO::paramData(void*& token) {
  unsigned int rc = 0;
  PiSvDTrace trace(dTraceODBC, PiSvDTrace::UInt, &rc, "odbcexec.paramData");
  token = nullptr;
  // A failed or finished dialogue leaves a prepared statement prepared and
  // one run by SQLExecDirect allocated; an open cursor keeps its state.
  auto endedState = [this] { return req.execDirect ? kAllocated : kPrepared; };
  if (delayedParamState == 1) {
    errList.vstoreError(odbcmsg::kFunctionSequence);
    if (state < kResultOpen) state = endedState();
    return rc = odbcmsg::kFunctionSequence;
  }
  if (delayedParamState != 2 || state != kExecuted) {
    return rc = errList.fail(odbcmsg::kFunctionSequence);
  }
  DESCRIPTOR_INFO& app = apd();
  const std::uint64_t last = std::min<std::uint64_t>(req.markerCount, app.records.count);
  if (delayedParam >= 1 && static_cast<std::uint64_t>(delayedParam) <= last) {
    const DataAtExecValue* current = dataAtExecValue(static_cast<std::uint32_t>(delayedParam));
    if (current != nullptr && current->refused != 0) {
      // A part of the value was refused: the statement does not run with
      // less than the application sent, and the dialogue ends as a failed
      // run ends it.
      errList.retell(current->refusal);
      delayedParamState = 0;
      state = endedState();
      return rc = current->refused;
    }
    if (current == nullptr || !current->partReceived) return rc = errList.fail(odbcmsg::kFunctionSequence);
  }
  if (delayedParam >= 1 && static_cast<std::uint64_t>(delayedParam) <= last) {
    // The parameter's last part is in: what it held back goes now, and an
    // unfinished character fails its conversion here.
    COLUMN_INFO& a = app.records[static_cast<std::size_t>(delayedParam)];
    DataAtExecValue& v = madeDataAtExecValue(static_cast<std::uint32_t>(delayedParam));
    if ((!v.lobCarry.empty() || v.lobBlankPast || v.lobShiftOpen) &&
        static_cast<std::uint64_t>(delayedParam) <= ipd().records.count) {
      const COLUMN_INFO& p = ipd().records[static_cast<std::size_t>(delayedParam)];
      std::vector<unsigned char> rest = heldBack(v, padBlank(a.type, lobTypeOf(p.sqlType)));
      currentColumn = static_cast<std::uint32_t>(delayedParam);
      rc = writeLocatorPiece(*this, a, ipd().records[static_cast<std::size_t>(delayedParam)], rest.data(),
                             rest.size(), {v.lobWritten, v.lobShiftOpen}, true);
      currentColumn = kNone;
      if (isError(rc)) {
        delayedParamState = 0;
        state = endedState();
        return rc;
      }
      rc = 0;
    }
  }
  const std::uint64_t bindOffset = app.bindOffsetPtr != nullptr ? *app.bindOffsetPtr : 0;
  for (std::uint64_t i = delayedParam < 1 ? 1 : static_cast<std::uint64_t>(delayedParam) + 1; i <= last; ++i) {
    COLUMN_INFO& a = app.records[static_cast<std::size_t>(i)];
    odbcappbuf::LengthSlot len = paramOctetLengthAt(a, 0);
    if (!len) len = paramIndicatorAt(a, 0);
    const DataAtExecValue* asked = dataAtExecValue(static_cast<std::uint32_t>(i));
    if (!(asked != nullptr && asked->atExec) && (!len || !isDataAtExec(static_cast<long>(len.get())))) continue;
    delayedParam = static_cast<std::int32_t>(i);
    delayedParamState = 2;
    DataAtExecValue& v = madeDataAtExecValue(static_cast<std::uint32_t>(i));
    v.length = 0;
    v.lobWritten = 0;
    v.lobCarry.clear();
    v.lobBlankPast = false;
    v.lobShiftOpen = false;
    token = a.dataPtr == nullptr ? nullptr : static_cast<unsigned char*>(a.dataPtr) + bindOffset;
    errList.flags |= ERROR_LIST_INFO::kNeedData | ERROR_LIST_INFO::kRecords;
    return rc;
  }
  // Every value is in: run the statement.
  delayedParam = -1;
  for (std::uint64_t i = last; i >= 1; --i) {
    const DataAtExecValue* v = dataAtExecValue(static_cast<std::uint32_t>(i));
    if (v == nullptr || !v->atExec) continue;
    if (isError(rc = settleDataAtExecLength(static_cast<std::uint32_t>(i), app.records[static_cast<std::size_t>(i)]))) {
      break;
    }
    rc = 0;
  }
  if (!isError(rc)) rc = execute();
  currentRow = kNone;
  currentColumn = kNone;
  if (isError(rc)) {
    delayedParamState = 0;
    state = endedState();
    return rc;
  }
  delayedParamState = 1;
  const auto k = static_cast<std::uint32_t>(statementKind);
  state = (k == sqlkind::kSelect || (k == sqlkind::kCall && callWithResultSets)) ? kResultOpen : kExecuted;
  return rc;
}

unsigned int STATEMENT_INFO::putData(const void* data, SQLLEN length) {
  unsigned int rc = 0;
  PiSvDTrace trace(dTraceODBC, PiSvDTrace::UInt, &rc, "odbcexec.putData");
  DESCRIPTOR_INFO& app = apd();
  DESCRIPTOR_INFO& imp = ipd();
  if (state < kExecuted || delayedParamState != 2 || delayedParam < 1 ||
      static_cast<std::uint64_t>(delayedParam) > app.records.count) {
    return rc = errList.fail(odbcmsg::kFunctionSequence);
  }
  const auto number = static_cast<std::uint32_t>(delayedParam);
  COLUMN_INFO& a = app.records[number];
  DataAtExecValue& v = madeDataAtExecValue(number);
  if (imp.records.count < number) imp.setCount(number, errList);
  COLUMN_INFO& p = imp.records[number];
  currentColumn = number;
  const std::int16_t cType = a.type;
  const bool fixed = odbcconv::isCTypeFixedLength(cType);
  // SQL_NULL_DATA is NULL whatever the pointer and the type.
  bool isNull = length == SQL_NULL_DATA;
  if (data != nullptr && !isNull) {
    if (fixed) {
      length = static_cast<SQLLEN>(odbcconv::getCTypeLength(cType));
    } else if (length < -1 && length != SQL_NTS) {
      return rc = errList.fail(odbcmsg::kInvalidBufferLength, number);
    }
  } else if (data == nullptr) {
    if (length != 0 && length != SQL_NULL_DATA) {
      return rc = errList.fail(odbcmsg::kInvalidNullPointer, number);
    }
    isNull = true;
  }
  if (v.nullGiven || (isNull && v.partReceived)) {
    return rc = errList.fail(odbcmsg::kPiecesNotValid, number);
  }
  if (fixed && v.partReceived) {
    return rc = errList.fail(odbcmsg::kNonCharacterDataInPieces, number);
  }
  if (isNull) {
    v.nullGiven = true;
    v.partReceived = true;
    return rc;
  }
  if (length == SQL_NTS) length = static_cast<SQLLEN>(measuredText(data, cType));
  if (static_cast<std::uint64_t>(v.length) + static_cast<std::uint64_t>(length) >= kMaxDataAtExecBytes) {
    return rc = refuseValue(v, errList, errList.fail(odbcmsg::kDataAtExecTooLong, number));
  }
  const auto* part = static_cast<const unsigned char*>(data);
  if (isLocatorParameter(p) && v.refused != 0) {
    // The value is refused: what comes after a refused part goes nowhere.
    v.length += static_cast<std::uint32_t>(length);
  } else if (isLocatorParameter(p)) {
    // The part goes to the host now; the statement only sends the locator. A
    // character the part ends inside of waits for the next part. Blanks it
    // ends with give way as far as they pass the LOB's length, the value's
    // pad if nothing but blanks follows them: one of them is kept back, so
    // that anything else after them is refused as too long, as the whole
    // value would be.
    const std::size_t blank = padBlank(cType, lobTypeOf(p.sqlType));
    std::vector<unsigned char> joined;
    const unsigned char* piece = part;
    std::size_t pieceBytes = static_cast<std::size_t>(length);
    if (!v.lobCarry.empty() || v.lobBlankPast) {
      joined = heldBack(v, blank);
      joined.insert(joined.end(), part, part + pieceBytes);
      piece = joined.data();
      pieceBytes = joined.size();
    }
    // The statement's own code page: the one its conversions read the part in.
    const std::size_t whole = writableNow(piece, pieceBytes, cType, clientCodePage, lobTypeOf(p.sqlType));
    const std::size_t now = joinsCharacters(p) ? beforeJoining(piece, whole, cType, clientCodePage) : whole;
    std::uint64_t gaveWay = 0;
    // An empty part is written too: a value that is empty replaces what an
    // earlier execute left behind the locator.
    if (now > 0 || pieceBytes == 0) {
      // The piece converts as a value of its own, and a NUL it ends with is
      // a character of the value here: it gets a terminator to end it.
      std::vector<unsigned char> terminated;
      const unsigned char* out = piece;
      std::size_t outBytes = now;
      if (endsInNul(piece, now, nulUnit(cType))) {
        terminated.assign(piece, piece + now);
        terminated.resize(now + nulUnit(cType), 0);
        out = terminated.data();
        outBytes = terminated.size();
      }
      rc = writeLocatorPiece(*this, a, p, out, outBytes, {v.lobWritten, v.lobShiftOpen}, false, &gaveWay);
      if (isError(rc)) return rc = refuseValue(v, errList, rc);
    }
    v.lobBlankPast = gaveWay != 0;
    v.lobCarry.assign(piece + now, piece + pieceBytes);
    v.length += static_cast<std::uint32_t>(length);
  } else {
    const bool character = cType == SQL_C_CHAR || cType == SQL_C_WCHAR;
    if (!appendPart(v, part, static_cast<std::uint32_t>(length), character)) {
      return rc = refuseValue(v, errList, errList.fail(odbcmsg::kOutOfMemory, number));
    }
  }
  if (v.length != 0) {
    v.lengthFromParts = true;
    v.sendLength = v.length;
  } else {
    traceLine("We didn't set octet length, gathered length: ", v.length);
  }
  v.partReceived = true;
  return rc;
}

DataAtExecValue* STATEMENT_INFO::dataAtExecValue(std::uint32_t parameter) {
  return parameter < dataAtExecValues.size() ? &dataAtExecValues[parameter] : nullptr;
}

DataAtExecValue& STATEMENT_INFO::madeDataAtExecValue(std::uint32_t parameter) {
  if (parameter >= dataAtExecValues.size()) dataAtExecValues.resize(std::size_t{parameter} + 1);
  return dataAtExecValues[parameter];
}

unsigned int STATEMENT_INFO::settleDataAtExecLength(std::uint32_t parameter, const COLUMN_INFO& app) {
  DataAtExecValue* v = dataAtExecValue(parameter);
  if (v == nullptr || v->nullGiven || !v->lengthFromParts) return 0;
  if (odbcconv::isCTypeFixedLength(app.type)) return 0;
  if (!odbccolumn::isTextCType(app.type) && app.type != SQL_C_BINARY) return 0;
  const odbcappbuf::LengthSlot len = paramOctetLengthAt(app, 0);
  const SQLLEN octets = len ? len.get() : SQL_NTS;
  if (octets == SQL_NTS) {
    // Parts written through a locator were never gathered here: the length
    // of the value at hand is that of nothing kept.
    v->sendLength = v->buffer == nullptr ? 0
                                         : static_cast<std::int64_t>(odbccolumn::textLength(
                                               v->buffer, app.type == SQL_C_WCHAR ? SQL_C_WCHAR : SQL_C_CHAR,
                                               static_cast<std::int64_t>(v->capacity)));
  } else if (isDataAtExec(static_cast<long>(octets)) || octets >= 0) {
    // The value is as long as its parts, also when an octet length kept
    // apart from the indicator that asked for them says otherwise (0
    // included).
    v->sendLength = v->buffer != nullptr ? v->length : 0;
  } else {
    const odbcappbuf::LengthSlot ind = paramIndicatorAt(app, 0);
    if (ind && ind.get() == SQL_NULL_DATA) return 0;
    if (odbctrace::on()) {
      PiSvTrcData::ScopedRecord record(dTraceODBC);
      record << (app.type == SQL_C_BINARY ? "setBufLen case C_BINARY OctetLen: " : "setBufLen case C_CHAR OctetLen: ")
             << static_cast<long long>(octets) << " Parameter " << parameter << std::endl;
    }
    return errList.fail(odbcmsg::kInvalidBufferLength, parameter);
  }
  return 0;
}

unsigned int STATEMENT_INFO::handlePMLocator() {
  unsigned int rc = 0;
  if (!locatorParameters) return rc;
  odbctrace::Scope trace(PiSvDTrace::UInt, &rc, "odbcexec.handlePMLocator");
  DESCRIPTOR_INFO& app = apd();
  DESCRIPTOR_INFO& imp = ipd();
  const std::uint64_t last = std::min<std::uint64_t>({req.markerCount, app.records.count, imp.records.count});
  const std::uint64_t bindOffset = app.bindOffsetPtr != nullptr ? *app.bindOffsetPtr : 0;
  for (std::uint64_t i = firstSentParameter(); i <= last; ++i) {
    COLUMN_INFO& a = app.records[static_cast<std::size_t>(i)];
    COLUMN_INFO& p = imp.records[static_cast<std::size_t>(i)];
    const std::uint16_t direction = p.parameterType != 0 ? p.parameterType : a.parameterType;
    if (direction == SQL_PARAM_OUTPUT || !isLocatorParameter(p)) continue;
    if (const DataAtExecValue* v = dataAtExecValue(static_cast<std::uint32_t>(i));
        v != nullptr && (v->atExec || v->nullGiven)) {
      continue;
    }
    const odbcappbuf::LengthSlot slot = paramIndicatorAt(a, 0);
    const SQLLEN indicator = slot ? slot.get() : 0;
    if (slot && (indicator == SQL_NULL_DATA || indicator == kDefaultParam || indicator == kColumnIgnore)) continue;
    if (a.dataPtr == nullptr) continue;
    currentRow = 0;
    currentColumn = static_cast<std::uint32_t>(i);
    const auto* source = static_cast<const unsigned char*>(a.dataPtr) + bindOffset;
    std::uint64_t bytes = odbcconv::isCTypeFixedLength(a.type) ? odbcconv::getCTypeLength(a.type) : 0;
    if (!odbcconv::isCTypeFixedLength(a.type)) {
      const odbcappbuf::LengthSlot len = paramOctetLengthAt(a, 0);
      const SQLLEN octets = len ? len.get() : SQL_NTS;
      if (octets == SQL_NTS) {
        bytes = measuredText(source, a.type);
      } else if (octets >= 0) {
        bytes = static_cast<std::uint64_t>(octets);
      } else {
        bytes = a.iOctetLength_ > 0 ? static_cast<std::uint64_t>(a.iOctetLength_) : 0;
      }
    }
    std::uint32_t offset = 0;
    bool shiftOpen = false;
    rc = writeLocatorPiece(*this, a, p, source, bytes, {offset, shiftOpen}, true);
    if (isError(rc)) break;
    rc = 0;
  }
  currentRow = kNone;
  currentColumn = kNone;
  return rc;
}
