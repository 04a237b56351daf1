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
extern TQZ_EXPORT PiBbHandleManager<PiSvMessage>& tqzSV_errorMessageHandleMgr;

// Raises message messageId of messageFile for component: each insert that is
// not null takes the place of "%1" to "%5"; display 1 prints the text. The
// message joins the calling thread's list (up to 16 messages) and goes to the
// history log; when message is given it receives the message and a snapshot
// of the list. Returns 0.
// The first step of an exported function that takes an error handle: empties
// the calling thread's message list and, when the handle names an error handle,
// resets its message and gives it through *message (left as it is
// otherwise). Returns 0. The message is not held: a C function of the library
// uses ErrorHandleFrame instead, which keeps it alive for the whole call.
TQZ_EXPORT unsigned int PiSV_Init_Message(unsigned long errorHandle, PiSvMessage** message);

TQZ_EXPORT unsigned int PiSV_Log_Message(PiSvMessage* message, const PiNlString& component,
                                         const PiNlMriFile* messageFile, unsigned int messageId,
                                         PiSvMessage::MessageClass messageClass, const char* insert1,
                                         const char* insert2, const char* insert3, const char* insert4,
                                         const char* insert5, int display);

namespace tqz::service {

// The error handle of one exported call, held from the call's start to its
// end: a tqzSV_DeleteErrHandle in another thread meanwhile only clears the
// handle's slot. Starting empties the thread's message list and resets
// the handle's message; finish copies the list into it when the call failed.
class ErrorHandleFrame {
 public:
  explicit ErrorHandleFrame(unsigned long errorHandle) {
    PiSvMessage::clearMessageList();
    hold_ = tqzSV_errorMessageHandleMgr.hold(errorHandle);
    if (hold_) hold_->reset();
  }
  // The message to log into, or null without an error handle.
  PiSvMessage* message() const { return hold_.get(); }
  unsigned int finish(unsigned int rc) {
    if (rc != 0 && hold_) hold_->setSnapshotList();
    return rc;
  }

 private:
  PiBbHandleManager<PiSvMessage>::Hold hold_;
};

}  // namespace tqz::service
