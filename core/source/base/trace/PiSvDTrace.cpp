/*
 * Writes an entry record when the object is built and an exit record when it is destroyed, so an
 * early return or an exception out of the traced scope is logged too. The caller passes the
 * address of its return variable, which is read only at exit: the record shows the final value,
 * and the variable must outlive this object. Both records start with the same object part, whose
 * address text is formatted at entry.
 */
#include "base/trace/PiSvDTrace.hpp"

#include <cstdio>
#include <cstring>
#include <ostream>

PiSvDTrace::PiSvDTrace(PiSvTrcData& trace, unsigned int kind, const void* returnValue, const char* functionName,
                       const char* objectName, const void* object)
    : trace_(trace),
      kind_(kind),
      returnValue_(returnValue),
      objectName_(objectName),
      object_(object),
      functionName_(functionName ? functionName : "") {
  // This tests the queue only. When the component filter excludes the trace object, the record is
  // still gone through, but each << drops its text.
  if (trace_.isTraceActiveVirt()) logEntry();
}

PiSvDTrace::~PiSvDTrace() {
  if (trace_.isTraceActiveVirt()) logExit();
}

void PiSvDTrace::appendObjectPart(PiSvTrcData::ScopedRecord& record) {
  // A name wins over an address; with neither, the record starts at the function name.
  if (objectName_ != nullptr) {
    record << objectName_ << ": ";
  } else if (object_ != nullptr) {
    record << objectText_ << ": ";
  }
}

void PiSvDTrace::logEntry() {
  if (objectName_ == nullptr && object_ != nullptr) {
    int n = std::snprintf(objectText_, sizeof objectText_, "%p", object_);
    objectLength_ = n > 0 ? static_cast<std::size_t>(n) : 0;
  } else if (objectName_ != nullptr) {
    objectLength_ = std::strlen(objectName_);
  }
  PiSvTrcData::ScopedRecord record(trace_);
  appendObjectPart(record);
  record << functionName_ << " Entry" << std::endl;
}

void PiSvDTrace::logExit() {
  PiSvTrcData::ScopedRecord record(trace_);
  appendObjectPart(record);
  record << functionName_ << " Exit";
  if (returnValue_ != nullptr) {
    switch (kind_) {
      case Int:
        record << " rc=" << toDec(*static_cast<const int*>(returnValue_));
        break;
      case UInt:
        record << " rc=" << toDec(*static_cast<const unsigned int*>(returnValue_));
        break;
      case Bool:
        // Both texts are nine characters long, hence the blank after "true".
        record << (*static_cast<const bool*>(returnValue_) ? " rc=true " : " rc=false");
        break;
      case Pointer: {
        // returnValue_ is the address of the pointer variable, so one load gives the pointer to
        // print.
        const void* p = *static_cast<const void* const*>(returnValue_);
        if (p != nullptr) {
          record << " ptr=" << toHex(p);
        } else {
          record << " ptr=NULL";
        }
        break;
      }
      case Short:
        record << " rc=" << toDec(*static_cast<const short*>(returnValue_));
        break;
      case ULong:
        record << " rc=" << toDec(*static_cast<const unsigned long*>(returnValue_));
        break;
      default:
        break;
    }
  }
  record << std::endl;
}
