// Binding libssl at run time: candidates, version window and entry points.
#include "comm/openssl_binding.hpp"

#include <dlfcn.h>

#include <mutex>

#include "base/trace/PiSvTrcData.hpp"
#include "platform/return_codes.hpp"
#include "base/os/fork_guard.hpp"
#include "platform/lasting.hpp"

// Fills a table of function pointers from a libssl found at run time. init tries the process's own
// symbols and then each soname in turn, passing the handle to bind, which checks the version
// before it looks up the entry points. is_ok_ turns true only after bind has found them all, so
// the slots may be used only once init has returned true. g_bindLock guards both the binding and
// the choice of candidates. toPICORC unpacks error codes with the pair of functions bind picked
// for the version.
bool OpenSSL::is_ok_ = false;
unsigned long OpenSSL::version_ = 0;
long (*OpenSSL::BIO_ctrl_func)(BIO*, int, long, void*) = nullptr;
OpenSSL::BIO* (*OpenSSL::BIO_new_ssl_connect_func)(SSL_CTX*) = nullptr;
int (*OpenSSL::BIO_read_ex_func)(BIO*, void*, std::size_t, std::size_t*) = nullptr;
int (*OpenSSL::BIO_write_ex_func)(BIO*, const void*, std::size_t, std::size_t*) = nullptr;
int (*OpenSSL::BIO_test_flags_func)(const BIO*, int) = nullptr;
long (*OpenSSL::SSL_CTX_ctrl_func)(SSL_CTX*, int, long, void*) = nullptr;
OpenSSL::SSL_CTX* (*OpenSSL::SSL_CTX_new_func)(const SSL_METHOD*) = nullptr;
int (*OpenSSL::SSL_CTX_set_default_verify_paths_func)(SSL_CTX*) = nullptr;
void (*OpenSSL::SSL_CTX_set_verify_func)(SSL_CTX*, int, int (*)(int, void*)) = nullptr;
int (*OpenSSL::SSL_set_fd_func)(SSL*, int) = nullptr;
int (*OpenSSL::SSL_set_cipher_list_func)(SSL*, const char*) = nullptr;
int (*OpenSSL::SSL_set_ciphersuites_func)(SSL*, const char*) = nullptr;
const OpenSSL::SSL_METHOD* (*OpenSSL::TLS_client_method_func)() = nullptr;
void (*OpenSSL::BIO_free_all_func)(BIO*) = nullptr;
void (*OpenSSL::SSL_CTX_free_func)(SSL_CTX*) = nullptr;
void (*OpenSSL::ERR_error_string_n_func)(unsigned long, char*, std::size_t) = nullptr;
unsigned long (*OpenSSL::ERR_peek_last_error_func)() = nullptr;
unsigned long (*OpenSSL::ERR_get_error_func)() = nullptr;
long (*OpenSSL::SSL_ctrl_func)(SSL*, int, long, void*) = nullptr;
int (*OpenSSL::SSL_set1_host_func)(SSL*, const char*) = nullptr;
OpenSSL::X509_VERIFY_PARAM* (*OpenSSL::SSL_get0_param_func)(SSL*) = nullptr;
int (*OpenSSL::X509_VERIFY_PARAM_set1_ip_asc_func)(X509_VERIFY_PARAM*, const char*) = nullptr;
void (*OpenSSL::ERR_clear_error_func)() = nullptr;
unsigned long (*OpenSSL::ERR_get_lib_func)(unsigned long) = nullptr;
unsigned long (*OpenSSL::ERR_get_reason_func)(unsigned long) = nullptr;

namespace {

std::mutex g_bindLock;
const tqz::os::ForkHold bindForFork(g_bindLock);
// Never destroyed while the process ends: a connection may still bind then.
const std::vector<std::string>& kSonames =
    tqz::keep<std::vector<std::string>>(std::vector<std::string>{"libssl.so.3", "libssl.so.1.1"});
// Points at the list init walks, front to back, so libssl.so.3 is preferred to libssl.so.1.1 when
// both are installed.
const std::vector<std::string>* g_sonames = &kSonames;
std::vector<std::string>& g_testSonames = tqz::keep<std::vector<std::string>>();
bool g_tryProcess = true;

PiSvTrcData& trace() { return dTraceCO; }

// F is taken from the slot, so the cast gives the address the slot's declared signature; dlsym
// cannot check that the two agree. A missing symbol leaves the slot as it was.
template <typename F>
bool look(void* handle, const char* name, F& slot) {
  void* address = ::dlsym(handle, name);
  if (address == nullptr) {
    trace() << "TCP:Failed to load " << name << std::endl;
    return false;
  }
  slot = reinterpret_cast<F>(address);
  return true;
}

}  // namespace

