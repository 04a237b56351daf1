#pragma once
// The driver-owned buffer on a parameter's application record SQLPutData appends the
// parts of a value to. The buffer is allocated with std::malloc and grown
// with std::realloc: whoever drops it calls freeDataAtExecBuffer.
#include <cstddef>
#include <cstdint>

struct COLUMN_INFO;

namespace odbcexec {

// A value sent in parts stops short of 2^31 bytes (22001 at that length).
constexpr std::uint64_t kMaxDataAtExecBytes = 0x80000000ull;
constexpr std::uint32_t kFirstCapacity = 1024;

// The capacity a buffer of `current` bytes grows to for `needed` bytes:
// 1 KB at first, doubled until it holds, never above 2^31 bytes; `current`
// when it holds already. 0 when `needed` exceeds 2^31.
std::uint64_t grownCapacity(std::uint64_t current, std::uint64_t needed);

// Appends a part at ulDataLen_, growing the buffer by doubling; character
// data is followed by two zero bytes (a terminator of narrow or wide text),
// not counted. ulDataLen_ grows by `length`. False, nothing changed, when
// memory runs out or the total would reach 2^31 bytes. `reallocations`
// (when given) counts each allocation made.
bool appendPart(COLUMN_INFO& record, const unsigned char* part, std::uint32_t length, bool characterData,
                std::uint32_t* reallocations = nullptr);

// Frees the buffer and zeroes its capacity.
void freeDataAtExecBuffer(COLUMN_INFO& record);

}  // namespace odbcexec
