// The pure pieces of the connect sequence: the library list of DBQ, the
// text of a host command call, and wiping secrets.
#include <cctype>
#include <cstdio>

#include "connection/odbcconnect.hpp"
#include "frame/odbcwipe.hpp"

SecretText& SecretText::operator=(const SecretText& other) {
  // assign() wipes this text before it copies, so without the check an object assigned to itself
  // would lose its value.
  if (this != &other) assign(other.text_);
  return *this;
}

SecretText::~SecretText() { clear(); }

void SecretText::assign(const std::wstring& text) {
  clear();
  text_ = text;
}

void SecretText::assign(std::wstring&& text) {
  clear();
  text_.swap(text);
}

void SecretText::clear() {
  // The whole capacity is wiped, not just the current length, so the tail of a longer earlier
  // value goes too; the count is in bytes, hence the factor.
  if (text_.capacity() > 0) odbcwipe::wipe(&text_[0], text_.capacity() * sizeof(wchar_t));
  text_.clear();
}

namespace odbcconnect {

LibraryList parseLibraryList(const std::string& dbqText, const std::string& currentDefault) {
  LibraryList list;
  const std::string dbq = dbqText.substr(0, LibraryList::kMaxText);
  std::size_t at = 0;
  while (at < dbq.size() && dbq[at] == ' ') ++at;
  if (at < dbq.size() && dbq[at] == ',') {
    list.noDefault = true;
    ++at;
  }
  std::size_t position = 0;  // names stored so far
  while (at < dbq.size()) {
    while (at < dbq.size() && (dbq[at] == ' ' || dbq[at] == ',')) ++at;
    if (at >= dbq.size()) break;
    std::string name;
    if (dbq[at] == '"') {
      // The quotes stay part of the name and its case is kept; without a closing quote the name
      // runs to the end of the text.
      const std::size_t end = dbq.find('"', at + 1);
      const std::size_t stop = end == std::string::npos ? dbq.size() : end + 1;
      name = dbq.substr(at, stop - at);
      at = stop;
      list.quotedNames = true;
    } else {
      const std::size_t end = dbq.find_first_of(" ,", at);
      const std::size_t stop = end == std::string::npos ? dbq.size() : end;
      name = dbq.substr(at, stop - at);
      at = stop;
      for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    if (name == "*USRLIBL") {
      // For "A *USRLIBL B" this gives 2, so buildLibraryListData puts A before the marker and B
      // after it; a second marker changes nothing.
      if (list.usrliblPosition == 0) list.usrliblPosition = position + 1;
      continue;
    }
    if (!currentDefault.empty() && name == currentDefault) continue;
    // A 76th name ends the scan, so a *USRLIBL behind it goes unnoticed.
    if (list.names.size() >= LibraryList::kMaxNames) break;
    list.names.push_back(name);
    ++position;
  }
  if (!list.noDefault && !list.names.empty()) list.defaultLibrary = list.names.front();
  return list;
}

std::wstring qcmdexcText(const std::wstring& command, bool systemNaming) {
  std::wstring text = systemNaming ? L"CALL QSYS/QCMDEXC('" : L"CALL QSYS.QCMDEXC('";
  for (wchar_t c : command) {
    text.push_back(c);
    if (c == L'\'') text.push_back(L'\'');
  }
  char length[32];
  // The length is that of the command before doubling: X('A') has 6 characters, so the text ends
  // in 0000000006.00000 although the literal holds 8.
  std::snprintf(length, sizeof length, "', %.10lu.00000)", static_cast<unsigned long>(command.size()));
  for (const char* p = length; *p != '\0'; ++p) text.push_back(static_cast<wchar_t>(*p));
  return text;
}

}  // namespace odbcconnect
