// How often a connect runs the level-4 key derivation in this process.
// PBKDF2-HMAC-SHA-512 of 10,022 iterations is nearly all a level-4 connect
// costs the client, so a connect must derive its substitute once, the first
// connect of a process included. The program's own definition of libcrypto's
// PKCS5_PBKDF2_HMAC takes the library's calls (the linker binds them to it)
// and counts them before passing each on to libcrypto. The simulated host is
// a separate process and derives with its own code, so only the client's
// derivations are counted. Every test case runs in a process of its own, so
// the first connect here is the first of the process.
#include <dlfcn.h>
#include <openssl/evp.h>

#include <atomic>

#include "system_test_util.hpp"

namespace {
std::atomic<int> derivations{0};
}  // namespace

extern "C" int PKCS5_PBKDF2_HMAC(const char* pass, int passlen, const unsigned char* salt, int saltlen, int iter,
                                 const EVP_MD* digest, int keylen, unsigned char* out) {
  using Real = int (*)(const char*, int, const unsigned char*, int, int, const EVP_MD*, int, unsigned char*);
  static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "PKCS5_PBKDF2_HMAC"));
  derivations.fetch_add(1);
  return real != nullptr ? real(pass, passlen, salt, saltlen, iter, digest, keylen, out) : 0;
}

namespace systest {
namespace {

constexpr unsigned long kCentral = 1;

class SignonDerivations : public SystemTest {};

TEST_F(SignonDerivations, EachLevelFourConnectDerivesOnceTheFirstOfTheProcessIncluded) {
  hostSecurity(4);
  for (int connect = 1; connect <= 3; ++connect) {
    SCOPED_TRACE("connect " + std::to_string(connect));
    SystemPtr system = makeSystem();
    ASSERT_TRUE(system);
    const int before = derivations.load();
    ASSERT_EQ(system->connect(kDatabase, nullptr), 0u);
    EXPECT_EQ(derivations.load() - before, 1);
    EXPECT_EQ(system->disconnect(kDatabase, 0), 0u);
  }
}

// A process's first connect through the driver downloads the conversion
// tables it lacks over the central server, each download a further
// connection of the same system object with the same credentials: the key
// derived for the database connection serves them all.
TEST_F(SignonDerivations, FurtherServicesOfTheSameObjectReuseTheKeyOfItsCredentials) {
  hostSecurity(4);
  SystemPtr system = makeSystem();
  ASSERT_TRUE(system);
  ASSERT_EQ(system->connect(kDatabase, nullptr), 0u);
  EXPECT_EQ(derivations.load(), 1);
  for (int again = 0; again < 2; ++again) {
    ASSERT_EQ(system->connect(kCentral, nullptr), 0u);
    EXPECT_EQ(system->disconnect(kCentral, 0), 0u);
  }
  ASSERT_EQ(system->connect(kDataQueue, nullptr), 0u);
  EXPECT_EQ(derivations.load(), 1);
  auto starts = host.waitForEvents("start_server", 4);
  ASSERT_EQ(starts.size(), 4u);
  for (const std::string& start : starts) {
    EXPECT_EQ(tqztest::HostSim::text(start, "ok"), "true");
    EXPECT_EQ(tqztest::HostSim::bytes(start, "substitute"), tqztest::HostSim::bytes(start, "expected"));
  }
}

// A key the host refused is not kept: the next connection derives again
// (and is refused again) instead of offering it once more.
TEST_F(SignonDerivations, AKeyTheHostRefusedIsNotKept) {
  hostSecurity(4);
  SystemPtr system = makeSystem(kUser, "Wrong999");
  ASSERT_TRUE(system);
  for (int attempt = 1; attempt <= 2; ++attempt) {
    SCOPED_TRACE("attempt " + std::to_string(attempt));
    EXPECT_NE(system->connect(kDatabase, nullptr), 0u);
    EXPECT_EQ(derivations.load(), attempt);
  }
}

TEST_F(SignonDerivations, ConnectsBelowLevelFourDeriveNothing) {
  for (int level = 0; level <= 3; ++level) {
    SCOPED_TRACE("level " + std::to_string(level));
    hostSecurity(level);
    SystemPtr system = makeSystem();
    ASSERT_TRUE(system);
    const int before = derivations.load();
    ASSERT_EQ(system->connect(kDatabase, nullptr), 0u);
    EXPECT_EQ(derivations.load() - before, 0);
    EXPECT_EQ(system->disconnect(kDatabase, 0), 0u);
  }
}

}  // namespace
}  // namespace systest
