// tqzCO_FullVerify: connection verification through the call boundary.
#include "platform/c_boundary.hpp"
#include "platform/export.hpp"
#include "system/full_verify.hpp"

TQZ_EXPORT unsigned int tqzCO_FullVerify(PiCoSystem* system, unsigned long service, PiCoCallback* callback,
                                         int useCredentials, const char* serviceName, unsigned long port) {
  return tqz::boundary::guarded("tqzCO_FullVerify", [&]() -> unsigned int {
    return tqz::system::fullVerify(system, service, callback, useCredentials, serviceName, port);
  });
}