// In 1.1.x the library number sits in bits 24 to 31 and the reason in the low 12 bits: 0x14090086
// gives library 20 and reason 134.
unsigned long OpenSSL::ERR_get_lib_11(unsigned long error) { return (error >> 24) & 0xFF; }
unsigned long OpenSSL::ERR_get_reason_11(unsigned long error) { return error & 0xFFF; }
// In 3.x the library number starts at bit 23, so 0x0A000086 gives library 20 here but 10 with the
// 1.1.x layout. Bit 31 marks an operating system error, which has no library field and is reported
// as library 2.
unsigned long OpenSSL::ERR_get_lib_30(unsigned long error) {
  if (error & 0x80000000ul) return 2;
  return (error >> 23) & 0xFF;
}
unsigned long OpenSSL::ERR_get_reason_30(unsigned long error) {
  // For a system error the whole lower 31 bits are the error number, so the narrower reason mask
  // would cut it.
  if (error & 0x80000000ul) return error & 0x7FFFFFFF;
  return error & 0x7FFFFF;
}

// The window runs from 0x10100000 to 0x3FFFFFFF; the top four bits are the major version.
bool OpenSSL::acceptableVersion(unsigned long version) {
  return version >= 0x10100000ul && (version >> 28) <= 3;
}

unsigned long OpenSSL::toPICORC(unsigned long error) {
  // Before a bind has succeeded the slots may be null; the 3.x layout is used then.
  unsigned long (*getLib)(unsigned long) = ERR_get_lib_func != nullptr ? ERR_get_lib_func : &ERR_get_lib_30;
  unsigned long (*getReason)(unsigned long) = ERR_get_reason_func != nullptr ? ERR_get_reason_func : &ERR_get_reason_30;
  unsigned long lib = getLib(error);
  unsigned long reason = getReason(error);
  // Library 20 counts as a certificate error only with reason 134, whereas 11 and 34 do with any
  // reason. All other pairs are traced and become kTlsFailure.
  if (lib == 11 || lib == 34 || (lib == 20 && reason == 134)) return tqz::rc::kTlsCertificate;
  trace() << "TCP:Uknown OpenSSL rc mapping. lib=" << lib << ", reason=" << reason << std::endl;
  return tqz::rc::kTlsFailure;
}

