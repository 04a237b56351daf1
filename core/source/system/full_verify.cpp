// Connection verification over a copy of a system object.
#include "system/full_verify.hpp"
#include "platform/lasting.hpp"
#include "platform/thread_own.hpp"

#include <algorithm>
#include <string>

#include "base/service/PiSvMessage.hpp"
#include "base/trace/PiSvDTrace.hpp"
#include "base/trace/PiSvTrcData.hpp"
#include "base/util/PiNlString.hpp"
#include "nls/PiNlStrFile.hpp"
#include "platform/return_codes.hpp"
#include "system/PiCoSystem.hpp"

namespace {

// Numbers of texts in CO_MsgFile. 1060 opens the run, 1063 and 1008 report one service, and the
// others close the run.
constexpr unsigned int kMsgFailed = 1008;
constexpr unsigned int kMsgSomeFailed = 1015;
constexpr unsigned int kMsgAllFailed = 1016;
constexpr unsigned int kMsgCancelled = 1017;
constexpr unsigned int kMsgVerifying = 1060;
constexpr unsigned int kMsgAllConnected = 1062;
constexpr unsigned int kMsgConnected = 1063;

// group() is called "without a message": an empty one stands in, never a
// reference to nothing.
thread_local tqz::ThreadOwn<PiSvMessage> t_noMessage;

// Hands back the same object for each call on a thread, emptied first, so a reference from an
// earlier call sees the reset too.
PiSvMessage& noMessage() {
  PiSvMessage& empty = t_noMessage.get();
  empty.reset();
  return empty;
}

void setText(PiSvMessage& message, unsigned int id, PiSvMessage::MessageClass messageClass) {
  message.setText(&CO_MsgFile, id);
  message.setMessageClass(messageClass);
}

// The buffer starts zeroed, so the label is an empty string if gets writes nothing.
std::wstring serviceLabel(unsigned long service) {
  wchar_t text[256] = {};
  CO_MsgFile.gets(PiCoParms::serviceNameForHumans(service), text, 256);
  return text;
}

}  // namespace

bool inDefaultAllPingSet(unsigned long service) {
  switch (service) {
    case 1: case 2: case 3: case 4: case 6: case 7: case 8: case 9: case 13: return true;
    default: return false;
  }
}

namespace tqz::system {

// Nothing is tried on the caller's object: modes, timeouts and callback are set on the copy, which
// is destroyed on each way out once it exists. The closing code comes from comparing the services
// tried with those that succeeded.
unsigned int fullVerify(PiCoSystem* system, unsigned long service, PiCoCallback* callback, int useCredentials,
                        const char* serviceName, unsigned long port) {
  unsigned int rc = 0;
  // The scope is given the address of rc, which is why the returns below assign rc first instead
  // of returning a bare code.
  PiSvDTrace scope(dTraceCO3, PiSvDTrace::UInt, &rc, "Full Verify");
  dTraceCO3 << "picoveri: srv=" << service << " cb=" << toHex(static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(callback))) << " sy=" << useCredentials
            << " name=" << (serviceName != nullptr ? serviceName : "") << " port=" << port << std::endl;
  if (system == nullptr) return rc = tqz::rc::kNullPointer;
  PiSvMessage message("Quenlar", "Communication", &CO_MsgFile, kMsgVerifying, PiSvMessage::Information);
  // Lets through 0 to 18, 101 and 200; 19, for example, is refused before a copy is made.
  if (service == PiCoSystem::kAnyService || (service >= PiCoSystem::kServiceSlots && service != kVerifyAll &&
                                             service != kVerifyDefaultSet))
    return rc = tqz::rc::kBadService;

  PiCoSystem* copy = nullptr;
  rc = PiCoSystem::createLikeW(&copy, *system, nullptr);
  if (rc != 0) {
    if (copy != nullptr) PiCoSystem::destroy(copy);
    return rc;
  }
  // Once the copy exists, an early return has to go through here, or the copy would be left
  // behind.
  auto fail = [&](unsigned int code) {
    PiCoSystem::destroy(copy);
    return rc = code;
  };
  if (useCredentials != 0) {
    char user[PiSySecurity::kMaxUserID + 1] = {};
    std::string password(PiSySecurity::kMaxPassword * 4 + 1, '\0');
    unsigned int step = system->getUserID(user);
    if (step == 0) step = copy->setUserID(user);
    if (step == 0) step = system->getPassword(&password[0]);
    if (step == 0) step = copy->setPassword(password.c_str());
    // Overwrites the password before step is tested, so the failing path runs this as well.
    std::fill(password.begin(), password.end(), '\0');
    if (step != 0) return fail(step);
  }
  unsigned int step = copy->setPromptMode(2);
  if (step == 0) step = copy->setValidateMode(101);
  copy->setStatusCallback(callback);
  if (step == 0) step = copy->setPersistenceMode(1);
  if (step != 0) return fail(step);

