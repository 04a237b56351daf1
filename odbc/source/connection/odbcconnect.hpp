#pragma once
// What a connect takes from its keyword set, and the pieces of the connect
// sequence that other parts of the driver call: the host commands run
// through QCMDEXC, the isolation and autocommit exchanges, the library list,
// the driver connect string of a second connection and the internal
// connection of a cancel.
#include <sql.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CONNECT_INFO;
class stKeyword;

// A text that held a password: wiped when it goes.
class SecretText {
 public:
  SecretText() = default;
  SecretText(const SecretText& other) : text_(other.text_) {}
  SecretText& operator=(const SecretText& other);
  ~SecretText();
  void assign(const std::wstring& text);
  // Takes the text's buffer over, so no copy is left in a temporary.
  void assign(std::wstring&& text);
  void clear();
  const std::wstring& get() const { return text_; }
  bool empty() const { return text_.empty(); }

 private:
  std::wstring text_;
};

// The texts of a connection's keyword set that the connect sequence reads
// (its numbers reach the connection's options through the keyword set), in
// the driver's wide form, and which options the connection string set.
struct ConnectKeywords {
  std::wstring dsn;
  std::wstring system;
  std::wstring uid;
  SecretText pwd;
  SecretText newpwd;
  std::wstring database;
  std::string dbq;           // the library list, normalised by the keyword set
  std::wstring qaqqinilib;   // checked by the keyword set: a host name or empty
  std::wstring sqdiagcode;   // checked by the keyword set
  std::wstring xlatedll;
  std::wstring xlateopt;
  // Set on the connection string (or as an SQLConnect argument).
  bool timeoutSet = false;
  bool loginTimeoutSet = false;
  bool databaseSet = false;
  bool cmtSet = false;
  bool xaTxnTimeoutSet = false;
  bool xaLockTimeoutSet = false;
  bool xaLcsSet = false;
  // The five client texts (user, workstation, application, accounting,
  // program ID) and whether each was set.
  std::wstring clientInfo[5];
  bool clientInfoSet[5] = {};
};

// What the connect reads of a keyword set, after setDBCValuesFromKwds.
ConnectKeywords connectKeywordsFrom(const stKeyword& keywords);

// The library list of DBQ as the connect stores it.
struct LibraryList {
  static constexpr std::size_t kMaxNames = 75;
  static constexpr std::size_t kMaxText = 2837;
  std::vector<std::string> names;  // without "*USRLIBL"
  std::size_t usrliblPosition = 0; // one-based among the stored names; 0: none
  bool noDefault = false;          // the list began with ","
  bool quotedNames = false;
  std::string defaultLibrary;      // the first stored name unless noDefault
};

namespace odbcconnect {

// Splits DBQ (narrow text) into the names the connect keeps: blanks
// separate; an unquoted name goes to capitals; "*USRLIBL" only marks its
// position; a name equal to currentDefault is skipped; at most 75 names.
LibraryList parseLibraryList(const std::string& dbq, const std::string& currentDefault);

// The data of the add-library-list request: CCSID (as given, two bytes),
// entry count, then indicator, length and host bytes of each entry. The
// names go to the host code page through toHost(name, out) (false: the name
// is skipped). Empty when no entry is left.
template <class ToHost>
std::vector<unsigned char> buildLibraryListData(const unsigned char ccsidWire[2], const LibraryList& list,
                                                ToHost&& toHost);

// The SQL text of a host command run through QCMDEXC: every apostrophe of
// the command doubled inside the literal, the length the host reads (the
// command's characters) in the "%.10d.00000" form; separator "/" under
// system naming, else ".".
std::wstring qcmdexcText(const std::wstring& command, bool systemNaming);

}  // namespace odbcconnect

template <class ToHost>
std::vector<unsigned char> odbcconnect::buildLibraryListData(const unsigned char ccsidWire[2],
                                                             const LibraryList& list, ToHost&& toHost) {
  struct Entry {
    unsigned char indicator;
    std::string bytes;
  };
  std::vector<Entry> entries;
  auto add = [&](unsigned char indicator, const std::string& name) {
    if (name.empty() || name.size() > 10) return;
    std::string host;
    if (!toHost(name, host) || host.empty() || host.size() > 10) return;
    entries.push_back({indicator, host});
  };
  const std::size_t n = list.names.size();
  if (list.usrliblPosition == 0) {
    for (std::size_t i = 0; i < n; ++i) add(i == 0 ? 0xC3 : 0xD3, list.names[i]);
  } else {
    const std::size_t before = list.usrliblPosition - 1 < n ? list.usrliblPosition - 1 : n;
    for (std::size_t i = before; i > 0; --i) add(0xC6, list.names[i - 1]);
    for (std::size_t i = before; i < n; ++i) add(0xD3, list.names[i]);
  }
  std::vector<unsigned char> data;
  if (entries.empty()) return data;
  data.push_back(ccsidWire[0]);
  data.push_back(ccsidWire[1]);
  data.push_back(static_cast<unsigned char>(entries.size() >> 8));
  data.push_back(static_cast<unsigned char>(entries.size()));
  for (const Entry& e : entries) {
    data.push_back(e.indicator);
    data.push_back(0);
    data.push_back(static_cast<unsigned char>(e.bytes.size()));
    data.insert(data.end(), e.bytes.begin(), e.bytes.end());
  }
  return data;
}
