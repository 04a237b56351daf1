// A program like any other that loads libtqzcore.so. It reports what the
// library's start-up did (its steps, the trace IDs and active states of the
// library's trace objects, whether each queue is on, and what later steps
// left behind that a caller can see) and
// writes one record through each trace object and one message of each of a
// few components, so tests can look at the files the start-up opened.
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string>

#include "base/service/PiSvMessage.hpp"
#include "base/trace/PiSvRuntimeConfig.hpp"
#include "base/trace/PiSvTrcData.hpp"
#include "nls/PiNlStrFile.hpp"
#include "security/tqzSY_scramble.hpp"
#include "shared/startup.hpp"

// The library's exported objects, declared as a program built to its
// interface declares them: each links by its own name and type.
extern PiSvTrcData dTraceCO;
extern PiSvTrcData dTraceCO1;
extern PiSvTrcData dTraceCO2;
extern PiSvTrcData dTraceCO3;
extern PiSvTrcData dTraceNL;
extern PiSvTrcData dTraceSY;
extern PiSvTrcData dTraceCF;
extern PiNlStrFile CO_MsgFile;

namespace {

bool anyByteSet(const unsigned char* bytes) {
  for (int i = 0; i < 8; ++i)
    if (bytes[i] != 0) return true;
  return false;
}

}  // namespace

int main() {
  std::printf("pid %d\n", static_cast<int>(::getpid()));
  for (unsigned int i = 0; const char* step = tqz_StartupStep(i); ++i) std::printf("step %s\n", step);
  std::printf("queue history %u\nqueue detail %u\n", PiSvRuntimeConfig::cfg_[0].active,
              PiSvRuntimeConfig::cfg_[1].active);

  // The session keys exist only once the scrambler's keys were derived.
  std::printf("effect session_keys %d\n",
              anyByteSet(tqzSY_GetSessionMask()) || anyByteSet(tqzSY_GetSessionAdder()) ? 1 : 0);

  PiSvTrcData* const objects[] = {&dTraceCO, &dTraceCO1, &dTraceCO2, &dTraceCO3, &dTraceNL, &dTraceSY, &dTraceCF};
  for (PiSvTrcData* trace : objects) {
    std::printf("object %s %llu %d\n", trace->getComponentID(),
                static_cast<unsigned long long>(trace->getTraceID()), trace->isActive() ? 1 : 0);
    *trace << "probe trace of " << trace->getComponentID() << std::endl;
  }
  // The core message file's exported object: its name, and a text read
  // through it (or the text that tells its file is missing).
  char text[256];
  CO_MsgFile.gets(4011, text, sizeof text);
  std::printf("named CO_MsgFile.name %s\nnamed CO_MsgFile.text %s\n", CO_MsgFile.name(), text);
  for (const char* component : {"Communication", "Comm-API", "NLS", "Security", "ODBC"}) {
    PiSvMessage message("", component, PiSvMessage::Information);
    message.write((std::string("probe message of ") + component).c_str());
  }
  std::fflush(stdout);
  return 0;
}
