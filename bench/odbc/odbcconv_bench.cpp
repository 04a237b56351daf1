// ns per value of the conversion dispatch and its helpers: fixed-width host
// integers through odbcConvSQLtoC against a bare byte swap, numeric text
// through odbcconv::Number against std::from_chars, and packed(15,2) to
// text. Counters: "allocs" is heap allocations per value (expected 0);
// "instr" is instructions per value where the machine lets a process count
// its own (perf events), absent elsewhere.
#include <benchmark/benchmark.h>
#include <iconv.h>
#include <linux/perf_event.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>

#include "odbc_bench_frame.hpp"
#include "odbcconv.hpp"
#include "odbcconv_number.hpp"
#include "odbcconv_numtext.hpp"
#include "odbcconv_packed.hpp"
#include "odbcdefines.hpp"
#include "odbchandle.hpp"
#include "odbcstmt.hpp"
#include "tqzdbconv.h"

namespace {
// Counts calls of the replaced operator new below, for the whole process; measure() reports
// differences, so what start-up allocated does not matter. Constant initialisation makes it usable
// by the std::string constants further down, which allocate before main.
std::atomic<long> allocations{0};
void* allocate(std::size_t n) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  // malloc(0) may return null, which would look like exhaustion here, so a request for zero bytes
  // asks for one.
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
}  // namespace

// Replacing the global operators lets the count include allocations made inside library code that
// uses new. Memory taken straight from malloc, as C code does, is not counted.
void* operator new(std::size_t n) { return allocate(n); }
void* operator new[](std::size_t n) { return allocate(n); }
// These forms of delete end in free because the memory came from malloc in allocate().
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

// User-space instructions of this thread, when the machine has the counter.
class InstructionCounter {
 public:
  InstructionCounter() {
    perf_event_attr attr{};
    attr.type = PERF_TYPE_HARDWARE;
    attr.size = sizeof attr;
    attr.config = PERF_COUNT_HW_INSTRUCTIONS;
    // Leaving out kernel and hypervisor work makes the figure that of user code alone, and asks
    // for less privilege than a full count.
    attr.exclude_kernel = 1;
    attr.exclude_hv = 1;
    // Pid 0 and cpu -1 follow the calling thread on whichever processor it runs; group -1 makes
    // the counter stand alone. It counts from the moment it is opened, since attr.disabled stays
    // 0. On refusal the result is -1 and the class works on as unavailable.
    fd_ = static_cast<int>(syscall(SYS_perf_event_open, &attr, 0, -1, -1, 0));
  }
  ~InstructionCounter() {
    if (fd_ >= 0) close(fd_);
  }
  bool available() const { return fd_ >= 0; }
  std::uint64_t read() const {
    std::uint64_t v = 0;
    // The :: is needed, as the member read() hides the system call. A failed or short read gives
    // 0.
    if (fd_ >= 0 && ::read(fd_, &v, sizeof v) != sizeof v) v = 0;
    return v;
  }

 private:
  int fd_ = -1;
};

// Runs body once per iteration and adds the counters.
template <class Body>
void measure(benchmark::State& state, Body body) {
  // The unmeasured call takes one-time costs such as a converter lookup, which would otherwise
  // appear as a fraction of an allocation per value.
  body();  // first use outside the measurement
  InstructionCounter counter;
  const long allocsBefore = allocations.load();
  // The instruction count is read last before the loop and first after it, to keep the bookkeeping
  // out of the span. The loop's own few instructions stay in.
  const std::uint64_t instrBefore = counter.read();
  for (auto _ : state) body();
  const std::uint64_t instrAfter = counter.read();
  // kAvgIterations divides by the iteration count: 3,000 allocations over 1,000 iterations show as
  // 3.
  state.counters["allocs"] =
      benchmark::Counter(static_cast<double>(allocations.load() - allocsBefore), benchmark::Counter::kAvgIterations);
  // With no counter the column is left out, so that a 0 is not taken for a measurement.
  if (counter.available()) {
    state.counters["instr"] =
        benchmark::Counter(static_cast<double>(instrAfter - instrBefore), benchmark::Counter::kAvgIterations);
  }
}

