// The driver's database-server layer: build and parse one set-server-
// attributes exchange (counting the layer's own allocations: none while the
// request fits 1 KB), compress 64 KB and expand 256 KB of mixed rows beside
// memcpy, and one-code-point 0x1F80 exchanges per second against the
// simulated host's replay mode.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "base/util/byte_order.hpp"
#include "odbc_load.hpp"
#include "odbcapi.hpp"
#include "odbcdefines.hpp"
#include "odbcds_alloc.hpp"
#include "odbcds_reply.hpp"
#include "odbchandle.hpp"
#include "odbcsa.hpp"
#include "platform/build_config.hpp"
#include "shared/startup.hpp"
#include "support/hostsim.hpp"
#include "system/PiCoSystem.hpp"
#include "../bench_start.hpp"

namespace {

using Bytes = std::vector<unsigned char>;

// A process of its own: temporary HOME and install folder, the driver loaded.
struct Setup {
  // The order counts: the environment must have its ODBC version before a connection can be
  // allocated from it. There is no destructor, so both handles last until the process ends.
  Setup() {
    tqzbench::start("C.UTF-8", TQZ_BENCH_MESSAGES);
    odbcapi::SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
    odbcapi::SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    odbcapi::SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
    // Held to the end of the constructor, so the handle is looked up and the connection is filled
    // in under the same lock.
    std::lock_guard<odbcRecursiveLock> table(htoobj::fast_());
    int rc = 0;
    conn = static_cast<CONNECT_INFO*>(htoobj::resolve(handleValue(dbc), kKindDbc, rc));
    // Ends the process, since the lines below and the benchmarks use conn without another check.
    if (conn == nullptr) {
      std::fprintf(stderr, "no connection handle\n");
      std::abort();
    }
    // UTF-8 on the client and EBCDIC on the host. setConvPtrs takes no arguments, so both numbers
    // are stored before it is called.
    conn->clientCodePage = 1208;
    conn->hostCCSID = 37;
    conn->setConvPtrs();
  }
  SQLHANDLE env = SQL_NULL_HANDLE;
  SQLHANDLE dbc = SQL_NULL_HANDLE;
  CONNECT_INFO* conn = nullptr;
};

// Built on the first call and shared afterwards: benchmarks that call it work on the same
// connection, so whatever one leaves in it the next one finds.
Setup& setup() {
  static Setup s;
  return s;
}

// The reply of the host to a set-server-attributes request, 40 + 128 bytes.
Bytes attributesReply() {
  Bytes r(40 + 128, 0);
  // The parameter part starts at offset 40, and the offsets added to 40 below count from there.
  // Its length and code point are big-endian.
  tqz::base::putU32BE(r.data() + 40, 128);
  tqz::base::putU16BE(r.data() + 44, 0x3804);
  tqz::base::putU16BE(r.data() + 40 + 27, 37);
  const unsigned char level[] = {0xE5, 0xF7, 0xD9, 0xF1, 0xD4, 0xF0, 0xF0, 0xF0, 0xF1, 0xF0};
  std::memcpy(r.data() + 40 + 58, level, sizeof level);
  // Starts where the ten level bytes end (58 + 10 = 68) and writes 54 EBCDIC blanks, up to offset
  // 122; the last six of the 128 bytes stay zero.
  std::memset(r.data() + 40 + 68, 0x40, 18 + 10 + 26);
  // The total, 168, is copied in the machine's own byte order, unlike the big-endian fields above.
  const std::uint32_t total = static_cast<std::uint32_t>(r.size());
  std::memcpy(r.data(), &total, 4);
  return r;
}

class Order : public PiCoWorkOrder {};

void BM_ServerAttributesBuildAndParse(benchmark::State& state) {
  CONNECT_INFO& c = *setup().conn;
  const Bytes reply = attributesReply();
  std::size_t requestBytes = 0;
  // A running total, so the count per exchange is the growth since this point divided by the
  // iterations.
  const std::uint64_t before = odbcds::allocationCount();
  for (auto _ : state) {
    odbcRqDsOptServerAttr request(c, "MYLIB");
    request.setHeader(0xE004, 0x1F80, 0x81000000u);
    request.makeSendable();
    requestBytes = request.parameterLength() + 40;
    odbcRpDsOptServerAttr parsed(c);
    Order order;
    ds_header header{};
    header.totalLength = static_cast<std::uint32_t>(reply.size());
    // The benchmark stands in for the socket: recvbs names the buffers, then the 40 header bytes
    // go into the first and the other 128 into the second. Both copies must be done before
    // parseDataStream reads them.
    PiCoBufferList* list = parsed.recvbs(header, order);
    // The entries are reached by a fixed step of 8 bytes past the start of the list, so this line
    // depends on the layout of PiCoBufferList.
    auto* entries = reinterpret_cast<PiCoBufferEntry*>(reinterpret_cast<unsigned char*>(list) + 8);
    std::memcpy(entries[0].address, reply.data(), 40);
    std::memcpy(entries[1].address, reply.data() + 40, reply.size() - 40);
    benchmark::DoNotOptimize(parsed.parseDataStream());
  }
  state.counters["request_bytes"] = static_cast<double>(requestBytes);
  state.counters["layer_allocs_per_exchange"] =
      static_cast<double>(odbcds::allocationCount() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ServerAttributesBuildAndParse);

// Rows as a result block holds them: text, blank padding, zero-filled numbers.
Bytes mixedRows(std::size_t size) {
  Bytes out;
  out.reserve(size);
  for (int row = 0; out.size() < size; ++row) {
    char text[32];
    std::snprintf(text, sizeof text, "CUSTOMER %06d", row);
    // The high bit keeps text bytes apart from the 0x40 and 0x00 fill: 'C' (0x43) becomes 0xC3.
    for (const char* p = text; *p != '\0'; ++p) out.push_back(static_cast<unsigned char>(*p) | 0x80);
    out.insert(out.end(), 30, 0x40);
    out.insert(out.end(), 12, 0x00);
    out.push_back(static_cast<unsigned char>(row));
    out.push_back(0x0F);
  }
  // A row is 15 + 30 + 12 + 2 = 59 bytes, so the last one usually overshoots. For 65,496 bytes,
  // 1,111 rows make 65,549 and 53 are cut off.
  out.resize(size);
  return out;
}

void BM_CompressRequest64K(benchmark::State& state) {
  Bytes request(40, 0);
  const Bytes rows = mixedRows(64 * 1024 - 40);
  request.insert(request.end(), rows.begin(), rows.end());
  std::unique_ptr<unsigned char[]> out;
  std::size_t length = 0;
  for (auto _ : state) benchmark::DoNotOptimize(odbcds::compressRequest(request.data(), request.size(), out, length));
  // Counts the 40 header bytes too, 65,536 in all, the same size as BM_Memcpy64K copies.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * request.size()));
  state.counters["ratio"] = static_cast<double>(length) / static_cast<double>(request.size());
}
BENCHMARK(BM_CompressRequest64K);

void BM_ExpandReply256K(benchmark::State& state) {
  const Bytes rows = mixedRows(256 * 1024);
  Bytes request(40, 0);
  request.insert(request.end(), rows.begin(), rows.end());
  std::unique_ptr<unsigned char[]> packed;
  std::size_t packedLength = 0;
  // Packed once outside the loop, so that only the expansion is timed.
  odbcds::compressRequest(request.data(), request.size(), packed, packedLength);
  Bytes reply(packed.get(), packed.get() + packedLength);
  // The packed request serves as the reply; only the top bit of header byte 24 is changed, the
  // other bits being kept.
  reply[24] |= 0x80;
  std::unique_ptr<unsigned char[]> out;
  std::uint32_t length = 0;
  for (auto _ : state) benchmark::DoNotOptimize(odbcds::expandReply(reply.data(), reply.size(), out, length));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * rows.size()));
}
BENCHMARK(BM_ExpandReply256K);

