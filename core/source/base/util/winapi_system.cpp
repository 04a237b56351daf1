// Error-number mappings, process and user queries of the Windows-call layer.
#include <errno.h>
#include <netdb.h>
#include <pwd.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "base/util/home_directory.hpp"
#include "base/util/winapi.hpp"

namespace tqz::winapi {

namespace {

// Pairs a system error with its socket error number. lookUp reads a row left to right and
// errnoFromSocketError right to left. Both take the first match, so row order matters where a
// number occurs twice: 10054 goes back to EPIPE, not ECONNRESET.
struct ErrnoRow {
  int error;
  int socketError;
};

// Keyed by the errno names, since Linux numbers them differently from BSD.
// EAGAIN and EWOULDBLOCK are one value here; so are ENOTSUP and EOPNOTSUPP,
// which means ENOTSUP maps to 10045 on Linux instead of coming back unchanged.
constexpr ErrnoRow kErrnoTable[] = {
    {EINTR, 10004},           {EBADF, 10009},           {EACCES, 10013},       {EFAULT, 10014},
    {EINVAL, 10022},          {EPIPE, 10054},           {EAGAIN, 10035},       {EINPROGRESS, 10036},
    {EALREADY, 10037},        {ENOTSOCK, 10038},        {EDESTADDRREQ, 10039}, {EMSGSIZE, 10040},
    {EPROTOTYPE, 10041},      {ENOPROTOOPT, 10042},     {EPROTONOSUPPORT, 10043},
    {ESOCKTNOSUPPORT, 10044}, {EOPNOTSUPP, 10045},      {EPFNOSUPPORT, 10046}, {EAFNOSUPPORT, 10047},
    {EADDRINUSE, 10048},      {EADDRNOTAVAIL, 10049},   {ENETDOWN, 10050},     {ENETUNREACH, 10051},
    {ENETRESET, 10052},       {ECONNABORTED, 10053},    {ECONNRESET, 10054},   {ENOBUFS, 10055},
    {EISCONN, 10056},         {ENOTCONN, 10057},        {ESHUTDOWN, 10058},    {ETOOMANYREFS, 10059},
    {ETIMEDOUT, 10060},       {ECONNREFUSED, 10061},    {ELOOP, 10062},        {ENAMETOOLONG, 10063},
    {EHOSTDOWN, 10064},       {EHOSTUNREACH, 10065},    {ENOTEMPTY, 10066},    {EUSERS, 10068},
    {EDQUOT, 10069},          {ESTALE, 10070},          {EREMOTE, 10071},
};

// h_errno has its own small numbers, which overlap those of errno, so the two tables cannot be
// merged.
constexpr ErrnoRow kHostErrorTable[] = {
    {HOST_NOT_FOUND, 11001},
    {TRY_AGAIN, 11002},
    {NO_RECOVERY, 11003},
    {NO_DATA, 11004},
};

template <std::size_t N>
int lookUp(const ErrnoRow (&table)[N], int error) {
  for (const ErrnoRow& row : table) {
    if (row.error == error) return row.socketError;
  }
  // A value without a row passes through, so 0 stays 0.
  return error;
}

}  // namespace

int socketErrorFromErrno(int error) { return lookUp(kErrnoTable, error); }
int socketErrorFromHostError(int error) { return lookUp(kHostErrorTable, error); }
// Searches the errno table alone, so a host look-up number such as 11001 gives 0.
int errnoFromSocketError(int socketError) {
  for (const ErrnoRow& row : kErrnoTable) {
    if (row.socketError == socketError) return row.error;
  }
  return 0;
}
// Reads errno as it stands, so it must run before any other call that can change errno.
int WSAGetLastError() { return socketErrorFromErrno(errno); }
int WSAGetLastErrorGHBN() { return socketErrorFromHostError(h_errno); }

unsigned int GetCurrentProcessId() { return static_cast<unsigned int>(::getpid()); }

std::uint32_t GetTickCount() {
  struct timeval now;
  ::gettimeofday(&now, nullptr);
  // The seconds are widened before the multiplication so that it cannot overflow 32 bits; 1 second
  // and 500000 microseconds give 1500. The cast below keeps the low 32 bits, which wrap about
  // every 49.7 days.
  std::uint64_t ms = static_cast<std::uint64_t>(now.tv_sec) * 1000u + static_cast<std::uint64_t>(now.tv_usec) / 1000u;
  return static_cast<std::uint32_t>(ms);
}

namespace {

// The password-database entry of the process's user, its strings kept in
// buffer; null (errno set) when it cannot be read.
const passwd* ownEntry(std::vector<char>& buffer, passwd& entry) {
  // sysconf gives -1 when it has no suggestion; the search then starts at 1024 bytes.
  long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::size_t bufferSize = suggested > 0 ? static_cast<std::size_t>(suggested) : 1024;
  // A look-up that keeps asking for more than this is not going to succeed.
  constexpr std::size_t kMaxBuffer = std::size_t(1) << 20;
  passwd* result = nullptr;
  for (;;) {
    buffer.resize(bufferSize);
    // The pointers in entry lead into buffer, so a caller must keep buffer alive and unchanged
    // while reading them. Resizing between attempts does no harm, because the next call fills
    // entry again.
    int rc = ::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &result);
    if (rc == 0) return result;
    // The limit is tested after the attempt, so doubling from 1024 bytes tries 11 sizes, the last
    // being 1 MiB. getpwuid_r returns its error code, which is why it is stored in errno here.
    if ((rc != ERANGE && rc != ENOMEM) || bufferSize >= kMaxBuffer) {
      errno = rc;
      return nullptr;
    }
    bufferSize *= 2;
  }
}

}  // namespace

