/*
 * Checks a byte-pair run-length compressor and its decompressor against hand-written vectors, a
 * Python codec run as a separate program, and a small reference compressor written out below.
 * Nearly every codec call passes through once(), which lends a guarded target and gathers what the
 * call reported; inPieces() chains such calls the way a caller with a growing buffer would. Both
 * depend on the same contract: a call that runs out of room stops at a record boundary and says
 * how much the next record needs, so the caller can resume from the consumed count. Random data
 * comes from fixed seeds, so a failing input comes back on the next run.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "base/stream/rle.hpp"
#include "support/test_support.hpp"

namespace {

using Bytes = std::vector<std::uint8_t>;
using Codec = std::uint32_t (*)(const void*, std::uint32_t*, void*, std::uint32_t*,
                                std::uint32_t*, unsigned char);
constexpr unsigned char kEsc = 27;

// What one call reported. Both codecs share one signature, so one struct serves for either
// direction. inPieces() returns it too, with out and consumed summed over its calls and needed
// left at 0.
struct Outcome {
  std::uint32_t rc;
  Bytes out;
  std::uint32_t consumed;
  std::uint32_t needed;
};

// One call with a target of `capacity` bytes between guard bytes; a write
// past the capacity shows up as a damaged guard.
Outcome once(Codec codec, const Bytes& in, std::uint32_t capacity, unsigned char esc = kEsc) {
  constexpr std::size_t kGuard = 16;
  // Layout is 16 guard bytes, then `capacity` usable bytes, then 16 guard bytes; the codec is
  // handed the address just after the first guard.
  Bytes target(capacity + 2 * kGuard, 0xA5);
  std::uint32_t srcLen = static_cast<std::uint32_t>(in.size());
  std::uint32_t tgtLen = capacity;
  // Starts at a value that no vector here expects, so a codec that never wrote the field could not
  // pass for one that reported a size.
  std::uint32_t needed = 12345;
  // data() of an empty vector may be null, and the codecs refuse a null source. An empty input
  // therefore lends the address of this byte with a length of 0.
  static const std::uint8_t kNothing = 0;
  Outcome o;
  // Both lengths work in two directions: they go in as bytes available and room available, and
  // come back as bytes consumed and bytes written.
  o.rc = codec(in.empty() ? &kNothing : in.data(), &srcLen, target.data() + kGuard, &tgtLen,
               &needed, esc);
  for (std::size_t i = 0; i < kGuard; ++i) {
    EXPECT_EQ(target[i], 0xA5) << "written before the target";
    EXPECT_EQ(target[kGuard + capacity + i], 0xA5) << "written past the target";
  }
  EXPECT_LE(srcLen, in.size());
  EXPECT_LE(tgtLen, capacity);
  o.out.assign(target.begin() + kGuard, target.begin() + kGuard + tgtLen);
  o.consumed = srcLen;
  o.needed = needed;
  return o;
}

// Runs the codec to the end, starting with a small target and continuing
// after every 111 with a larger one, as a caller with a growing buffer does.
Outcome inPieces(Codec codec, const Bytes& in, std::uint32_t firstCapacity, unsigned char esc = kEsc) {
  // Each call gets a fresh target and the input not yet consumed, and its output is appended here.
  // No state is carried between calls except the position `at`, so this works only if a stop falls
  // between two records.
  Outcome total{0, {}, 0, 0};
  std::uint32_t capacity = firstCapacity;
  std::size_t at = 0;
  for (int calls = 0; calls < 100000; ++calls) {
    Bytes rest(in.begin() + at, in.end());
    Outcome o = once(codec, rest, capacity, esc);
    total.out.insert(total.out.end(), o.out.begin(), o.out.end());
    at += o.consumed;
    if (o.rc != TQZ_RLE_TARGET_TOO_SMALL) {
      total.rc = o.rc;
      total.consumed = static_cast<std::uint32_t>(at);
      return total;
    }
    // needed must exceed the room that was left. With a capacity of 4 and 2 bytes written, a
    // report of 2 would mean the record fitted and the stop was wrong.
    EXPECT_GT(o.needed, capacity - o.out.size()) << "111 although the record fitted";
    // The + 1 makes a capacity of 1 grow, since 1 / 2 is 0. When the next record is larger still,
    // the capacity jumps to its size: from 1 the step gives 2, and a 5-byte run record raises that
    // to 5. Without the jump a long run would cost many calls that make no progress.
    capacity = capacity + capacity / 2 + 1;
    if (capacity < o.needed) capacity = o.needed;
  }
  ADD_FAILURE() << "no end after many calls";
  return total;
}

Bytes compressed(const Bytes& in, unsigned char esc = kEsc) {
  // At worst every byte is the escape byte and doubles.
  Outcome o = once(tqzBB_CompressRLE, in, static_cast<std::uint32_t>(in.size() * 2), esc);
  EXPECT_EQ(o.rc, 0u);
  return o.out;
}

Bytes repeat(const Bytes& unit, std::size_t times) {
  Bytes out;
  for (std::size_t i = 0; i < times; ++i) out.insert(out.end(), unit.begin(), unit.end());
  return out;
}

Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// A run record is the escape byte, the two bytes of the unit, then the count of units with its
// high byte first. The count ends at 0xFFFF, so 200000 zero bytes, which are 100000 units, become
// runs of 65535 and 34465 (0x86A1). In the case that is one byte off, the first pair is 43 41,
// which leaves nine 0x41: four units and a single byte, too few for a run.
TEST(RunLength, CompressesTheKnownVectors) {
  struct Case {
    const char* what;
    Bytes in, out;
  } cases[] = {
      {"five units make a run", repeat({0x41, 0x42}, 5), {0x1B, 0x41, 0x42, 0x00, 0x05}},
      {"four units stay as they are", repeat({0x41, 0x42}, 4), repeat({0x41, 0x42}, 4)},
      {"lone escape", {0x1B}, {0x1B, 0x1B}},
      {"byte then escape", {0x41, 0x1B}, {0x41, 0x1B, 0x1B}},
      {"odd length ends in a literal", cat({repeat({0x41, 0x42}, 5), {0x43}}),
       {0x1B, 0x41, 0x42, 0x00, 0x05, 0x43}},
      {"200000 zero bytes", Bytes(200000, 0),
       {0x1B, 0x00, 0x00, 0xFF, 0xFF, 0x1B, 0x00, 0x00, 0x86, 0xA1}},
      {"single-byte run is a run of its pair", Bytes(11, 0x20), {0x1B, 0x20, 0x20, 0x00, 0x05, 0x20}},
      {"a run one byte off is not realigned", cat({{0x43}, Bytes(10, 0x41)}),
       {0x43, 0x41, 0x41, 0x41, 0x41, 0x41, 0x41, 0x41, 0x41, 0x41, 0x41}},
      {"nothing", {}, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(compressed(c.in), c.out) << c.what;
    // The target is exactly as long as the original, so expanding even one byte too many would hit
    // the guard.
    Outcome back = once(tqzBB_DecompressRLE, c.out, static_cast<std::uint32_t>(c.in.size()));
    EXPECT_EQ(back.rc, 0u) << c.what;
    EXPECT_EQ(back.out, c.in) << c.what;
  }
}

// The decompressor takes counts the compressor would not write, such as 0 and 2. When the input
// ends inside a record it returns 38, delivers what came before, and leaves consumed at the start
// of the cut record: for 41 1B that is one byte out and one consumed.
TEST(RunLength, ExpandsEdgeRecords) {
  struct Case {
    const char* what;
    Bytes in;
    std::uint32_t rc;
    Bytes out;
    std::uint32_t consumed;
  } cases[] = {
      {"run of zero units writes nothing", {0x1B, 0x41, 0x42, 0x00, 0x00}, 0, {}, 5},
      {"short run is accepted", {0x1B, 0x41, 0x42, 0x00, 0x02}, 0, {0x41, 0x42, 0x41, 0x42}, 5},
      {"escaped escape", {0x41, 0x1B, 0x1B, 0x42}, 0, {0x41, 0x1B, 0x42}, 4},
      {"escape cut at the end", {0x41, 0x1B}, 38, {0x41}, 1},
      {"lone escape", {0x1B}, 38, {}, 0},
      {"run cut after its count's first byte", {0x43, 0x1B, 0x41, 0x42, 0x00}, 38, {0x43}, 1},
      {"run cut after the escape's next byte", {0x1B, 0x41}, 38, {}, 0},
  };
  for (const auto& c : cases) {
    Outcome o = once(tqzBB_DecompressRLE, c.in, 64);
    EXPECT_EQ(o.rc, c.rc) << c.what;
    EXPECT_EQ(o.out, c.out) << c.what;
    EXPECT_EQ(o.consumed, c.consumed) << c.what;
  }
}

// needed is the size of the one record that did not fit, not of the remaining output, and no part
// of that record is written. Four equal units count as one record of 8 bytes, so a capacity of 7
// yields nothing. In the last case the count FF FF stands for 65535 units of two bytes, hence
// 131070.
TEST(RunLength, TargetTooSmallReportsTheRecordThatDidNotFit) {
  struct Case {
    const char* what;
    Codec codec;
    Bytes in;
    std::uint32_t capacity, consumed, written, needed;
  } cases[] = {
      {"run record", tqzBB_CompressRLE, repeat({0x41, 0x42}, 5), 4, 0, 0, 5},
      {"escaped escape after a literal", tqzBB_CompressRLE, {0x41, 0x42, 0x1B}, 3, 2, 2, 2},
      {"byte and escape", tqzBB_CompressRLE, {0x41, 0x1B}, 2, 0, 0, 3},
      {"copied units", tqzBB_CompressRLE, repeat({0x41, 0x42}, 4), 7, 0, 0, 8},
      {"last byte", tqzBB_CompressRLE, {0x1B, 0x41}, 2, 1, 2, 1},
      {"literal stretch", tqzBB_DecompressRLE, {0x41, 0x42, 0x43, 0x1B, 0x1B}, 2, 0, 0, 3},
      {"escaped escape", tqzBB_DecompressRLE, {0x41, 0x1B, 0x1B}, 1, 1, 1, 1},
      {"run past the target", tqzBB_DecompressRLE, {0x41, 0x1B, 0x41, 0x42, 0xFF, 0xFF}, 100, 1, 1,
       131070},
  };
  for (const auto& c : cases) {
    Outcome o = once(c.codec, c.in, c.capacity);
    EXPECT_EQ(o.rc, TQZ_RLE_TARGET_TOO_SMALL) << c.what;
    EXPECT_EQ(o.consumed, c.consumed) << c.what;
    EXPECT_EQ(o.out.size(), c.written) << c.what;
    EXPECT_EQ(o.needed, c.needed) << c.what;
  }
}

TEST(RunLength, NullPointersAreRefusedAndEmptyInputIsDone) {
  std::uint8_t in[4] = {1, 2, 3, 4}, out[8];
  for (Codec codec : {tqzBB_CompressRLE, tqzBB_DecompressRLE}) {
    std::uint32_t s = 4, t = 8, needed = 99;
    EXPECT_EQ(codec(nullptr, &s, out, &t, &needed, kEsc), TQZ_RLE_INVALID_PARAMETER);
    // needed is cleared even when the call is refused. The calls below pass null for it, which is
    // allowed, unlike the other four pointers.
    EXPECT_EQ(needed, 0u);
    EXPECT_EQ(codec(in, &s, nullptr, &t, nullptr, kEsc), TQZ_RLE_INVALID_PARAMETER);
    EXPECT_EQ(codec(in, nullptr, out, &t, nullptr, kEsc), TQZ_RLE_INVALID_PARAMETER);
    EXPECT_EQ(codec(in, &s, out, nullptr, nullptr, kEsc), TQZ_RLE_INVALID_PARAMETER);
    s = 0;
    EXPECT_EQ(codec(in, &s, out, &t, nullptr, kEsc), 0u);
    EXPECT_EQ(s, 0u);
    EXPECT_EQ(t, 0u);
  }
}

// ---- against the independent codec in tests/tools/rle_codec.py ---------------

Bytes randomBytes(std::mt19937& rng, std::size_t n, std::initializer_list<std::uint8_t> alphabet = {}) {
  Bytes out(n);
  std::vector<std::uint8_t> a(alphabet);
  // An empty alphabet means any byte value. A value listed twice in the alphabet is drawn twice as
  // often, which some callers use to favour escapes or zeros.
  for (auto& b : out) b = a.empty() ? static_cast<std::uint8_t>(rng()) : a[rng() % a.size()];
  return out;
}

// Text with runs of blanks, zeros, escape bytes and repeated pairs of every
// length around the thresholds, as a result set row buffer looks.
Bytes mixed(std::mt19937& rng, std::size_t n) {
  Bytes out;
  const char* words[] = {"CUSTOMER", "ORDER_ID", "Smith    ", "\x1b", "2024-01-31"};
  while (out.size() < n) {
    switch (rng() % 5) {
      case 0: {
        const char* w = words[rng() % 5];
        out.insert(out.end(), w, w + std::strlen(w));
        break;
      }
      case 1: out.insert(out.end(), rng() % 40, ' '); break;
      case 2: out.insert(out.end(), rng() % 40, 0); break;
      case 3: {
        Bytes unit = randomBytes(rng, 2, {0x40, 0xF0, 0x1B, 0x00});
        // Repeats the pair 0 to 11 times, which falls on both sides of the five units a run needs.
        for (std::size_t k = rng() % 12; k > 0; --k) out.insert(out.end(), unit.begin(), unit.end());
        break;
      }
      default: {
        Bytes r = randomBytes(rng, rng() % 16);
        out.insert(out.end(), r.begin(), r.end());
      }
    }
  }
  // The last piece may overshoot n; the cut gives the exact size and can end the data in the
  // middle of a run or pair.
  out.resize(n);
  return out;
}

// The generator is seeded afresh on each call, so every caller gets the same list. The long
// repeats sit around the largest count: 65535 units fill one record and 65536 leave a unit over.
// In the input that starts with 0x43 the pairs shift to 42 41, giving 131074 units: two full runs,
// then four units that stay plain, then a last single byte.
std::vector<Bytes> oracleInputs() {
  std::mt19937 rng(20240131);
  std::vector<Bytes> v = {
      Bytes(200000, 0),
      Bytes(200001, 0x41),
      repeat({0x41, 0x42}, 65535),
      repeat({0x41, 0x42}, 65536),
      cat({{0x43}, repeat({0x41, 0x42}, 131075)}),
      repeat({0x41, 0x42, 0x41, 0x1B}, 1000),
      Bytes(1000, kEsc),
      randomBytes(rng, 65536),
      randomBytes(rng, 4097, {0x00, 0x1B, 0x41}),
  };
  for (int i = 0; i < 6; ++i) v.push_back(mixed(rng, 1000 + 7919 * i));
  // The leading 0x44 pairs with the first 0x41, so what repeats is 42 41, one time fewer than
  // `units`. Six units are thus the first to give a run, of five. The 0x42 left over then stands
  // directly before the escape.
  for (int units = 1; units <= 7; ++units)
    v.push_back(cat({{0x44}, repeat({0x41, 0x42}, units), {0x1B, 0x45}}));
  return v;
}

std::string name(std::size_t i, const char* ext) {
  return "case" + std::to_string(100 + i) + ext;
}

Bytes fileBytes(const std::string& path) {
  std::string s = tqztest::readFile(path);
  return Bytes(s.begin(), s.end());
}

void writeBytes(const std::string& path, const Bytes& b) {
  tqztest::writeFile(path, std::string(b.begin(), b.end()));
}

TEST(RunLength, OutputEqualsTheIndependentCodecByteForByte) {
  // Escape 0 turns the inputs rich in zeros around: 200000 zero bytes are two run records under
  // 27, but 400000 bytes of doubled escapes under 0.
  for (unsigned char esc : {kEsc, static_cast<unsigned char>(0)}) {
    const std::string dir = tqztest::makeTempDir("rle");
    const std::vector<Bytes> inputs = oracleInputs();
    std::vector<Bytes> ours;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
      ours.push_back(compressed(inputs[i], esc));
      writeBytes(dir + "/" + name(i, ".bin"), inputs[i]);
      writeBytes(dir + "/" + name(i, ".rle"), ours.back());
    }
    // The script works on the whole folder, so every .bin and .rle file has to be written before
    // it starts. Its results are read back as the same names with .py added.
    tqztest::runPython("tests/tools/rle_codec.py", {"compress", std::to_string(esc), dir});
    tqztest::runPython("tests/tools/rle_codec.py", {"decompress", std::to_string(esc), dir});
    for (std::size_t i = 0; i < inputs.size(); ++i) {
      SCOPED_TRACE("escape " + std::to_string(esc) + ", " + name(i, ""));
      EXPECT_EQ(ours[i], fileBytes(dir + "/" + name(i, ".bin.py")));
      EXPECT_EQ(fileBytes(dir + "/" + name(i, ".rle.py")), inputs[i]);
      Outcome back = inPieces(tqzBB_DecompressRLE, ours[i], 1u << 20, esc);
      EXPECT_EQ(back.rc, 0u);
      EXPECT_EQ(back.out, inputs[i]);
    }
  }
}

// Random streams dense in escape bytes, many of them cut inside a record. Both decoders must agree
// on which streams fail, and on the bytes of those that do not.
TEST(RunLength, CorruptStreamsExpandAsTheIndependentCodecSaysOrFail) {
  std::mt19937 rng(7);
  const std::string dir = tqztest::makeTempDir("bad");
  std::vector<Bytes> streams;
  for (int i = 0; i < 40; ++i)
    streams.push_back(randomBytes(rng, 1 + rng() % 64, {0x1B, 0x1B, 0x00, 0x01, 0x41}));
  for (std::size_t i = 0; i < streams.size(); ++i) writeBytes(dir + "/" + name(i, ".rle"), streams[i]);
  tqztest::runPython("tests/tools/rle_codec.py", {"decompress", "27", dir});
  for (std::size_t i = 0; i < streams.size(); ++i) {
    SCOPED_TRACE(name(i, ""));
    Outcome ours = inPieces(tqzBB_DecompressRLE, streams[i], 16);
    // A non-empty .err file marks a stream the script refused; an empty read counts as success.
    const bool pyFailed = !tqztest::readFile(dir + "/" + name(i, ".rle.err")).empty();
    EXPECT_EQ(ours.rc, pyFailed ? TQZ_RLE_END_OF_DATA : 0u);
    if (pyFailed) {
      // A failed stream keeps its cut record unread, so consumed has to stay short of the end.
      EXPECT_LT(ours.consumed, streams[i].size());
    } else {
      EXPECT_EQ(ours.out, fileBytes(dir + "/" + name(i, ".rle.py")));
    }
  }
}

// Pairs are counted from where a call starts, so a stop anywhere but between records would shift
// them and change the output. The capacities include 4 and 5, just below and exactly at the size
// of a run record.
TEST(RunLength, ResumingAfterTargetTooSmallGivesTheSameOutput) {
  for (const Bytes& in : oracleInputs()) {
    const Bytes whole = compressed(in);
    for (std::uint32_t first : {1u, 4u, 5u, 17u, 4096u}) {
      Outcome c = inPieces(tqzBB_CompressRLE, in, first);
      EXPECT_EQ(c.rc, 0u);
      EXPECT_EQ(c.consumed, in.size());
      EXPECT_EQ(c.out, whole) << "first capacity " << first;
      Outcome d = inPieces(tqzBB_DecompressRLE, whole, first);
      EXPECT_EQ(d.rc, 0u);
      EXPECT_EQ(d.out, in) << "first capacity " << first;
    }
  }
}

// ---- against a record-by-record reference compressor ------------------------

// The compression rules one record at a time, as plainly as they read: the
// library's compressor takes stretches without escapes or repeats in bulk
// and must come to the same records, the same stop on a full target and the
// same report of what did not fit.
Outcome referenceCompress(const Bytes& in, std::uint32_t capacity, unsigned char esc) {
  Outcome o{TQZ_RLE_OK, {}, 0, 0};
  std::size_t p = 0;
  // Called before each write with the full size of the record. Since nothing is written without
  // it, out never exceeds capacity and the unsigned subtraction cannot wrap. On refusal it records
  // the result, and the caller's break leaves p at the start of that record.
  auto fits = [&](std::uint32_t size) {
    if (capacity - o.out.size() >= size) return true;
    o.rc = TQZ_RLE_TARGET_TOO_SMALL;
    o.needed = size;
    return false;
  };
  while (p < in.size()) {
    // The order of these tests matters: the escape and the last byte are dealt with first, so
    // reading in[p + 1] is within the input, and the unit counted in the last branch contains no
    // escape.
    if (in[p] == esc) {
      if (!fits(2)) break;
      o.out.insert(o.out.end(), {esc, esc});
      p += 1;
    } else if (p + 1 == in.size()) {
      if (!fits(1)) break;
      o.out.push_back(in[p]);
      p += 1;
    } else if (in[p + 1] == esc) {
      // A plain byte followed by an escape is one record of 3 bytes covering 2 input bytes.
      // Splitting it would let the plain byte through on a capacity of 2, where nothing may be
      // written.
      if (!fits(3)) break;
      o.out.insert(o.out.end(), {in[p], esc, esc});
      p += 2;
    } else {
      std::uint32_t n = 1;
      // n counts equal units, including the first. The test on p + 2 * n + 1 admits only units
      // with both bytes present, and the limit of 0xFFFF keeps the count within its two bytes; a
      // longer repeat goes on as a new record.
      if (in.size() - p >= 4)
        while (n < 0xFFFF && p + 2 * n + 1 < in.size() && in[p + 2 * n] == in[p] && in[p + 2 * n + 1] == in[p + 1])
          ++n;
      if (n >= 5) {
        if (!fits(5)) break;
        o.out.insert(o.out.end(), {esc, in[p], in[p + 1], static_cast<std::uint8_t>(n >> 8),
                                   static_cast<std::uint8_t>(n)});
      } else {
        // Two to four equal units are copied as a single record, so they fit together or not at
        // all.
        if (!fits(2 * n)) break;
        o.out.insert(o.out.end(), in.begin() + static_cast<std::ptrdiff_t>(p),
                     in.begin() + static_cast<std::ptrdiff_t>(p + 2 * n));
      }
      p += 2 * n;
    }
  }
  o.consumed = static_cast<std::uint32_t>(p);
  return o;
}

// Inputs built to put every kind of record at every offset of a 16-byte
// block and across block edges: an escape, a unit repeated 2 to 7 times, a
// run at an odd offset, each after 0 to 40 plain bytes and before plain ones.
std::vector<Bytes> craftedInputs(unsigned char esc) {
  std::vector<Bytes> v;
  const auto plain = [&](std::size_t n, std::uint8_t seed) {
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i) {
      // Bytes two apart differ by 74, give or take less than 11, so plain stretches hold no
      // repeated unit, and the line below removes escapes. Any run or escape then comes from the
      // event or from where it meets its neighbours.
      b[i] = static_cast<std::uint8_t>(seed + 37 * i + (i * i) % 11);
      if (b[i] == esc) b[i] ^= 0x80;
    }
    return b;
  };
  const Bytes events[] = {
      {esc},
      {esc, esc},
      {0x41, esc},
      repeat({0x41, 0x42}, 2),
      repeat({0x41, 0x42}, 4),
      repeat({0x41, 0x42}, 5),
      repeat({0x41, 0x42}, 7),
      Bytes(9, 0x00),
      Bytes(10, 0x00),
      Bytes(40, 0x40),
      repeat({0x41, esc}, 6),
  };
  // Up to 34 leading bytes move the event across more than two 16-byte blocks. An odd number of
  // them also shifts the pairs: ten zero bytes make five units after an even stretch, but only
  // four after an odd one when the escape is not 0.
  for (std::size_t before = 0; before <= 34; ++before)
    for (const Bytes& e : events)
      for (std::size_t after : {0, 1, 3, 18})
        v.push_back(cat({plain(before, 3), e, plain(after, 101)}));
  return v;
}

TEST(RunLength, CompressorMatchesTheRecordByRecordRulesAtEveryCapacity) {
  std::mt19937 rng(1142);
  // With 0 or 0x40 as the escape, the blocks of that byte among the inputs become long rows of
  // escapes instead of runs.
  for (unsigned char esc : {kEsc, static_cast<unsigned char>(0), static_cast<unsigned char>(0x40)}) {
    std::vector<Bytes> inputs = craftedInputs(esc);
    for (const Bytes& in : oracleInputs()) inputs.push_back(in);
    for (int i = 0; i < 150; ++i) {
      const std::size_t n = rng() % 300;
      inputs.push_back(i % 3 == 0   ? randomBytes(rng, n)
                       : i % 3 == 1 ? randomBytes(rng, n, {0x00, 0x00, 0x40, 0x41, esc})
                                    : mixed(rng, n + 1));
    }
    for (std::size_t i = 0; i < inputs.size(); ++i) {
      const Bytes& in = inputs[i];
      SCOPED_TRACE("escape " + std::to_string(esc) + ", input " + std::to_string(i) + " of " +
                   std::to_string(in.size()) + " bytes");
      const std::uint32_t whole = static_cast<std::uint32_t>(2 * in.size());
      // Twice the input length is enough for any input, so the first capacity must finish. Inputs
      // under 40 bytes are then tried at every smaller capacity, longer ones at 16 random ones;
      // whole is at least 80 there, so the modulo never divides by zero.
      std::vector<std::uint32_t> capacities = {whole, 0, 1, 2, 3};
      if (in.size() < 40) {
        for (std::uint32_t c = 4; c < whole; ++c) capacities.push_back(c);
      } else {
        for (int k = 0; k < 16; ++k) capacities.push_back(static_cast<std::uint32_t>(rng() % whole));
      }
      for (std::uint32_t capacity : capacities) {
        const Outcome ours = once(tqzBB_CompressRLE, in, capacity, esc);
        const Outcome ref = referenceCompress(in, capacity, esc);
        ASSERT_EQ(ours.rc, ref.rc) << "capacity " << capacity;
        ASSERT_EQ(ours.consumed, ref.consumed) << "capacity " << capacity;
        ASSERT_EQ(ours.out, ref.out) << "capacity " << capacity;
        // needed has a meaning to compare only when the target was too small.
        if (ref.rc == TQZ_RLE_TARGET_TOO_SMALL) {
          ASSERT_EQ(ours.needed, ref.needed) << "capacity " << capacity;
        }
      }
      // Expands the reference's stream rather than the library's, so this check of the
      // decompressor does not rest on the compressor under test.
      const Outcome back =
          once(tqzBB_DecompressRLE, referenceCompress(in, whole, esc).out, static_cast<std::uint32_t>(in.size()), esc);
      ASSERT_EQ(back.rc, 0u);
      ASSERT_EQ(back.out, in);
    }
  }
}

}  // namespace
