// TLS over the connected socket: set-up with peer verification, reads,
// writes and the close.
#include "comm/PiCoSocketsSSL.hpp"

#include <arpa/inet.h>

#include <cstring>
#include <string>

#include "base/trace/PiSvDTrace.hpp"
#include "base/trace/PiSvTrcData.hpp"
#include "comm/PiCoParms.hpp"
#include "comm/socket_messages.hpp"
#include "platform/return_codes.hpp"

namespace {

// OpenSSL's control numbers and flags used here.
constexpr int kBioCtrlDoStateMachine = 101;  // BIO_do_handshake
constexpr int kBioCtrlGetSsl = 110;          // BIO_get_ssl
constexpr int kBioFlagsShouldRetry = 8;
constexpr int kCtxSetMinProtoVersion = 123;
constexpr int kCtxSet1Sigalgs = 97;
constexpr int kSslSetTlsextHostname = 55;
constexpr long kTlsextNametypeHostName = 0;
constexpr long kTls12Version = 0x0303;
constexpr int kVerifyPeer = 1;

constexpr unsigned int kMsgTlsConnect = 1128;
constexpr unsigned int kMsgTlsFailed = 1134;
constexpr unsigned int kMsgCertificate = 1155;

// Tells a numeric IPv4 or IPv6 address from a host name, since setup() checks the two against
// different entries of the certificate. The 16 bytes hold the larger of the two results, an IPv6
// address.
bool isAddress(const char* name) {
  unsigned char room[16];
  return ::inet_pton(AF_INET, name, room) == 1 || ::inet_pton(AF_INET6, name, room) == 1;
}

}  // namespace

// NIDs: hashes SHA-512 674, SHA-384 673, SHA-256 672, SHA-224 675;
// signatures id-ecPublicKey 408, RSASSA-PSS 912, rsaEncryption 6.
const int PiCoSocketsSSL::SIGALGS[] = {674, 408, 673, 408, 672, 408, 675, 408, 674, 912, 673, 912,
                                        672, 912, 674, 6,   673, 6,   672, 6,   675, 6};
// Counts the integers, not the pairs, as the sigalgs control expects: 11 hash and signature pairs
// give 22.
const int PiCoSocketsSSL::SIGALGS_COUNT = static_cast<int>(sizeof SIGALGS / sizeof SIGALGS[0]);

PiCoSocketsSSL::PiCoSocketsSSL(PiSvTrcData& trace, const PiCoParms& parms) : PiCoSockets(trace, parms) {}

PiCoSocketsSSL::~PiCoSocketsSSL() {
  // The TLS objects go before the socket closes, because freeing an SSL BIO may still write the
  // TLS close notification to the descriptor.
  freeTls();
  PiCoSockets::disconnect(0);
}

// Freeing the BIO chain also frees the SSL object inside it, so that one is not released
// separately. Both pointers are reset, which lets setup(), connect(), disconnect() and the
// destructor call this in any sequence without a double free.
void PiCoSocketsSSL::freeTls() {
  if (bio_ != nullptr && OpenSSL::BIO_free_all_func != nullptr) OpenSSL::BIO_free_all_func(bio_);
  bio_ = nullptr;
  if (context_ != nullptr && OpenSSL::SSL_CTX_free_func != nullptr) OpenSSL::SSL_CTX_free_func(context_);
  context_ = nullptr;
}

// Connects the plain socket first and then runs the handshake over it. A failed setup() leaves
// neither TLS objects nor an open socket behind, and its code is returned rather than that of the
// clean-up.
unsigned int PiCoSocketsSSL::connect() {
  reportIMsg(kMsgTlsConnect);
  unsigned int rc = PiCoSockets::connect();
  if (rc != 0) return rc;
  rc = setup();
  if (rc != 0) {
    port_ = 0;  // the next connect looks the port up again
    freeTls();
    PiCoSockets::disconnect(1);
  }
  return rc;
}

