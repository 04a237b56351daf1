#pragma once
// What the tests of the C-to-host members share: one parameter value through
// odbcConvCtoSQL with the outcome as the application sees it. The source
// sits in a buffer of exactly its size and the target between guard bytes,
// so a read or write past either is caught.
#include <cstring>
#include <string>
#include <vector>

#include "conv_fromhost_util.hpp"

namespace odbctest {

constexpr std::int16_t kHostChar = 452;
constexpr std::int16_t kHostVarchar = 448;
constexpr std::int16_t kHostLongVarchar = 456;
constexpr std::int16_t kHostGraphic = 468;
constexpr std::int16_t kHostVargraphic = 464;
constexpr std::int16_t kHostClob = 408;
constexpr std::int16_t kHostDbclob = 412;
constexpr std::int16_t kHostBinary = 912;
constexpr std::int16_t kHostDecFloat = 996;
constexpr std::int16_t kHostXml = 988;
constexpr std::int16_t kHostBoolean = 2436;

struct Sent {
  unsigned int rc = 0;
  std::string states;
  SQLINTEGER firstNative = 0;  // the first record's native error, 0 for none
  SQLLEN out = -1;
  std::string field;  // hex of the whole slot (prefix and data area)
  bool guardsIntact = true;
};

class ToHostTest : public ConvTest {
 protected:
  // `prefix` bytes of length prefix before a data area of `room` bytes.
  Sent send(std::int16_t cType, std::int16_t hostType, const void* value, std::size_t valueLength,
            SQLLEN room, std::size_t prefix = 0) {
    std::vector<unsigned char> source(static_cast<const unsigned char*>(value),
                                      static_cast<const unsigned char*>(value) + valueLength);
    constexpr std::size_t kGuard = 8;
    const std::size_t slot = prefix + static_cast<std::size_t>(room > 0 ? room : 0);
    std::vector<unsigned char> buffer(slot + 2 * kGuard, 0xAB);
    std::memset(buffer.data() + kGuard, 0xCC, slot);
    Sent s;
    s.rc = odbcConvCtoSQL(stmt(), cType, hostType, source.empty() ? nullptr : source.data(), buffer.data() + kGuard,
                          static_cast<SQLLEN>(source.size()), room, app, host, s.out);
    for (const Diag& d : takeDiags()) {
      if (s.states.empty()) s.firstNative = d.native;
      s.states += (s.states.empty() ? "" : ",") + d.state;
    }
    s.field = hexOf(buffer.data() + kGuard, slot);
    for (std::size_t i = 0; i < kGuard; ++i) {
      if (buffer[i] != 0xAB || buffer[kGuard + slot + i] != 0xAB) s.guardsIntact = false;
    }
    return s;
  }
  template <typename T>
  Sent sendStruct(std::int16_t cType, std::int16_t hostType, const T& value, SQLLEN room, std::size_t prefix = 0) {
    return send(cType, hostType, &value, sizeof value, room, prefix);
  }
  COLUMN_INFO host;
  COLUMN_INFO app;
};

// An untouched data area of n bytes as hex.
inline std::string untouched(std::size_t n) { return std::string(2 * n, 'c'); }

}  // namespace odbctest
