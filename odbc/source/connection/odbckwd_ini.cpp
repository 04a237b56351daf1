// The keyword set's odbc.ini side: reading the data source's section,
// defaults and corrections, the checks of values that reach host commands,
// and writing values back.
#include <odbcinst.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "frame/odbcerr.hpp"
#include "connection/odbckwd.hpp"
#include "connection/odbckwd_lex.hpp"
#include "frame/odbcmsgids.hpp"
#include "frame/odbctrcd.hpp"
#include "frame/odbcwipe.hpp"

// unixODBC's installer library names the user's and the system's odbc.ini
// through these (exported, declared only in its private header).
extern "C" {
BOOL _odbcinst_UserINI(char* pszFileName, BOOL bVerify);
BOOL _odbcinst_SystemINI(char* pszFileName, BOOL bVerify);
}

namespace {

constexpr char kIniFile[] = "ODBC.INI";
constexpr char kAbsent[] = "\x7f";

// The installer library's configuration mode is one per process: changing
// it for a read and setting it back happens under this lock.
std::mutex& configModeLock() {
  static std::mutex lock;
  return lock;
}

void stripTrailingBlanks(char* text) {
  std::size_t n = std::strlen(text);
  while (n > 0 && text[n - 1] == ' ') --n;
  text[n] = '\0';
}

// A file a password may be read from: a regular file of this user that
// gives no access to its group or anyone else.
bool privateToUser(const char* path) {
  struct stat st{};
  if (::stat(path, &st) != 0) return false;
  return S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

// A library name the host reads unquoted: 1 to 10 of A-Z 0-9 _ $ # @, not
// led by a digit or "_".
bool isHostName(const char* text, std::size_t length) {
  if (length == 0 || length > 10) return false;
  if ((text[0] >= '0' && text[0] <= '9') || text[0] == '_') return false;
  for (std::size_t i = 0; i < length; ++i) {
    const char c = text[i];
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$' || c == '#' || c == '@';
    if (!ok) return false;
  }
  return true;
}

// A diagnostics code: letters, digits, blanks and , ; : . - + _ only, so it
// stays inside the apostrophes of the command that carries it.
bool isDiagnosticsCode(const char* text, std::size_t length) {
  for (std::size_t i = 0; i < length; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x80 && std::isalnum(c)) continue;
    if (std::strchr(" ,;:.-+_", static_cast<char>(c)) != nullptr && c != 0) continue;
    return false;
  }
  return true;
}

bool equalsNoCase(const char* a, const char* b) {
  for (; *a != '\0' && *b != '\0'; ++a, ++b)
    if (std::toupper(static_cast<unsigned char>(*a)) != std::toupper(static_cast<unsigned char>(*b))) return false;
  return *a == *b;
}

}  // namespace

std::mutex& odbckwd::configModeLockForFork() { return configModeLock(); }

// ---- reading

bool stKeyword::readIni(std::size_t row, char* into, std::size_t capacity) const {
  const KeywordTableRow& r = acstKeywordTable[row];
  into[0] = '\0';
  SQLGetPrivateProfileString(value(KW_DSN), r.iniKey, kAbsent, into, static_cast<int>(capacity), kIniFile);
  into[capacity - 1] = '\0';
  if (static_cast<unsigned char>(into[0]) == 0x7F) {
    into[0] = '\0';
    return false;
  }
  return true;
}

bool stKeyword::getPrivateProfileString(std::size_t row) {
  if (row >= KW_COUNT || empty(KW_DSN) || acstKeywordTable[row].iniKeyLength == 0) return false;
  if (row == KW_PWD) return readIniPassword();
  const std::size_t capacity = acstKeywordTable[row].maxLength + 1u;
  char* s = slot(row);
  const bool found = readIni(row, s, capacity);
  if (row <= kLastStringRow) stripTrailingBlanks(s);
  length_[row] = static_cast<std::uint16_t>(std::strlen(s));
  if (found) flags_[row] |= kFromIni;
  return found;
}

// The password of the data source: looked for among the user's data sources
// first, then the system's, so the file it comes from is known; taken only
// from a file private to the user.
bool stKeyword::readIniPassword() {
  constexpr std::size_t kCapacity = 256 + 1;
  odbcwipe::SecretBuffer<kCapacity> buffer;
  char* text = buffer.bytes;
  std::string file;
  bool found = false;
  {
    std::lock_guard<std::mutex> guard(configModeLock());
    UWORD saved = ODBC_BOTH_DSN;
    SQLGetConfigMode(&saved);
    for (const UWORD mode : {static_cast<UWORD>(ODBC_USER_DSN), static_cast<UWORD>(ODBC_SYSTEM_DSN)}) {
      SQLSetConfigMode(mode);
      if (readIni(KW_PWD, text, kCapacity)) {
        char path[2 * FILENAME_MAX + 16] = {};
        if (mode == ODBC_USER_DSN) {
          _odbcinst_UserINI(path, 0);
        } else {
          _odbcinst_SystemINI(path, 0);
        }
        path[sizeof path - 1] = '\0';
        file = path;
        found = true;
        break;
      }
    }
    SQLSetConfigMode(saved);
  }
  if (!found) return false;
  if (file.empty() || !privateToUser(file.c_str())) {
    warn(odbcmsg::kIniPasswordIgnored, file.c_str());
    if (odbctrace::on()) {
      PiSvTrcData::ScopedRecord record(dTraceODBC);
      record << "Password in " << file.c_str() << " ignored: the file must belong to the user and give no "
             << "access to others" << std::endl;
    }
    return false;
  }
  stripTrailingBlanks(text);
  assign(KW_PWD, text, std::strlen(text));
  flags_[KW_PWD] |= kFromIni;
  return true;
}