unsigned int PiCoSocketsSSL::setup() {
  unsigned int rc = 0;
  PiSvDTrace scope(trace_, PiSvDTrace::UInt, &rc, "SSL:setupSSL");
  if (!OpenSSL::init()) return rc = tqz::rc::kLoadFailed;
  // The error queue belongs to the thread and may hold entries from earlier calls; reportKMsg
  // would otherwise take one of those as the cause of a failure here.
  OpenSSL::ERR_clear_error_func();
  freeTls();
  context_ = OpenSSL::SSL_CTX_new_func(OpenSSL::TLS_client_method_func());
  if (context_ == nullptr) return rc = reportKMsg("SSL_CTX_new", 0);
  if (OpenSSL::SSL_CTX_set_default_verify_paths_func(context_) != 1)
    return rc = reportKMsg("SSL_CTX_set_default_verify_paths", 0);
  if (OpenSSL::SSL_CTX_ctrl_func(context_, kCtxSetMinProtoVersion, kTls12Version, nullptr) != 1)
    return rc = reportKMsg("SSL_CTX_set_min_proto_version", 0);
  if (OpenSSL::SSL_CTX_ctrl_func(context_, kCtxSet1Sigalgs, SIGALGS_COUNT, const_cast<int*>(SIGALGS)) != 1)
    return rc = reportKMsg("SSL_CTX_set1_sigalgs", 0);
  // An OpenSSL client by default completes the handshake even when the certificate fails
  // verification; with this mode such a failure ends it.
  OpenSSL::SSL_CTX_set_verify_func(context_, kVerifyPeer, nullptr);

  bio_ = OpenSSL::BIO_new_ssl_connect_func(context_);
  OpenSSL::SSL* ssl = nullptr;
  // The SSL object is only borrowed from bio_, which owns it. It stays null when the BIO could not
  // be created, so the one test below covers both failures.
  if (bio_ != nullptr) OpenSSL::BIO_ctrl_func(bio_, kBioCtrlGetSsl, 0, &ssl);
  if (ssl == nullptr) return rc = reportKMsg("BIO_get_ssl", 0);

  // The certificate must name the system as the user named it: its host
  // name (also sent as the server name indication) or its address.
  const char* name = parms_.systemName();
  // Without a name there is nothing to compare the certificate with, so the connection is refused
  // before the handshake. The code is passed in because OpenSSL has queued no error for this case.
  if (name[0] == '\0') return rc = reportKMsg("SSL_set1_host", tqz::rc::kTlsCertificate);
  if (isAddress(name)) {
    if (OpenSSL::X509_VERIFY_PARAM_set1_ip_asc_func(OpenSSL::SSL_get0_param_func(ssl), name) != 1)
      return rc = reportKMsg("X509_VERIFY_PARAM_set1_ip_asc", 0);
  } else {
    if (OpenSSL::SSL_set1_host_func(ssl, name) != 1) return rc = reportKMsg("SSL_set1_host", 0);
    if (OpenSSL::SSL_ctrl_func(ssl, kSslSetTlsextHostname, kTlsextNametypeHostName, const_cast<char*>(name)) != 1)
      return rc = reportKMsg("SSL_set_tlsext_host_name", 0);
  }
  // Puts the session on the socket that PiCoSockets::connect() has already connected, in place of
  // the BIO's own connection. The descriptor stays owned by the base class: OpenSSL does not close
  // it when the session is freed.
  if (OpenSSL::SSL_set_fd_func(ssl, socket_) != 1) return rc = reportKMsg("SSL_set_fd", 0);
  // Must come after the name checks and the descriptor are set, since the handshake verifies the
  // certificate with them.
  if (OpenSSL::BIO_ctrl_func(bio_, kBioCtrlDoStateMachine, 0, nullptr) <= 0)
    return rc = reportKMsg("BIO_do_handshake", 0);
  return rc;
}

