#pragma once
// OpenSSL's libssl, bound at run time: nothing links against it, so a
// machine without it still makes plain connections. Only the library the
// process has already loaded, or one found by its soname through the
// system's loader (never a path a user could write to), is bound, and only
// versions 1.1.x and 3.x.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/export.hpp"

struct bio_st;
struct ssl_st;
struct ssl_ctx_st;
struct ssl_method_st;
struct X509_VERIFY_PARAM_st;

class TQZ_EXPORT OpenSSL {
 public:
  using BIO = bio_st;
  using SSL = ssl_st;
  using SSL_CTX = ssl_ctx_st;
  using SSL_METHOD = ssl_method_st;
  using X509_VERIFY_PARAM = X509_VERIFY_PARAM_st;

  // True once a library is bound; binds one when none is.
  static bool init();
  static unsigned long toPICORC(unsigned long error);
  static unsigned long ERR_get_lib_11(unsigned long error);
  static unsigned long ERR_get_reason_11(unsigned long error);
  static unsigned long ERR_get_lib_30(unsigned long error);
  static unsigned long ERR_get_reason_30(unsigned long error);
  // The version the bound library reports, and whether it is acceptable.
  static bool acceptableVersion(unsigned long version);

  // Test seam: the sonames tried after the process's own symbols (null: the
  // standard ones), whether the process's own symbols are tried, and a
  // fresh start with nothing bound.
  static void setCandidatesForTesting(const std::vector<std::string>* sonames, bool tryProcess);
  static void resetForTesting();

  static bool is_ok_;
  static unsigned long version_;

  static long (*BIO_ctrl_func)(BIO*, int, long, void*);
  static BIO* (*BIO_new_ssl_connect_func)(SSL_CTX*);
  static int (*BIO_read_ex_func)(BIO*, void*, std::size_t, std::size_t*);
  static int (*BIO_write_ex_func)(BIO*, const void*, std::size_t, std::size_t*);
  static int (*BIO_test_flags_func)(const BIO*, int);
  static long (*SSL_CTX_ctrl_func)(SSL_CTX*, int, long, void*);
  static SSL_CTX* (*SSL_CTX_new_func)(const SSL_METHOD*);
  static int (*SSL_CTX_set_default_verify_paths_func)(SSL_CTX*);
  static void (*SSL_CTX_set_verify_func)(SSL_CTX*, int, int (*)(int, void*));
  static int (*SSL_set_fd_func)(SSL*, int);
  static int (*SSL_set_cipher_list_func)(SSL*, const char*);
  static int (*SSL_set_ciphersuites_func)(SSL*, const char*);
  static const SSL_METHOD* (*TLS_client_method_func)();
  static void (*BIO_free_all_func)(BIO*);
  static void (*SSL_CTX_free_func)(SSL_CTX*);
  static void (*ERR_error_string_n_func)(unsigned long, char*, std::size_t);
  static unsigned long (*ERR_peek_last_error_func)();
  static unsigned long (*ERR_get_error_func)();
  // What the peer's name check and the server name indication need.
  static long (*SSL_ctrl_func)(SSL*, int, long, void*);
  static int (*SSL_set1_host_func)(SSL*, const char*);
  static X509_VERIFY_PARAM* (*SSL_get0_param_func)(SSL*);
  static int (*X509_VERIFY_PARAM_set1_ip_asc_func)(X509_VERIFY_PARAM*, const char*);
  static void (*ERR_clear_error_func)();
  static unsigned long (*ERR_get_lib_func)(unsigned long);
  static unsigned long (*ERR_get_reason_func)(unsigned long);

 private:
  static bool bind(void* handle, const char* name);
};
