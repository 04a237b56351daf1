// One read of N rows in one mode, for counting the client's instructions
// under callgrind: only fetchLoop is measured (scripts/fetch_callgrind.sh
// collects from its entry to its exit). Prints the rows and the checksum.
//   fetch_rows bound|arrays|getdata N
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fetch_session.hpp"

// Not inlined: callgrind's collection is toggled at this function.
__attribute__((noinline)) fetchbench::Result fetchLoop(fetchbench::Session& s, fetchbench::Mode mode) {
  return s.read(mode);
}

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: fetch_rows bound|arrays|getdata rows\n");
    return 2;
  }
  const fetchbench::Mode mode = std::strcmp(argv[1], "arrays") == 0    ? fetchbench::Mode::Arrays
                                : std::strcmp(argv[1], "getdata") == 0 ? fetchbench::Mode::GetData
                                                                       : fetchbench::Mode::Bound;
  fetchbench::Session s(std::strtoull(argv[2], nullptr, 10));
  const fetchbench::Result r = fetchLoop(s, mode);
  std::printf("%llu %.6f\n", static_cast<unsigned long long>(r.rows), r.checksum);
  return r.rows == s.total() ? 0 : 1;
}
