// What the system object of a connection can say about a core-library return
// code, appended to a communication error's diagnostic text. The password
// given to the connect, its length or its substitute never appear: a
// diagnostic text ends up in application logs and on screens.
#include <string>

#include "connection/odbcconn.hpp"
#include "frame/odbcmsgids.hpp"
#include "frame/odbcutil.hpp"
#include "platform/return_codes.hpp"
#include "tqzco.h"

namespace {

// The core library's text for the code, through the C interface.
std::string returnCodeText(unsigned long systemHandle, unsigned int code) {
  std::string room(1024, '\0');
  unsigned long length = static_cast<unsigned long>(room.size());
  if (tqzCO_RcToMsg(systemHandle, code, room.data(), &length) == tqz::rc::kBufferOverflow) {
    room.assign(length, '\0');
    if (tqzCO_RcToMsg(systemHandle, code, room.data(), &length) != 0) return std::string();
  }
  room.resize(room.find('\0') == std::string::npos ? room.size() : room.find('\0'));
  return room;
}

const char* promptModeName(unsigned long mode) {
  switch (mode) {
    case 1: return "Always";
    case 2: return "Never";
    default: return "If Necessary";
  }
}

}  // namespace

// Without a system object (a connect that failed before it had one) the code
// is still named and described; only the system's own details are missing.
bool CONNECT_INFO::appendCommErrorText(unsigned int code, std::string& text) {
  text += " comm rc=" + std::to_string(code) + " - ";
  text += code == tqz::rc::kSettingMandated ? odbcutil::messageText(odbcmsg::kSettingMandated)
                                            : returnCodeText(systemHandle, code);
  if (systemHandle != 0 && code >= tqz::rc::kSignonFirst && code <= tqz::rc::kSignonLast) {
    unsigned long mode = 0;
    if (tqzCO_GetPromptMode(systemHandle, &mode) == 0) {
      text += ", Prompt Mode = ";
      text += promptModeName(mode);
    }
    char address[47] = {};
    unsigned long length = sizeof address;
    if (tqzCO_GetIPAddress(systemHandle, address, &length) == 0 && address[0] != '\0') {
      text += ", System IP Address = ";
      text += address;
    }
  }
  return true;
}
