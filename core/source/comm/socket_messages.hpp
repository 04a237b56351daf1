#pragma once
// Numbers of the socket layer's messages in the core message file.
#include <string>

#include "base/util/PiNlString.hpp"

namespace tqz::comm {

constexpr unsigned long kMessageTextLength = 300;

// The text of a message of the core message file, without inserts.
PiNlWString messageText(unsigned int id);

// The last connection this thread had refused (10061): where, so that the
// text of the code can name the port and whether it was the TLS one. Empty
// port 0 when there was none.
struct Refusal {
  std::wstring systemName;
  unsigned int port = 0;
  bool tls = false;
};
void noteRefusal(const Refusal& refusal);
Refusal lastRefusal();
// " on port N" and " (TLS)" for a TLS port; empty for port 0.
std::wstring refusalPlace(const Refusal& refusal);

namespace msg {

constexpr unsigned int kCallFailed = 1003;        // call name, code, detail, ", " before a detail
constexpr unsigned int kNoAddress = 1004;
constexpr unsigned int kMapperFailed = 1006;
constexpr unsigned int kSocketLayer = 1009;       // layer description
constexpr unsigned int kNoPort = 1011;
constexpr unsigned int kPortFound = 1022;         // port
constexpr unsigned int kConnected = 1026;         // service label, remote address, port
constexpr unsigned int kConnecting = 1061;        // remote address
constexpr unsigned int kAskingMapper = 1064;
constexpr unsigned int kConnectWait = 1080;
constexpr unsigned int kNumericName = 1100;
constexpr unsigned int kAddressLookup = 1101;     // description of the lookup mode
constexpr unsigned int kPortLookup = 1108;        // description of the port lookup mode
constexpr unsigned int kPortByServices = 1109;
constexpr unsigned int kPortByMapper = 1110;
constexpr unsigned int kPortByTable = 1126;
constexpr unsigned int kConnectBegins = 1129;     // service name
constexpr unsigned int kNoServiceName = 1130;
constexpr unsigned int kNameLookup = 1145;        // name
constexpr unsigned int kCachedAddress = 1146;     // address text
constexpr unsigned int kLocalAddress = 1149;      // local address, local port
constexpr unsigned int kPeerClosed = 1152;        // service label
constexpr unsigned int kTimedOut = 1153;
constexpr unsigned int kRefused = 1154;           // service label
constexpr unsigned int kConnectTimeout = 1156;
constexpr unsigned int kSendRecvTimeout = 1159;

}  // namespace msg
}  // namespace tqz::comm