// A statement of an unconnected connection: the conversions need no host.
STATEMENT_INFO& statement() {
  // Built on first use and then shared by the benchmarks here that need a statement. The handles
  // are never freed, so the reference stays good while the benchmarks run; the price is that state
  // left on the statement, such as diagnostic records, carries over to the next call.
  static STATEMENT_INFO* s = [] {
    odbcbench::start();
    SQLHANDLE env = odbcbench::newEnv();
    SQLHANDLE dbc = SQL_NULL_HANDLE, stmt = SQL_NULL_HANDLE;
    odbcapi::SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
    tqztest::allocOnUnopened(SQL_HANDLE_STMT, dbc, &stmt);
    // The handle table is locked while the handle is turned into a pointer. The lock ends with the
    // lambda, and the pointer outlives it because nothing here frees the statement.
    std::lock_guard<odbcRecursiveLock> table(htoobj::fast_());
    int rc = 0;
    return static_cast<STATEMENT_INFO*>(htoobj::resolve(handleValue(stmt), kKindNone, rc));
  }();
  return *s;
}

void fixedWidth(benchmark::State& state, std::int16_t hostType, std::int16_t cType, SQLLEN width) {
  STATEMENT_INFO& st = statement();
  COLUMN_INFO host, app;
  // Host integers are big-endian, and the high first byte makes the value negative at each width:
  // 4 bytes read 0x81020304, which is -2130574588, and 2 bytes read 0x8102, which is -32510.
  const unsigned char source[8] = {0x81, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08};
  unsigned char target[8];
  SQLLEN out = 0;
  measure(state, [&] {
    benchmark::DoNotOptimize(odbcConvSQLtoC(st, hostType, cType, source, target, width, width, host, app, out));
    // Makes the compiler treat target as read elsewhere, so the stores into it cannot be dropped.
    benchmark::ClobberMemory();
  });
}

void BM_Dispatch_INTEGER_to_SLONG(benchmark::State& state) { fixedWidth(state, 496, SQL_C_SLONG, 4); }
BENCHMARK(BM_Dispatch_INTEGER_to_SLONG);
void BM_Dispatch_SMALLINT_to_SSHORT(benchmark::State& state) { fixedWidth(state, 500, SQL_C_SSHORT, 2); }
BENCHMARK(BM_Dispatch_SMALLINT_to_SSHORT);
void BM_Dispatch_BIGINT_to_SBIGINT(benchmark::State& state) { fixedWidth(state, 492, SQL_C_SBIGINT, 8); }
BENCHMARK(BM_Dispatch_BIGINT_to_SBIGINT);

// What the same value costs without the dispatch: load, swap, store.
void BM_BareByteSwap32(benchmark::State& state) {
  // The first four bytes of the source in fixedWidth, so the two timings differ by the dispatch
  // and not by the data.
  unsigned char source[4] = {0x81, 0x02, 0x03, 0x04};
  unsigned char target[4];
  measure(state, [&] {
    // Hides the constant from the optimiser; otherwise the swap could be done at compile time and
    // the loop would time a store.
    benchmark::DoNotOptimize(source);
    std::uint32_t v;
    std::memcpy(&v, source, 4);
    v = __builtin_bswap32(v);
    std::memcpy(target, &v, 4);
    benchmark::ClobberMemory();
  });
}
BENCHMARK(BM_BareByteSwap32);

const char kDecimalText[] = "1234567890123";

void BM_NumberParseToLongLong(benchmark::State& state) {
  char text[sizeof kDecimalText];
  std::memcpy(text, kDecimalText, sizeof text);
  measure(state, [&] {
    benchmark::DoNotOptimize(text);  // the text is read afresh each time
    // A new Number for each value, so no parse starts from the result of the one before.
    odbcconv::Number n;
    n.parse(text);
    benchmark::DoNotOptimize(static_cast<long long>(n));
  });
}
BENCHMARK(BM_NumberParseToLongLong);

