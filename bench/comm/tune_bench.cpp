// The connection test's throughput path (tqzping /TUNE): echo frames of 20
// bytes, 1 KB and 64 KB sent with tqzCO_Send and tqzCO_Flush on a raw
// connection of a system object, and with echo read back with tqzCO_Recv,
// against the C echo peer; Nagle on and off. Beside it the same frames over a
// plain socket (send and recv) as the ceiling. A round trip that waits for a
// delayed acknowledgement shows as about 40 ms, so 20-byte echoes far below
// some thousand a second would be stalls.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <vector>

#include "echo_peer_process.hpp"
#include "system/PiCoSystem.hpp"
#include "tqzco.h"

namespace {

constexpr unsigned long kTuneService = 7;  // the test's default service

// A frame as the test builds it: the 20-byte header of the echo service
// (0x7FFE comes back, 0x7FFF does not), filler and a final "#".
std::vector<unsigned char> frame(std::size_t size, bool echo) {
  std::vector<unsigned char> out(size, static_cast<unsigned char>('A' + size % 26));
  for (std::size_t i = 0; i < 20; ++i) out[i] = 0;
  out[0] = static_cast<unsigned char>(size >> 24);
  out[1] = static_cast<unsigned char>(size >> 16);
  out[2] = static_cast<unsigned char>(size >> 8);
  out[3] = static_cast<unsigned char>(size);
  out[6] = out[7] = 0xFF;
  out[18] = 0x7F;
  out[19] = echo ? 0xFE : 0xFF;
  if (size > 20) out[size - 1] = '#';
  return out;
}

// A system object connected raw to the peer as the test connects it: never
// validated, the service's performance settings copied to the raw slot;
// nagle -1 keeps the copied setting.
class TuneConnection {
 public:
  explicit TuneConnection(int nagle) {
    if (tqzCO_CreateSystem("127.0.0.1", &handle_) != 0) return;
    tqzCO_SetUserIDEx(handle_, "BENCH");
    tqzCO_SetPassword(handle_, "BENCH");
    tqzCO_SetValidateMode(handle_, 101);
    PiCoSystem* system = nullptr;
    if (PiCoSystem::getObject(handle_, &system) != 0) return;
    system->setSendBufSizeAndThreshold(system->getSendBufSize(kTuneService),
                                       system->getSendNBytesThreshold(kTuneService), 0);
    system->setSendMaxSize(system->getSendMaxSize(kTuneService), 0);
    system->setWSSendBufferSize(system->getWSSendBufferSize(kTuneService), 0);
    system->setWSRecvBufferSize(system->getWSRecvBufferSize(kTuneService), 0);
    system->setNagling(nagle < 0 ? system->getNagling(kTuneService) : nagle, 0);
    system->setKeepAlive(system->getKeepAlive(kTuneService), 0);
    nagle_ = system->getNagling(0);
    PiCoSystem::releaseObject(system);
    if (tqzCO_ConnectTCP(handle_, nullptr, tqzbench::peer().port()) != 0) return;
    server_ = tqzCO_GetSrvHandle(handle_, 0);
  }
  ~TuneConnection() {
    if (server_ != 0) tqzCO_ReleaseSrvHandle(handle_, server_);
    if (handle_ != 0) {
      tqzCO_Disconnect(handle_, 0, 0);
      tqzCO_DeleteSystem(handle_);
    }
  }
  unsigned long server() const { return server_; }
  int nagle() const { return nagle_; }

 private:
  unsigned long handle_ = 0;
  unsigned long server_ = 0;
  int nagle_ = 0;
};

void report(benchmark::State& state, std::size_t size, bool echo) {
  const auto frames = static_cast<double>(state.iterations());
  state.counters["frames/s"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size * (echo ? 2 : 1)));
}

// Arguments: frame size, echo (0/1), Nagle (0 off, 1 on, -1 the service's).
void BM_TuneFrames_C_API(benchmark::State& state) {
  const auto size = static_cast<std::size_t>(state.range(0));
  const bool echo = state.range(1) != 0;
  TuneConnection connection(static_cast<int>(state.range(2)));
  if (connection.server() == 0) return state.SkipWithError("raw connect to the echo peer failed");
  const std::vector<unsigned char> out = frame(size, echo);
  std::vector<unsigned char> in(size);
  for (auto _ : state) {
    if (tqzCO_Send(connection.server(), out.data(), size) != 0 || tqzCO_Flush(connection.server()) != 0)
      return state.SkipWithError("send failed");
    if (echo) {
      unsigned long length = size;
      if (tqzCO_Recv(connection.server(), in.data(), &length, size) != 0) return state.SkipWithError("recv failed");
    }
  }
  state.counters["nagle"] = connection.nagle();
  report(state, size, echo);
}

void BM_TuneFrames_PlainSocket(benchmark::State& state) {
  const auto size = static_cast<std::size_t>(state.range(0));
  const bool echo = state.range(1) != 0;
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  int noDelay = state.range(2) == 0 ? 1 : 0;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<std::uint16_t>(tqzbench::peer().port()));
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
    ::close(fd);
    return state.SkipWithError("connect failed");
  }
  const std::vector<unsigned char> out = frame(size, echo);
  std::vector<unsigned char> in(size);
  for (auto _ : state) {
    for (std::size_t sent = 0; sent < size;) {
      ssize_t n = ::send(fd, out.data() + sent, size - sent, MSG_NOSIGNAL);
      if (n <= 0) {
        ::close(fd);
        return state.SkipWithError("send failed");
      }
      sent += static_cast<std::size_t>(n);
    }
    for (std::size_t got = 0; echo && got < size;) {
      ssize_t n = ::recv(fd, in.data() + got, size - got, 0);
      if (n <= 0) {
        ::close(fd);
        return state.SkipWithError("recv failed");
      }
      got += static_cast<std::size_t>(n);
    }
  }
  ::close(fd);
  report(state, size, echo);
}

void frameArguments(benchmark::internal::Benchmark* b) {
  b->ArgNames({"size", "echo", "nagle"});
  for (long size : {20L, 1024L, 65536L})
    for (long echo : {1L, 0L})
      for (long nagle : {0L, 1L}) b->Args({size, echo, nagle});
}

BENCHMARK(BM_TuneFrames_C_API)->Apply(frameArguments)->UseRealTime();
BENCHMARK(BM_TuneFrames_PlainSocket)->Apply(frameArguments)->UseRealTime();
// 20-byte echoes under the settings the test copies from its service.
BENCHMARK(BM_TuneFrames_C_API)->ArgNames({"size", "echo", "nagle"})->Args({20, 1, -1})->UseRealTime();

}  // namespace
