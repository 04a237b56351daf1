// Return codes of the security object as service messages.
#include <cstdio>
#include <string>

#include "base/util/PiNlString.hpp"
#include "comm/PiCoServer.hpp"
#include "nls/PiNlStrFile.hpp"
#include "platform/return_codes.hpp"
#include "signon/PiSySecurity.hpp"

namespace {

// Turns a return code into a numbered service message, fills its inserts from the object's state
// and decides where it goes. logRCW looks the code up with messageOf, picks the insert texts by
// the Inserts value of the row and hands them to logMsgW. With no current server the message is
// just written; with one, dropsMessages may suppress it, and otherwise it goes to the server's
// callback and is then written. The start-server flow sets currentServer_ and reportingSocket_
// around its logRCW call, so these two fields decide who is told and whose host code is shown.
enum Inserts { kNone, kText, kErrorUserSystem, kSystem, kHostRC, kSystemHostRC, kTextSystem };

struct RcMessage {
  unsigned int id;
  Inserts inserts;
  PiSvMessage::MessageClass messageClass;
};

// Fills out only when it returns true, so the result must be checked before out is used. The
// numbers follow no common offset, and some codes share a message: 8006 and 8019 both give 1417.
bool messageOf(unsigned long rc, RcMessage& out) {
  const PiSvMessage::MessageClass error = PiSvMessage::Error;
  switch (rc) {
    case 8: out = {8, kNone, error}; return true;
    case 4014: out = {4014, kNone, error}; return true;
    case 87: out = {87, kText, error}; return true;
    case 8001: out = {1400, kErrorUserSystem, error}; return true;
    case 8002: out = {1401, kErrorUserSystem, error}; return true;
    case 8003: out = {1402, kErrorUserSystem, error}; return true;
    case 8004: out = {1422, kNone, error}; return true;
    case 8006:
    case 8019: out = {1417, kSystem, error}; return true;
    case 8007: out = {1423, kHostRC, error}; return true;
    case 8011: out = {1403, kErrorUserSystem, error}; return true;
    case 8014: out = {1418, kText, error}; return true;
    case 8015: out = {1421, kNone, error}; return true;
    case 8017:
    case 8018: out = {1427, kErrorUserSystem, error}; return true;
    case 8026: out = {1424, kHostRC, error}; return true;
    case 8027: out = {1425, kErrorUserSystem, error}; return true;
    case 8051: out = {1470, kNone, error}; return true;
    case 8053: out = {1472, kNone, error}; return true;
    case 8055: out = {1474, kNone, error}; return true;
    case 8052: out = {1471, kSystem, error}; return true;
    case 8054: out = {1473, kSystem, error}; return true;
    case 8056: out = {1475, kSystem, error}; return true;
    case 8057: out = {1476, kSystemHostRC, error}; return true;
    case 8058: out = {1477, kSystemHostRC, error}; return true;
    // The one row that is not an error, which is why the class travels with the row instead of
    // being fixed in logRCW.
    case 8059: out = {1478, kTextSystem, PiSvMessage::Information}; return true;
    case 8070: out = {1490, kSystem, error}; return true;
    case 8071: out = {1491, kSystem, error}; return true;
    case 8072: out = {1492, kSystem, error}; return true;
    case 8266: out = {1413, kNone, error}; return true;
    case 8267: out = {1414, kNone, error}; return true;
    case 8268: out = {1415, kNone, error}; return true;
    case 8270: out = {1416, kNone, error}; return true;
    case 8271: out = {1428, kNone, error}; return true;
    case 8272: out = {1429, kNone, error}; return true;
    case 8273: out = {1435, kNone, error}; return true;
    case 8274: out = {1436, kNone, error}; return true;
    case 8999: out = {1419, kText, error}; return true;
    default: break;
  }
  // These eight codes run in step with the messages 1405 to 1412: 8260 gives 1405 + 3 = 1408. The
  // step breaks at 8265, which has no message, so 8266 and later have rows of their own above.
  if (rc >= 8257 && rc <= 8264) {
    out = {static_cast<unsigned int>(1405 + (rc - 8257)), kNone, error};
    return true;
  }
  return false;
}

}  // namespace

