#include "frame/odbcutil.hpp"

#include <vector>

#include "platform/constant_init.hpp"
#include "platform/lasting.hpp"

// Never destroyed while the process ends (a call may read a message then);
// the driver's unload frees what it holds.
TQZ_NO_DESTROY TQZ_CONSTINIT tqz::Lasting<PiNlStrFile> OD_MsgFileObject("tqzodmsg.dll");

namespace odbcutil {

std::string messageText(unsigned int id, std::size_t maxBytes) {
  std::vector<char> buffer(maxBytes + 1);
  unsigned long n = OD_MsgFile.gets(id, buffer.data(), static_cast<unsigned long>(buffer.size()));
  return std::string(buffer.data(), n < buffer.size() ? n : buffer.size() - 1);
}

bool catalogPresent() {
  OD_MsgFile.loadup();
  return OD_MsgFile.hModule() != nullptr;
}

}  // namespace odbcutil
