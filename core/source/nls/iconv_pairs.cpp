// Pairs served by iconv, and the two table-driven pairs between mixed ASCII
// code pages and UTF-16.
#include <iconv.h>

#include <cerrno>
#include <cstring>
#include <initializer_list>
#include <mutex>
#include <new>

#include "nls/PiNlCodePage.hpp"
#include "nls/PiNlConversionTable.hpp"
#include "nls/PiNlConverter.hpp"
#include "nls/charset_names.hpp"
#include "nls/nls_services.hpp"
#include "nls/pair_output.hpp"
#include "nls/unicode_units.hpp"
#include "platform/return_codes.hpp"

using PC = PiNlConverter;

namespace {
bool littleEndianUnicode(std::uint64_t c) { return c == 1202 || c == 13490 || c == 1234; }

// The UTF-16 unit at `s`.
unsigned utf16Unit(const char* s, bool littleEndian) {
  const auto a = static_cast<unsigned char>(s[0]);
  const auto b = static_cast<unsigned char>(s[1]);
  return littleEndian ? static_cast<unsigned>(b << 8 | a) : static_cast<unsigned>(a << 8 | b);
}

// The bytes of the UTF-16 character at `s` (of `left` bytes): a surrogate
// pair is one character, any other unit (a lone surrogate too) is one.
std::size_t utf16CharacterBytes(const char* s, std::size_t left, bool littleEndian) {
  if (left < 4) return 2;
  const unsigned first = utf16Unit(s, littleEndian);
  const unsigned second = utf16Unit(s + 2, littleEndian);
  return first >= 0xD800 && first <= 0xDBFF && second >= 0xDC00 && second <= 0xDFFF ? 4 : 2;
}

// What iconv writes for a few UTF-16 units from its initial state, and what
// ending the text then adds (a shifted code set's shift back); not ok when
// it refuses any of them. The channel is left in its initial state.
struct Written {
  bool ok = false;
  std::size_t length = 0;
  std::size_t closing = 0;
  unsigned char bytes[32] = {};
};

Written writtenAlone(tqz::nls::IconvChannel& channel, std::initializer_list<unsigned> units, bool littleEndian) {
  char in[8];
  std::size_t il = 0;
  for (unsigned u : units) {
    if (il + 2 > sizeof in) break;
    in[il++] = static_cast<char>(littleEndian ? u : u >> 8);
    in[il++] = static_cast<char>(littleEndian ? u >> 8 : u);
  }
  std::lock_guard<std::mutex> guard(channel.lock);
  iconv_t cd = reinterpret_cast<iconv_t>(channel.descriptor);
  Written w;
  char* ip = in;
  char* op = reinterpret_cast<char*>(w.bytes);
  std::size_t ol = sizeof w.bytes;
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  w.ok = iconv(cd, &ip, &il, &op, &ol) != static_cast<std::size_t>(-1);
  w.length = sizeof w.bytes - ol;
  w.ok = w.ok && iconv(cd, nullptr, nullptr, &op, &ol) != static_cast<std::size_t>(-1);
  w.closing = sizeof w.bytes - ol - w.length;
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  return w;
}

// Whether a single-byte code set that iconv writes is EBCDIC-based: it puts
// the blank U+0020 elsewhere than at 0x20 (EBCDIC at 0x40). The code-page
// records know only the double-byte and Unicode code sets.
bool ebcdicBlank(tqz::nls::IconvChannel& channel, bool littleEndian) {
  const Written w = writtenAlone(channel, {0x20}, littleEndian);
  return w.ok && w.length + w.closing == 1 && w.bytes[0] != 0x20;
}

// Whether iconv writes the code set with shifts: the ideographic space (a
// character of every double-byte set) leaves it in a run that the end of the
// text must close. The code-page records do not know these code sets (the
// ISO-2022 forms, the mixed EBCDIC sets reached through iconv).
bool shifted(tqz::nls::IconvChannel& channel, bool littleEndian) {
  const Written w = writtenAlone(channel, {0x3000}, littleEndian);
  return w.ok && w.closing > 0;
}

// The character that iconv writes as the byte after a double-byte run,
// closing the run before it (SUB for EBCDIC 0x3F, DEL for ASCII 0x7F); 0
// when none does.
std::uint16_t unitWrittenAs(tqz::nls::IconvChannel& channel, unsigned char byte, bool littleEndian) {
  for (std::uint16_t unit : {0x1A, 0x7F, 0x3F}) {
    const Written w = writtenAlone(channel, {0x3000, unit}, littleEndian);
    if (w.ok && w.closing == 0 && w.length > 0 && w.bytes[w.length - 1] == byte) return unit;
  }
  return 0;
}
}  // namespace

