// Cost of raising one service message with two inserts: into the process-wide
// list and the history log (a scratch file), and with the history log off.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <string>

#include "base/service/PiSvMessage.hpp"
#include "base/trace/PiSvRuntimeConfig.hpp"

namespace {

void raise(PiSvMessage& handleMessage) {
  PiSvMessage message("Quenlar", "NLS", L"TQZNL2001 - Conversion from CCSID %1 to CCSID %2 is not supported.",
                      PiSvMessage::Error);
  message.setInsertText(PiNlString("%1"), PiNlString("37"));
  message.setInsertText(PiNlString("%2"), PiNlString("1208"));
  message.insertAndWrite(16);
  handleMessage = message;
  handleMessage.setSnapshotList();
}

void BM_RaiseMessageHistoryLogOff(benchmark::State& state) {
  PiSvMessage handleMessage;
  for (auto _ : state) {
    PiSvMessage::clearMessageList();
    raise(handleMessage);
  }
}
BENCHMARK(BM_RaiseMessageHistoryLogOff);

void BM_RaiseMessageHistoryLogOn(benchmark::State& state) {
  char pattern[] = "/tmp/tqzbench.XXXXXX";
  const char* dir = mkdtemp(pattern);
  tqz::trace::activateQueue(PiSvRuntimeConfig::HistoryLog, std::string(dir ? dir : "/tmp") + "/history.csv",
                            tqz::trace::QueueSettings());
  PiSvMessage handleMessage;
  for (auto _ : state) {
    PiSvMessage::clearMessageList();
    raise(handleMessage);
  }
}
BENCHMARK(BM_RaiseMessageHistoryLogOn);

}  // namespace
