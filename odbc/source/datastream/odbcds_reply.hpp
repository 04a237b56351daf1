#pragma once
// A reply of the database server as the driver keeps it: the whole reply, its
// error class and return code, and where each parameter of interest lies.
// Its items are read by the reply reader (odbcds_reader.hpp).
#include <cstddef>
#include <cstdint>
#include <memory>

#include "base/util/byte_order.hpp"

struct ParameterPointers {
  ParameterPointers() = default;
  ParameterPointers(const ParameterPointers&) = delete;
  ParameterPointers& operator=(const ParameterPointers&) = delete;
  ~ParameterPointers() { freeServerDataStream(); }

  // Frees the reply and what the fetch and describe code attached, and
  // zeroes the record.
  void freeServerDataStream();
  // The LL of a parameter a pointer below points at.
  static std::uint32_t ll(const unsigned char* parameter) { return tqz::base::getU32BE(parameter); }

  std::uint32_t errorClass = 0;
  std::int32_t returnCode = 0;
  std::unique_ptr<unsigned char[]> reply;  // the whole reply, header included
  std::uint32_t replyLength = 0;
  // Each points at the parameter's LL inside the reply (or at an owned
  // buffer, see the owned flags), null when the reply had none.
  const unsigned char* messageID = nullptr;          // 0x3801
  const unsigned char* firstLevelText = nullptr;     // 0x3802
  const unsigned char* secondLevelText = nullptr;    // 0x3803
  const unsigned char* serverAttributes = nullptr;   // 0x3804
  const unsigned char* sqlca = nullptr;              // 0x3807
  const unsigned char* cp380A = nullptr;             // 0x380A
  const unsigned char* packageInfo = nullptr;        // 0x380B
  const unsigned char* dataFormat = nullptr;         // 0x380C or 0x3812
  const unsigned char* resultData = nullptr;         // 0x380E or 0x380F
  const unsigned char* cp3810 = nullptr;             // 0x3810
  const unsigned char* extendedColumnInfo = nullptr; // 0x3811
  const unsigned char* parameterMarkerFormat = nullptr;  // 0x3813
  const unsigned char* cursorAttributes = nullptr;   // 0x3814
  unsigned char* arrays[3] = {};                     // attached by fetch and describe (new[])
  bool resultDataOwned = false;                      // resultData is a new[] buffer of its own
  bool dataFormatOwned = false;                      // dataFormat is a new[] buffer of its own
};

namespace odbcds {

// Offsets in every reply.
constexpr std::size_t kReplyCompressedByte = 24;  // bit 0x80: the parameters are compressed
constexpr std::size_t kReplyErrorClass = 34;      // u16
constexpr std::size_t kReplyReturnCode = 36;      // i32
constexpr std::size_t kFirstParameter = 40;
constexpr std::uint16_t kCompressedCP = 0x3832;
constexpr unsigned char kRleEscape = 0x1B;

// Expands a compressed reply: one parameter at 40 (LL, CP 0x3832, the
// expanded length U, the compressed bytes) becomes a reply of U + 40 bytes
// with the same header and template and its total length, in host order, at
// offset 0. U is checked against a limit and what the compressed bytes can
// give before anything is allocated, and the expansion must give exactly U
// bytes. 0 or 30187; the allocation throws std::bad_alloc.
unsigned int expandReply(const unsigned char* reply, std::size_t length, std::unique_ptr<unsigned char[]>& out,
                         std::uint32_t& outLength);

// Compresses the parameter area of a request (request[0, length), 40 bytes of
// header and template first) into a new request when that saves at least a
// fifth: CP 0x3832 carrying the expanded length and the compressed bytes,
// byte 21 bit 0x08 set, the parameter count left alone. 0 (out filled), 111
// (too short or not worth it) or the compressor's code.
unsigned int compressRequest(const unsigned char* request, std::size_t length, std::unique_ptr<unsigned char[]>& out,
                             std::size_t& outLength);

}  // namespace odbcds
