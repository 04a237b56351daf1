#pragma once
// Connection verification: on a copy of a system object, connects each
// chosen service and disconnects it again, and reports a message for each
// service and one for the whole run, to the history log and to an optional
// callback whose pending result stops the run.
#include "comm/PiCoCallback.hpp"
#include "platform/export.hpp"

class PiCoSystem;

namespace tqz::system {

constexpr unsigned long kVerifyOneByName = 0;
constexpr unsigned long kVerifyAll = 101;
constexpr unsigned long kVerifyDefaultSet = 200;

// service: 1-18 one service, 0 the service named by serviceName, 101 all of
// 1-18, 200 the default set. 0, 8408 (some connected), 4019 (none), 8013
// (stopped), 8406 (bad service), or the failure of the copy's set-up.
TQZ_EXPORT unsigned int fullVerify(PiCoSystem* system, unsigned long service, PiCoCallback* callback,
                                   int useCredentials, const char* serviceName, unsigned long port);

}  // namespace tqz::system
