#pragma once
// Run-length compression of data streams, as the database server also speaks
// it. Records of the compressed form, with ESC the caller's escape byte:
//   B                      one literal byte B (B is not ESC)
//   ESC ESC                one byte equal to ESC
//   ESC P1 P2 N(u16 BE)    the two-byte unit P1 P2 repeated N times
//
// Both functions take the input length and the output capacity through
// sourceLength and targetLength and give back the input consumed and the
// output written, up to the last whole record.
#include <cstdint>

#include "platform/export.hpp"

extern "C" {

enum : std::uint32_t {
  TQZ_RLE_OK = 0,
  TQZ_RLE_END_OF_DATA = 38,       // expansion: the input ends inside a record
  TQZ_RLE_INVALID_PARAMETER = 87,  // a pointer argument is null
  TQZ_RLE_TARGET_TOO_SMALL = 111,  // *neededLength: size of the record that did not fit
};

TQZ_EXPORT std::uint32_t tqzBB_CompressRLE(const void* source, std::uint32_t* sourceLength,
                                           void* target, std::uint32_t* targetLength,
                                           std::uint32_t* neededLength, unsigned char escape);

TQZ_EXPORT std::uint32_t tqzBB_DecompressRLE(const void* source, std::uint32_t* sourceLength,
                                             void* target, std::uint32_t* targetLength,
                                             std::uint32_t* neededLength, unsigned char escape);
}
