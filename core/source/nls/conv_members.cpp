// The host code-page members of the converter: each hands the view of its
// table, prepared once at construction, to the pair conversion.
#include <cstring>
#include <string>

#include "nls/PiNlCodePage.hpp"
#include "nls/PiNlConversionTable.hpp"
#include "nls/PiNlConverter.hpp"
#include "nls/hostcp_pairs.hpp"
#include "nls/nls_services.hpp"
#include "nls/sbcs_reverse.hpp"
#include "platform/return_codes.hpp"

using PC = PiNlConverter;
using tqz::nls::HostPairs;

namespace {

bool singleByteTable(unsigned type) { return type == 1 || type == 2 || type == 5 || type == 10 || type == 19; }

bool hostPairType(unsigned type) {
  switch (type) {
    case 1: case 2: case 5: case 6: case 10: case 11: case 12: case 15: case 16: case 19: case 21: case 22:
      return true;
    default:
      return false;
  }
}

template <class F>
unsigned runPair(const char* text, const HostPairs* host, PiNlConversionDetail& d, F&& convert) {
  if (tqz::nls::traceActive()) tqz::nls::trace(text);
  unsigned rc;
  if (host == nullptr) {
    d.bytesRead = d.bytesWritten = 0;
    d.bytesReadValid = d.bytesWrittenValid = 1;
    rc = tqz::rc::kConversionNotSupported;
  } else {
    rc = convert(*host);
  }
  if (tqz::nls::traceActive()) tqz::nls::trace(std::string(text) + " rc=" + std::to_string(rc));
  return rc;
}

}  // namespace

std::shared_ptr<HostPairs> PC::newHostPairs() const {
  auto host = std::make_shared<HostPairs>();
  host->context.sourceCcsid = sourceCCSID();
  host->context.targetCcsid = targetCCSID();
  host->context.padLength = pad_.length;
  for (int i = 0; i < 8; ++i) host->context.padBytes[i] = pad_.bytes[i];
  return host;
}

void PC::prepareHostPairs() {
  if (type_ == 47) {
    // At most one of these fits the steps.
    prepareSingleByteToUtf8();
    prepareSingleByteComposite();
    prepareUtf8ToSingleByte();
    return;
  }
  if (!hostPairType(type_) || image_ == nullptr || table_ == nullptr) return;
  auto host = newHostPairs();
  tqz::nls::HostTable& t = host->table;
  if (singleByteTable(type_)) {
    t = tqz::nls::viewSingleByteImage(image_);
    if (type_ == 19) t.reverse = &tqz::nls::SbcsReverse::of(t.sbcsMap, 256);
    if (type_ == 2) {
      host->wide = std::make_unique<tqz::nls::SbcsWide>(t.sbcsMap);
      t.wide = host->wide.get();
    }
  } else {
    t = tqz::nls::viewDoubleByteImage(image_);
    t.version2 = table_->isVersion2();
    if (type_ == 12) {
      host->wide = std::make_unique<tqz::nls::SbcsWide>(t.sbcsMap);
      t.wide = host->wide.get();
    }
    t.varMap = &table_->variationMap();
    t.mapMiss = PiNlCodePage::getCodePage(static_cast<long>(table_->targetCCSID())).subChar1;
    if (!table_->codesWrittenBySeveral().empty()) t.writtenBySeveral = &table_->codesWrittenBySeveral();
    // UTF-16 to a mixed code page whose table holds only the double-byte
    // characters: the single-byte ones are where the single-byte part has them.
    if (type_ == 21 && !t.version2 && first_ != nullptr && first_->result_ == 0 && first_->sbcsMap_ != nullptr &&
        first_->table_ != nullptr && first_->table_->tableSize() >= 6) {
      std::size_t entries = (first_->table_->tableSize() - 6) / 2;
      t.reverse = &tqz::nls::SbcsReverse::of(first_->sbcsMap_, entries < 256 ? entries : 256);
    }
  }
  host_ = std::move(host);
}

// Single-byte text to UTF-8 runs in two steps through 13488; with a table of
// the first step's map in UTF-8 it runs in one.
void PC::prepareSingleByteToUtf8() {
  if (first_ == nullptr || second_ == nullptr || first_->type_ != 2 || second_->type_ != 25 || !first_->host_ ||
      first_->host_->table.wide == nullptr)
    return;
  std::unique_ptr<tqz::nls::SbcsUtf8> utf8 = tqz::nls::SbcsUtf8::of(*first_->host_->table.wide);
  if (!utf8) return;
  auto host = newHostPairs();
  host->utf8 = std::move(utf8);
  host_ = std::move(host);
  pairFunction_ = &PC::convertSBCSToUTF8;
}

