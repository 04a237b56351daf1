/*
 * Builds the tool's output texts and sends them through one write function. Message texts are
 * fetched by number, filled with inserts and converted from wide characters by narrowText, which
 * the status callback uses as well. errMsg adds the system name and hands the code back to its
 * caller.
 */
#include "ping_output.hpp"

#include <climits>
#include <cstdio>
#include <cwchar>
#include <vector>

#include "ToolCommandLine.hpp"
#include "base/service/PiSvMessage.hpp"
#include "base/util/PiBbCommandLine.hpp"
#include "nls/PiNlStrFile.hpp"
#include "tqzco.h"

namespace tqz::ping {

std::string messageText(unsigned int id, std::initializer_list<PiNlString> inserts) {
  PiSvMessage message("", "Communication", &CO_MsgFile, id, PiSvMessage::Information);
  int n = 0;
  // Inserts are named by position, so the first replaces %1 and the second %2.
  for (const PiNlString& insert : inserts) message.setInsertText(PiNlString("%" + std::to_string(++n)), insert);
  return narrowText(message.getText());
}

std::string narrowText(const std::wstring& wide) {
  std::string narrow;
  std::mbstate_t state{};
  char bytes[MB_LEN_MAX];
  for (wchar_t c : wide) {
    const std::size_t count = std::wcrtomb(bytes, c, &state);
    if (count == static_cast<std::size_t>(-1)) {
      narrow += '?';
      // After a failed conversion the shift state is unspecified, so it is reset before the next
      // character.
      state = std::mbstate_t{};
    } else {
      narrow.append(bytes, count);
    }
  }
  return narrow;
}

void write(const std::string& text, bool lineEnd) { PiBbCommandLine::Write(text.c_str(), lineEnd); }

void displaySyntax() {
  write(messageText(1065), false);
  write(messageText(1066), true);
}

void displaySwitchErr(const char* name, unsigned int rc) {
  displaySyntax();
  write("");
  write(messageText(1147, {PiNlString(name), PiNlString(std::to_string(rc))}));
}

// Returns rc unchanged, so a caller can report a failure and store its code in one statement. A
// text or name that cannot be fetched is shown as empty.
unsigned int errMsg(unsigned int rc, const char* label, unsigned long systemHandle) {
  std::vector<char> text(4096, '\0');
  unsigned long length = text.size();
  if (tqzCO_RcToMsg(systemHandle, rc, text.data(), &length) != 0) text[0] = '\0';
  // Guarantees a terminator even if the text fills the whole buffer.
  text.back() = '\0';
  char system[256] = {};
  unsigned long systemLength = sizeof system - 1;
  if (tqzCO_GetSystemName(systemHandle, system, &systemLength) != 0) system[0] = '\0';
  char line[4096 + 512];
  std::snprintf(line, sizeof line, "Error! %s\n\n%s: rc=%i [%s]", text.data(), label, static_cast<int>(rc), system);
  write(line);
  return rc;
}

}  // namespace tqz::ping