// With rc 0 the code is taken from OpenSSL's error queue; any other rc is reported as given and
// the queue is left alone. Returns the resulting code, so that callers can report and return in
// one statement.
unsigned int PiCoSocketsSSL::reportKMsg(const char* apiName, unsigned int rc) {
  std::string detail;
  if (rc == 0) {
    unsigned long code = 0;
    char text[256] = {};
    if (trace_.isActive()) {
      // Entries come out oldest first, so code ends as the newest one, the same entry that the
      // branch without a trace peeks at. Either way the queue is empty afterwards.
      for (unsigned long e = OpenSSL::ERR_get_error_func(); e != 0; e = OpenSSL::ERR_get_error_func()) {
        OpenSSL::ERR_error_string_n_func(e, text, sizeof text);
        trace_ << "TCP:OpenSSL " << text << std::endl;
        code = e;
      }
    } else {
      code = OpenSSL::ERR_peek_last_error_func();
      OpenSSL::ERR_error_string_n_func(code, text, sizeof text);
      OpenSSL::ERR_clear_error_func();
    }
    if (code != 0) {
      OpenSSL::ERR_error_string_n_func(code, text, sizeof text);
      // The reason follows an empty function field: "error:0A000086:SSL routines::certificate
      // verify failed" gives "certificate verify failed". Text without "::" leaves the detail
      // empty, and the message then gets no ", " separator either.
      const char* after = std::strstr(text, "::");
      if (after != nullptr) detail = after + 2;
    }
    rc = static_cast<unsigned int>(OpenSSL::toPICORC(code));
  }
  std::wstring api(apiName, apiName + std::strlen(apiName));
  std::wstring wideDetail(detail.begin(), detail.end());
  reportEMsg(kMsgTlsFailed, api.c_str(), static_cast<int>(rc), wideDetail.c_str(), wideDetail.empty() ? L"" : L", ");
  if (rc == tqz::rc::kTlsCertificate) {
    std::wstring room;
    reportEMsg(kMsgCertificate, serviceLabel(room));
  }
  return rc;
}

unsigned int PiCoSocketsSSL::send(const unsigned char* data, unsigned long length) {
  if (length == 0) return 0;
  if (bio_ == nullptr) {
    trace_ << "send() bio unset" << std::endl;
    return tqz::rc::kTlsNoConnection;
  }
  // Limits the coming write to what remains of the calling thread's wait bound; when nothing is
  // left, the send ends here with the time-out code.
  if (unsigned int rc = boundWait(false)) return rc;
  trace_.coWriteCommData("send", dumpsMasked() ? nullptr : data, length, true);
  std::size_t written = 0;
  // Success needs the full length; a short write is handled as a failure.
  if (OpenSSL::BIO_write_ex_func(bio_, data, length, &written) == 1 && written == length) return 0;
  unsigned int rc = 0;
  if (OpenSSL::BIO_test_flags_func(bio_, kBioFlagsShouldRetry) != 0) {
    // A blocking socket only asks for a retry when its send time-out ran out.
    rc = reportSMsg(L"BIO_write_ex()", L"", tqz::rc::kSendRecvTimeout);
  } else {
    rc = reportKMsg("BIO_write_ex()", 0);
  }
  // The cause is worked out before this call because disconnect() frees the BIO whose retry flag
  // was just tested.
  disconnect(0);
  return rc;
}

unsigned int PiCoSocketsSSL::receiveNow(unsigned char* buffer, unsigned long* length, unsigned long maximum) {
  if (length == nullptr) return 0;
  *length = 0;
  if (bio_ == nullptr) {
    trace_ << "recv() bio unset" << std::endl;
    return tqz::rc::kTlsNoConnection;
  }
  if (buffer == nullptr || maximum == 0) return tqz::rc::kInvalidParameter;
  std::size_t got = 0;
  if (OpenSSL::BIO_read_ex_func(bio_, buffer, maximum, &got) == 1 && got > 0) {
    trace_.coWriteCommData("received", dumpsMasked() ? nullptr : buffer, static_cast<unsigned long>(got), true);
    *length = static_cast<unsigned long>(got);
    return 0;
  }
  unsigned int rc = 0;
  if (OpenSSL::BIO_test_flags_func(bio_, kBioFlagsShouldRetry) != 0) {
    // A blocking socket only asks for a retry when its receive time-out ran
    // out: reported as the time-out it is, never as zero bytes (the caller
    // would wait on).
    rc = reportSMsg(L"BIO_read_ex()", L"", tqz::rc::kSendRecvTimeout);
  } else if (OpenSSL::ERR_peek_last_error_func() == 0) {
    rc = reportSMsg(L"BIO_read_ex()", L"", tqz::rc::kPeerClosed);
  } else {
    rc = reportKMsg("BIO_read_ex()", 0);
  }
  disconnect(1);
  return rc;
}

// Hides the session from later calls as well as closing the socket: with bio_ null, send() of any
// data and receiveNow() return kTlsNoConnection until connect() succeeds again.
unsigned int PiCoSocketsSSL::disconnect(int discType) {
  freeTls();
  return PiCoSockets::disconnect(discType);
}
