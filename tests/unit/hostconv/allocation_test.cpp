// Values of up to 100 bytes convert without touching the heap: the scratch
// text of every member sits on the stack. Counts operator new while the
// conversions run (the replacement serves this whole test executable).
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include <string>

#include "hostconv_test_util.hpp"

namespace {
// Switched on only around the measured calls, so that allocations by the test framework and by the
// setup are not counted. Both variables are atomic because the replaced operators serve every
// thread of the executable.
std::atomic<bool> counting{false};
std::atomic<long> allocations{0};
}  // namespace

namespace {
// Shared by all the replaced forms of new. It takes memory from malloc, since using new here would
// call itself again.
void* allocate(std::size_t n) {
  if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
  // malloc(0) may return null, but operator new must return a usable pointer for a zero size, so
  // at least one byte is requested.
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
// Counterpart of allocate: whatever malloc supplied must go back through free, which also accepts
// null as delete requires.
void release(void* p) noexcept { std::free(p); }
}  // namespace

// The replacements must be global functions, outside the unnamed namespace, for the language to
// use them in place of the library's own.
void* operator new(std::size_t n) { return allocate(n); }
void* operator new[](std::size_t n) { return allocate(n); }
void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
// The sized forms ignore the size, as free does not need it. They are replaced too so that a sized
// delete reaches the same heap as the matching new.
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t) noexcept { release(p); }
// The no-throw forms too: the sanitizers serve any form not replaced from a
// heap of their own, which the replaced delete would then free.
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  // The function is noexcept, so a bad_alloc leaving it would end the program. Failure is turned
  // into the null that callers of this form expect.
  try {
    return allocate(n);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
  try {
    return allocate(n);
  } catch (...) {
    return nullptr;
  }
}
// Called when a constructor throws inside a new expression that used std::nothrow.
void operator delete(void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { release(p); }

using namespace hostconvtest;

namespace {

// One conversion from a host type to a C type. The size of value is passed as the source length,
// and src and dst describe the two columns.
struct Case {
  const char* what;
  int host, ctype;
  Bytes value;
  TqzDbColInfo src, dst;
};

TEST(NoHeapPerValue, ValuesUpToOneHundredBytes) {
  installTables();
  Bytes char100 = ebcdic("-12345.5");
  // 0x40 is the EBCDIC space, so the number is followed by blanks up to the full CHAR(100) length.
  char100.resize(100, 0x40);
  Bytes graphic100 = utf16be(u"-42");
  graphic100.resize(100, 0);
  // "-42" fills bytes 0 to 5. Setting each odd byte from 7 on to 0x20 after the zero fill turns
  // the rest into big-endian UTF-16 spaces, 00 20.
  for (std::size_t i = 7; i < 100; i += 2) graphic100[i] = 0x20;
  TqzDbColInfo iso = col(37);
  iso.dateTimeFormat = 5;
  // The third argument of some columns and the second of others matter to the work done: 000004D2
  // is 1234, which scale 2 makes 12.34, and 31 zoned digits at scale 20 leave 11 before the point,
  // well within UBIGINT.
  const Case cases[] = {
      {"CHAR(20) 37 to UTF-8", TQZ_SQLVELK_CHAR, TQZ_C_CHAR, ebcdic("ABCDEFGHIJ0123456789"), col(37), col(1208)},
      {"CHAR(100) to SHORT", TQZ_SQLVELK_CHAR, TQZ_C_SHORT, char100, col(37), col()},
      {"CHAR(100) to DOUBLE", TQZ_SQLVELK_CHAR, TQZ_C_DOUBLE, char100, col(37), col()},
      {"CHAR(100) to NUMERIC", TQZ_SQLVELK_CHAR, TQZ_C_NUMERIC, char100, col(37), col(37, 2, 20)},
      {"GRAPHIC(50) to LONG", TQZ_SQLVELK_GRAPHIC, TQZ_C_LONG, graphic100, col(13488), col()},
      {"packed(15,2) to CHAR", TQZ_SQLVELK_PACKED_DEC, TQZ_C_CHAR, fromHex("0123456789012345C"), col(37, 2, 15), col()},
      {"packed(15,2) to DOUBLE", TQZ_SQLVELK_PACKED_DEC, TQZ_C_DOUBLE, fromHex("0123456789012345C"), col(37, 2, 15), col()},
      {"packed(15,2) to BIGINT", TQZ_SQLVELK_PACKED_DEC, TQZ_C_BIGINT, fromHex("0123456789012345C"), col(37, 2, 15), col()},
      {"zoned(31) to UBIGINT", TQZ_SQLVELK_ZONED_DEC, TQZ_C_UBIGINT, Bytes(31, 0xF1), col(37, 20), col()},
      {"scaled INTEGER to CHAR", TQZ_SQLVELK_INTEGER, TQZ_C_CHAR, fromHex("000004D2"), col(37, 2), col()},
      {"scaled INTEGER to DOUBLE", TQZ_SQLVELK_INTEGER, TQZ_C_DOUBLE, fromHex("000004D2"), col(37, 2), col()},
      {"FLOAT to CHAR", TQZ_SQLVELK_FLOAT, TQZ_C_CHAR, fromHex("3FB999999999999A"), col(), col()},
      {"DATE to CHAR", TQZ_SQLVELK_DATE, TQZ_C_CHAR, ebcdic("2024-02-29"), iso, col()},
      {"TIMESTAMP to WCHAR", TQZ_SQLVELK_TIMESTAMP, TQZ_C_WCHAR, ebcdic("2024-02-29-13.45.30.123456"), col(), col()},
  };
  const TqzDbConvInfo info{};
  for (const Case& c : cases) {
    unsigned char target[128];
    std::uint64_t outLen = 0;
    // The first call may build the shared converter; later ones must not allocate.
    tqzDbConvSQLtoC(c.host, c.ctype, c.value.data(), target, c.value.size(), sizeof target, &c.src, &c.dst, &outLen,
                    nullptr, &info);
    // Reset after the warm-up call and before counting starts, so each row begins from zero.
    allocations = 0;
    counting = true;
    for (int i = 0; i < 50; ++i)
      tqzDbConvSQLtoC(c.host, c.ctype, c.value.data(), target, c.value.size(), sizeof target, &c.src, &c.dst, &outLen,
                      nullptr, &info);
    // Counting must stop before the expectation, because building a failure message may allocate.
    counting = false;
    EXPECT_EQ(allocations.load(), 0) << c.what;
  }
}

TEST(NoHeapPerValue, CValuesIntoHostTypes) {
  installTables();
  std::string text100 = "-12345.5";
  text100.resize(100, ' ');
  // The magnitude is stored lowest byte first: 39 30 is 0x3039, or 12345, which scale 2 makes
  // 123.45. A sign of 1 means positive.
  TqzDbNumeric numeric{};
  numeric.scale = 2;
  numeric.sign = 1;
  numeric.val[0] = 0x39;
  numeric.val[1] = 0x30;
  const TqzDbTimestamp ts{2024, 2, 29, 13, 45, 30, 123456000};
  TqzDbColInfo iso = col(37);
  iso.dateTimeFormat = 5;
  const Bytes decfloat = fromHex("2238000000000001");
  // Unlike the table above, each row carries its own target length, because the host column fixes
  // it: PACKED(15,2) takes 8 bytes for fifteen digits and a sign, and a timestamp text takes 26.
  const struct {
    const char* what;
    int ctype, host;
    Bytes value;
    std::uint64_t dstLen;
    TqzDbColInfo src, dst;
  } cases[] = {
      {"CHAR(100) to SMALLINT", TQZ_C_CHAR, TQZ_SQLVELK_SMALLINT, ascii(text100), 2, col(1208), col()},
      {"CHAR(100) to PACKED(15,2)", TQZ_C_CHAR, TQZ_SQLVELK_PACKED_DEC, ascii(text100), 8, col(1208), col(37, 2, 15)},
      {"CHAR(100) to FLOAT", TQZ_C_CHAR, TQZ_SQLVELK_FLOAT, ascii(text100), 8, col(1208), col()},
      {"CHAR to DECFLOAT(16)", TQZ_C_CHAR, TQZ_SQLVELK_DECFLOAT, ascii("-12345.5"), 8, col(1208), col(0, 0, 16)},
      {"UTF-8 to CHAR(20) 37", TQZ_C_CHAR, TQZ_SQLVELK_CHAR, ascii("ABCDEFGHIJ0123456789"), 20, col(1208), col(37)},
      {"CHAR to TIMESTAMP", TQZ_C_CHAR, TQZ_SQLVELK_TIMESTAMP, ascii("2024-02-29 13:45:30.5"), 26, col(1208), col()},
      {"DOUBLE to CHAR", TQZ_C_DOUBLE, TQZ_SQLVELK_CHAR, raw(0.1), 32, col(), col(37)},
      {"DOUBLE to PACKED(15,2)", TQZ_C_DOUBLE, TQZ_SQLVELK_PACKED_DEC, raw(12.345), 8, col(), col(37, 2, 15)},
      {"DOUBLE to DECFLOAT(16)", TQZ_C_DOUBLE, TQZ_SQLVELK_DECFLOAT, raw(0.1), 8, col(), col(0, 0, 16)},
      {"NUMERIC to CHAR", TQZ_C_NUMERIC, TQZ_SQLVELK_CHAR, raw(numeric), 32, col(), col(37)},
      {"LONG to VARGRAPHIC", TQZ_C_LONG, TQZ_SQLVELK_VARGRAPHIC, raw(std::int32_t{-42}), 20, col(), col(13488)},
      {"TIMESTAMP to CHAR", TQZ_C_TYPE_TIMESTAMP, TQZ_SQLVELK_CHAR, raw(ts), 26, col(), col(37)},
      {"DATE to DATE", TQZ_C_TYPE_DATE, TQZ_SQLVELK_DATE, raw(TqzDbDate{2024, 2, 29}), 10, col(), iso},
  };
  const TqzDbConvInfo info{};
  for (const auto& c : cases) {
    unsigned char target[128];
    std::uint64_t outLen = 0;
    // Uncounted first call, for the same reason as in the test above.
    tqzDbConvCtoSQL(c.ctype, c.host, c.value.data(), target, c.value.size(), c.dstLen, &c.src, &c.dst, &outLen,
                    nullptr, &info);
    allocations = 0;
    counting = true;
    for (int i = 0; i < 50; ++i)
      tqzDbConvCtoSQL(c.ctype, c.host, c.value.data(), target, c.value.size(), c.dstLen, &c.src, &c.dst, &outLen,
                      nullptr, &info);
    counting = false;
    EXPECT_EQ(allocations.load(), 0) << c.what;
  }
  // DECFLOAT to text through the driver's entry.
  char text[64];
  std::uint64_t outLen = 0;
  // No warm-up call comes before this loop, so even its first conversion must leave the heap
  // alone.
  allocations = 0;
  counting = true;
  for (int i = 0; i < 50; ++i)
    tqzDbConvDecFloat(TQZ_SQLVELK_DECFLOAT, TQZ_C_CHAR, 8, sizeof text, decfloat.data(), text, &outLen, 0, 0, 0);
  counting = false;
  EXPECT_EQ(allocations.load(), 0) << "DECFLOAT(16) to CHAR";
}

}  // namespace