void BM_FromChars(benchmark::State& state) {
  char text[sizeof kDecimalText];
  std::memcpy(text, kDecimalText, sizeof text);
  measure(state, [&] {
    benchmark::DoNotOptimize(text);
    long long v = 0;
    // from_chars takes an end pointer and needs no terminator, so the trailing zero byte is left
    // out: 14 - 1 = 13 digits.
    std::from_chars(text, text + sizeof text - 1, v);
    benchmark::DoNotOptimize(v);
  });
}
BENCHMARK(BM_FromChars);

const unsigned char kPacked[8] = {0x01, 0x23, 0x45, 0x67, 0x89, 0x01, 0x23, 0x4C};  // 1234567890123.45

void BM_PackedToText(benchmark::State& state) {
  char text[odbcconv::decimalTextSize(15, 2)];
  measure(state, [&] {
    benchmark::DoNotOptimize(kPacked);
    benchmark::DoNotOptimize(odbcconv::packedToChar(kPacked, text, sizeof text, sizeof kPacked, 2));
    benchmark::ClobberMemory();
  });
}
BENCHMARK(BM_PackedToText);

// The same into an application's SQL_C_CHAR buffer with the driver's cut rule.
void BM_PackedToCharBuffer(benchmark::State& state) {
  STATEMENT_INFO& st = statement();
  char text[odbcconv::decimalTextSize(15, 2)];
  unsigned char target[32];
  SQLLEN out = 0;
  measure(state, [&] {
    benchmark::DoNotOptimize(kPacked);
    const std::size_t n = odbcconv::packedToChar(kPacked, text, sizeof text, sizeof kPacked, 2);
    // Two steps: the packed field becomes text in a scratch buffer, then n characters of it are
    // put into the target under the cut rule. A sign, 13 digits, a point and 2 digits make 17
    // characters at most, so 32 bytes leave nothing to cut.
    benchmark::DoNotOptimize(odbcconv::numericTextToC(st, text, n, false, target, sizeof target, out));
    benchmark::ClobberMemory();
  });
}
BENCHMARK(BM_PackedToCharBuffer);

void BM_SnprintfOfTheSameValue(benchmark::State& state) {
  char text[32];
  long long whole = 1234567890123LL;
  long long cents = 45;
  measure(state, [&] {
    benchmark::DoNotOptimize(whole);
    benchmark::DoNotOptimize(std::snprintf(text, sizeof text, "%lld.%02lld", whole, cents));
    benchmark::ClobberMemory();
  });
}
BENCHMARK(BM_SnprintfOfTheSameValue);

// Host values through odbcConvSQLtoC into the C types applications fetch
// most, beside what a bare C library step of the same kind costs.
void dispatched(benchmark::State& state, std::int16_t hostType, std::int16_t cType, const unsigned char* source,
                SQLLEN sourceLength, SQLLEN targetLength, std::int16_t scale) {
  STATEMENT_INFO& st = statement();
  COLUMN_INFO host, app;
  host.scale = scale;
  host.ccsid = 37;
  app.precision = 38;
  app.scale = 2;
  unsigned char target[400];
  SQLLEN out = 0;
  measure(state, [&] {
    benchmark::DoNotOptimize(source);
    benchmark::DoNotOptimize(
        odbcConvSQLtoC(st, hostType, cType, source, target, sourceLength, targetLength, host, app, out));
    // A conversion that warns adds a record to the shared statement. Clearing inside the body
    // keeps the list from growing over the iterations, and its cost is part of the figure.
    st.errList.yesclear();
    benchmark::ClobberMemory();
  });
}

