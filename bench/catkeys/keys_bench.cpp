// The SQLForeignKeys and SQLPrimaryKeys rebuilds of canned replies of 500
// and 5,000 rows: nanoseconds per row, and allocations per reply (every
// operator new of the process while the rebuild runs), which must not grow
// with the rows. The replies come from the simulated host's own encoder.
#include <string>

#include "catalog/rebuild_bench.hpp"
#include "odbccat_stmt.hpp"

namespace {

using rebuildbench::canned;
using rebuildbench::run;

constexpr const char* kEncoder = "tests/hostsim/hostsim/catkeys.py";

std::string foreignSpec(long rows) {
  // Two key columns repeated: rows / 2 copies.
  return R"x({"kind": "foreign", "repeat": )x" + std::to_string(rows / 2) +
         R"x(, "rows": [["LIB1", "PARENT", "ID", "LIB1", "CHILD", "PID", 1, 3, 0],
         ["LIB1", "P2", "B", "LIB1", "My Child", "X", 1, 2, 3]]})x";
}

std::string primarySpec(long rows) {
  return R"x({"kind": "primary", "repeat": )x" + std::to_string(rows / 2) +
         R"x(, "rows": [["LIB1", "P2", "B", 1], ["LIB1", "P2", "A", 2]]})x";
}

void BM_ForeignKeysRebuild(benchmark::State& state) {
  static std::vector<unsigned char> reply500 = canned(kEncoder, foreignSpec(500));
  static std::vector<unsigned char> reply5k = canned(kEncoder, foreignSpec(5000));
  run(state, state.range(0) == 500 ? reply500 : reply5k,
      [](STATEMENT_INFO& s) { return odbccat::buildForeignKeys(s); });
}
BENCHMARK(BM_ForeignKeysRebuild)->Arg(500)->Arg(5000)->Unit(benchmark::kMicrosecond);

void BM_PrimaryKeysRebuild(benchmark::State& state) {
  static std::vector<unsigned char> reply500 = canned(kEncoder, primarySpec(500));
  static std::vector<unsigned char> reply5k = canned(kEncoder, primarySpec(5000));
  run(state, state.range(0) == 500 ? reply500 : reply5k,
      [](STATEMENT_INFO& s) { return odbccat::buildPrimaryKeys(s); });
}
BENCHMARK(BM_PrimaryKeysRebuild)->Arg(500)->Arg(5000)->Unit(benchmark::kMicrosecond);

}  // namespace
