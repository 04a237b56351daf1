#pragma once
// A driver connection without a host for the fuzz targets: converters for
// CCSID 37 and UTF-8, no queue (nothing is ever sent).
#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "odbc_load.hpp"
#include "odbcdefines.hpp"
#include "odbcds_reader.hpp"
#include "shared/startup.hpp"

namespace fuzzds {

inline CONNECT_INFO& connection() {
  static CONNECT_INFO* conn = [] {
    std::setlocale(LC_ALL, "C.UTF-8");
    tqz::platform::initializeLibrary();
    odbcload::initializeDriver();
    auto* env = new ENVIRONMENT_INFO();
    auto* c = new CONNECT_INFO(env);
    c->clientCodePage = 1208;
    c->hostCCSID = 37;
    c->setConvPtrs();
    return c;
  }();
  return *conn;
}

// Every recorded parameter lies wholly inside the reply.
inline void checkInside(const ParameterPointers& pp) {
  const unsigned char* begin = pp.reply.get();
  const unsigned char* end = begin + pp.replyLength;
  const unsigned char* all[] = {pp.messageID, pp.firstLevelText, pp.secondLevelText, pp.serverAttributes,
                                pp.sqlca, pp.cp380A, pp.packageInfo, pp.dataFormat, pp.resultData, pp.cp3810,
                                pp.extendedColumnInfo, pp.parameterMarkerFormat, pp.cursorAttributes};
  for (const unsigned char* p : all) {
    if (p == nullptr) continue;
    if (p < begin + 40 || p + 6 > end) std::abort();
    const std::uint32_t ll = ParameterPointers::ll(p);
    if (ll < 7 || ll > static_cast<std::size_t>(end - p)) std::abort();
  }
}

// A reply as the queue delivers it: the total length in host order at 0.
inline void load(ParameterPointers& pp, const std::uint8_t* data, std::size_t size) {
  pp.freeServerDataStream();
  pp.reply.reset(new unsigned char[size == 0 ? 1 : size]);
  if (size != 0) std::memcpy(pp.reply.get(), data, size);
  pp.replyLength = static_cast<std::uint32_t>(size);
  if (size >= 4) {
    const std::uint32_t total = static_cast<std::uint32_t>(size);
    std::memcpy(pp.reply.get(), &total, 4);
  }
}

}  // namespace fuzzds
