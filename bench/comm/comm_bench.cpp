// Throughput of the socket layer over loopback against the C echo peer:
// round trips of a 100-byte request and reply, and replies of 1 to 64 MB
// received through PiCoSockets::receive; each beside the same exchange over a
// plain socket with send and recv, which is the ceiling.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/trace/PiSvTrcData.hpp"
#include "comm/PiCoParms.hpp"
#include "comm/PiCoSockets.hpp"
#include "comm/SYSTEMPARMS.hpp"
#include "echo_peer_process.hpp"

namespace {

// Builds a request of total bytes, its length in the first four, high byte first: 100 is 00 00 00
// 64. The id goes into bytes 18 and 19, so total must be at least 20. Id 2 also puts the wanted
// reply size into bytes 20 to 23 and needs at least 24. Bytes not set here stay 'q'.
std::vector<unsigned char> request(std::uint16_t id, std::size_t total, std::uint32_t bulkSize = 0) {
  std::vector<unsigned char> out(total, 'q');
  out[0] = static_cast<unsigned char>(total >> 24);
  out[1] = static_cast<unsigned char>(total >> 16);
  out[2] = static_cast<unsigned char>(total >> 8);
  out[3] = static_cast<unsigned char>(total);
  out[6] = 0xE0;
  out[7] = 0x04;
  out[18] = static_cast<unsigned char>(id >> 8);
  out[19] = static_cast<unsigned char>(id);
  if (id == 2) {
    out[20] = static_cast<unsigned char>(bulkSize >> 24);
    out[21] = static_cast<unsigned char>(bulkSize >> 16);
    out[22] = static_cast<unsigned char>(bulkSize >> 8);
    out[23] = static_cast<unsigned char>(bulkSize);
  }
  return out;
}

// A connection of the socket layer to the peer, as the database service.
struct LayerConnection {
  // The order of the members matters: parms is built from system and socket from parms, and they
  // are destroyed in reverse, the socket first.
  SYSTEMPARMS system;
  std::unique_ptr<PiCoParms> parms;
  std::unique_ptr<PiCoSockets> socket;
  explicit LayerConnection(unsigned int port) {
    system.systemName = "127.0.0.1";
    system.systemNameW = L"127.0.0.1";
    system.portLookupMode = 2;
    system.timeout = 10;
    parms = std::make_unique<PiCoParms>(4, system);
    // The port is set before the socket object is made. Connecting is left to the benchmark, which
    // checks the result.
    parms->setRemotePort(port);
    socket = std::make_unique<PiCoSockets>(dTraceCO, *parms);
  }
};

// Returns a descriptor the caller must close, or -1 after closing it itself. TCP_NODELAY keeps the
// kernel from holding back a small request while earlier data is unacknowledged.
int plainConnect(unsigned int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<std::uint16_t>(port));
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int on = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// recv may return fewer bytes than asked for, so this loops until length bytes have arrived. An
// error or a closed connection gives false.
bool plainRead(int fd, unsigned char* at, std::size_t length) {
  while (length > 0) {
    ssize_t n = ::recv(fd, at, length, 0);
    if (n <= 0) return false;
    at += n;
    length -= static_cast<std::size_t>(n);
  }
  return true;
}

bool plainWrite(int fd, const unsigned char* at, std::size_t length) {
  while (length > 0) {
    // With MSG_NOSIGNAL a connection closed by the peer shows up as a failed send, not as a
    // SIGPIPE that would end the process.
    ssize_t n = ::send(fd, at, length, MSG_NOSIGNAL);
    if (n <= 0) return false;
    at += n;
    length -= static_cast<std::size_t>(n);
  }
  return true;
}

void BM_RoundTrip100_Layer(benchmark::State& state) {
  LayerConnection c(tqzbench::peer().port());
  if (c.socket->connect() != 0) return state.SkipWithError("connect failed");
  std::vector<unsigned char> out = request(1, 100);
  std::vector<unsigned char> in(100);
  for (auto _ : state) {
    unsigned long length = in.size();
    // The calls run in this order and stop at the first nonzero result; 0 means success.
    if (c.socket->send(out.data(), out.size()) != 0 || c.socket->flush() != 0 ||
        c.socket->receive(in.data(), &length, in.size()) != 0)
      return state.SkipWithError("round trip failed");
  }
  // kIsRate divides the count by the elapsed time. UseRealTime makes that wall-clock time, which
  // matters because much of a round trip is spent waiting and not on the CPU.
  state.counters["round trips/s"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                       benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RoundTrip100_Layer)->UseRealTime();

// Exchanges the same bytes as the layer benchmark, so the difference between the two is the
// layer's cost. Every way out after connecting closes the descriptor.
void BM_RoundTrip100_PlainSocket(benchmark::State& state) {
  int fd = plainConnect(tqzbench::peer().port());
  if (fd < 0) return state.SkipWithError("connect failed");
  std::vector<unsigned char> out = request(1, 100);
  std::vector<unsigned char> in(100);
  for (auto _ : state) {
    if (!plainWrite(fd, out.data(), out.size()) || !plainRead(fd, in.data(), in.size())) {
      ::close(fd);
      return state.SkipWithError("round trip failed");
    }
  }
  ::close(fd);
  state.counters["round trips/s"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                       benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RoundTrip100_PlainSocket)->UseRealTime();

// Replies are read in pieces of at most 1 MB into one reused buffer, so a 64 MB reply needs no
// more memory than a small one.
constexpr std::size_t kChunk = 1 << 20;

void BM_Reply_Layer(benchmark::State& state) {
  // The argument is in megabytes: 4 becomes 4,194,304 bytes. The largest, 64, still fits in 32
  // bits.
  const std::uint32_t size = static_cast<std::uint32_t>(state.range(0)) << 20;
  LayerConnection c(tqzbench::peer().port());
  if (c.socket->connect() != 0) return state.SkipWithError("connect failed");
  std::vector<unsigned char> out = request(2, 24, size);
  std::vector<unsigned char> in(kChunk);
  for (auto _ : state) {
    // The reply starts with 20 bytes that are not part of size. They are read first, so that the
    // loop below counts bulk data alone.
    unsigned long length = 20;
    if (c.socket->send(out.data(), out.size()) != 0 || c.socket->flush() != 0 ||
        c.socket->receive(in.data(), &length, 20) != 0)
      return state.SkipWithError("request failed");
    std::uint32_t left = size;
    while (left > 0) {
      // Never asks for more than is left, since a longer request would wait for bytes the peer
      // doesn't send.
      unsigned long want = left < kChunk ? left : kChunk;
      length = want;
      if (c.socket->receive(in.data(), &length, want) != 0) return state.SkipWithError("reply failed");
      // Subtracts the length receive reports, not the length wanted.
      left -= static_cast<std::uint32_t>(length);
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * size);
}
// The sizes run in steps of four: 1, 4, 16 and 64 MB.
BENCHMARK(BM_Reply_Layer)->RangeMultiplier(4)->Range(1, 64)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Reply_PlainRecv(benchmark::State& state) {
  const std::uint32_t size = static_cast<std::uint32_t>(state.range(0)) << 20;
  int fd = plainConnect(tqzbench::peer().port());
  if (fd < 0) return state.SkipWithError("connect failed");
  std::vector<unsigned char> out = request(2, 24, size);
  std::vector<unsigned char> in(kChunk);
  for (auto _ : state) {
    if (!plainWrite(fd, out.data(), out.size()) || !plainRead(fd, in.data(), 20)) {
      ::close(fd);
      return state.SkipWithError("request failed");
    }
    std::uint32_t left = size;
    while (left > 0) {
      // Takes whatever has arrived, up to 1 MB, and doesn't wait to fill the buffer as plainRead
      // would. The number of calls for one reply can therefore vary.
      ssize_t n = ::recv(fd, in.data(), left < kChunk ? left : kChunk, 0);
      if (n <= 0) {
        ::close(fd);
        return state.SkipWithError("reply failed");
      }
      left -= static_cast<std::uint32_t>(n);
    }
  }
  ::close(fd);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * size);
}
BENCHMARK(BM_Reply_PlainRecv)->RangeMultiplier(4)->Range(1, 64)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
