#pragma once
// Conversions to, from and between bidirectional CCSIDs through the
// bidirectional text engine's entry.
#include <cstdint>

struct PiNlConversionDetail;

namespace tqz::nls {

// The shape of the engine's entry (QTQIBIDI): the return code is written
// only on failure.
using BidiEngine = void (*)(std::uint32_t sourceCcsid, std::uint32_t* sourceStringType, const unsigned char* source,
                            std::int32_t sourceLength, std::uint32_t targetCcsid, std::uint32_t* targetStringType,
                            std::int32_t targetLength, unsigned char* target, std::uint32_t* outputLength,
                            std::uint32_t* inputIndex, std::uint64_t* returnCode);

// Test seam: null restores the engine.
void setBidiEngineForTesting(BidiEngine engine);

}  // namespace tqz::nls

unsigned PiNlBidiConvert(unsigned long sourceCcsid, unsigned long targetCcsid, const unsigned char* source,
                         unsigned char* target, std::uint64_t sourceLength, std::uint64_t targetLength,
                         PiNlConversionDetail& detail);
