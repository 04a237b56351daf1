// Feeds arbitrary bytes to the message-file parser as a whole file and asks
// for texts at the edges of blocks and at numbers taken from the input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "nls/mriPeImage.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // An exact-size copy, so a read one byte past the file is caught.
  std::unique_ptr<unsigned char[]> file(new unsigned char[size ? size : 1]);
  if (size != 0) std::memcpy(file.get(), data, size);
  tqz::nls::mri::StringTables where;
  if (!tqz::nls::mri::locateStringTables(file.get(), size, where)) return 0;
  unsigned int ids[] = {0, 1, 15, 16, 31, 32, 955, 2003, 65535, 0xffffffffu, 0};
  if (size >= 2) ids[10] = file[size - 2] | file[size - 1] << 8;
  for (unsigned int id : ids) {
    const unsigned char* units = nullptr;
    std::size_t count = 0;
    if (tqz::nls::mri::findText(file.get(), size, where, id, &units, &count)) {
      if (units < file.get() || units + 2 * count > file.get() + size) std::abort();
    }
  }
  return 0;
}