void PC::chooseIconvSubstitute() {
  const long sccsid = PiNlCodePage::cpidToCCSID(static_cast<long>(sourceCcsid_));
  const long tccsid = PiNlCodePage::cpidToCCSID(static_cast<long>(targetCcsid_));
  const PiNlCodePage& sc = PiNlCodePage::getCodePage(sccsid);
  const PiNlCodePage& tc = PiNlCodePage::getCodePage(tccsid);
  const bool utf16Source =
      sc.family == PiNlCodePage::kUnicode && (sc.subtype == PiNlCodePage::kUcs2 || sc.subtype == PiNlCodePage::kUtf16);
  // Substitute: one byte into a code page; into UTF-16 the target's own
  // substitution character, high byte first (the record holds it in the
  // target's byte order). The byte is 0x3F into the double-byte code sets
  // and the EBCDIC ones (SUB, where 0x7F is a quotation mark), else DEL.
  if (utf16Source) {
    const bool littleEndian = littleEndianUnicode(sourceCcsid_);
    tqz::nls::IconvChannel* channel =
        tc.family == PiNlCodePage::kSingleByte && iconv_ != nullptr && iconv_->descriptor != reinterpret_cast<void*>(-1)
            ? iconv_
            : nullptr;
    const bool ebcdic = channel != nullptr && ebcdicBlank(*channel, littleEndian);
    iconvSub_[0] = tc.family == PiNlCodePage::kDoubleByte || ebcdic ? 0x3F : 0x7F;
    iconvSubLength_ = 1;
    // A byte put into a double-byte run would be read as half a character
    // and take the text after it with it: into a shifted code set iconv
    // writes the substitute, closing the run before it. What a unit makes
    // there depends on the run, so units are not taken one by one.
    const bool shifts = channel != nullptr && shifted(*channel, littleEndian);
    iconvSubUnit_ = shifts ? unitWrittenAs(*channel, iconvSub_[0], littleEndian) : 0;
    iconvByUnit_ = tc.family == PiNlCodePage::kSingleByte && !shifts;
  } else {
    iconvSub_[0] = static_cast<unsigned char>(tc.subChar2 >> 8);
    iconvSub_[1] = static_cast<unsigned char>(tc.subChar2);
    iconvSubLength_ = 2;
  }
}

bool PC::iconvDecodesByteByByte() const {
  if (iconv_ == nullptr || iconv_->descriptor == reinterpret_cast<void*>(-1)) return false;
  std::lock_guard<std::mutex> guard(iconv_->lock);
  iconv_t cd = reinterpret_cast<iconv_t>(iconv_->descriptor);
  bool yes = true;
  for (unsigned b = 0; b < 256 && yes; ++b) {
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char in = static_cast<char>(b);
    char* ip = &in;
    std::size_t il = 1;
    char out[8];
    char* op = out;
    std::size_t ol = sizeof out;
    if (iconv(cd, &ip, &il, &op, &ol) == static_cast<std::size_t>(-1)) {
      // Not a character of the code set is fine; the start of a longer
      // sequence (a lead byte, an escape) is not.
      yes = errno == EILSEQ;
    } else {
      // Nothing out: a shift, or a character held back to be joined to a
      // mark behind it.
      yes = sizeof out - ol == 2;
    }
  }
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  return yes;
}

