// What the C call boundary reports when an exception would have left an
// exported function: a line in the detail trace of the communication API
// component, which every C-interface family writes to.
#include "base/trace/escape_trace.hpp"

#include "base/trace/PiSvTrcData.hpp"

namespace tqz::trace {

void traceEscapedException(const char* function, const char* what) noexcept {
  try {
    if (!dTraceCO1.isActive()) return;
    PiSvTrcData::ScopedRecord record(dTraceCO1);
    record << (function != nullptr ? function : "?") << ": exception stopped at the C boundary: "
           << (what != nullptr ? what : "") << std::endl;
  } catch (...) {
    // Tracing must not throw out of the boundary that reports through it.
  }
}

}  // namespace tqz::trace