// ---- defaults and corrections

void stKeyword::traceChange(const char* key, const char* oldValue, const char* newValue) const {
  if (!odbctrace::on()) return;
  PiSvTrcData::ScopedRecord record(dTraceODBC);
  record << "Invalid value for " << key << ": '" << oldValue << "', changing to " << newValue << std::endl;
}

void stKeyword::warn(unsigned int id, const char* insert) const {
  if (diagnostics_ != nullptr) diagnostics_->vstoreError(odbcmsg::warning(id), insert);
}

void stKeyword::applyNumericDefaults() {
  for (std::size_t row = kFirstNumericRow; row < KW_COUNT; ++row) {
    const KeywordTableRow& r = acstKeywordTable[row];
    if (!setOnConnString(row)) getPrivateProfileString(row);
    if (empty(row)) {
      assignNumber(row, r.defaultValue);
      continue;
    }
    std::uint32_t n = 0;
    if (kwdlex::parseNumber(value(row), n) && n >= r.minimum && n <= r.maximum) continue;
    const std::string old(value(row), length(row));
    assignNumber(row, r.defaultValue);
    flags_[row] |= kModified;
    traceChange(r.iniKey, old.c_str(), value(row));
  }
}

void stKeyword::buildKeywordStructures() {
  // 1, 2: numeric rows, then the string rows that odbc.ini may hold.
  applyNumericDefaults();
  for (std::size_t row = KW_PWD; row <= kLastStringRow; ++row)
    if (!setOnConnString(row)) getPrivateProfileString(row);
  applyCorrections();
  checkHostCommandValues();
}

void stKeyword::applyCorrections() {
  // 3: the query storage limit.
  if (!setBySource(KW_QRYSTGLMT)) {
    assign(KW_QRYSTGLMT, "-1", 2);
  } else if (!equalsNoCase(value(KW_QRYSTGLMT), "*NOMAX")) {
    std::uint32_t n = 0;
    const bool ok = !empty(KW_QRYSTGLMT) && kwdlex::parseNumber(value(KW_QRYSTGLMT), n) &&
                    static_cast<std::int32_t>(n) >= -1 && static_cast<std::int32_t>(n) <= 2147352578;
    if (!ok) {
      const std::string old(value(KW_QRYSTGLMT));
      assign(KW_QRYSTGLMT, "-1", 2);
      if (readFromIni(KW_QRYSTGLMT)) {
        flags_[KW_QRYSTGLMT] |= kModified;
        traceChange("QueryStorageLimit", old.c_str(), "-1");
      }
    }
  }
  // 4, 5.
  if (empty(KW_DFTPKGLIB)) assign(KW_DFTPKGLIB, "QGPL", 4);
  scrubLibraryList();
  // 6, 7: scrolling and record blocking choose block fetch and concurrency
  // when those were not given.
  auto follow = [this](std::size_t from, std::size_t to, const char* fromName, const char* toName) {
    if (!setBySource(from) || setBySource(to)) return;
    const char* wanted = number(from) != 0 ? "0" : "1";
    if (std::strcmp(value(to), wanted) == 0) return;
    assign(to, wanted, 1);
    flags_[to] |= kModified;
    if (odbctrace::on()) {
      PiSvTrcData::ScopedRecord record(dTraceODBC);
      record << fromName << " set to " << value(from) << ", changing value of " << toName << " to " << wanted
             << std::endl;
    }
  };
  follow(KW_SCROLLABLE, KW_BLOCKFETCH, "SCROLLABLE", "BlockFetch");
  follow(KW_RECBLOCK, KW_CONCURRENCY, "RECBLOCK", "Concurrency");
  // 8.
  if (empty(KW_PKG)) {
    static const char kDefaultPackage[] = "A/DEFAULT(QEV),2,0,1,0,512";
    assign(KW_PKG, kDefaultPackage, sizeof kDefaultPackage - 1);
  }
  auto change = [this](std::size_t row, const char* key, long long to) {
    const std::string old(value(row));
    assignNumber(row, to);
    flags_[row] |= kModified;
    traceChange(key, old.c_str(), value(row));
  };
  // 9: the date separator the date format needs.
  const std::uint32_t dft = number(KW_DFT);
  const std::uint32_t dsp = number(KW_DSP);
  if (dft == 6 && dsp != 2) change(KW_DSP, "DateSeparator", 2);
  if ((dft == 5 || dft == 7) && dsp != 1) change(KW_DSP, "DateSeparator", 1);
  // 10, 11.
  if (value(KW_SORTTYPE)[0] == '1') change(KW_SORTTYPE, "SORTTYPE", 0);
  const std::uint32_t xml = number(KW_XMLDECLARATION);
  if (xml == 4 || xml == 5) change(KW_XMLDECLARATION, "XMLDECLARATION", xml + 2);
  // 12: debug bits that choose other options when those were not given.
  if (setBySource(KW_DEBUG)) {
    const std::uint32_t debug = number(KW_DEBUG);
    if (!setBySource(KW_ALWAYSCALCLEN) && (debug & 0x80000u) != 0) {
      assign(KW_ALWAYSCALCLEN, "1", 1);
      flags_[KW_ALWAYSCALCLEN] |= kModified;
    }
    if (!setBySource(KW_TRIMCHAR) && (debug & 0x2000u) != 0) {
      assign(KW_TRIMCHAR, "1", 1);
      flags_[KW_TRIMCHAR] |= kModified;
    }
  }
  // 13: no translation libraries on this platform.
  auto unsupported = [this](std::size_t row, const char* name, const char* replacement) {
    if (!setBySource(row)) return;
    if (odbctrace::on()) {
      PiSvTrcData::ScopedRecord record(dTraceODBC);
      record << "Invalid value for " << name << ": '" << value(row) << "'. Not supported on this platform."
             << std::endl;
    }
    assign(row, replacement, std::strlen(replacement));
    flags_[row] |= kModified;
  };
  unsupported(KW_XLATEDLL, "XLATEDLL", "");
  unsupported(KW_XLATEOPT, "XLATEOPT", "0");
}

