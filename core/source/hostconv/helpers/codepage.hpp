#pragma once
// Text between the client's and the host's code pages through the shared
// converter cache.
#include <cstdint>

struct PiNlConversionDetail;

namespace tqz::hostconv {

// Converts `sourceLength` bytes into at most `targetLength` bytes with the
// shared converter of the pair (SI/SO handling when siso is 1, the pad row
// 0-7 of the converter's pad table). outLength receives the bytes produced,
// or the bytes needed when the detail measured a longer result. Returns the
// converter's code, or 31005 (toward the host) / 31002 (toward the client)
// when the pair has no converter.
unsigned convertToHostCodePage(const unsigned char* source, unsigned char* target, std::uint64_t sourceLength,
                               std::uint64_t targetLength, unsigned long sourceCcsid, unsigned long targetCcsid,
                               std::uint64_t& outLength, unsigned padType, int siso,
                               PiNlConversionDetail* detail);
unsigned convertToClientCodePage(const unsigned char* source, unsigned char* target, std::uint64_t sourceLength,
                                 std::uint64_t targetLength, unsigned long sourceCcsid, unsigned long targetCcsid,
                                 std::uint64_t& outLength, unsigned padType, int siso,
                                 PiNlConversionDetail* detail);

// The bytes a conversion produced, or needed when it measured past a full
// target.
std::uint64_t producedLength(const PiNlConversionDetail& detail);

}  // namespace tqz::hostconv
