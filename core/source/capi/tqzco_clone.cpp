// tqzCO_CloneSystemObject: a new system object with the settings, user and
// password of another, made through the system record.
#include "base/trace/PiSvDTrace.hpp"
#include "base/trace/PiSvTrcData.hpp"
#include "platform/c_boundary.hpp"
#include "platform/export.hpp"
#include "platform/return_codes.hpp"
#include "platform/secret_wipe.hpp"
#include "system/PiCoSystem.hpp"
#include "tqzco.h"

extern "C" {

TQZ_EXPORT unsigned int tqzCO_CloneSystemObject(unsigned long systemHandle, unsigned long* newHandle) {
  static constexpr char kName[] = "tqzCO_CloneSystemObject";
  return tqz::boundary::guarded(kName, [&]() -> unsigned int {
    unsigned int rc = 0;
    PiSvDTrace scope(dTraceCO2, PiSvDTrace::UInt, &rc, kName);
    if (newHandle == nullptr) return rc = tqz::rc::kNullPointer;
    *newHandle = 0;
    PiCoSystem* source = nullptr;
    rc = PiCoSystem::getObject(systemHandle, &source);
    if (rc != 0) return rc;
    // The record holds the scrambled password: wiped on every way out.
    unsigned char record[PiCoSystem::kRecordSize];
    tqz::platform::WipeOnExit wipe(record, sizeof record);
    unsigned long size = sizeof record;
    rc = source->storeMe(record, &size);
    // A copy is the application's only when its original is: a driver's
    // private object stays private in every copy.
    const bool application = PiCoSystem::isApplicationObject(source);
    PiCoSystem::releaseObject(source);
    if (rc != 0) return rc;
    PiCoSystem* copy = nullptr;
    rc = PiCoSystem::extractLike(record, &copy);
    if (rc == 0 || rc == tqz::rc::kSettingsNotCopied)
      application ? PiCoSystem::publish(copy, newHandle) : PiCoSystem::getHandle(copy, newHandle);
    return rc;
  });
}

}  // extern "C"