unsigned PC::convertIconv(const unsigned char* s, unsigned char* t, std::uint64_t sl, std::uint64_t tl,
                          PiNlConversionDetail& d) const {
  if (iconv_ == nullptr || iconv_->descriptor == reinterpret_cast<void*>(-1)) return tqz::rc::kConversionNotSupported;
  const unsigned char* sub = iconvSub_;
  const std::size_t subLength = iconvSubLength_;
  const bool utf16Source = subLength == 1;  // see chooseIconvSubstitute

  std::lock_guard<std::mutex> guard(iconv_->lock);
  iconv_t cd = reinterpret_cast<iconv_t>(iconv_->descriptor);
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  std::uint16_t* units = nullptr;
  if (iconvByUnit_) {
    if (!iconv_->units) {
      try {
        iconv_->units.reset(new std::uint16_t[0x10000]());
      } catch (const std::bad_alloc&) {
        // Without the memory iconv converts it all.
      }
    }
    units = iconv_->units.get();
  }
  const bool littleEndian = littleEndianUnicode(sourceCcsid_);

  char* in = const_cast<char*>(reinterpret_cast<const char*>(s));
  std::size_t inLeft = static_cast<std::size_t>(sl);
  char* out = reinterpret_cast<char*>(t);
  std::size_t outLeft = static_cast<std::size_t>(tl);
  bool full = false;
  std::uint64_t measured = 0;  // bytes produced into the scratch buffer once full
  tqz::nls::ScratchBuffer<256> measureBuffer(0);
  unsigned char* scratch = measureBuffer.data();
  std::size_t scratchSize = measureBuffer.size();

  auto produced = [&]() -> std::uint64_t { return static_cast<std::uint64_t>(out - reinterpret_cast<char*>(t)); };
  auto becomeFull = [&](std::uint64_t at) -> bool {
    d.bytesRead = at;
    d.bytesWritten = produced();
    d.bytesReadValid = d.bytesWrittenValid = 1;
    full = true;
    if (!d.measureOnOverflow) return false;
    measured = produced();
    if (inLeft * 2 > scratchSize) {
      // Without room to measure in, the length needed stays unknown.
      if (inLeft > SIZE_MAX / 2 || !measureBuffer.resize(inLeft * 2)) return false;
      scratch = measureBuffer.data();
      scratchSize = measureBuffer.size();
    }
    out = reinterpret_cast<char*>(scratch);
    outLeft = scratchSize;
    return true;
  };
  auto drainScratch = [&]() {
    measured += static_cast<std::uint64_t>(out - reinterpret_cast<char*>(scratch));
    out = reinterpret_cast<char*>(scratch);
    outLeft = scratchSize;
  };
  // Room to write on: the scratch buffer emptied once full, else the full
  // point at source offset `at`; false when the conversion ends there.
  auto makeRoom = [&](std::uint64_t at) -> bool {
    if (!full) return becomeFull(at);
    drainScratch();
    return true;
  };
  // The substitute for what starts at source offset `at`; false when the
  // conversion ends at the full target before it.
  const std::uint16_t subUnit = iconvSubUnit_;
  auto putSubstitute = [&](std::uint64_t at) -> bool {
    // Into a shifted code set iconv writes it, as the character it stands
    // for: a double-byte run is closed before it and opened again by what
    // follows.
    while (subUnit != 0) {
      char unit[2] = {static_cast<char>(littleEndian ? subUnit : subUnit >> 8),
                      static_cast<char>(littleEndian ? subUnit >> 8 : subUnit)};
      char* ip = unit;
      std::size_t il = sizeof unit;
      if (iconv(cd, &ip, &il, &out, &outLeft) != static_cast<std::size_t>(-1)) return true;
      if (errno != E2BIG) break;  // it converted when the converter was built: the byte then
      if (!makeRoom(at)) return false;
    }
    if (outLeft < subLength && !makeRoom(at)) return false;
    std::memcpy(out, sub, subLength);
    out += subLength;
    outLeft -= subLength;
    return true;
  };

  // glibc converts in steps through an internal form, its first step taking
  // up to thousands of characters of the input a call at once: a call that
  // stops at a character the target lacks has done (and undone) all of that,
  // so a call per substitute over a long input costs that much each time.
  // After a substitute the input goes in small windows, which grow while no
  // substitute comes.
  constexpr std::size_t kSmallWindow = 16;
  constexpr std::size_t kLargeWindow = 64 * 1024;
  std::size_t window = kLargeWindow;
  // What iconv makes of a unit alone, its state left as it was (a unit that
  // gives no byte is dropped from it again).
  auto learn = [&](const char* at) -> std::uint16_t {
    char unit[2] = {at[0], at[1]};
    char* ip = unit;
    std::size_t il = sizeof unit;
    char made[8];
    char* op = made;
    std::size_t ol = sizeof made;
    if (iconv(cd, &ip, &il, &op, &ol) == static_cast<std::size_t>(-1)) {
      const bool refused = errno == EILSEQ;
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
      return refused ? tqz::nls::kUnitRefused : tqz::nls::kUnitOther;
    }
    if (sizeof made - ol == 1) {
      return static_cast<std::uint16_t>(tqz::nls::kUnitByte | static_cast<unsigned char>(made[0]));
    }
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    return tqz::nls::kUnitOther;
  };
  while (inLeft > 0) {
    if (units != nullptr) {
      // Units met before go by what iconv made of them, the full target and
      // substitutes as iconv's own calls meet them below; a surrogate, a
      // unit of no byte or of several, and an odd last byte go to iconv.
      while (inLeft >= 2) {
        const unsigned u = utf16Unit(in, littleEndian);
        if (u >= 0xD800 && u <= 0xDFFF) break;
        std::uint16_t made = units[u];
        if (made == tqz::nls::kUnitUnknown) made = units[u] = learn(in);
        if (made == tqz::nls::kUnitOther) {
          units = nullptr;  // from here on, iconv: it may hold what it has seen
          break;
        }
        const std::uint64_t at = static_cast<std::uint64_t>(in - reinterpret_cast<const char*>(s));
        if (outLeft < 1 && !makeRoom(at)) return tqz::rc::kBufferOverflow;
        if (made == tqz::nls::kUnitRefused) {
          recordConversionError(at, d);
          *out = static_cast<char>(sub[0]);
        } else {
          *out = static_cast<char>(made & 0xFF);
        }
        ++out;
        --outLeft;
        in += 2;
        inLeft -= 2;
      }
      if (inLeft == 0) break;
      window = kSmallWindow;
    }
    const std::size_t given = inLeft < window ? inLeft : window;
    std::size_t givenLeft = given;
    std::size_t r = iconv(cd, &in, &givenLeft, &out, &outLeft);
    inLeft -= given - givenLeft;
    if (r != static_cast<std::size_t>(-1)) {
      if (window < kLargeWindow) window *= 2;
      continue;
    }
    const int err = errno;
    // The window ends inside a character: it comes whole with the next one.
    if (err == EINVAL && inLeft > givenLeft) continue;
    const std::uint64_t at = static_cast<std::uint64_t>(in - reinterpret_cast<const char*>(s));
    if (err == EILSEQ) window = kSmallWindow;
    if (err == EILSEQ || err == EINVAL) {
      // EINVAL: the source ends inside a sequence; that tail is one substitute.
      // A character beyond U+FFFF that the code set lacks is one substitute,
      // as the host tables make it, not one for each unit of its pair.
      std::size_t skip = err == EINVAL ? inLeft
                         : utf16Source ? utf16CharacterBytes(in, inLeft, littleEndian)
                                       : 1;
      if (skip > inLeft) skip = inLeft;
      if (!putSubstitute(at)) return tqz::rc::kBufferOverflow;
      recordConversionError(at, d);
      in += skip;
      inLeft -= skip;
    } else if (err == E2BIG) {
      if (!makeRoom(at)) return tqz::rc::kBufferOverflow;
    } else {
      tqz::nls::trace("NL CONX:errno was " + std::to_string(err) + " after iconv");
      return tqz::rc::kCharactersSubstituted;
    }
  }
  // A decoder may hold the last character back, to join a mark that might
  // follow it (glibc does for 1255 and 1258): the end of the text gives it up.
  // Such decoders read one byte a character, so a character that no longer
  // fits is the last source byte.
  for (;;) {
    if (iconv(cd, nullptr, nullptr, &out, &outLeft) != static_cast<std::size_t>(-1) || errno != E2BIG) break;
    if (!makeRoom(sl > 0 ? sl - 1 : 0)) return tqz::rc::kBufferOverflow;
  }
  if (full) {
    drainScratch();
    d.requiredLength = measured;
    d.requiredLengthValid = 1;
    return tqz::rc::kBufferOverflow;
  }
  const std::uint64_t n = produced();
  d.bytesRead = sl;
  d.bytesWritten = d.requiredLength = n;
  d.bytesReadValid = d.bytesWrittenValid = d.requiredLengthValid = 1;
  if (pad_.length > 0)
    for (std::uint64_t i = n; i + pad_.length <= tl; i += pad_.length) std::memcpy(t + i, pad_.bytes, pad_.length);
  return d.substitutionCount ? tqz::rc::kCharactersSubstituted : 0;
}

