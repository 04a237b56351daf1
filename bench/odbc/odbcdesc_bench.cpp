// Descriptors: ns per column building an implementation row descriptor from
// an SX data format of 10 and 200 columns, ns per row pointing the records at
// a block of fixed and of variable-length rows, and ns per SQLGetDescField.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "odbc_bench_frame.hpp"
#include "odbcdefines.hpp"
#include "odbcds_reply.hpp"
#include "odbchandle.hpp"

namespace {

// Writes big-endian, as the host sends: v = 0x3812 gives 00 00 38 12. The vector must already
// reach at + 4; nothing here grows it.
void put32(std::vector<unsigned char>& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<unsigned char>(v >> (24 - 8 * i));
}
void put16(std::vector<unsigned char>& b, std::size_t at, std::uint16_t v) {
  b[at] = static_cast<unsigned char>(v >> 8);
  b[at + 1] = static_cast<unsigned char>(v);
}

// An SX data format of n columns alternating INTEGER and VARCHAR(20), each
// named by an 8-byte variable item "COLnnnnn" in CCSID 37.
std::vector<unsigned char> sxFormat(std::uint32_t n) {
  // A 22-byte header, then the 48-byte entries, then the 16-byte name items: for 10 columns 22 +
  // 480 + 160 = 662 bytes. Fields not set below stay zero.
  std::vector<unsigned char> f(22 + 48 * n + 16 * n);
  put32(f, 0, static_cast<std::uint32_t>(f.size()));
  put16(f, 4, 0x3812);
  put32(f, 10, n);
  std::uint32_t row = 0;
  for (std::uint32_t i = 0; i < n; ++i) {
    const std::size_t e = 22 + 48 * i;
    const bool varchar = i % 2 == 1;
    put16(f, e + 2, varchar ? 449 : 496);
    // VARCHAR(20) takes a 2-byte length and 20 bytes of text, 22 in all.
    put32(f, e + 4, varchar ? 22 : 4);
    put16(f, e + 12, 37);
    row += varchar ? 22 : 4;
    const std::size_t item = 22 + 48 * n + 16 * i;
    // The name's offset counts from the column's own entry, not from the start of the format. With
    // 10 columns the first is 502 - 22 = 480 and the second 518 - 70 = 448.
    put32(f, e + 32, static_cast<std::uint32_t>(item - e));
    put32(f, e + 36, 16);
    put32(f, item, 16);
    put16(f, item + 4, 0x3840);
    // "COL" and five digits, in EBCDIC.
    const unsigned char col[] = {0xC3, 0xD6, 0xD3};
    std::memcpy(&f[item + 8], col, 3);
    std::uint32_t number = 10000 + i;
    // Digits are filled from the right: 10007 becomes F1 F0 F0 F0 F7. Starting at 10000 keeps five
    // digits for i up to 89999.
    for (int k = 4; k >= 0; --k, number /= 10) f[item + 11 + k] = static_cast<unsigned char>(0xF0 + number % 10);
  }
  put32(f, 18, row);
  return f;
}

struct Fixture {
  SQLHANDLE env, dbc, stmt;
  STATEMENT_INFO* s;
  Fixture() {
    odbcbench::start();
    env = odbcbench::newEnv();
    odbcapi::SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
    tqztest::allocOnUnopened(SQL_HANDLE_STMT, dbc, &stmt);
    std::lock_guard<odbcRecursiveLock> table(htoobj::fast_());
    int rc = 0;
    s = static_cast<STATEMENT_INFO*>(htoobj::resolve(handleValue(stmt), kKindStmt, rc));
    // Set by hand because no connection is opened to supply them; they are in place before
    // setConvPtrs runs.
    s->hostCCSID = 37;
    s->clientCodePage = 1208;
    s->setConvPtrs();
  }
  ~Fixture() {
    // Statement, connection, environment: a parent is freed after its children.
    odbcapi::SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    odbcapi::SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    odbcapi::SQLFreeHandle(SQL_HANDLE_ENV, env);
  }
};

void BM_BuildImplementationRowDescriptor(benchmark::State& state) {
  Fixture fx;
  const auto n = static_cast<std::uint32_t>(state.range(0));
  const auto format = sxFormat(n);
  for (auto _ : state) {
    benchmark::DoNotOptimize(fx.s->odbcDescBldDescrFromDtaFmtStrm(fx.s->impRowDesc, format.data(), nullptr));
  }
  // Rate and invert together give time divided by columns: 1,000 builds of 200 columns in 1 ms
  // show as 5 ns.
  state.counters["ns_per_column"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * n, benchmark::Counter::kIsRate |
                                                                          benchmark::Counter::kInvert);
}
BENCHMARK(BM_BuildImplementationRowDescriptor)->Arg(10)->Arg(200);

// 10 columns (5 INTEGER, 5 VARCHAR(20) holding 6 characters), 1,000 rows.
void BM_UpdateColumnInfoForFetch(benchmark::State& state) {
  Fixture fx;
  const bool variable = state.range(0) != 0;
  constexpr std::uint32_t kRows = 1000, kCols = 10;
  const auto format = sxFormat(kCols);
  fx.s->odbcDescBldDescrFromDtaFmtStrm(fx.s->impRowDesc, format.data(), nullptr);
  std::vector<unsigned char> data(26 + kRows * kCols * 2);
  std::size_t rowBytes = 0;
  if (variable) data.resize(data.size() + 8);
  for (std::uint32_t r = 0; r < kRows; ++r) {
    for (std::uint32_t c = 0; c < kCols; ++c) {
      const bool varchar = c % 2 == 1;
      // A fixed row gives each VARCHAR its full 22 bytes, a variable one 2 + 6 = 8. Rows are 5 * 4
      // + 5 * 22 = 130 or 5 * 4 + 5 * 8 = 60 bytes.
      const std::size_t bytes = varchar ? (variable ? 8 : 22) : 4;
      std::vector<unsigned char> v(bytes);
      if (varchar) v[1] = 6;
      data.insert(data.end(), v.begin(), v.end());
      rowBytes += bytes;
    }
  }
  // The total is known once the rows are in: 26 + 20,000 + 130,000 = 150,026 bytes for the fixed
  // form.
  put32(data, 0, static_cast<std::uint32_t>(data.size()));
  put16(data, 4, 0x380E);
  put32(data, 10, kRows);
  put16(data, 14, 2);
  put16(data, 16, kCols);
  ParameterPointers pp;
  pp.replyLength = static_cast<std::uint32_t>(40 + data.size());
  pp.reply.reset(new unsigned char[pp.replyLength]());
  pp.reply[21] = variable ? 0x01 : 0x00;
  std::memcpy(pp.reply.get() + 40, data.data(), data.size());
  // Points into the buffer that pp.reply owns, 40 bytes past its start, so pp has to outlive the
  // loop that uses it.
  pp.resultData = pp.reply.get() + 40;
  for (auto _ : state) {
    benchmark::DoNotOptimize(fx.s->impRowDesc.updateColumnInfoForFetch(pp));
  }
  state.counters["ns_per_row"] = benchmark::Counter(static_cast<double>(state.iterations()) * kRows,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  (void)rowBytes;
}
BENCHMARK(BM_UpdateColumnInfoForFetch)->Arg(0)->Arg(1);

void BM_SQLGetDescField(benchmark::State& state) {
  Fixture fx;
  char buffer[8];
  // Binding column 1 gives the descriptor a record 1 for the loop to read.
  fx.s->appRowDesc.bindCol(1, SQL_C_CHAR, buffer, sizeof buffer, nullptr, 0, fx.s->errList);
  const SQLHDESC ard = toHandle(fx.s->appRowDesc.handle);
  SQLSMALLINT type = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(odbcapi::cow_SQLGetDescField(ard, 1, SQL_DESC_TYPE, &type, 0, nullptr));
  }
}
BENCHMARK(BM_SQLGetDescField);

}  // namespace
