// A program like any other that loads libtqzcore.so. It reports what the
// library's start-up did (its steps, the trace IDs and active states of the
// library's trace objects, which components each queue lets through) and
// writes one record through each trace object, so tests can look at the
// files the start-up opened.
#include <unistd.h>

#include <cstdio>
#include <iostream>

#include "base/PiSvRuntimeConfig.hpp"
#include "base/PiSvTrcData.hpp"
#include "platform/startup.hpp"

int main() {
  std::printf("pid %d\n", static_cast<int>(::getpid()));
  for (unsigned int i = 0; const char* step = tqz_StartupStep(i); ++i) std::printf("step %s\n", step);
  std::printf("queue history %u\nqueue detail %u\n", PiSvRuntimeConfig::cfg_[0].active,
              PiSvRuntimeConfig::cfg_[1].active);

  PiSvTrcData* const objects[] = {&dTraceCO, &dTraceCO1, &dTraceCO2, &dTraceCO3, &dTraceNL, &dTraceSY, &dTraceCF};
  for (PiSvTrcData* trace : objects) {
    std::printf("object %s %llu %d\n", trace->getComponentID(),
                static_cast<unsigned long long>(trace->getTraceID()), trace->isActive() ? 1 : 0);
    *trace << "probe record of " << trace->getComponentID() << std::endl;
  }
  for (const char* component : {"Communication", "Comm-API", "NLS", "Security", "ODBC"}) {
    std::printf("history %s %d\n", component,
                PiSvRuntimeConfig::isComponentActive(PiSvRuntimeConfig::HistoryLog, component) ? 1 : 0);
  }
  std::fflush(stdout);
  return 0;
}
