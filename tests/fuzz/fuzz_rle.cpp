// Feeds arbitrary bytes to the run-length decoder (as a compressed stream)
// and to the encoder (as data), with varying escape bytes and output sizes.
// Besides the sanitizers it checks what must always hold: no write past the
// capacity, work reported only up to the last whole record, resumption after
// 111 giving the same bytes, and a round trip giving the input back.
//
// One five-byte run record expands to up to 128 KiB, so a short input can ask
// for megabytes; cleared buffers of that size, allocated anew for every piece,
// held the fuzzer at about 200 runs a second. What is worth fuzzing is the
// record logic at the target's edges, not the volume: expansion stops at
// kExpansionBudget bytes (a record larger than that is only reported as not
// fitting), and each target buffer has its exact size, so a write past it is
// caught, but is not cleared.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "base/stream/rle.hpp"

namespace {

using Codec = std::uint32_t (*)(const void*, std::uint32_t*, void*, std::uint32_t*,
                                std::uint32_t*, unsigned char);

void check(bool ok) {
  if (!ok) std::abort();
}

constexpr std::size_t kExpansionBudget = 1 << 14;

// Runs a codec to the end, continuing after every 111 with a target of the
// size asked for; stops early once `limit` output bytes are exceeded or one
// record alone would exceed them.
std::uint32_t runAll(Codec codec, const std::uint8_t* in, std::uint32_t length, unsigned char esc,
                     std::uint32_t firstCapacity, std::size_t limit, std::vector<std::uint8_t>& out) {
  static const std::uint8_t kNothing = 0;
  if (in == nullptr) in = &kNothing;  // an empty vector's data(); the codec refuses null
  std::uint32_t at = 0, capacity = firstCapacity;
  for (;;) {
    std::unique_ptr<std::uint8_t[]> target(new std::uint8_t[capacity == 0 ? 1 : capacity]);
    std::uint32_t srcLen = length - at, tgtLen = capacity, needed = 0;
    std::uint32_t rc = codec(in + at, &srcLen, target.get(), &tgtLen, &needed, esc);
    check(srcLen <= length - at && tgtLen <= capacity);
    out.insert(out.end(), target.get(), target.get() + tgtLen);
    at += srcLen;
    if (rc != TQZ_RLE_TARGET_TOO_SMALL) {
      check(rc == TQZ_RLE_OK || rc == TQZ_RLE_END_OF_DATA);
      check(rc != TQZ_RLE_OK || at == length);
      check(rc != TQZ_RLE_END_OF_DATA || at < length);
      return rc;
    }
    check(needed > capacity - tgtLen && needed <= 0x1FFFE + length);
    if (out.size() > limit || needed > limit) return rc;
    capacity = needed > capacity ? needed : capacity;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const unsigned char esc = data[0];
  const std::uint32_t firstCapacity = 1u + data[1] % 64u;
  const std::uint8_t* body = data + 2;
  const std::uint32_t length = static_cast<std::uint32_t>(size - 2);

  // Decoding a stream in pieces equals decoding it in one go.
  std::vector<std::uint8_t> pieces, whole;
  std::uint32_t rcPieces =
      runAll(tqzBB_DecompressRLE, body, length, esc, firstCapacity, kExpansionBudget, pieces);
  if (rcPieces != TQZ_RLE_TARGET_TOO_SMALL) {
    std::uint32_t rcWhole = runAll(tqzBB_DecompressRLE, body, length, esc,
                                   static_cast<std::uint32_t>(pieces.size()) + 1, kExpansionBudget, whole);
    check(rcWhole == rcPieces && whole == pieces);
  }

  // Encoding in pieces equals encoding in one go, and decoding gives the input.
  std::vector<std::uint8_t> packed, packedWhole, back;
  check(runAll(tqzBB_CompressRLE, body, length, esc, firstCapacity, SIZE_MAX, packed) == TQZ_RLE_OK);
  check(runAll(tqzBB_CompressRLE, body, length, esc, 2 * length + 1, SIZE_MAX, packedWhole) ==
        TQZ_RLE_OK);
  check(packed == packedWhole);
  check(runAll(tqzBB_DecompressRLE, packed.data(), static_cast<std::uint32_t>(packed.size()), esc,
               length + 1, SIZE_MAX, back) == TQZ_RLE_OK);
  check(back.size() == length && (length == 0 || std::memcmp(back.data(), body, length) == 0));
  return 0;
}