// Values that become part of host commands: the query options library and
// the diagnostics code. One that does not have the form the command needs
// is dropped, never sent.
void stKeyword::checkHostCommandValues() {
  auto drop = [this](std::size_t row) {
    warn(odbcmsg::kKeywordValueDropped, acstKeywordTable[row].keyword);
    if (odbctrace::on()) {
      PiSvTrcData::ScopedRecord record(dTraceODBC);
      record << "Invalid value for " << acstKeywordTable[row].keyword << ", not used" << std::endl;
    }
    assign(row, "", 0);
    flags_[row] |= kModified;
  };
  if (!empty(KW_QAQQINILIB)) {
    // The host reads an unquoted name in capitals.
    upperCase(KW_QAQQINILIB);
    if (!isHostName(value(KW_QAQQINILIB), length(KW_QAQQINILIB))) drop(KW_QAQQINILIB);
  }
  if (!empty(KW_SQDIAGCODE) && !isDiagnosticsCode(value(KW_SQDIAGCODE), length(KW_SQDIAGCODE))) drop(KW_SQDIAGCODE);
}

// ---- the library list

std::size_t scrubLibraryList(char* text, std::size_t length, std::size_t capacity) {
  std::size_t in = 0;
  std::size_t out = 0;
  while (in < length && text[in] == ' ') ++in;
  if (in < length && text[in] == ',') {
    text[out++] = ',';
    while (in < length && (text[in] == ',' || text[in] == ' ')) ++in;
  }
  const std::size_t start = out;  // a separator is written only after a name
  bool separator = false;
  while (in < length) {
    const char c = text[in];
    if (c == ' ' || c == ',') {
      separator = true;
      ++in;
      continue;
    }
    if (separator && out > start) text[out++] = ' ';
    separator = false;
    if (c == '"') {
      text[out++] = text[in++];
      while (in < length && text[in] != '"') {
        if (text[in] != ' ') text[out++] = text[in];
        ++in;
      }
      if (in < length) text[out++] = text[in++];
      continue;
    }
    text[out++] = text[in++];
  }
  if (out < capacity) text[out] = '\0';
  return out;
}

void stKeyword::scrubLibraryList() {
  char* s = slot(KW_DBQ);
  length_[KW_DBQ] = static_cast<std::uint16_t>(
      ::scrubLibraryList(s, length_[KW_DBQ], acstKeywordTable[KW_DBQ].maxLength + 1u));
}

// ---- writing

bool stKeyword::writePrivateProfileString(std::size_t row) const {
  // A password is never written to odbc.ini: others may read that file.
  if (row >= KW_COUNT || row == KW_PWD || row == KW_NEWPWD || acstKeywordTable[row].iniKeyLength == 0) return false;
  return SQLWritePrivateProfileString(value(KW_DSN), acstKeywordTable[row].iniKey, value(row), kIniFile) != 0;
}

bool stKeyword::setAllAttributesInRegistry() const {
  for (std::size_t row = KW_SYSTEM; row <= KW_LOGINTIMEOUT; ++row) {
    if (acstKeywordTable[row].iniKeyLength == 0) continue;
    if (!writePrivateProfileString(row)) return false;
  }
  SQLWritePrivateProfileString(value(KW_DSN), "RecordBlocking", nullptr, kIniFile);
  SQLWritePrivateProfileString(value(KW_DSN), "AlwaysScrollable", nullptr, kIniFile);
  return true;
}
