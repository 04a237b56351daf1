// What the keyword set hands on: the connection's values, the out
// connection strings and the trace listing of the options.
#include <cctype>
#include <cstring>
#include <string>

#include "frame/odbcerr.hpp"
#include "connection/odbckwd.hpp"
#include "frame/odbcmsgids.hpp"
#include "frame/odbctrcd.hpp"
#include "tqzco.h"

namespace {

// A value that a connection-string parser would read differently unless it
// is braced: one holding ";" or braces, led by a quote, or with blanks at
// either end.
bool needsBraces(const char* value, std::size_t length) {
  // An empty value goes out bare, as in KEY=;. Returning here also keeps value[length - 1] below
  // from reading before the start of the text.
  if (length == 0) return false;
  if (value[0] == ' ' || value[length - 1] == ' ' || value[0] == '"' || value[0] == '\'') return true;
  for (std::size_t i = 0; i < length; ++i)
    if (value[i] == ';' || value[i] == '{' || value[i] == '}') return true;
  return false;
}

}  // namespace

// Writes one KEYWORD=value; item and braces the value only when needsBraces asks for it: PKG with
// the value a;b gives PKG={a;b};.
std::string connStringItem(const char* keyword, const char* value, std::size_t length) {
  std::string out(keyword);
  out += '=';
  if (needsBraces(value, length)) {
    out += '{';
    for (std::size_t i = 0; i < length; ++i) {
      out += value[i];
      // A closing brace inside a braced value is doubled so that it does not end the value early:
      // a}b goes out as {a}}b}.
      if (value[i] == '}') out += '}';
    }
    out += '}';
  } else {
    out.append(value, length);
  }
  out += ';';
  return out;
}

namespace {

// Appends items to a caller's buffer while they fit with the terminator;
// counts every item, written or not.
class OutString {
 public:
  // A null buffer gets size 0, so add writes nothing through it and only the total grows.
  OutString(char* buffer, std::size_t size) : buffer_(buffer), size_(buffer == nullptr ? 0 : size) {
    if (size_ != 0) buffer_[0] = '\0';
  }
  void add(const std::string& text) {
    // An item goes in whole or not at all. The total grows even for an item left out, so no later
    // item can slip in behind a gap: with size 10, "DSN=A;" fits (6 + 1), "UID=BC;" would need 14
    // and is left out, and the total becomes 13.
    if (total_ + text.size() + 1 <= size_) {
      std::memcpy(buffer_ + total_, text.data(), text.size());
      buffer_[total_ + text.size()] = '\0';
    } else {
      full_ = true;
    }
    total_ += text.size();
  }
  std::size_t total() const { return total_; }
  bool cut() const { return full_; }

