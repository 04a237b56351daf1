/*
 * Writes a line to the dTraceCF trace as one record, or returns at once while tracing is inactive.
 */
#include "base/settings/config_trace.hpp"

#include <ostream>

#include "base/trace/PiSvTrcData.hpp"

namespace tqz::config {

void traceLine(const std::wstring& line) {
  if (!PiSvTrcData::isTraceActive()) return;
  PiSvTrcData::ScopedRecord record(dTraceCF);
  record << line.c_str() << std::endl;
}

}  // namespace tqz::config
