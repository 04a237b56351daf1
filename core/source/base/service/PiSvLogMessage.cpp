#include "base/service/PiSvLogMessage.hpp"
#include "platform/lasting.hpp"

// Built by this unit's own initialiser; it depends on nothing else, so the
// order of the library's initialisers does not matter for it.
PiBbHandleManager<PiSvMessage>& tqzSV_errorMessageHandleMgr = tqz::keep<PiBbHandleManager<PiSvMessage>>();

namespace {
constexpr int kMessageListLimit = 16;

// Each "%1".."%5" is replaced at its first place in the message text as it
// came from the file, in one pass: an insert that itself holds "%2" stays as
// it is instead of being filled by the next insert.
PiNlWString substituteInserts(const PiNlWString& text, const char* const (&inserts)[5]) {
  PiNlWString out;
  bool used[5] = {false, false, false, false, false};
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == L'%' && i + 1 < text.size() && text[i + 1] >= L'1' && text[i + 1] <= L'5') {
      const int k = static_cast<int>(text[i + 1] - L'1');
      if (!used[k] && inserts[k] != nullptr) {
        used[k] = true;
        out += PiNlString::other(inserts[k]);
        ++i;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}
}  // namespace

unsigned int PiSV_Init_Message(unsigned long errorHandle, PiSvMessage** message) {
  PiSvMessage::clearMessageList();
  PiSvMessage* found = tqzSV_errorMessageHandleMgr.find(errorHandle);
  if (found != nullptr) {
    found->reset();
    if (message != nullptr) *message = found;
  }
  return 0;
}

unsigned int PiSV_Log_Message(PiSvMessage* message, const PiNlString& component, const PiNlMriFile* messageFile,
                              unsigned int messageId, PiSvMessage::MessageClass messageClass, const char* insert1,
                              const char* insert2, const char* insert3, const char* insert4, const char* insert5,
                              int display) {
  PiSvMessage raised("Quenlar", component.c_str(), messageFile, messageId, messageClass);
  const char* const inserts[] = {insert1, insert2, insert3, insert4, insert5};
  raised.setText(substituteInserts(raised.getText(), inserts).c_str());
  if (display == 1) raised.display();
  raised.insertAndWrite(kMessageListLimit);
  if (message != nullptr) {
    *message = raised;
    message->setSnapshotList();
  }
  return 0;
}
