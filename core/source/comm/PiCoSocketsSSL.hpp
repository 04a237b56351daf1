#pragma once
// The TLS socket: a TLS client over the connected TCP socket of PiCoSockets,
// driven through OpenSSL's BIO interface. The peer's certificate chain is
// verified against the system's trusted certificates, its name (or address)
// is checked against the system name, and the name is sent as the server
// name indication.
#include "comm/PiCoSockets.hpp"
#include "comm/openssl_binding.hpp"
#include "platform/export.hpp"
#include "platform/return_codes.hpp"

class TQZ_EXPORT PiCoSocketsSSL : public PiCoSockets {
 public:
  // Signature algorithms offered: pairs of (hash, signature) NIDs. SHA-1
  // signatures are not offered.
  static const int SIGALGS[];
  static const int SIGALGS_COUNT;

  PiCoSocketsSSL(PiSvTrcData& trace, const PiCoParms& parms);
  ~PiCoSocketsSSL() override;

  unsigned int connect() override;
  unsigned int send(const unsigned char* data, unsigned long length) override;
  unsigned int disconnect(int discType) override;
  unsigned int receiveNow(unsigned char* buffer, unsigned long* length, unsigned long maximum) override;
  // Records already decrypted are not looked at: every read waits through
  // receiveNow under the bound.
  unsigned int receiveReady(unsigned char*, unsigned long* length, unsigned long) override {
    if (length != nullptr) *length = 0;
    return tqz::rc::kWsaWouldBlock;
  }

  unsigned int setup();
  // Reports a TLS failure (messages 1134 and, for a certificate, 1155) and
  // returns its code: rc when not 0, else the code of OpenSSL's last error.
  unsigned int reportKMsg(const char* apiName, unsigned int rc);

 private:
  void freeTls();

  OpenSSL::SSL_CTX* context_ = nullptr;
  OpenSSL::BIO* bio_ = nullptr;
};