std::string homeDirectoryOfUser() {
  std::vector<char> buffer;
  passwd entry;
  const passwd* result = ownEntry(buffer, entry);
  // The path is copied because its characters live in the local buffer.
  return result != nullptr && result->pw_dir != nullptr ? std::string(result->pw_dir) : std::string();
}

int GetUserName(char* destination, unsigned int* size) {
  if (size == nullptr) {
    errno = EINVAL;
    return 0;
  }
  std::vector<char> buffer;
  passwd entry;
  const passwd* result = ownEntry(buffer, entry);
  if (result == nullptr || result->pw_name == nullptr) return 0;
  const std::size_t needed = std::strlen(result->pw_name) + 1;
  // The given size is saved before *size is overwritten with the needed one, which the caller
  // receives on failure too. "alice" needs 6: a size of 5 returns 0 and leaves 6.
  const unsigned int given = *size;
  *size = static_cast<unsigned int>(needed);
  if (needed > given || destination == nullptr) {
    errno = EMSGSIZE;
    return 0;
  }
  std::memcpy(destination, result->pw_name, needed);
  return 1;
}

int GetUserNameW(wchar_t* destination, unsigned int* size) {
  if (size == nullptr) {
    errno = EINVAL;
    return 0;
  }
  constexpr unsigned int kMaxName = 257;
  // narrow holds 257 bytes, so a larger size must be cut before GetUserName copies by it.
  if (*size > kMaxName) *size = kMaxName;
  char narrow[kMaxName];
  if (!GetUserName(narrow, size)) return 0;
  if (destination == nullptr) return 0;
  // *size now counts the terminator, so the loop copies that as well. Going through unsigned char
  // keeps a byte such as 0xE9 from becoming a negative character.
  for (unsigned int i = 0; i < *size; ++i) destination[i] = static_cast<wchar_t>(static_cast<unsigned char>(narrow[i]));
  return 1;
}

// The mask keeps the index within 0 to 15 for any value; HtoA relies on it when it passes a whole
// byte for the low digit.
char binToHex(int value) { return "0123456789abcdef"[value & 0x0F]; }

char* HtoA(const unsigned char* bytes, char* destination, unsigned long count) {
  char* out = destination;
  // The byte 0x3A becomes "3a"; a count of 0 writes just the terminator.
  for (unsigned long i = 0; i < count; ++i) {
    *out++ = binToHex(bytes[i] >> 4);
    *out++ = binToHex(bytes[i]);
  }
  *out = '\0';
  return destination;
}

}  // namespace tqz::winapi