// Applies only while a server is being started with a user ID and password. Message 1421 is then
// dropped even if a user ID is set, and any message is dropped if none is; 1422 with a user ID set
// passes.
bool PiSySecurity::dropsMessages(unsigned int id) const {
  if (currentServer_ == nullptr) return false;
  if (socket_.getCredentialsMode() == PiSySocket::KerberosTicket) return false;
  return id == 1421 || userIDW_[0] == L'\0';
}

void PiSySecurity::logMsgW(unsigned int id, const wchar_t* ins1, const wchar_t* ins2, const wchar_t* ins3,
                           const wchar_t* ins4, PiSvMessage::MessageClass messageClass) {
  PiSvMessage message("Quenlar", "Security", &CO_MsgFile, id, messageClass);
  const wchar_t* inserts[4] = {ins1, ins2, ins3, ins4};
  const wchar_t* names[4] = {L"%1", L"%2", L"%3", L"%4"};
  // A null insert is skipped, while an empty one is still set as empty text. logRCW therefore
  // turns a null text into an empty string.
  for (int i = 0; i < 4; ++i)
    if (inserts[i] != nullptr) message.setInsertText(PiNlWString(names[i]), PiNlWString(inserts[i]));
  if (currentServer_ != nullptr) {
    // Leaving here skips the write at the end as well as the callback.
    if (dropsMessages(id)) return;
    currentServer_->callback().reportMsg(0, message);
  }
  message.insertAndWrite(16);
}

// There is no message number to test here, so of the rules in dropsMessages only the blank user ID
// applies.
void PiSySecurity::logMsgW(const wchar_t* text, PiSvMessage::MessageClass messageClass) {
  PiSvMessage message("Quenlar", "Security", text != nullptr ? text : L"", messageClass);
  if (currentServer_ != nullptr) {
    if (socket_.getCredentialsMode() != PiSySocket::KerberosTicket && userIDW_[0] == L'\0') return;
    currentServer_->callback().reportMsg(0, message);
  }
  message.insertAndWrite(16);
}

// Returns 0 only for a dropped message. A 1 does not prove that a callback ran, since it is also
// the answer without a server.
int PiSySecurity::issueCallback(PiSvMessage& message, unsigned int id) {
  if (currentServer_ == nullptr) return 1;
  if (dropsMessages(id)) return 0;
  currentServer_->callback().reportMsg(0, message);
  return 1;
}

// Hands rc back unchanged, so callers can log and return in one step. A code without a message, 0
// included, passes through silently.
unsigned long PiSySecurity::logRCW(unsigned long rc, const wchar_t* text) {
  RcMessage m{};
  if (!messageOf(rc, m)) return rc;
  // These strings stay alive to the end of the method because logMsgW receives plain pointers into
  // them.
  std::wstring errorUser = PiNlString::other(errorUserID_);
  std::wstring hostRC = reportingSocket_ != nullptr ? reportingSocket_->getRCW() : std::wstring();
  const wchar_t* system = systemNameW_.c_str();
  const wchar_t* t = text != nullptr ? text : L"";
  switch (m.inserts) {
    case kNone: logMsgW(m.id, nullptr, nullptr, nullptr, nullptr, m.messageClass); break;
    case kText: logMsgW(m.id, t, nullptr, nullptr, nullptr, m.messageClass); break;
    case kErrorUserSystem: logMsgW(m.id, errorUser.c_str(), system, nullptr, nullptr, m.messageClass); break;
    case kSystem: logMsgW(m.id, system, nullptr, nullptr, nullptr, m.messageClass); break;
    case kHostRC: logMsgW(m.id, hostRC.c_str(), nullptr, nullptr, nullptr, m.messageClass); break;
    case kSystemHostRC: logMsgW(m.id, system, hostRC.c_str(), nullptr, nullptr, m.messageClass); break;
    case kTextSystem: logMsgW(m.id, t, system, nullptr, nullptr, m.messageClass); break;
  }
  return rc;
}