void BM_Memcpy256K(benchmark::State& state) {
  const Bytes rows = mixedRows(256 * 1024);
  Bytes to(rows.size());
  for (auto _ : state) {
    std::memcpy(to.data(), rows.data(), rows.size());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * rows.size()));
}
BENCHMARK(BM_Memcpy256K);

void BM_Memcpy64K(benchmark::State& state) {
  const Bytes rows = mixedRows(64 * 1024);
  Bytes to(rows.size());
  for (auto _ : state) {
    std::memcpy(to.data(), rows.data(), rows.size());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * rows.size()));
}
BENCHMARK(BM_Memcpy64K);

// One code point (the concurrent-access resolution) per request, as an
// attribute change sends it, against the host's replay mode.
void BM_OneCodePointExchangesAgainstReplay(benchmark::State& state) {
  CONNECT_INFO& c = *setup().conn;
  tqztest::HostSim host;
  // The user and password must match those given to the system below.
  host.command(R"("cmd": "security", "level": 2, "users": {"benchuser": "Secret12"})");
  host.command(R"("cmd": "database", "replay": true)");
  PiCoSystem* system = nullptr;
  PiCoSystem::create(&system, host.address().c_str(), nullptr);
  system->setPortLookupMode(2);
  system->setUserID("benchuser");
  system->setPassword("Secret12");
  PiCoServerWorkQueue* queue = nullptr;
  // Leaving before the loop is allowed after SkipWithError, but the system is a raw pointer and
  // has to be destroyed by hand first.
  if (system->connect(4, &queue) != 0 || queue == nullptr) {
    state.SkipWithError("no connection to the simulated host");
    PiCoSystem::destroy(system);
    return;
  }
  c.attachServer(system, queue);
  for (auto _ : state) {
    odbcRqDs request(c);
    request.setHeader(0xE004, 0x1F80, 0x81000000u);
    request.addShort(0x3840, 1);
    request.makeSendable(request.parameters());
    odbcRpDsOptServerAttr reply(c);
    if (c.sendrecv(request, reply) != 0) {
      state.SkipWithError("exchange failed");
      // SkipWithError does not leave the loop by itself; break does, and still reaches the
      // clean-up below.
      break;
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
  // The shared connection outlives this benchmark, so it lets go of the system and queue before
  // they are destroyed.
  c.attachServer(nullptr, nullptr);
  PiCoSystem::destroy(system);
}
// Wall-clock time, because a thread waiting for the host uses little processor time and the rate
// would come out too high.
BENCHMARK(BM_OneCodePointExchangesAgainstReplay)->UseRealTime()->MinTime(2.0);

}  // namespace