const unsigned char kInteger[4] = {0x81, 0x02, 0x03, 0x04};
// 123456789012.00: an integer target takes it without a warning (a warning
// costs its diagnostic record, which the SBIGINT row would measure instead).
const unsigned char kPackedWhole[8] = {0x01, 0x23, 0x45, 0x67, 0x89, 0x01, 0x20, 0x0C};
const unsigned char kDouble[8] = {0x40, 0x93, 0x4A, 0x45, 0x84, 0xF4, 0xC6, 0xE7};  // 1234.5678
// 2024-01-02-03.04.05.123456 in EBCDIC
const unsigned char kTimestamp[26] = {0xF2, 0xF0, 0xF2, 0xF4, 0x60, 0xF0, 0xF1, 0x60, 0xF0, 0xF2, 0x60, 0xF0, 0xF3,
                                      0x4B, 0xF0, 0xF4, 0x4B, 0xF0, 0xF5, 0x4B, 0xF1, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6};
// 63 digits, scale 2: the longest packed field a host sends.
const unsigned char kPacked63[32] = {0x12, 0x34, 0x56, 0x78, 0x90, 0x12, 0x34, 0x56, 0x78, 0x90, 0x12,
                                     0x34, 0x56, 0x78, 0x90, 0x12, 0x34, 0x56, 0x78, 0x90, 0x12, 0x34,
                                     0x56, 0x78, 0x90, 0x12, 0x34, 0x56, 0x78, 0x90, 0x12, 0x3D};

void BM_Dispatch_INTEGER_to_CHAR(benchmark::State& state) {
  dispatched(state, 496, SQL_C_CHAR, kInteger, 4, 32, 0);
}
BENCHMARK(BM_Dispatch_INTEGER_to_CHAR);
void BM_Dispatch_PACKED_15_2_to_CHAR(benchmark::State& state) {
  dispatched(state, 484, SQL_C_CHAR, kPacked, sizeof kPacked, 32, 2);
}
BENCHMARK(BM_Dispatch_PACKED_15_2_to_CHAR);
void BM_Dispatch_PACKED_15_2_to_DOUBLE(benchmark::State& state) {
  dispatched(state, 484, SQL_C_DOUBLE, kPacked, sizeof kPacked, 8, 2);
}
BENCHMARK(BM_Dispatch_PACKED_15_2_to_DOUBLE);
void BM_Dispatch_PACKED_15_2_to_NUMERIC(benchmark::State& state) {
  // 19 is the size of SQL_NUMERIC_STRUCT: precision, scale and sign of one byte each and 16 bytes
  // of value.
  dispatched(state, 484, SQL_C_NUMERIC, kPacked, sizeof kPacked, 19, 2);
}
BENCHMARK(BM_Dispatch_PACKED_15_2_to_NUMERIC);
void BM_Dispatch_PACKED_15_2_to_SBIGINT(benchmark::State& state) {
  dispatched(state, 484, SQL_C_SBIGINT, kPackedWhole, sizeof kPackedWhole, 8, 2);
}
BENCHMARK(BM_Dispatch_PACKED_15_2_to_SBIGINT);
void BM_Dispatch_PACKED_63_2_to_CHAR(benchmark::State& state) {
  // 63 digits at scale 2 need a sign, 61 digits, a point and 2 digits, 65 characters in all, which
  // 80 bytes hold with the terminator.
  dispatched(state, 484, SQL_C_CHAR, kPacked63, sizeof kPacked63, 80, 2);
}
BENCHMARK(BM_Dispatch_PACKED_63_2_to_CHAR);
void BM_Dispatch_DOUBLE_to_CHAR(benchmark::State& state) {
  dispatched(state, 480, SQL_C_CHAR, kDouble, 8, 32, 0);
}
BENCHMARK(BM_Dispatch_DOUBLE_to_CHAR);
void BM_Dispatch_TIMESTAMP_to_TYPE_TIMESTAMP(benchmark::State& state) {
  // 16 is the size of SQL_TIMESTAMP_STRUCT: six 2-byte fields and a 4-byte fraction. Scale 6
  // matches the six fraction digits of the source.
  dispatched(state, 392, SQL_C_TYPE_TIMESTAMP, kTimestamp, sizeof kTimestamp, 16, 6);
}
BENCHMARK(BM_Dispatch_TIMESTAMP_to_TYPE_TIMESTAMP);

