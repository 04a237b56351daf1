/*
 * Forwards numbered messages to PiSV_Log_Message with the component and the message file filled
 * in, createMessage with no message object to fill and processMessage with the one its caller
 * gives.
 */
#include "nls/PiNlStrFile_messages.hpp"

#include "base/service/PiSvLogMessage.hpp"
#include "nls/PiNlStrFile.hpp"

void createMessage(unsigned int id, PiSvMessage::MessageClass messageClass, unsigned long, const char* insert1,
                   const char* insert2, const char* insert3, const char* insert4, const char* insert5) {
  PiSV_Log_Message(nullptr, PiNlString("NLS"), &CO_MsgFile, id, messageClass, insert1, insert2, insert3, insert4,
                   insert5, 0);
}

void processMessage(PiSvMessage* message, unsigned int id, PiSvMessage::MessageClass messageClass,
                    const char* insert1, const char* insert2, const char* insert3, const char* insert4,
                    const char* insert5) {
  // createMessage has no such test and hands id 0 on.
  if (id == 0) return;
  PiSV_Log_Message(message, PiNlString("NLS"), &CO_MsgFile, id, messageClass, insert1, insert2, insert3, insert4,
                   insert5, 0);
}
