#pragma once
// The argument lines SQLBindParameter and SQLBindCol write before they
// resolve their handle: the label, then the value (handles and pointers in
// hex, numbers in decimal, a type code followed by its name in brackets).
// Nothing is built while the driver's trace is off.
#include <cstdint>

#include "frame/odbcattrnames.hpp"
#include "frame/odbctrcd.hpp"

namespace odbcargtrace {

template <class T>
void number(const char* label, T value) {
  if (!odbctrace::on()) return;
  PiSvTrcData::ScopedRecord record(dTraceODBC);
  record << label << toDec(value) << std::endl;
}

inline void pointer(const char* label, const void* value) {
  if (!odbctrace::on()) return;
  PiSvTrcData::ScopedRecord record(dTraceODBC);
  record << label << toHex(reinterpret_cast<std::uintptr_t>(value)) << std::endl;
}

inline void typed(const char* label, int value, const char* name) {
  if (!odbctrace::on()) return;
  PiSvTrcData::ScopedRecord record(dTraceODBC);
  record << label << toDec(value) << " (" << name << ")" << std::endl;
}

inline void cType(const char* label, int value) {
  if (odbctrace::on()) typed(label, value, odbcattrnames::getStringForOdbcCType(value));
}
inline void sqlType(const char* label, int value) {
  if (odbctrace::on()) typed(label, value, odbcattrnames::getStringForOdbcSQLType(value));
}
inline void paramType(const char* label, int value) {
  if (odbctrace::on()) typed(label, value, odbcattrnames::getStringForOdbcParamType(value));
}

}  // namespace odbcargtrace