void BM_SnprintfOfADouble(benchmark::State& state) {
  char text[32];
  double v = 1234.5678;
  measure(state, [&] {
    benchmark::DoNotOptimize(v);
    benchmark::DoNotOptimize(std::snprintf(text, sizeof text, "%.17G", v));
    benchmark::ClobberMemory();
  });
}
BENCHMARK(BM_SnprintfOfADouble);

void BM_ToCharsOfADouble(benchmark::State& state) {
  char text[32];
  double v = 1234.5678;
  measure(state, [&] {
    benchmark::DoNotOptimize(v);
    // to_chars without a precision writes the shortest text that reads back as the same double,
    // here the 9 characters 1234.5678.
    benchmark::DoNotOptimize(std::to_chars(text, text + sizeof text, v).ptr);
    benchmark::ClobberMemory();
  });
}
BENCHMARK(BM_ToCharsOfADouble);

void BM_StrtodOfPackedText(benchmark::State& state) {
  char text[] = "1234567890123.45";
  measure(state, [&] {
    benchmark::DoNotOptimize(text);
    benchmark::DoNotOptimize(std::strtod(text, nullptr));
  });
}
BENCHMARK(BM_StrtodOfPackedText);

// ---- Host text ----

// "HELLO WORLD 12345678" in CCSID 37: a CHAR(20) value.
const unsigned char kChar20[20] = {0xC8, 0xC5, 0xD3, 0xD3, 0xD6, 0x40, 0xE6, 0xD6, 0xD9, 0xD3,
                                   0xC4, 0x40, 0xF1, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7, 0xF8};
// "12345.67" in CCSID 37.
const unsigned char kNumberText[8] = {0xF1, 0xF2, 0xF3, 0xF4, 0xF5, 0x4B, 0xF6, 0xF7};

// The host column keeps its converter: the first call looks it up, the
// measured ones reuse it.
void charText(benchmark::State& state, std::int16_t cType, std::uint16_t appCcsid) {
  STATEMENT_INFO& st = statement();
  COLUMN_INFO host, app;
  host.sqlType = 452;
  host.ccsid = 37;
  app.cType = cType;
  app.ccsid = appCcsid;
  unsigned char target[64];
  SQLLEN out = 0;
  measure(state, [&] {
    // host lives across iterations to keep its converter, so the count of bytes already returned
    // has to be reset by hand; each call then starts a value and does not continue one.
    host.bytesReturned = 0;
    benchmark::DoNotOptimize(odbcConvSQLtoC(st, 452, cType, kChar20, target, sizeof kChar20, sizeof target, host,
                                            app, out));
    benchmark::ClobberMemory();
  });
}

void BM_Dispatch_CHAR20_37_to_CHAR(benchmark::State& state) { charText(state, SQL_C_CHAR, 1208); }
BENCHMARK(BM_Dispatch_CHAR20_37_to_CHAR);
void BM_Dispatch_CHAR20_37_to_WCHAR(benchmark::State& state) { charText(state, SQL_C_WCHAR, 1202); }
BENCHMARK(BM_Dispatch_CHAR20_37_to_WCHAR);

// glibc iconv of the same 20 bytes, its descriptor opened once.
void iconvText(benchmark::State& state, const char* to) {
  // iconv_open takes the target encoding first and the source second.
  iconv_t cd = iconv_open(to, "CP037");
  char target[64];
  measure(state, [&] {
    // iconv advances both pointers and lowers both counts, so they are set again for each call;
    // without that the second call would find no input left. The cast is for iconv's signature,
    // and the input is not written.
    char* in = const_cast<char*>(reinterpret_cast<const char*>(kChar20));
    std::size_t inLeft = sizeof kChar20;
    char* out = target;
    std::size_t outLeft = sizeof target;
    benchmark::DoNotOptimize(iconv(cd, &in, &inLeft, &out, &outLeft));
    benchmark::ClobberMemory();
  });
  iconv_close(cd);
}
void BM_Iconv_CP037_to_UTF8(benchmark::State& state) { iconvText(state, "UTF-8"); }
BENCHMARK(BM_Iconv_CP037_to_UTF8);
void BM_Iconv_CP037_to_UTF16LE(benchmark::State& state) { iconvText(state, "UTF-16LE"); }
BENCHMARK(BM_Iconv_CP037_to_UTF16LE);

