// Return codes for callers: the fold of an internal code into the public
// communication codes, and the message text of any code, narrow and wide.
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>

#include "base/util/PiNlString.hpp"
#include "capi/tqzco_frame.hpp"
#include "capi/tqzco_rcmsg.hpp"
#include "base/util/winapi.hpp"
#include "comm/socket_messages.hpp"
#include "nls/PiNlStrFile.hpp"
#include "platform/return_codes.hpp"
#include "platform/export.hpp"
#include "tqzco.h"

namespace tqz::capi {
namespace {

constexpr unsigned int kDefaultMessage = 999;
constexpr unsigned int kTextLimit = 300;  // characters of a message text read from the file
constexpr unsigned int kMandatedWordLimit = 100;
// Socket and TLS codes without a message of their own take the socket
// layer's failure messages; the words for the code fill the slot of the
// failed call's name, which is not known here.
constexpr unsigned int kSocketCodeMessage = 1003;
constexpr unsigned int kTlsCodeMessage = 1134;
constexpr unsigned int kUnknownCodeText = 1136;
constexpr unsigned int kTlsNoConnectionText = 1141;
constexpr unsigned int kTlsFailureText = 1142;

bool inList(unsigned int code, std::initializer_list<unsigned int> list) {
  for (unsigned int c : list)
    if (c == code) return true;
  return false;
}

// The text of a message of the core message file, at most limit characters.
std::wstring messageText(unsigned int id, unsigned int limit, bool wide) {
  if (wide) {
    PiNlWString text = CO_MsgFile.getw(id);
    if (text.size() > limit) text.resize(limit);
    return text;
  }
  char buffer[kTextLimit] = {};
  CO_MsgFile.gets(id, buffer, limit < sizeof buffer ? limit : sizeof buffer);
  return PiNlString::other(buffer);
}

// What a socket or TLS code means, in words, for codes without a message of
// their own; said to be unknown when it is.
std::wstring ownText(unsigned int code, bool wide) {
  if (code >= 10001 && code <= 19999) {
    const int error = tqz::winapi::errnoFromSocketError(static_cast<int>(code));
    if (error != 0) return PiNlString::other(std::strerror(error));
  } else if (code == tqz::rc::kTlsNoConnection || code == tqz::rc::kTlsFailure) {
    return messageText(code == tqz::rc::kTlsFailure ? kTlsFailureText : kTlsNoConnectionText, kTextLimit, wide);
  }
  return messageText(kUnknownCodeText, kTextLimit, wide);
}

bool startsWithDigit(const std::wstring& userID) {
  if (userID.empty()) return false;
  const wchar_t c = userID[0];
  return c <= 255 && std::isdigit(static_cast<int>(c)) != 0;
}

}  // namespace

std::wstring formatInserts(const std::wstring& pattern, const Insert (&slots)[kInsertSlots]) {
  std::wstring out;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const wchar_t c = pattern[i];
    if (c != L'%' || i + 1 >= pattern.size() || pattern[i + 1] < L'1' || pattern[i + 1] > L'8') {
      out += c;
      continue;
    }
    const Insert& slot = slots[pattern[i + 1] - L'1'];
    i += 1;
    // A number form "!d!", "!i!" or "!u!" behind the digit.
    if (i + 3 < pattern.size() && pattern[i + 1] == L'!' && pattern[i + 3] == L'!') i += 3;
    // Whatever form the text asks for, a slot is printed as what it holds:
    // an integer is never taken for a pointer to text.
    if (slot.isNumber) {
      out += std::to_wstring(static_cast<std::int32_t>(slot.number));
    } else {
      out += slot.text;
    }
  }
  return out;
}

