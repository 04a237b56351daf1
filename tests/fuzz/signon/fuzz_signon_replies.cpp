// Feeds arbitrary bytes as each kind of sign-on server reply, as the central
// server's attribute reply and as a host message item: each is refused as
// malformed or read without touching a byte past the given ones, and every
// text it yields fits its field.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "signon/PiSySocket.hpp"
#include "signon/signon_replies.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using tqz::signon::SignonReplyKind;
  static const unsigned char kTokens[20] = {};
  const SignonReplyKind kinds[] = {SignonReplyKind::ExchangeAttributes, SignonReplyKind::GetSignon,
                                   SignonReplyKind::ChangePassword, SignonReplyKind::ProfileToken};
  for (SignonReplyKind kind : kinds) {
    tqz::signon::SignonReply reply;
    unsigned int rc = tqz::signon::parseSignonReply(kind, data, size, kTokens, kTokens, reply);
    if (rc != 0 && rc != 8006) std::abort();
    if (reply.userID.size() > 10 || reply.localizedID.size() > 10 || reply.centralizedID.size() > 10) std::abort();
    if (reply.jobName.size() > 29) std::abort();
    for (const std::string& m : reply.messages)
      if (m.size() > size) std::abort();
    rc = tqz::signon::signonReplyResult(reply, 0);
    if (rc != 0 && rc != 8006 && rc != 8019) std::abort();
  }
  tqz::signon::CentralReply central;
  unsigned int rc = tqz::signon::parseCentralReply(data, size, central);
  if (rc != 0 && rc != 8006) std::abort();
  // The same bytes as a host message item, whose field lengths are the
  // host's word only.
  PiSySocket socket;
  socket.parseHostMsg(std::string(reinterpret_cast<const char*>(data), size));
  return 0;
}