// Numeric host text. '12345.67' into SQL_C_SLONG drops a fraction: its 01S07
// record is what allocates, and is cleared each time as the statement layer
// clears a row's records; '1234567' has none.
const unsigned char kWholeText[7] = {0xF1, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7};

void charNumber(benchmark::State& state, std::int16_t cType, const unsigned char* text, SQLLEN length) {
  STATEMENT_INFO& st = statement();
  COLUMN_INFO host, app;
  host.sqlType = 452;
  host.ccsid = 37;
  unsigned char target[8];
  SQLLEN out = 0;
  measure(state, [&] {
    host.bytesReturned = 0;  // a new value, as the statement layer starts each one
    // The target length is 8 for SQL_C_DOUBLE and 4 for everything else, which fits SQL_C_SLONG.
    // Another C type of a different size needs its own case.
    benchmark::DoNotOptimize(
        odbcConvSQLtoC(st, 452, cType, text, target, length, cType == SQL_C_DOUBLE ? 8 : 4, host, app, out));
    st.errList.yesclear();
    benchmark::ClobberMemory();
  });
}
void BM_Dispatch_CHARtext_to_DOUBLE(benchmark::State& state) {
  charNumber(state, SQL_C_DOUBLE, kNumberText, sizeof kNumberText);
}
BENCHMARK(BM_Dispatch_CHARtext_to_DOUBLE);
void BM_Dispatch_CHARtext_to_SLONG(benchmark::State& state) {
  charNumber(state, SQL_C_SLONG, kNumberText, sizeof kNumberText);
}
BENCHMARK(BM_Dispatch_CHARtext_to_SLONG);
void BM_Dispatch_CHARwhole_to_SLONG(benchmark::State& state) {
  charNumber(state, SQL_C_SLONG, kWholeText, sizeof kWholeText);
}
BENCHMARK(BM_Dispatch_CHARwhole_to_SLONG);

void BM_Strtod(benchmark::State& state) {
  char text[] = "12345.67";
  measure(state, [&] {
    benchmark::DoNotOptimize(text);
    benchmark::DoNotOptimize(std::strtod(text, nullptr));
  });
}
BENCHMARK(BM_Strtod);

void BM_Dispatch_DECFLOAT16_to_CHAR(benchmark::State& state) {
  STATEMENT_INFO& st = statement();
  unsigned char value[8];
  const char text[] = "12345.67";
  // The field is made once, outside the measurement, from the 8 characters of the text without its
  // terminator; the loop then converts that same field each time.
  tqzDbConvDecFloat(1, 996, sizeof text - 1, sizeof value, text, value, nullptr, 0, 0, 0);
  COLUMN_INFO host, app;
  host.sqlType = 996;
  host.length = 8;
  unsigned char target[32];
  SQLLEN out = 0;
  measure(state, [&] {
    benchmark::DoNotOptimize(odbcConvSQLtoC(st, 996, SQL_C_CHAR, value, target, sizeof value, sizeof target, host,
                                            app, out));
    benchmark::ClobberMemory();
  });
}
BENCHMARK(BM_Dispatch_DECFLOAT16_to_CHAR);

}  // namespace