// A null name means the process's own symbols are being tried, and only changes the trace text.
// Slots are written as they are found, so a candidate that fails halfway leaves some filled; a
// later candidate must supply all of them and so overwrites these.
bool OpenSSL::bind(void* handle, const char* name) {
  unsigned long (*versionNum)() = nullptr;
  void* address = ::dlsym(handle, "OpenSSL_version_num");
  // Libraries before 1.1 export their version under this name. Finding it lets the trace say which
  // version was turned down.
  if (address == nullptr) address = ::dlsym(handle, "SSLeay");
  if (address == nullptr) {
    trace() << (name == nullptr ? "TCP:OpenSSL not already loaded" : "TCP:Couldn't detect version, skipping")
            << std::endl;
    return false;
  }
  versionNum = reinterpret_cast<unsigned long (*)()>(address);
  unsigned long version = versionNum();
  trace() << "TCP:Found OpenSSL version " << toHex(static_cast<std::uint32_t>(version)) << std::endl;
  // This test only gives a more exact message, as the 1.1.x test below would refuse these versions
  // too: 0x1000200F passes here and is refused there.
  if (version < 0x10002000ul) {
    trace() << "TCP:Version older than 1.0.2, ignoring" << std::endl;
    return false;
  }
  if ((version >> 28) >= 4) {
    trace() << "TCP:Version newer than 3.x, ignoring" << std::endl;
    return false;
  }
  if (version <= 0x100FFFFFul) {
    trace() << "TCP:Version older than 1.1.x, ignoring" << std::endl;
    return false;
  }
  // The chain stops at the first missing symbol, so the trace names just that one. A lookup
  // through a library's handle also covers the libraries it depends on, which is how the BIO and
  // ERR functions of libcrypto are found through libssl.
  bool ok = look(handle, "BIO_ctrl", BIO_ctrl_func) && look(handle, "BIO_new_ssl_connect", BIO_new_ssl_connect_func) &&
            look(handle, "BIO_read_ex", BIO_read_ex_func) && look(handle, "BIO_write_ex", BIO_write_ex_func) &&
            look(handle, "BIO_test_flags", BIO_test_flags_func) && look(handle, "SSL_CTX_ctrl", SSL_CTX_ctrl_func) &&
            look(handle, "SSL_CTX_new", SSL_CTX_new_func) &&
            look(handle, "SSL_CTX_set_default_verify_paths", SSL_CTX_set_default_verify_paths_func) &&
            look(handle, "SSL_CTX_set_verify", SSL_CTX_set_verify_func) && look(handle, "SSL_set_fd", SSL_set_fd_func) &&
            look(handle, "SSL_set_cipher_list", SSL_set_cipher_list_func) &&
            look(handle, "SSL_set_ciphersuites", SSL_set_ciphersuites_func) &&
            look(handle, "TLS_client_method", TLS_client_method_func) &&
            look(handle, "BIO_free_all", BIO_free_all_func) && look(handle, "SSL_CTX_free", SSL_CTX_free_func) &&
            look(handle, "ERR_error_string_n", ERR_error_string_n_func) &&
            look(handle, "ERR_peek_last_error", ERR_peek_last_error_func) &&
            look(handle, "ERR_get_error", ERR_get_error_func) && look(handle, "SSL_ctrl", SSL_ctrl_func) &&
            look(handle, "SSL_set1_host", SSL_set1_host_func) && look(handle, "SSL_get0_param", SSL_get0_param_func) &&
            look(handle, "X509_VERIFY_PARAM_set1_ip_asc", X509_VERIFY_PARAM_set1_ip_asc_func) &&
            look(handle, "ERR_clear_error", ERR_clear_error_func);
  if (!ok) return false;
  version_ = version;
  // 3.x changed how an error code is packed, so the unpacking functions must match the bound
  // version or toPICORC would misread library and reason.
  if (version > 0x2FFFFFFFul) {
    ERR_get_lib_func = &ERR_get_lib_30;
    ERR_get_reason_func = &ERR_get_reason_30;
  } else {
    ERR_get_lib_func = &ERR_get_lib_11;
    ERR_get_reason_func = &ERR_get_reason_11;
  }
  return true;
}

// The lock is held through the whole search, so threads that arrive together bind once and the
// later ones return at the is_ok_ test.
bool OpenSSL::init() {
  std::lock_guard<std::mutex> hold(g_bindLock);
  if (is_ok_) return true;
  // A libssl the process already uses comes first, which avoids loading a second copy beside it.
  if (g_tryProcess && bind(RTLD_DEFAULT, nullptr)) {
    is_ok_ = true;
    return true;
  }
  for (const std::string& soname : *g_sonames) {
    if (soname.find('/') != std::string::npos) continue;  // a path is never loaded
    // A bare soname: the loader searches only the system's library folders.
    void* handle = ::dlopen(soname.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
      // dlerror may return null, and streaming a null character pointer is undefined, hence the
      // fallback to empty text.
      const char* why = ::dlerror();
      trace() << "TCP:Loading OpenSSL " << soname.c_str() << " failed: " << (why != nullptr ? why : "") << std::endl;
      continue;
    }
    trace() << "TCP:Loading OpenSSL " << soname.c_str() << " found" << std::endl;
    // A library that loads but has the wrong version or lacks a symbol does not end the search;
    // the next soname is tried.
    if (bind(handle, soname.c_str())) {
      is_ok_ = true;
      return true;
    }
  }
  return false;
}

// The names are copied, so the caller's vector need not outlive the call. A library already bound
// stays bound: the new candidates matter only after resetForTesting.
void OpenSSL::setCandidatesForTesting(const std::vector<std::string>* sonames, bool tryProcess) {
  std::lock_guard<std::mutex> hold(g_bindLock);
  if (sonames != nullptr) {
    g_testSonames = *sonames;
    g_sonames = &g_testSonames;
  } else {
    g_sonames = &kSonames;
  }
  g_tryProcess = tryProcess;
}

// Clears the flag init tests and the version. The slots keep their addresses until the next bind,
// and the candidates chosen for the test stay in force.
void OpenSSL::resetForTesting() {
  std::lock_guard<std::mutex> hold(g_bindLock);
  is_ok_ = false;
  version_ = 0;
}