unsigned PC::convertMixedASCIIToUTF16(const unsigned char* s, unsigned char* t, std::uint64_t sl, std::uint64_t tl,
                                      PiNlConversionDetail& d) const {
  tqz::nls::trace("NL CONX:MixedASCIIToUTF16");
  const bool be = !littleEndianUnicode(targetCcsid_);
  const unsigned width = tqz::nls::le16(image_ + 70);
  const std::uint16_t sub1 = tqz::nls::le16(image_ + 98), sub2 = tqz::nls::le16(image_ + 100);
  const std::uint16_t sbSub = tqz::nls::loadUnit(sbcsMap_, true);
  const unsigned cp = static_cast<unsigned>(sourceCpid_);
  tqz::nls::Output out(t, tl, d);
  for (std::uint64_t i = 0; i < sl;) {
    const unsigned char b = s[i];
    std::uint16_t value;
    std::uint64_t used;
    if (IsDBCSLeadByteEx(cp, b) && i + 1 < sl) {
      unsigned row = leadMap_[b], col = trailMap_[s[i + 1]];
      if (row >= 254 || !tqz::nls::isTrailColumn(col, width)) {
        value = sub1;
        recordConversionError(i, d);
      } else {
        value = tqz::nls::loadUnit(dbcsMap_ + 2 * (row * width + col), true);
        if (value == sub1 || value == sub2) recordConversionError(i, d);
      }
      used = 2;
    } else {
      value = tqz::nls::loadUnit(sbcsMap_ + 2 * b, true);
      if (value == sbSub && i + 1 != sl) recordConversionError(i, d);
      used = 1;
    }
    if (out.reserve(2, i)) {
      tqz::nls::storeUnit(t + out.pos, value, be);
      out.pos += 2;
    } else if (out.stop()) {
      break;
    }
    i += used;
  }
  return tqz::nls::finish(out, sl, [&](std::uint64_t at) {
    if (pad_.length != 0) padDBCS(t, at, tl);
  });
}

