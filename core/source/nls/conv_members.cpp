// The host code-page members of the converter: each hands the view of its
// table, prepared once at construction, to the pair conversion.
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

void PC::prepareHostPairs() {
  if (type_ == 47) {
    prepareSingleByteToUtf8();
    return;
  }
  if (!hostPairType(type_) || image_ == nullptr || table_ == nullptr) return;
  auto host = std::make_shared<HostPairs>();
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
    // UTF-16 to a mixed code page whose table holds only the double-byte
    // characters: the single-byte ones are where the single-byte part has them.
    if (type_ == 21 && !t.version2 && first_ != nullptr && first_->result_ == 0 && first_->sbcsMap_ != nullptr &&
        first_->table_ != nullptr && first_->table_->tableSize() >= 6) {
      std::size_t entries = (first_->table_->tableSize() - 6) / 2;
      t.reverse = &tqz::nls::SbcsReverse::of(first_->sbcsMap_, entries < 256 ? entries : 256);
    }
  }
  host->context.sourceCcsid = sourceCCSID();
  host->context.targetCcsid = targetCCSID();
  host->context.padLength = pad_.length;
  for (int i = 0; i < 8; ++i) host->context.padBytes[i] = pad_.bytes[i];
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
  auto host = std::make_shared<HostPairs>();
  host->utf8 = std::move(utf8);
  host->context.sourceCcsid = sourceCCSID();
  host->context.targetCcsid = targetCCSID();
  host->context.padLength = pad_.length;
  for (int i = 0; i < 8; ++i) host->context.padBytes[i] = pad_.bytes[i];
  host_ = std::move(host);
  pairFunction_ = &PC::convertSBCSToUTF8;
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
