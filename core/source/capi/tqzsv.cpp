#include "capi/tqzsv.hpp"

// Built by this unit's own initialiser; it depends on nothing else, so the
// order of the library's initialisers does not matter for it.
PiBbHandleManager<PiSvMessage> tqzSV_errorMessageHandleMgr;

namespace {
constexpr int kMessageListLimit = 16;
}  // namespace

unsigned int PiSV_Log_Message(PiSvMessage* message, const PiNlString& component, const PiNlMriFile* messageFile,
                              unsigned int messageId, PiSvMessage::MessageClass messageClass, const char* insert1,
                              const char* insert2, const char* insert3, const char* insert4, const char* insert5,
                              int display) {
  PiSvMessage raised("Quenlar", component.c_str(), messageFile, messageId, messageClass);
  const char* const inserts[] = {insert1, insert2, insert3, insert4, insert5};
  static const char* const placeholders[] = {"%1", "%2", "%3", "%4", "%5"};
  for (int i = 0; i < 5; ++i) {
    if (inserts[i] != nullptr) raised.setInsertText(PiNlString(placeholders[i]), PiNlString(inserts[i]));
  }
  if (display == 1) raised.display();
  raised.insertAndWrite(kMessageListLimit);
  if (message != nullptr) {
    *message = raised;
    message->setSnapshotList();
  }
  return 0;
}
