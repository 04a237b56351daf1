#pragma once
// The reply of a LOB read through its locator (request 0x1816): one
// parameter 0x380F holding the data's CCSID (u16), its length (u32) and the
// bytes. A read of n bytes gets at most n bytes back, and the length names
// exactly the bytes that follow; a read of 0 bytes gets none, and the length
// is then the LOB's whole length from the offset asked. A pure function over
// the reply, so a unit test and a fuzz target can feed it bytes.
#include <cstddef>
#include <cstdint>

#include "datastream/odbcds_reply.hpp"

namespace odbclob {

constexpr std::uint16_t kRetrieveLobData = 0x1816;
constexpr std::uint16_t kLobDataCP = 0x380F;

struct LobChunk {
  std::uint16_t ccsid = 0;
  std::uint32_t length = 0;            // the bytes below, or for a read of 0 the LOB's length
  const unsigned char* data = nullptr;  // inside the reply
  std::size_t bytes = 0;
};

// The most bytes of a LOB's value SQLGetData reads once and keeps for the
// following parts (15 MiB; half of it for SQL_C_WCHAR); a larger value goes
// on in parts read from the host as each is wanted. Tests lower it to reach
// those parts with small values; 0 sets it back.
std::uint64_t keptLobLimit() noexcept;
void setKeptLobLimitForTesting(std::uint64_t bytes) noexcept;

// 0, or 30187 when the reply has no LOB data, or data that breaks its
// parameter or exceeds what was asked (askedBytes).
unsigned int readLobReply(const ParameterPointers& reply, std::size_t askedBytes, LobChunk& out);

}  // namespace odbclob