// Single-byte text to another single-byte code page without a table of the
// pair runs in two steps through 13488 (a host table one way, glibc iconv
// the other, for a client code set such as ASCII or Latin-1). Where both
// steps go byte by byte, what they give each byte is a table: built here by
// running the steps themselves on each byte, so it holds their results. Not
// where a step reads more than a byte at a time (a code set of several bytes
// or with shifts, a decoder that joins marks) or writes more than one.
void PC::prepareSingleByteComposite() {
  if (first_ == nullptr || second_ == nullptr) return;
  if (combinedType(sourceCCSID()) != 0 || combinedType(targetCCSID()) != 0) return;
  const bool iconvFirst = first_->type_ == 49;
  if ((first_->type_ != 2 && !iconvFirst) || (second_->type_ != 19 && second_->type_ != 49)) return;
  if (iconvFirst && !first_->iconvDecodesByteByByte()) return;
  auto m = std::make_unique<tqz::nls::SbcsComposite>();
  m->wholePatterns = second_->type_ == 49;
  m->countsAtFullPoint = second_->type_ == 19;
  m->anyFirstStep = false;
  auto usable = [](unsigned rc) { return rc == 0 || rc == tqz::rc::kCharactersSubstituted; };
  for (unsigned b = 0; b < 256; ++b) {
    const unsigned char in = static_cast<unsigned char>(b);
    unsigned char mid[2];
    unsigned char out[1];
    PiNlConversionDetail one;
    PiNlConversionDetail two;
    // Room for exactly one unit, and for exactly one byte.
    if (!usable((first_->*first_->pairFunction_)(&in, mid, 1, sizeof mid, one)) || one.bytesWritten != 2) return;
    const std::uint16_t unit = static_cast<std::uint16_t>(mid[0] << 8 | mid[1]);
    if (unit >= 0xD800 && unit <= 0xDFFF) return;
    if (!usable((second_->*second_->pairFunction_)(mid, out, 2, 1, two)) || two.bytesWritten != 1) return;
    m->map[b] = out[0];
    m->substitutions[b] = static_cast<unsigned char>(one.substitutionCount + two.substitutionCount);
    m->firstStep[b] = static_cast<unsigned char>(one.substitutionCount);
    m->anyFirstStep = m->anyFirstStep || one.substitutionCount != 0;
  }
  auto host = newHostPairs();
  // A text of every byte, forwards and back: the steps give it what the table
  // gives, or the table is not used.
  unsigned char probe[512];
  unsigned char viaSteps[512];
  unsigned char viaTable[512];
  for (unsigned b = 0; b < 256; ++b) probe[b] = probe[511 - b] = static_cast<unsigned char>(b);
  PiNlConversionDetail steps;
  PiNlConversionDetail table;
  const unsigned rcSteps = convertTwoStep(probe, viaSteps, sizeof probe, sizeof viaSteps, steps);
  const unsigned rcTable = tqz::nls::sbcsComposite(*m, host->context, probe, viaTable, sizeof probe,
                                                   sizeof viaTable, table);
  if (rcSteps != rcTable || std::memcmp(viaSteps, viaTable, sizeof probe) != 0 ||
      steps.substitutionCount != table.substitutionCount ||
      steps.firstSubstitutionIndex != table.firstSubstitutionIndex) {
    tqz::nls::trace("NL CNTB:composite table differs from the two steps");
    return;
  }
  host->composite = std::move(m);
  host_ = std::move(host);
  pairFunction_ = &PC::convertSBCSComposite;
}

// UTF-8 text to a single-byte host code page runs in two steps through
// 13488; the second step's reverse map serves one pass that decodes and
// looks up in the same loop.
void PC::prepareUtf8ToSingleByte() {
  if (first_ == nullptr || second_ == nullptr || first_->type_ != 39 || second_->type_ != 19 || !second_->host_ ||
      second_->host_->table.reverse == nullptr || second_->host_->table.sbcsMap == nullptr)
    return;
  auto host = newHostPairs();
  host->table = second_->host_->table;
  host_ = std::move(host);
  pairFunction_ = &PC::convertUTF8ToSBCS;
}

unsigned PC::convertSBCSComposite(const unsigned char* s, unsigned char* t, std::uint64_t sl, std::uint64_t tl,
                                  PiNlConversionDetail& d) const {
  // A trace shows the two steps as they run.
  if (tqz::nls::traceActive()) return convertTwoStep(s, t, sl, tl, d);
  if (sl > UINT64_MAX / 2) return tqz::rc::kNotEnoughMemory;  // as the two steps refuse it
  // A target too small for the text (each part of a long value read in
  // parts) gets the full point and counts of the two steps without running
  // them: they would convert all the rest of the text for each part, and
  // glibc's iconv would begin again at every character it substitutes.
  if (tl < sl) return tqz::nls::sbcsCompositeCut(*host_->composite, s, t, sl, tl, d);
  return tqz::nls::sbcsComposite(*host_->composite, host_->context, s, t, sl, tl, d);
}