 private:
  char* buffer_;
  std::size_t size_;
  std::size_t total_ = 0;
  bool full_ = false;
};

std::string capitals(const char* text, std::size_t length) {
  std::string out(text, length);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

// ---- the connection's values

void stKeyword::setDBCValuesFromKwds(CONNECT_INFO& connection) const {
  connection.dataSourceName.assign(value(KW_DSN), length(KW_DSN));
  connection.systemName.assign(value(KW_SYSTEM), length(KW_SYSTEM));
  connection.libraryList.assign(value(KW_DBQ), length(KW_DBQ));
  CONNECT_INFO::Options& o = connection.opt;
  // A package library set through a connection attribute outranks the keyword, so neither the
  // option nor the flag about its origin is touched then.
  if (!connection.package.libraryFromAttribute) {
    o.DFTPKGLIB = capitals(value(KW_DFTPKGLIB), length(KW_DFTPKGLIB));
    connection.defaultPackageLibraryFromConnString = setOnConnString(KW_DFTPKGLIB);
  }
  for (std::size_t row = kFirstNumericRow; row < KW_COUNT; ++row) {
    const KeywordTableRow& r = acstKeywordTable[row];
    // Rows with no target, such as SORTTYPE and XLATEOPT, have no numeric member to fill and are
    // passed over.
    if (r.target != nullptr) r.target(o, number(row));
  }
  // The table lets MAXFIELDLEN be any 32-bit number, so the cap is applied here, after the loop
  // has stored it: 20000 becomes 15360.
  if (o.MAXFIELDLEN >= 15361) o.MAXFIELDLEN = 15360;
  // SORTTYPE sits among the numeric rows but is handed on as text, which is why its row has no
  // target.
  o.SORTTYPE.assign(value(KW_SORTTYPE), length(KW_SORTTYPE));
  o.LANGUAGEID.assign(value(KW_LANGUAGEID), length(KW_LANGUAGEID));
  o.SORTTABLE.assign(value(KW_SORTTABLE), length(KW_SORTTABLE));
  o.QRYSTGLMT.assign(value(KW_QRYSTGLMT), length(KW_QRYSTGLMT));
  o.PKG.assign(value(KW_PKG), length(KW_PKG));
}

void stKeyword::updateUserid(unsigned long systemHandle) {
  char userID[TQZCO_USERID_SIZE + 1] = {};
  // On failure the UID already held by the keyword set stays as it is.
  if (tqzCO_GetUserIDPassword(systemHandle, userID, nullptr) != 0) return;
  userID[TQZCO_USERID_SIZE] = '\0';
  assign(KW_UID, userID, std::strlen(userID));
}

// ---- out connection strings

std::size_t stKeyword::buildFullOutString(char* buffer, std::size_t size, bool quiet, ERROR_LIST_INFO* errors) const {
  OutString out(buffer, size);
  auto add = [&](std::size_t row) { out.add(connStringItem(acstKeywordTable[row].keyword, value(row), length(row))); };
  // The string leads with one of the two: DSN when the caller's string named it, otherwise DRIVER,
  // even if that value is empty.
  add(setOnConnString(KW_DSN) ? KW_DSN : KW_DRIVER);
  add(KW_SYSTEM);
  // The user is left out when the caller's string named DRIVER and SIGNON is anything but 1.
  if (!(setOnConnString(KW_DRIVER) && number(KW_SIGNON) != 1)) add(KW_UID);
  // Starting at DBQ keeps PWD and NEWPWD out of the string, because their rows come earlier in the
  // table.
  for (std::size_t row = KW_DBQ; row <= kLastStringRow; ++row)
    if (!empty(row)) add(row);
  // Only numbers that differ from the default are written, so CMT=2 does not appear. The cast lets
  // a default of -1 (TIMEOUT) match its stored form 0xFFFFFFFF. Stopping at LOGINTIMEOUT leaves
  // out the rows that have no keyword.
  for (std::size_t row = kFirstNumericRow; row <= KW_LOGINTIMEOUT; ++row)
    if (number(row) != static_cast<std::uint32_t>(acstKeywordTable[row].defaultValue)) add(row);
  if (out.cut() && !quiet && errors != nullptr) errors->vstoreError(odbcmsg::warning(odbcmsg::kStringTruncated));
  // This is the full length without the terminator, even when the buffer was too small, so a
  // caller can tell how much room is needed.
  return out.total();
}

std::size_t stKeyword::buildOutStringForAllMissingKeys(char* buffer, std::size_t size) const {
  OutString out(buffer, size);
  auto add = [&](bool optional, const KeywordTableRow& r) {
    // A leading star marks a keyword the user may leave out: PWD gives *PWD:Password=?; while
    // SYSTEM, the one required item, gives SYSTEM:System=?;.
    std::string text(optional ? "*" : "");
    text.append(r.keyword, r.keywordLength);
    text += ':';
    text.append(r.iniKey, r.iniKeyLength);
    text += "=?;";
    out.add(text);
  };
  if (!setOnConnString(KW_PWD)) add(true, acstKeywordTable[KW_PWD]);
  if (!setOnConnString(KW_SYSTEM)) add(false, acstKeywordTable[KW_SYSTEM]);
  for (std::size_t row = KW_UID; row <= KW_LOGINTIMEOUT; ++row)
    if (!setOnConnString(row)) add(true, acstKeywordTable[row]);
  return out.total();
}

// ---- the trace listing

std::string stKeyword::formatKeywordListing() const {
  const std::string hashes(104, '#');
  std::string out;
  const char* header[] = {
      "keywords after setting defaults: ",
      hashes.c_str(),
      "Example: ",
      "/------------> '>' indicates the driver modified the user's value because it was invalid,",
      "|                  see previous trace messages for more details",
      "|/-----------> set on the conn string ('*'), read from the odbc.ini ('+'), or default value (' ')",
      "||/----------> the connection string keyword, if the option is supported on the connection string",
      "|||        /-> the odbc.ini keyword, in [], if the option is supported in the odbc.ini",
      "|||        |",
      "VVV        V",
      ">+XLATEOPT [TranslationOption]=0",
      "",
      "Note: Passwords will not be traced, only an indication of whether one was set and from where",
      hashes.c_str(),
  };
  for (const char* line : header) {
    out += line;
    out += '\n';
  }
  for (std::size_t row = 0; row < KW_COUNT; ++row) {
    const KeywordTableRow& r = acstKeywordTable[row];
    std::string entry;
    entry += modifiedByDriver(row) ? '>' : ' ';
    // The connection string is tested first, so a value set there shows '*' even if the ini file
    // was read for it too.
    entry += setOnConnString(row) ? '*' : readFromIni(row) ? '+' : ' ';
    entry.append(r.keyword, r.keywordLength);
    if (r.iniKeyLength != 0) {
      // The rows from ConvertLiterals to DBCSNoTruncErr have an empty keyword, so no blank is
      // needed to part it from the bracket.
      entry += row >= KW_ConvertLiterals && row <= KW_DBCSNoTruncErr ? "[" : " [";
      entry.append(r.iniKey, r.iniKeyLength);
      entry += ']';
    }
    // Password rows end in a blank instead of '=' and the value; the '*' or '+' in front still
    // tells whether and where one was set.
    if (row == KW_PWD || row == KW_NEWPWD) {
      entry += ' ';
    } else {
      entry += '=';
      entry.append(value(row), length(row));
    }
    // Two options share a line: an even row is padded to column 60 and the odd row after it ends
    // the line. Longer entries are not cut.
    if (row % 2 == 0) {
      if (entry.size() < 60) entry.resize(60, ' ');
      out += entry;
      // An even last row has no partner to end its line. traceKeywords needs this newline, because
      // it looks for one at the end of each line.
      if (row + 1 == KW_COUNT) out += '\n';
    } else {
      out += entry;
      out += '\n';
    }
  }
  return out;
}

void stKeyword::traceKeywords() const {
  if (!odbctrace::on()) return;
  const std::string listing = formatKeywordListing();
  std::size_t at = 0;
  while (at < listing.size()) {
    // Every line of the listing ends in a newline, so find succeeds here. Without the last one,
    // end + 1 would wrap to 0 and the loop would start over.
    const std::size_t end = listing.find('\n', at);
    const std::string line = listing.substr(at, end - at);
    PiSvTrcData::ScopedRecord record(dTraceODBC);
    record << line.c_str() << std::endl;
    at = end + 1;
  }
}
