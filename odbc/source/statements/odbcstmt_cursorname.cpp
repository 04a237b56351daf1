// Cursor names: read back widened, set upper-cased (or as quoted), unique
// among the statements of one connection, and never in the form of the names
// the driver makes itself.
#include <algorithm>
#include <cstring>
#include <cwctype>
#include <mutex>
#include <string>

#include "connection/odbcconn.hpp"
#include "frame/odbcmsgids.hpp"
#include "statements/odbcstmt.hpp"
#include "frame/odbctext.hpp"
#include "frame/odbctrcd.hpp"

namespace {

// Names the driver gives new statements begin so; a name set by the
// application must never equal one of them, or a later statement could be
// given a name already in use.
bool inGeneratedForm(const std::wstring& name) {
  return name.compare(0, 7, L"SQL_CUR") == 0 || name.compare(0, 6, L"SQLCUR") == 0;
}

}  // namespace

void STATEMENT_INFO::nameCursor(const char* ascii) {
  // In the code set of the names the application sets, which the requests
  // send and SQLGetCursorName reads back: an EBCDIC client's too.
  const odbctext::NarrowCodeSet* set = narrowCodeSet();
  std::string name = ascii;
  if (set != nullptr) name = set->encode(std::wstring(name.begin(), name.end()).c_str(), name.size());
  name.resize(std::min(name.size(), kCursorNameMax));
  std::memcpy(cursorName, name.data(), name.size());
  cursorName[name.size()] = '\0';
}

unsigned int STATEMENT_INFO::getCursorName(wchar_t* buffer, std::size_t bufferBytes, std::size_t& nameLength) {
  unsigned int rc = 0;
  PiSvDTrace trace(dTraceODBC, PiSvDTrace::UInt, &rc, "odbccurs.getCursorName");
  const std::wstring wide = odbctext::toWide(cursorName, std::strlen(cursorName));
  nameLength = wide.size();
  const std::size_t capacity = buffer != nullptr ? bufferBytes / sizeof(wchar_t) : 0;
  if (capacity == 0) return rc;
  if (odbctext::putWide(wide, buffer, capacity).truncated) {
    errList.vstoreError(odbcmsg::warning(odbcmsg::kStringTruncated));
  }
  return rc;
}

unsigned int STATEMENT_INFO::setCursorName(const wchar_t* name, std::size_t length) {
  unsigned int rc = 0;
  PiSvDTrace trace(dTraceODBC, PiSvDTrace::UInt, &rc, "odbccurs.setCursorName");
  std::wstring wide(name != nullptr ? name : L"", name != nullptr ? std::min(length, kCursorNameMax) : 0);
  if (wide.size() >= 2 && wide.front() == L'"' && wide.back() == L'"') {
    wide = wide.substr(1, wide.size() - 2);
  } else {
    for (wchar_t& c : wide) c = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
  }
  std::string narrow = odbctext::toNarrow(wide);
  narrow.resize(odbctext::wholeCharPrefix(narrow.data(), narrow.size(), kCursorNameMax));
  // An empty name names nothing; a name in the driver's own form could
  // collide with the name of a statement allocated later.
  if (narrow.empty() || inGeneratedForm(wide)) {
    return rc = errList.fail(odbcmsg::kInvalidCursorName);
  }
  // The names are compared and the new one written under the connection's
  // name lock, never the other statements' own locks: two statements naming
  // themselves would take those in opposite orders.
  std::lock_guard<std::mutex> names(connection->cursorNameLock);
  for (STATEMENT_INFO* other : connection->statements) {
    if (other == this) continue;
    if (std::strlen(other->cursorName) == narrow.size() &&
        std::memcmp(other->cursorName, narrow.data(), narrow.size()) == 0) {
      return rc = errList.fail(odbcmsg::kDuplicateCursorName);
    }
  }
  std::memcpy(cursorName, narrow.data(), narrow.size());
  cursorName[narrow.size()] = '\0';
  if (length > kCursorNameMax) {
    errList.vstoreError(odbcmsg::warning(odbcmsg::kStringTruncated));
  }
  return rc;
}
