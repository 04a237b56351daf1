// The shared pieces of the communication C interface's frame and its three
// exported helpers.
#include "capi/tqzco_frame.hpp"

#include <cstdint>
#include <string>

#include "base/service/PiSvLogMessage.hpp"
#include "nls/PiNlStrFile.hpp"

void logMessage(PiSvMessage* message, unsigned int messageId, const char* insert1, const char* insert2,
                const char* insert3, const char* insert4, const char* insert5) {
  PiSV_Log_Message(message, PiNlString("Communication"), &CO_MsgFile, messageId, PiSvMessage::Information, insert1,
                   insert2, insert3, insert4, insert5, 0);
}

unsigned int adReport_Simple_Error(unsigned int code, PiSvMessage* message) {
  PiSV_Log_Message(message, PiNlString("Administration"), &CO_MsgFile, code == 8 ? 8u : 111u, PiSvMessage::Error,
                   nullptr, nullptr, nullptr, nullptr, nullptr, 0);
  return code;
}

unsigned int hashIt(const PiNlString& text) {
  // Exactly 32 bits, so the shift drops the high bits the same way on platforms with wider
  // integers. The six top bits the shift would lose are XORed back in at their old place. For the
  // text AB: 0x41, then 0x1040 ^ 0x42 = 0x1002.
  std::uint32_t hash = 0;
  for (const char* c = text.c_str(); *c != '\0'; ++c)
    hash = (hash << 6) ^ (hash & 0xFC000000u) ^ static_cast<unsigned char>(*c);
  return hash;
}

namespace tqz::capi {

void badArgument(PiSvMessage* message, unsigned int position, const char* function) {
  // A named string, because logMessage receives only a pointer into it and the text must last
  // through that call.
  const std::string where = std::to_string(position);
  logMessage(message, 4011, where.c_str(), function, nullptr, nullptr, nullptr);
}

}  // namespace tqz::capi
