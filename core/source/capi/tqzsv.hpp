#pragma once
// The handle tables of the message-text and trace-data handles of the
// service C interface (error handles live with the message list, in
// base/service/PiSvLogMessage.hpp).
#include "base/service/PiBbHandleManager.hpp"
#include "base/service/PiSvMessage.hpp"
#include "base/trace/PiSvTrcData.hpp"
#include "platform/export.hpp"

extern TQZ_EXPORT PiBbHandleManager<PiSvMessage>& tqzSV_messageTextHandleMgr;
extern TQZ_EXPORT PiBbHandleManager<PiSvTrcData>& tqzSV_traceDataHandleMgr;