  // The name may point into the copy's own storage and is used again for the closing message, so
  // the copy must be destroyed only after that.
  const wchar_t* name = copy->getSystemNameW() != nullptr ? copy->getSystemNameW() : L"";
  message.setInsertText(PiNlWString(L"%1"), PiNlWString(name));
  if (callback != nullptr) {
    // The default set holds nine services at 5 each, giving 45.
    unsigned int total = service == kVerifyDefaultSet ? 45 : service == kVerifyAll ? 85 : 5;
    step = callback->startup(total);
    // A callback that refuses to start ends the run here, before any service is tried and without
    // a call to cleanup.
    if (step != 0) return fail(step);
    callback->reportMsg(0, message);
  }
  message.insertAndWrite(16);

  unsigned long first = service;
  unsigned long last = service;
  if (service == kVerifyAll || service == kVerifyDefaultSet) {
    first = 1;
    last = PiCoSystem::kServiceSlots - 1;
  }
  unsigned int tried = 0;
  unsigned int succeeded = 0;
  bool cancelled = false;
  for (unsigned long index = first; index <= last; ++index) {
    if (service == kVerifyDefaultSet && !inDefaultAllPingSet(index)) continue;
    if (callback != nullptr) callback->group(1, noMessage());
    // A timeout of 0 is replaced by the connect timeout, turned from seconds into milliseconds: 30
    // becomes 30000.
    if (copy->getSendTimeout(index) == 0)
      copy->setSendTimeout(static_cast<unsigned int>(copy->getConnectTimeout() * 1000), index);
    if (copy->getReceiveTimeout(index) == 0)
      copy->setReceiveTimeout(static_cast<unsigned int>(copy->getConnectTimeout() * 1000), index);
    unsigned int result = 0;
    std::wstring label;
    // A nonzero port selects the connect by name and port even when a service number was given;
    // service 0 goes that way whatever the port.
    if (port == 0 && index != 0) {
      result = copy->connect(index, nullptr);
      label = serviceLabel(index);
    } else {
      result = copy->connect(serviceName, port, nullptr);
      if (serviceName != nullptr) {
        label = PiNlString::other(serviceName);
      } else {
        label = L"#" + std::to_wstring(port);
      }
    }
    // Asked after the connect returns, so a stop takes effect between services, and the service
    // just tried gets no report and is not counted.
    if (callback != nullptr && callback->getPendingResult() != 0) {
      cancelled = true;
      break;
    }
    if (result == 0) copy->disconnect(index, 0);
    // Without credentials, a refused user ID counts as success. This follows the disconnect, which
    // is meant only for a connect that really returned 0, and precedes the report, which then
    // shows 0.
    if (useCredentials == 0 && result == tqz::rc::kBadUserID) result = 0;
    PiSvMessage::MessageClass messageClass = result == 0 ? PiSvMessage::Information
                                             : result == tqz::rc::kSettingsNotCopied ? PiSvMessage::Warning
                                                                                     : PiSvMessage::Error;
    PiSvMessage report("Quenlar", "Communication", messageClass);
    setText(report, result == 0 || result == tqz::rc::kSettingsNotCopied ? kMsgConnected : kMsgFailed, messageClass);
    report.setInsertText(PiNlWString(L"%1"), PiNlWString(label));
    report.setInsertText(PiNlWString(L"%2"), PiNlWString(std::to_wstring(static_cast<int>(result))));
    if (callback != nullptr) callback->reportMsg(0, report);
    report.insertAndWrite(16);
    ++tried;
    if (result == 0) ++succeeded;
    // This result ends the run early; the service is already reported and counted, and later ones
    // are not tried.
    if (result == tqz::rc::kProfileTokenNotAllowed) break;
  }

  // Cancellation is tested first because a stop during the first service leaves both counts at 0,
  // which would otherwise pass as all connected. With nine tried and seven succeeded, the last
  // branch applies.
  if (cancelled) {
    rc = tqz::rc::kCancelled;
    setText(message, kMsgCancelled, PiSvMessage::Warning);
  } else if (succeeded == tried) {
    rc = 0;
    setText(message, kMsgAllConnected, PiSvMessage::Information);
  } else if (succeeded == 0) {
    rc = tqz::rc::kNoServiceConnected;
    setText(message, kMsgAllFailed, PiSvMessage::Error);
  } else {
    rc = tqz::rc::kSettingsNotCopied;
    setText(message, kMsgSomeFailed, PiSvMessage::Warning);
  }
  message.setInsertText(PiNlWString(L"%1"), PiNlWString(name));
  message.insertAndWrite(16);
  if (callback != nullptr) {
    callback->group(0, noMessage());
    callback->reportMsg(0, message);
    callback->group(0, noMessage());
    callback->cleanup();
  }
  PiCoSystem::destroy(copy);
  // The run's messages stay for the caller when it failed.
  if (rc == 0) PiSvMessage::clearMessageList();
  return rc;
}

}  // namespace tqz::system
