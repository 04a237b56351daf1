#pragma once
// The service C interface: error handles, whose message receives a snapshot
// of every message raised during a call, and the entry through which the
// other C-interface units raise their messages.
#include "base/util/PiNlString.hpp"
#include "base/service/PiSvMessage.hpp"
#include "base/service/PiBbHandleManager.hpp"
#include "platform/export.hpp"

class PiNlMriFile;

// Error handles: indexes of this table, the message objects their slots.
extern TQZ_EXPORT PiBbHandleManager<PiSvMessage> tqzSV_errorMessageHandleMgr;

// Raises message messageId of messageFile for component: each insert that is
// not null takes the place of "%1" to "%5"; display 1 prints the text. The
// message joins the process-wide list (up to 16 messages) and goes to the
// history log; when message is given it receives the message and a snapshot
// of the list. Returns 0.
TQZ_EXPORT unsigned int PiSV_Log_Message(PiSvMessage* message, const PiNlString& component,
                                         const PiNlMriFile* messageFile, unsigned int messageId,
                                         PiSvMessage::MessageClass messageClass, const char* insert1,
                                         const char* insert2, const char* insert3, const char* insert4,
                                         const char* insert5, int display);