unsigned int chooseMessage(unsigned int code, const std::wstring& system, const std::wstring& user, bool wide,
                           Insert (&slots)[kInsertSlots]) {
  const std::wstring codeText = std::to_wstring(static_cast<int>(code));
  const std::wstring tcpip = wide ? L"WinSock" : L"TCP/IP";
  auto digitRule = [&] { return startsWithDigit(user) ? user : codeText; };
  auto text = [&](int slot, const std::wstring& value) { slots[slot - 1] = Insert{false, value, 0}; };
  auto number = [&](int slot) { slots[slot - 1] = Insert{true, L"", code}; };

  if (inList(code, {1, 2, 3, 6, 15, 21, 31, 38, 53, 54, 55, 59, 80, 85, 87, 88, 111, 115, 124, 142, 252}))
    return code;
  if (inList(code, {4, 18, 110})) return 4018;
  if (inList(code, {5, 32, 33, 65})) return 5;
  if (inList(code, {8, 112})) return 8;
  if (code == 253) return 53;
  if (code >= 4000 && code <= 4027) {
    if (inList(code, {4002, 4004, 4012})) {
      text(1, system);
    } else if (code == 4022) {
      text(1, tcpip);
      text(2, codeText);
      return 1002;
    } else if (code == 4024) {
      text(3, codeText);
    } else if (code == 4026) {
      text(2, codeText);
    }
    return code;
  }
  switch (code) {
    case 8001: case 8002: case 8003: case 8011: case 8027:
      text(1, user);
      text(2, system);
      return code == 8011 ? 1403 : code == 8027 ? 1425 : 1400 + (code - 8001);
    case 8004: return 1422;
    case 8007: text(1, digitRule()); return 1423;
    case 8013: return 4000;
    case 8014: text(1, system); return 1418;
    case 8015: return 1421;
    case 8016: return 8016;
    case 8017: case 8018: return 1427;
    case 8026: text(1, digitRule()); return 1424;
    case 8051: case 8053: case 8055: return 1470 + (code - 8051);
    case 8052: case 8054: case 8056: text(1, system); return 1470 + (code - 8051);
    case 8057: case 8058: text(1, system); text(2, digitRule()); return 1476 + (code - 8057);
    case 8070: case 8071: case 8072: text(1, system); return 1490 + (code - 8070);
    case 8266: case 8267: case 8268: return 1413 + (code - 8266);
    case 8270: return 1416;
    case 8271: case 8272: return 1428 + (code - 8271);
    case 8273: case 8274: return 1435 + (code - 8273);
    case 8403: return 1144;
    case 8405: return 1152;
    case 8407: return 1011;
    case 8411: return 1156;
    case 8412: return 1158;
    case 8413: return 1159;
    case 8414: return 1167;
    case 8415: text(1, system); return 1168;
    case 8416: return 1169;
    case 8500: text(1, messageText(1740, kMandatedWordLimit, wide)); return 1700;
    case 10054: return 1152;
    case 10060: return 1153;
    case 10061: {
      // Where the refusal this thread met last was, when it was this
      // system's: a TLS port the host does not serve reads as a refusal.
      const tqz::comm::Refusal refusal = tqz::comm::lastRefusal();
      if (refusal.systemName == system) text(1, tqz::comm::refusalPlace(refusal));
      return 1154;
    }
    case 10091: text(1, tcpip); return 1019;
    case 10092: text(1, tcpip); text(2, codeText); return 1002;
    case 11001: case 11002: case 11003: return 1004;
    case 11004: return 1011;
    case 20016: case 20019: case 25408: return 1157;
    case 25404: case 25414: return 1155;
    default: break;
  }
  if (code >= 8257 && code <= 8264) return 1405 + (code - 8257);
  if ((code >= 10001 && code <= 19999) || (code >= 20000 && code <= 25999)) {
    // The socket layer's failure message: the code in words (or that it is
    // unknown) where the layer names the call that failed, and the system
    // where it gives the detail. The separator, blank and all, goes with the
    // system name, as the layer's goes with its detail, so a text without
    // one ends in the code.
    text(1, ownText(code, wide));
    number(2);
    text(3, system);
    text(4, system.empty() ? L"" : L", ");
    return code <= 19999 ? kSocketCodeMessage : kTlsCodeMessage;
  }
  return 0;
}

std::wstring returnCodeText(unsigned int code, const std::wstring& system, const std::wstring& user, bool wide) {
  Insert slots[kInsertSlots];
  unsigned int id = chooseMessage(code, system, user, wide, slots);
  if (!wide && (code & 0x80000000u) != 0) {
    id = code & 0x7FFFFFFFu;
    for (Insert& slot : slots) slot = Insert{};
  }
  if (id == 0) {
    id = kDefaultMessage;
    slots[0] = Insert{false, std::to_wstring(static_cast<int>(code)), 0};
  }
  return formatInserts(messageText(id, kTextLimit, wide), slots);
}

}  // namespace tqz::capi

