// The numbered messages of the socket layer: each goes to the trace, the
// history log (when asked) and the status callback, whose answer may stop a
// connect. Errors reach the history log and the thread's message list even
// while the trace is off.
#include <cstdlib>
#include <string>

#include "base/trace/PiSvTrcData.hpp"
#include "platform/lasting.hpp"
#include "platform/thread_own.hpp"
#include "base/util/winapi.hpp"
#include "comm/PiCoParms.hpp"
#include "comm/PiCoSockets.hpp"
#include "comm/socket_messages.hpp"
#include "nls/PiNlStrFile.hpp"
#include "platform/return_codes.hpp"

namespace tqz::comm {

PiNlWString messageText(unsigned int id) {
  wchar_t text[kMessageTextLength] = {};
  CO_MsgFile.gets(id, text, kMessageTextLength);
  return PiNlWString(text);
}

namespace {
thread_local tqz::ThreadOwn<Refusal> t_lastRefusal;
}  // namespace

void noteRefusal(const Refusal& refusal) { t_lastRefusal.get() = refusal; }

Refusal lastRefusal() { return t_lastRefusal.get(); }

std::wstring refusalPlace(const Refusal& refusal) {
  if (refusal.port == 0) return std::wstring();
  return L" on port " + std::to_wstring(refusal.port) + (refusal.tls ? L" (TLS)" : L"");
}

}  // namespace tqz::comm

unsigned int PiCoSockets::reportMsg(unsigned int id, PiSvMessage::MessageClass messageClass, int toHistory,
                                    va_list inserts) {
  PiCoCallback& callback = parms_.callback();
  // A failure is kept whatever the trace says: the history log and the
  // caller's message list exist to hold exactly these. Progress messages
  // cost nothing while nobody reads them.
  const bool keep = messageClass == PiSvMessage::Error && toHistory != 0 && reportToCallback_ == 1;
  const bool watched = trace_.isActive() || callback.getTotal() != 0;
  if (!keep && !watched) return 0;

  PiSvMessage message("Quenlar", "Comm-Base", PiSvMessage::Information);
  PiNlWString pattern = tqz::comm::messageText(id);
  wchar_t* formatted = nullptr;
  va_list copy;
  va_copy(copy, inserts);
  tqz::winapi::FormatMessageW(tqz::winapi::FORMAT_MESSAGE_ALLOCATE_BUFFER | tqz::winapi::FORMAT_MESSAGE_FROM_STRING,
                              pattern.c_str(), 0, 0, reinterpret_cast<wchar_t*>(&formatted), 0, &copy);
  va_end(copy);
  if (formatted != nullptr) {
    message.setText(formatted);
    std::free(formatted);
  } else {
    message.setText(L"reportMsg - FormatMessage() failed");
  }
  message.setMessageClass(messageClass);

  if (toHistory != 0 && reportToCallback_ == 1) message.insertAndWrite(0x10);
  if (trace_.isActive()) trace_ << message.getText().c_str() << std::endl;
  if (reportToCallback_ == 1 && watched) return callback.reportMsg(progressStep_, message);
  return 0;
}

unsigned int PiCoSockets::reportIMsg(unsigned int id, ...) {
  va_list inserts;
  va_start(inserts, id);
  unsigned int rc = reportMsg(id, PiSvMessage::Information, 0, inserts);
  va_end(inserts);
  return rc;
}

unsigned int PiCoSockets::reportHMsg(unsigned int id, ...) {
  va_list inserts;
  va_start(inserts, id);
  unsigned int rc = reportMsg(id, PiSvMessage::Information, 1, inserts);
  va_end(inserts);
  return rc;
}

unsigned int PiCoSockets::reportWMsg(unsigned int id, ...) {
  va_list inserts;
  va_start(inserts, id);
  unsigned int rc = reportMsg(id, PiSvMessage::Warning, 1, inserts);
  va_end(inserts);
  return rc;
}

unsigned int PiCoSockets::reportEMsg(unsigned int id, ...) {
  va_list inserts;
  va_start(inserts, id);
  unsigned int rc = reportMsg(id, PiSvMessage::Error, 1, inserts);
  va_end(inserts);
  return rc;
}

unsigned int PiCoSockets::reportIMsg2(unsigned int id, unsigned int textId) {
  PiNlWString text = tqz::comm::messageText(textId);
  return reportIMsg(id, text.c_str());
}

const wchar_t* PiCoSockets::serviceLabel(std::wstring& room) {
  if (!address_.empty() && address_.getPort() == kMapperPort) return L"(velk-svrmap)";
  if (address_.empty()) address_.getPort();  // traces the empty address
  room = L"(" + tqz::comm::messageText(parms_.serviceNameForHumans()) + L")";
  return room.c_str();
}

unsigned int PiCoSockets::reportSMsg(const wchar_t* call, const wchar_t* detail, unsigned int code) {
  if (detail == nullptr) detail = L"";
  const wchar_t* separator = detail[0] != L'\0' ? L", " : L"";
  reportEMsg(tqz::comm::msg::kCallFailed, call != nullptr ? call : L"", static_cast<int>(code), detail, separator);
  std::wstring room;
  const wchar_t* label = serviceLabel(room);
  switch (code) {
    case tqz::rc::kPeerClosed:
    case tqz::rc::kWsaConnectionReset: reportEMsg(tqz::comm::msg::kPeerClosed, label); break;
    case tqz::rc::kWsaTimedOut: reportEMsg(tqz::comm::msg::kTimedOut); break;
    case tqz::rc::kWsaConnectionRefused: {
      // A TLS choice against a host without TLS ports reads as a refusal:
      // the port says which was tried.
      tqz::comm::Refusal refusal;
      const wchar_t* system = parms_.systemNameW();
      refusal.systemName = system != nullptr ? system : L"";
      refusal.port = address_.getPort();
      refusal.tls = parms_.systemParms().sslEnabled != 0;
      tqz::comm::noteRefusal(refusal);
      const std::wstring where = L" " + std::wstring(label) + tqz::comm::refusalPlace(refusal);
      reportEMsg(tqz::comm::msg::kRefused, where.c_str());
      break;
    }
    case tqz::rc::kConnectTimeout: reportEMsg(tqz::comm::msg::kConnectTimeout); break;
    case tqz::rc::kSendRecvTimeout: reportEMsg(tqz::comm::msg::kSendRecvTimeout); break;
    default: break;
  }
  return code;
}
