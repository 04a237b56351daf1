#pragma once
// The bidirectional text engine's entry, and the conversion through it.
#include <cstdint>

struct PiNlConversionDetail;

namespace tqz::nls {

// Converts between two CCSIDs (13488 stands for UTF-16 in the workstation's
// byte order) and applies the layout transform. Results: 0, 1014 or 1015
// target too small, 1006 to 1011 invalid input, others a failure.
using BidiEngine = unsigned (*)(unsigned long sourceCcsid, const unsigned char* source, std::uint64_t sourceLength,
                                unsigned long targetCcsid, unsigned char* target, std::uint64_t targetLength,
                                std::uint64_t* bytesRead, std::uint64_t* bytesWritten);

// Until the bidi engine is built the text passes through unchanged.
unsigned QTQIBIDI(unsigned long sourceCcsid, const unsigned char* source, std::uint64_t sourceLength,
                  unsigned long targetCcsid, unsigned char* target, std::uint64_t targetLength,
                  std::uint64_t* bytesRead, std::uint64_t* bytesWritten);

// Test seam: null restores QTQIBIDI.
void setBidiEngineForTesting(BidiEngine engine);

}  // namespace tqz::nls

unsigned PiNlBidiConvert(unsigned long sourceCcsid, unsigned long targetCcsid, const unsigned char* source,
                         unsigned char* target, std::uint64_t sourceLength, std::uint64_t targetLength,
                         PiNlConversionDetail& detail);