unsigned PC::convertUTF16ToMixedASCII(const unsigned char* s, unsigned char* t, std::uint64_t sl, std::uint64_t tl,
                                      PiNlConversionDetail& d) const {
  tqz::nls::trace("NL CONX:UTF16ToMixedASCII");
  const bool be = !littleEndianUnicode(sourceCcsid_);
  const std::uint64_t end = sl & ~std::uint64_t(1);
  const unsigned width = tqz::nls::le16(image_ + 70);
  const std::uint16_t sub1 = tqz::nls::le16(image_ + 98), sub2 = tqz::nls::le16(image_ + 100);
  tqz::nls::Output out(t, tl, d);
  for (std::uint64_t i = 0, used = 2; i < end; i += used) {
    const std::uint16_t u = tqz::nls::loadUnit(s + i, be);
    // A character beyond U+FFFF is one character whatever the table makes of
    // its two units, so one substitute: these code sets hold none.
    const bool pair =
        (u & 0xFC00) == 0xD800 && end - i >= 4 && (tqz::nls::loadUnit(s + i + 2, be) & 0xFC00) == 0xDC00;
    used = pair ? 4 : 2;
    unsigned row = leadMap_[u >> 8], col = trailMap_[u & 0xFF];
    std::uint16_t value = 0;
    bool substituted = pair || row >= 254 || !tqz::nls::isTrailColumn(col, width);
    if (!substituted) {
      value = tqz::nls::loadUnit(dbcsMap_ + 2 * (row * width + col), true);
      substituted = value == sub1 || value == sub2;
    }
    // A single-byte character is the high byte of a value whose low byte is 0.
    unsigned char bytes[2] = {static_cast<unsigned char>(value >> 8), static_cast<unsigned char>(value)};
    std::uint64_t n = (value & 0xFF) == 0 ? 1 : 2;
    if (substituted) {
      recordConversionError(i, d);
      bytes[0] = 0x3F;
      n = 1;
    }
    if (out.reserve(n, i)) {
      std::memcpy(t + out.pos, bytes, n);
      out.pos += n;
    } else if (out.stop()) {
      break;
    }
  }
  return tqz::nls::finish(out, end, [&](std::uint64_t at) { padFirstByte(t, at, tl); });
}