// Application values through odbcConvCtoSQL into the host fields parameters
// fill most, beside glibc iconv of the same text.
namespace {

// forgetConverter: the host column drops its converter before each value,
// so every value looks one up again (the cost the kept converter saves).
void sent(benchmark::State& state, std::int16_t cType, std::int16_t hostType, const void* source,
          SQLLEN sourceLength, SQLLEN targetLength, std::int16_t precision, std::int16_t scale,
          bool forgetConverter = false) {
  STATEMENT_INFO& st = statement();
  COLUMN_INFO host, app;
  host.precision = precision;
  host.scale = scale;
  host.ccsid = 37;
  host.sqlType = hostType;
  app.ccsid = 1208;
  app.cType = cType;
  unsigned char target[320];
  SQLLEN out = 0;
  const auto* bytes = static_cast<const unsigned char*>(source);
  measure(state, [&] {
    benchmark::DoNotOptimize(bytes);
    // Just the pointer is dropped, so this call has to find the converter again; the column's
    // other settings stay.
    if (forgetConverter) host.toHostConverter = nullptr;
    benchmark::DoNotOptimize(
        odbcConvCtoSQL(st, cType, hostType, bytes, target, sourceLength, targetLength, app, host, out));
    st.errList.yesclear();
    benchmark::ClobberMemory();
  });
}

const char kParamDecimal[] = "12345.67";
const char kText20[] = "Parameter text of 20";

}  // namespace

void BM_CtoSQL_CHAR_to_PACKED_15_2(benchmark::State& state) {
  // A packed field of 15 digits and a sign nibble fills (15 + 1) / 2 = 8 bytes, the target length
  // passed here.
  sent(state, SQL_C_CHAR, 484, kParamDecimal, 8, 8, 15, 2);
}
BENCHMARK(BM_CtoSQL_CHAR_to_PACKED_15_2);
void BM_CtoSQL_CHAR_to_INTEGER(benchmark::State& state) { sent(state, SQL_C_CHAR, 496, "1234567", 7, 4, 0, 0); }
BENCHMARK(BM_CtoSQL_CHAR_to_INTEGER);
void BM_CtoSQL_CHAR20_to_CHAR20_CCSID37(benchmark::State& state) {
  sent(state, SQL_C_CHAR, 452, kText20, 20, 20, 0, 0);
}
BENCHMARK(BM_CtoSQL_CHAR20_to_CHAR20_CCSID37);
void BM_CtoSQL_CHAR20_to_CHAR20_CCSID37_LookupPerValue(benchmark::State& state) {
  sent(state, SQL_C_CHAR, 452, kText20, 20, 20, 0, 0, true);
}
BENCHMARK(BM_CtoSQL_CHAR20_to_CHAR20_CCSID37_LookupPerValue);
// The longest text the number record takes, as text and as a number.
const std::string kText318(318, '7');
// 2 + 316 = 318 characters. The leading "0." keeps the value below 1; 318 whole digits would be
// about 7.8e317, above the largest double of about 1.8e308.
const std::string kNumber318 = "0." + std::string(316, '7');
void BM_CtoSQL_CHAR318_to_CHAR318_CCSID37(benchmark::State& state) {
  sent(state, SQL_C_CHAR, 452, kText318.data(), 318, 318, 0, 0);
}
BENCHMARK(BM_CtoSQL_CHAR318_to_CHAR318_CCSID37);
void BM_CtoSQL_CHAR318_to_FLOAT8(benchmark::State& state) {
  sent(state, SQL_C_CHAR, 480, kNumber318.data(), 318, 8, 0, 0);
}
BENCHMARK(BM_CtoSQL_CHAR318_to_FLOAT8);
void BM_CtoSQL_TYPE_TIMESTAMP_to_TIMESTAMP(benchmark::State& state) {
  // The fraction counts nanoseconds, so 123456000 is .123456 seconds. The 26-character host
  // timestamp has six fraction digits, so none is lost.
  const SQL_TIMESTAMP_STRUCT ts{2024, 2, 29, 10, 20, 30, 123456000};
  sent(state, SQL_C_TYPE_TIMESTAMP, 392, &ts, sizeof ts, 26, 0, 0);
}
BENCHMARK(BM_CtoSQL_TYPE_TIMESTAMP_to_TIMESTAMP);
void BM_Iconv_UTF8_to_CP037(benchmark::State& state) {
  iconv_t cd = iconv_open("CP037", "UTF-8");
  char out[32];
  measure(state, [&] {
    char* in = const_cast<char*>(kText20);
    std::size_t inLeft = 20;
    char* o = out;
    std::size_t outLeft = sizeof out;
    benchmark::DoNotOptimize(iconv(cd, &in, &inLeft, &o, &outLeft));
    benchmark::ClobberMemory();
  });
  iconv_close(cd);
}
BENCHMARK(BM_Iconv_UTF8_to_CP037);