unsigned PC::convertUTF8ToSBCS(const unsigned char* s, unsigned char* t, std::uint64_t sl, std::uint64_t tl,
                               PiNlConversionDetail& d) const {
  if (tqz::nls::traceActive()) return convertTwoStep(s, t, sl, tl, d);
  if (sl > UINT64_MAX / 2) return tqz::rc::kNotEnoughMemory;
  const PiNlConversionDetail entry = d;
  const unsigned rc = tqz::nls::utf8ToSbcs(host_->table, host_->context, s, t, sl, tl, d);
  if (rc != tqz::rc::kBufferOverflow) return rc;
  // The target is too small: the two steps, for their full point and counts.
  d = entry;
  return convertTwoStep(s, t, sl, tl, d);
}

unsigned PC::convertSBCSToUTF8(const unsigned char* s, unsigned char* t, std::uint64_t sl, std::uint64_t tl,
                               PiNlConversionDetail& d) const {
  // A trace shows the two steps as they run.
  if (tqz::nls::traceActive()) return convertTwoStep(s, t, sl, tl, d);
  if (sl > UINT64_MAX / 2) return tqz::rc::kNotEnoughMemory;  // as the two steps refuse it
  return tqz::nls::sbcsToUtf8(*host_->utf8, host_->context, s, t, sl, tl, d);
}

using tqz::nls::SbcsSource;

// Each member hands its table view and context (h) to one pair conversion.
#define TQZ_HOST_PAIR(member, traceText, call)                                                                 \
  unsigned PC::member(const unsigned char* s, unsigned char* t, std::uint64_t sl, std::uint64_t tl,            \
                      PiNlConversionDetail& d) const {                                                         \
    return runPair(traceText, host_.get(), d, [&](const HostPairs& h) { return tqz::nls::call; });           \
  }

TQZ_HOST_PAIR(convertSBCSToSBCS, "NL CNTB:SBCStoSBCS",
              sbcsToSbcs(h.table, h.context, SbcsSource::kSingleByte, s, t, sl, tl, d))
TQZ_HOST_PAIR(convertMixedASCIIToSBCS, "NL CNTB:ASCIItoSBCS",
              sbcsToSbcs(h.table, h.context, SbcsSource::kMixedAscii, s, t, sl, tl, d))
TQZ_HOST_PAIR(convertMixedEBCDICToSBCS, "NL CNTB:MixedEBCDICtoSBCS",
              sbcsToSbcs(h.table, h.context, SbcsSource::kMixedEbcdic, s, t, sl, tl, d))
TQZ_HOST_PAIR(convertMixedASCIIToMixedEBCDIC, "NL CNTB:MixedASCIIToMixedEBCDIC",
              mixedAsciiToMixedEbcdic(h.table, h.context, s, t, sl, tl, d))
TQZ_HOST_PAIR(convertMixedEBCDICToMixedASCII, "NL CNTB:MixedEBCDICToMixedASCII",
              mixedEbcdicToMixedAscii(h.table, h.context, s, t, sl, tl, d))
TQZ_HOST_PAIR(convertPureDBCSToPureDBCS, "NL CNTB:PureDBCSToPureDBCS",
              pureDbcsToPureDbcs(h.table, h.context, s, t, sl, tl, d))
TQZ_HOST_PAIR(convertSBCSToUTF16, "NL CNTB:SBCSToUTF16",
              sbcsToUtf16(h.table, h.context, s, t, sl, tl, d))
TQZ_HOST_PAIR(convertMixedEBCDICToUTF16, "NL CNTB:MixedEBCDICToUTF16",
              mixedEbcdicToUtf16(h.table, h.context, s, t, sl, tl, d))
TQZ_HOST_PAIR(convertPureDBCSToUTF16, "NL CNTB:PureDBCSToUTF16",
              pureDbcsToUtf16(h.table, h.context, s, t, sl, tl, d))
TQZ_HOST_PAIR(convertUTF16ToSBCS, "NL CNTB:UTF16ToSBCS",
              utf16ToSbcs(h.table, h.context, s, t, sl, tl, d))
TQZ_HOST_PAIR(convertUTF16ToMixedEBCDIC, "NL CNTB:UTF16ToMixedEBCDIC",
              utf16ToMixedEbcdic(h.table, h.context, s, t, sl, tl, d))
TQZ_HOST_PAIR(convertUTF16ToPureDBCS, "NL CNTB:UTF16ToPureDBCS",
              utf16ToPureDbcs(h.table, h.context, s, t, sl, tl, d))

#undef TQZ_HOST_PAIR