namespace {

using tqz::capi::Held;

template <typename Char>
unsigned int copyMessage(const std::basic_string<Char>& text, Char* buffer, unsigned long* length) {
  if (length == nullptr) return 0;
  const unsigned long needed = static_cast<unsigned long>(text.size()) + 1;
  if (*length < needed) {
    *length = needed;
    return tqz::rc::kBufferOverflow;
  }
  if (buffer != nullptr) std::memcpy(buffer, text.c_str(), needed * sizeof(Char));
  return 0;
}

// At most 10 characters of the user ID, and the system name, of the object
// a handle names; both empty when it names none.
struct Names {
  std::wstring system, user;
  explicit Names(unsigned long systemHandle) {
    Held held(systemHandle);
    if (held.rc() != 0) return;
    wchar_t id[TQZCO_USERID_SIZE] = {};
    held->getUserIDW(id);
    user.assign(id, std::wcslen(id) < 10 ? std::wcslen(id) : 10);
    const wchar_t* name = held->getSystemNameW();
    if (name != nullptr) system = name;
  }
};

}  // namespace

extern "C" {

TQZ_EXPORT unsigned int tqzCO_eXpressRCmap(unsigned int code) {
  // Inside the boundary like every export: its trace lines can throw.
  return tqz::capi::traced(dTraceCO2, "tqzCO_eXpressRCmap", [&]() -> unsigned int {
    if (code < 8000) return code;
    if (code <= 8299) {
      switch (code) {
        case 8006: return tqz::rc::kUnexpectedError;
        case 8013: return tqz::rc::kRequestCancelled;
        case 8014: return tqz::rc::kHostUnreachable;
        case 8019: case 8026: return tqz::rc::kServerUnavailable;
        default: return tqz::rc::kSecurityFailure;
      }
    }
    if (code >= 20000 && code <= 25999) return code;
    switch (code) {
      case 10060: case 10064: case 10065: case 11001: case 11002: return tqz::rc::kHostUnreachable;
      case 10061: case 8406: case 8407: return tqz::rc::kServerUnavailable;
      case 10091: case 10092: return tqz::rc::kTcpipUnavailable;
      default: break;
    }
    if (dTraceCO2.isActive()) dTraceCO2 << "eXpressRCmap defaulting: " << code << std::endl;
    return tqz::rc::kUnexpectedError;
  });
}

TQZ_EXPORT unsigned int tqzCO_RcToMsg2(const char* systemName, const char* userID, unsigned int code, char* buffer,
                                       unsigned long* length) {
  return tqz::capi::traced(dTraceCO2, "RcToMsg2", [&]() -> unsigned int {
    if (buffer != nullptr && length != nullptr && *length != 0) buffer[0] = '\0';
    if (code == 0) return 0;
    const std::wstring text =
        tqz::capi::returnCodeText(code, PiNlString::other(systemName != nullptr ? systemName : ""),
                                  PiNlString::other(userID != nullptr ? userID : ""), false);
    return copyMessage<char>(PiNlWString::other(text.c_str()), buffer, length);
  });
}

TQZ_EXPORT unsigned int tqzCO_RcToMsg(unsigned long systemHandle, unsigned int code, char* buffer,
                                      unsigned long* length) {
  return tqz::capi::traced(dTraceCO2, "tqzCO_RcToMsg", [&]() -> unsigned int {
    const Names names(systemHandle);
    return tqzCO_RcToMsg2(PiNlWString::other(names.system.c_str()).c_str(),
                          PiNlWString::other(names.user.c_str()).c_str(), code, buffer, length);
  });
}

TQZ_EXPORT unsigned int tqzCO_RcToMsg2W(const wchar_t* systemName, const wchar_t* userID, unsigned int code,
                                        wchar_t* buffer, unsigned long* length) {
  return tqz::capi::traced(dTraceCO1, "tqzCO_RcToMsg2W", [&]() -> unsigned int {
    if (buffer != nullptr && length != nullptr && *length != 0) buffer[0] = L'\0';
    if (code == 0) return 0;
    const std::wstring text = tqz::capi::returnCodeText(code, systemName != nullptr ? systemName : L"",
                                                        userID != nullptr ? userID : L"", true);
    return copyMessage<wchar_t>(text, buffer, length);
  });
}

TQZ_EXPORT unsigned int tqzCO_RcToMsgW(unsigned long systemHandle, unsigned int code, wchar_t* buffer,
                                       unsigned long* length) {
  return tqz::capi::traced(dTraceCO1, "tqzCO_RcToMsgW", [&]() -> unsigned int {
    const Names names(systemHandle);
    return tqzCO_RcToMsg2W(names.system.c_str(), names.user.c_str(), code, buffer, length);
  });
}

}  // extern "C"
