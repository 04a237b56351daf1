// The library-list normaliser: never writes past the list, never grows it,
// leaves no leading blank and no run of separators outside quotes, and a
// normalised list stays as it is.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "odbckwd.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<char> buffer(data, data + size);
  const std::size_t n = scrubLibraryList(buffer.data(), size, size);
  if (n > size) std::abort();
  const std::string once(buffer.data(), n);
  if (!once.empty() && once[0] == ' ') std::abort();
  bool quoted = false;
  for (std::size_t i = 0; i < once.size(); ++i) {
    if (once[i] == '"') quoted = !quoted;
    if (quoted) {
      if (once[i] == ' ') std::abort();
      continue;
    }
    if (i > 0 && once[i] == ' ' && (once[i - 1] == ' ' || once[i - 1] == ',')) std::abort();
    if (once[i] == ',' && i != 0) std::abort();
  }
  std::vector<char> again(once.begin(), once.end());
  again.push_back('\0');
  const std::size_t m = scrubLibraryList(again.data(), once.size(), again.size());
  if (std::string(again.data(), m) != once || again[m] != '\0') std::abort();
  return 0;
}
