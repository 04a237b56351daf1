#pragma once
// The services tqzcopwr knows, the workstation's TCP defaults, and the
// result table of a change run.
#include <cstdint>
#include <string>
#include <vector>

#include "comm/PiCoParms.hpp"

class POWERCommandLine;

namespace tqz::power {

constexpr std::size_t kRows = 21;  // 0-18 services, 19 and 20 the TCP defaults
constexpr std::size_t kServices = 19;

struct ServiceName {
  const char* key;
  const char* name;
};
extern const ServiceName kServiceNames[kRows];

// The TCP defaults of a fresh stream socket of the family (AF_INET or
// AF_INET6); 0, or the socket's error (EAFNOSUPPORT quietly).
int getIPOpts(int family, PiCoPerfSettings& record);

// Which columns of a changed row carry the change marker.
struct Changes {
  bool all = false;  // removed or copied: every column
  bool onk = false, cache = false, max = false, sendBuf = false, recvBuf = false, sendTO = false, recvTO = false;
};

void POWERout(POWERCommandLine& line, const std::vector<std::size_t>& services, const Changes& changes);

void displaySyntax();

}  // namespace tqz::power
