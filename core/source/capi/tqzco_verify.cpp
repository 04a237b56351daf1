// tqzCO_FullVerify: connection verification through the call boundary.
#include "platform/c_boundary.hpp"
#include "platform/export.hpp"
#include "system/full_verify.hpp"
#include "tqzco.h"

extern "C" {

// Hands its arguments unchanged to fullVerify inside guarded. It takes an object pointer and not a
// handle, so no look-up is made and the caller must keep the object alive.
TQZ_EXPORT unsigned int tqzCO_FullVerify(PiCoSystem* system, unsigned long service, PiCoCallback* callback,
                                         int copyCredentials, const char* serviceName, unsigned long port) {
  return tqz::boundary::guarded("tqzCO_FullVerify", [&]() -> unsigned int {
    return tqz::system::fullVerify(system, service, callback, copyCredentials, serviceName, port);
  });
}

}  // extern "C"
