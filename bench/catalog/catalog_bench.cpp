// The SQLColumns and SQLStatistics rebuilds of canned replies of 1,000 and
// 10,000 rows: nanoseconds per row, and allocations per reply (every
// operator new of the process while the rebuild runs), which must not grow
// with the rows. The replies come from the simulated host's own encoder.
#include <string>

#include "catalog/rebuild_bench.hpp"
#include "odbccat_stmt.hpp"

namespace {

using rebuildbench::canned;
using rebuildbench::run;

constexpr const char* kEncoder = "tests/hostsim/hostsim/catalog.py";

std::string columnsSpec(long rows) {
  // Ten columns repeated: rows / 10 copies.
  return R"x({"request": "columns", "repeat": )x" + std::to_string(rows / 10) +
         R"x(, "columns": [["ID", "INTEGER", 1, null, 1], ["NAME", "VARCHAR(30)", 0, "none", 0],
         ["P", "DECIMAL(10,2)", 0, null, 0], ["F", "FLOAT(53)", 0, null, 0], ["T", "TIMESTAMP(6)", 0, null, 0],
         ["G", "GRAPHIC(10)", 0, null, 0], ["B", "BINCHAR(8)", 0, null, 0], ["D", "DATE", 0, null, 0],
         ["Q", "SMALLINT", 1, "0", 0], ["C", "CHAR(12)", 0, null, 0]]})x";
}

std::string indexesSpec(long rows) {
  return R"x({"request": "indexes", "repeat": )x" + std::to_string(rows / 2) +
         R"x(, "indexes": [["T1_NAME", "U", "NAME", 1], ["T1_NAME", "U", "QTY", 2]]})x";
}

void BM_ColumnsRebuild(benchmark::State& state) {
  static std::vector<unsigned char> reply1k = canned(kEncoder, columnsSpec(1000));
  static std::vector<unsigned char> reply10k = canned(kEncoder, columnsSpec(10000));
  run(state, state.range(0) == 1000 ? reply1k : reply10k,
      [](STATEMENT_INFO& s) { return odbccat::odbcColumnsExtended(s); });
}
BENCHMARK(BM_ColumnsRebuild)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_StatisticsRebuild(benchmark::State& state) {
  static std::vector<unsigned char> reply1k = canned(kEncoder, indexesSpec(1000));
  static std::vector<unsigned char> reply10k = canned(kEncoder, indexesSpec(10000));
  run(state, state.range(0) == 1000 ? reply1k : reply10k, [](STATEMENT_INFO& s) { return odbccat::odbcStatsExt(s); });
}
BENCHMARK(BM_StatisticsRebuild)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
