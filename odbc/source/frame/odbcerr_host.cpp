// Host errors: the native error and SQLSTATE of the host's return codes, and
// the host's own message texts.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <cwchar>

#include "frame/odbcerr.hpp"
#include "frame/odbcerr_tables.hpp"
#include "frame/odbcmsgids.hpp"
#include "frame/odbctext.hpp"
#include "frame/odbctrcd.hpp"
#include "frame/odbcutil.hpp"

namespace {

// Copies at most five characters and terminates them, which fits the six bytes of sqlState; a
// shorter state ends at its own terminator.
void putState(ERROR_INFO& record, const char* state) {
  std::size_t n = 0;
  while (n < 5 && state[n] != '\0') ++n;
  std::memcpy(record.sqlState, state, n);
  record.sqlState[n] = '\0';
}

// Class x 10000 + return code, worked out in 64 bits: the host's return code
// may be any 32-bit number. A sum outside an SQLINTEGER is held at its end.
std::int32_t classedNativeError(const ServerReturnCodes& codes) {
  // Class 2 with return code -204 gives 20000 - 204 = 19796; class 8 with 2147483647 exceeds the
  // range and becomes 2147483647.
  const std::int64_t sum = std::int64_t{codes.errorClass} * 10000 + codes.returnCode;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(sum, std::numeric_limits<std::int32_t>::min(),
                                                            std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

// A row of the code table decides first; without one the sign of the SQLCODE picks a general error
// or warning, and zero counts as a warning.
unsigned int HostErrorRetriever::hostCodeToMsgID(std::int32_t sqlcode, char (&state)[6]) const {
  const odbcerr::CodeRow* row = odbcerr::codeRowFor(sqlcode);
  const char* chosen;
  unsigned int id;
  if (row != nullptr) {
    chosen = odbc3_ ? row->state3 : row->state2;
    id = row->id;
  } else if (sqlcode < 0) {
    chosen = odbc3_ ? "HY000" : "S1000";
    id = odbcmsg::kHostSqlError;
  } else {
    chosen = "01000";
    id = odbcmsg::kHostSqlWarning;
  }
  // Copies exactly five bytes, so each state in the table must have at least five characters.
  std::memcpy(state, chosen, 5);
  state[5] = '\0';
  return id;
}

// Error class 1 carries an SQLCODE, which stays the native error unchanged and can be looked up in
// the code table. Classes 2 to 8 get a combined number and a general state chosen by sign. For
// other classes no host request is made and the record's state is left alone.
unsigned int HostErrorRetriever::retrieveServerError(ERROR_INFO& record, const ServerReturnCodes& codes,
                                                     std::string& text, bool sqlStateKnown) {
  PiSvDTrace trace(dTraceODBC, PiSvDTrace::None, nullptr, "odbcerr.HostErrorRetriever::retrieveServerError");
  if (codes.errorClass >= 2 && codes.errorClass <= 8) {
    record.nativeError = classedNativeError(codes);
    // The result is held back until the state is set, so the record gets its native error and
    // SQLSTATE even when the texts could not be fetched.
    const unsigned int rc = retrieveHostMessage(codes, text);
    if (!sqlStateKnown) putState(record, codes.returnCode < 0 ? (odbc3_ ? "HY000" : "S1000") : "01000");
    return rc;
  }
  if (codes.errorClass == 1) {
    record.nativeError = codes.returnCode;
    const unsigned int rc = retrieveHostMessage(codes, text);
    if (!sqlStateKnown) {
      char state[6];
      // Only the state is wanted here; the returned message number is dropped.
      hostCodeToMsgID(codes.returnCode, state);
      putState(record, state);
    }
    return rc;
  }
  record.nativeError = 0;
  return 0;
}

unsigned int HostErrorRetriever::retrieveHostMessage(const ServerReturnCodes& codes, std::string& text) {
  // Cleared before the early returns, so a skipped or failed request cannot leave the second-level
  // text of an earlier one.
  secondLevel_.clear();
  if (comm_ == nullptr || source_ == nullptr) return 0;
  HostMessage message;
  const unsigned int rc = source_->retrieveHostMessage(*comm_, codes, withSecondLevel_, message);
  // On failure text is still as the caller passed it.
  if (rc != 0) return rc;
  if (!message.messageId.empty()) text += message.messageId.substr(0, 7);
  if (message.hasFirstLevel) {
    text += " - ";
    text += message.firstLevelUnconvertible ? odbcutil::messageText(odbcmsg::kHostTextUnconvertible)
                                            : message.firstLevel;
    // A zero byte would end the text early for a reader that takes it as a C string. The loop
    // covers the whole of text, including what the caller had put there before.
    for (char& c : text) {
      if (c == '\0') c = '.';
    }
  }
  secondLevel_ = std::move(message.secondLevel);
  return 0;
}

// Scans the pattern once, and inserted text is not scanned again, so a percent sign inside an
// insert stays as it is. With inserts 5 and "A", "%1!d! of %2" becomes "5 of A".
std::string formatInserts(const std::string& pattern, const ErrInsert* inserts, std::size_t count) {
  std::string out;
  out.reserve(pattern.size() + 32);
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const char c = pattern[i];
    // A percent sign at the very end has no digit to go with it and is kept as text.
    if (c != '%' || i + 1 >= pattern.size()) {
      out.push_back(c);
      continue;
    }
    const char d = pattern[i + 1];
    if (d == '%') {
      out.push_back('%');
      ++i;
      continue;
    }
    // Only the percent sign is written here; the character after it is handled by the next pass,
    // so "%x" comes out unchanged.
    if (d < '1' || d > '9') {
      out.push_back(c);
      continue;
    }
    const std::size_t k = static_cast<std::size_t>(d - '1');
    i += 1;
    // A "!d!", "!i!" or "!u!" format after the number: the inserts know
    // their own kind, so it only has to be skipped.
    if (i + 3 < pattern.size() && pattern[i + 1] == '!' && pattern[i + 3] == '!' &&
        (pattern[i + 2] == 'd' || pattern[i + 2] == 'i' || pattern[i + 2] == 'u')) {
      // Leaves i on the closing exclamation mark, which the loop's increment then steps over.
      i += 3;
    }
    if (k >= count) continue;  // an insert nobody gave stays empty
    const ErrInsert& in = inserts[k];
    switch (in.kind) {
      case ErrInsert::Text:
        if (in.text != nullptr) out += in.text;
        break;
      case ErrInsert::WideText:
        if (in.wide != nullptr) out += odbctext::toNarrow(in.wide, std::wcslen(in.wide));
        break;
      case ErrInsert::Signed:
        out += std::to_string(in.sval);
        break;
      case ErrInsert::Unsigned:
        out += std::to_string(in.uval);
        break;
      case ErrInsert::Bytes:
        break;  // an SQLCA or other bytes are no text
    }
  }
  return out;
}

SQLRETURN odbcReturn(ERROR_LIST_INFO& list, unsigned int methodResult) noexcept {
  if (methodResult != 0) {
    // Tests errorStored and not the record count, because a list holding only warnings must still
    // gain an error. The warning bit is removed so that the number is stored as an error.
    if (!list.errorStored) list.vstoreError(odbcmsg::withoutWarningBit(methodResult));
    return SQL_ERROR;
  }
  // The order sets the precedence: a call that found no data but also stored a warning returns
  // SQL_NO_DATA, and its record stays on the list.
  if (list.flags & ERROR_LIST_INFO::kNoData) return SQL_NO_DATA;
  if (list.flags & ERROR_LIST_INFO::kNeedData) return SQL_NEED_DATA;
  if (list.flags & ERROR_LIST_INFO::kRecords) return SQL_SUCCESS_WITH_INFO;
  return SQL_SUCCESS;
}