// Application numbers through odbcConvCtoSQL, beside the bare steps they
// build on (BM_BareByteSwap32, BM_ToCharsOfADouble, BM_SnprintfOfADouble and
// the integer text below).
namespace {
// With its sign this is 11 characters, which fills the CHAR(11) target below exactly.
const std::int32_t kParamSlong = -1234567890;
// Three decimals, so the packed(15,2) target below cannot hold the last one.
const double kParamDouble = 12345.678;
// The value bytes run from the lowest to the highest: 0x01B69B4BA630F34E is 123456789012345678,
// and scale 5 puts the point before the last five digits. Sign 1 is positive.
const SQL_NUMERIC_STRUCT kParamNumeric{31, 5, 1, {0x4E, 0xF3, 0x30, 0xA6, 0x4B, 0x9B, 0xB6, 0x01}};  // 1234567890123.45678
}  // namespace

void BM_CtoSQL_SLONG_to_INTEGER(benchmark::State& state) {
  sent(state, SQL_C_SLONG, 496, &kParamSlong, 4, 4, 0, 0);
}
BENCHMARK(BM_CtoSQL_SLONG_to_INTEGER);
void BM_CtoSQL_SLONG_to_CHAR11_CCSID37(benchmark::State& state) {
  sent(state, SQL_C_SLONG, 452, &kParamSlong, 4, 11, 0, 0);
}
BENCHMARK(BM_CtoSQL_SLONG_to_CHAR11_CCSID37);
void BM_CtoSQL_DOUBLE_to_FLOAT8(benchmark::State& state) {
  sent(state, SQL_C_DOUBLE, 480, &kParamDouble, 8, 8, 0, 0);
}
BENCHMARK(BM_CtoSQL_DOUBLE_to_FLOAT8);
void BM_CtoSQL_DOUBLE_to_PACKED_15_2(benchmark::State& state) {
  sent(state, SQL_C_DOUBLE, 484, &kParamDouble, 8, 8, 15, 2);
}
BENCHMARK(BM_CtoSQL_DOUBLE_to_PACKED_15_2);
void BM_CtoSQL_NUMERIC_to_PACKED_31_5(benchmark::State& state) {
  // (31 + 1) / 2 = 16 bytes hold 31 digits and the sign.
  sent(state, SQL_C_NUMERIC, 484, &kParamNumeric, sizeof kParamNumeric, 16, 31, 5);
}
BENCHMARK(BM_CtoSQL_NUMERIC_to_PACKED_31_5);
void BM_ToCharsOfAnInt(benchmark::State& state) {
  std::int32_t v = kParamSlong;
  char text[16];
  measure(state, [&] {
    benchmark::DoNotOptimize(v);
    benchmark::DoNotOptimize(std::to_chars(text, text + sizeof text, v).ptr);
    benchmark::ClobberMemory();
  });
}
BENCHMARK(BM_ToCharsOfAnInt);
void BM_SnprintfOfAnInt(benchmark::State& state) {
  std::int32_t v = kParamSlong;
  char text[16];
  measure(state, [&] {
    benchmark::DoNotOptimize(v);
    // The cast makes the argument match %ld, as std::int32_t need not be long. The result, 11
    // characters and a terminator, fits the 16 bytes.
    benchmark::DoNotOptimize(std::snprintf(text, sizeof text, "%ld", static_cast<long>(v)));
    benchmark::ClobberMemory();
  });
}
BENCHMARK(BM_SnprintfOfAnInt);
