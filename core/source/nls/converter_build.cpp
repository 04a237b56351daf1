// Construction of a converter: the kinds of both code pages, the conversion
// type, the table it needs, or the two steps through 13488.
#include <string>

#include "nls/PiNlCodePage.hpp"
#include "nls/PiNlConversionTable.hpp"
#include "nls/PiNlConverter.hpp"
#include "nls/nls_services.hpp"
#include "platform/return_codes.hpp"

using PC = PiNlConverter;

// Each entry holds the kind, the pattern length and the pattern in storage order, so the UTF-16BE
// blank is 00 20 and the UTF-32LE blank is 20 00 00 00. The first two carry no pattern here and
// have length 0.
const PC::PADINFO PC::g_pad[8] = {
    {PAD_NONE, 0, {}},
    {PAD_CUSTOM, 0, {}},
    {PAD_BINARY_ZERO, 1, {0x00}},
    {PAD_ASCII_BLANK, 1, {0x20}},
    {PAD_EBCDIC_BLANK, 1, {0x40}},
    {PAD_UTF32LE_BLANK, 4, {0x20, 0x00, 0x00, 0x00}},
    {PAD_DBCS_EBCDIC_BLANK, 2, {0x40, 0x40}},
    {PAD_UTF16BE_BLANK, 2, {0x00, 0x20}},
};

// Row: source kind, column: target kind; 48 = unsupported.
const unsigned char PC::g_convtype[81] = {
    1,  1,  1,  1,  2,  3,  4,  1,  48,  // single-byte
    5,  48, 6,  15, 7,  8,  9,  48, 48,  // mixed ASCII
    10, 11, 48, 48, 12, 13, 14, 48, 48,  // mixed EBCDIC
    48, 15, 48, 15, 16, 17, 18, 48, 48,  // pure double-byte
    19, 20, 21, 22, 23, 24, 25, 26, 48,  // UTF-16
    27, 28, 29, 30, 31, 32, 33, 34, 48,  // UTF-32
    35, 36, 37, 38, 39, 40, 41, 42, 48,  // UTF-8
    1,  48, 48, 48, 43, 44, 45, 46, 48,  // bidi
    48, 48, 48, 48, 48, 48, 48, 48, 48,  // other
};

// Indexed by type_, so the order must match the numbers in g_convtype and g_tableprep. Types 0, 47
// and 49 do not come from g_convtype: construct and prepareTable set them. The two-step slots are
// reached only when the steps could not be had, as construct otherwise replaces the type with 47.
const PC::PairFunction PC::g_convFuncs[50] = {
    &PC::straightCopy,             // 0
    &PC::convertSBCSToSBCS,              // 1
    &PC::convertSBCSToUTF16,             // 2
    &PC::convertUnsupported,       // 3 (two-step)
    &PC::convertUnsupported,       // 4 (two-step)
    &PC::convertMixedASCIIToSBCS,        // 5
    &PC::convertMixedASCIIToMixedEBCDIC, // 6
    &PC::convertMixedASCIIToUTF16, // 7
    &PC::convertUnsupported,       // 8 (two-step)
    &PC::convertUnsupported,       // 9 (two-step)
    &PC::convertMixedEBCDICToSBCS,       // 10
    &PC::convertMixedEBCDICToMixedASCII, // 11
    &PC::convertMixedEBCDICToUTF16,      // 12
    &PC::convertUnsupported,       // 13 (two-step)
    &PC::convertUnsupported,       // 14 (two-step)
    &PC::convertPureDBCSToPureDBCS,      // 15
    &PC::convertPureDBCSToUTF16,         // 16
    &PC::convertUnsupported,       // 17 (two-step)
    &PC::convertUnsupported,       // 18 (two-step)
    &PC::convertUTF16ToSBCS,             // 19
    &PC::convertUTF16ToMixedASCII, // 20
    &PC::convertUTF16ToMixedEBCDIC,      // 21
    &PC::convertUTF16ToPureDBCS,         // 22
    &PC::convertUTF16ToUTF16,      // 23
    &PC::convertUTF16ToUTF32,      // 24
    &PC::convertUTF16ToUTF8,       // 25
    &PC::convertUTF16ToBidi,       // 26
    &PC::convertUnsupported,       // 27 (two-step)
    &PC::convertUnsupported,       // 28 (two-step)
    &PC::convertUnsupported,       // 29 (two-step)
    &PC::convertUnsupported,       // 30 (two-step)
    &PC::convertUTF32ToUTF16,      // 31
    &PC::convertUTF32ToUTF32,      // 32
    &PC::convertUTF32ToUTF8,       // 33
    &PC::convertUnsupported,       // 34 (two-step)
    &PC::convertUnsupported,       // 35 (two-step)
    &PC::convertUnsupported,       // 36 (two-step)
    &PC::convertUnsupported,       // 37 (two-step)
    &PC::convertUnsupported,       // 38 (two-step)
    &PC::convertUTF8ToUTF16,       // 39
    &PC::convertUTF8ToUTF32,       // 40
    &PC::convertUTF8ToUTF8,        // 41
    &PC::convertUnsupported,       // 42 (two-step)
    &PC::convertBidiToUTF16,       // 43
    &PC::convertUnsupported,       // 44 (two-step)
    &PC::convertUnsupported,       // 45 (two-step)
    &PC::convertBidiToBidi,        // 46
    &PC::convertTwoStep,           // 47
    &PC::convertUnsupported,       // 48
    &PC::convertIconv,             // 49
};

// 0 none, 1 single-byte table, 2 double-byte table, 3 double-byte table when
// the SI/SO flag is clear, 4 double-byte table only for 13488 with 61952.
const std::uint32_t PC::g_tableprep[50] = {
    0, 1, 1, 0, 0, 1, 2, 2, 0, 0,  // 0-9
    1, 2, 2, 0, 0, 2, 2, 0, 0, 1,  // 10-19
    2, 2, 3, 4, 0, 0, 0, 0, 0, 0,  // 20-29
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // 30-39
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // 40-49
};

namespace {

bool isTwoStepType(unsigned t) {
  switch (t) {
    // kNotEnoughMemory stands here as a plain number and must equal 8, the one two-step slot of
    // g_convFuncs not written out in this list.
    case 3: case 4: case tqz::rc::kNotEnoughMemory: case 9: case 13: case 14: case 17: case 18: case 27: case 28:
    case 29: case 30: case 34: case 35: case 36: case 37: case 38: case 42: case 44: case 45:
      return true;
    default:
      return false;
  }
}

// A code page that names no single-byte part stands for itself.
long sbcsPart(long ccsid) {
  long c = static_cast<long>(PiNlCodePage::getCodePage(ccsid).sbcsCcsid);
  return c != 0 ? c : ccsid;
}

// Folds these Unicode CCSIDs into one key, so that they share a table whatever their byte order.
// 61952 is not folded and keeps its own key.
long unicodeKey(long c) { return (c == 1200 || c == 13490 || c == 1202) ? 13488 : c; }

}  // namespace

bool PC::isSingleByteCodePage(unsigned long ccsid) {
  return PiNlCodePage::getCodePage(static_cast<long>(ccsid)).family == PiNlCodePage::kSingleByte;
}

// The result is the row (source) or column (target) in g_convtype. The same CCSID can give
// different kinds, depending on siso_ and on whether a bidi transform is wanted.
int PC::combinedType(unsigned long ccsid) const {
  const PiNlCodePage& cp = PiNlCodePage::getCodePage(static_cast<long>(ccsid));
  switch (cp.family) {
    case PiNlCodePage::kUnicode:
      switch (cp.subtype) {
        case PiNlCodePage::kUcs2:
        case PiNlCodePage::kUtf16: return 4;
        case PiNlCodePage::kUtf32: return 5;
        case PiNlCodePage::kUtf8: return 6;
        // Used as an index, not as an error: it has to be the number of the last row and column of
        // g_convtype, where every entry is 48.
        default: return tqz::rc::kNotEnoughMemory;
      }
    case PiNlCodePage::kDoubleByte:
      if (cp.subtype == PiNlCodePage::kAsciiBased) return 1;
      // The flag decides whether EBCDIC double-byte text carries shifts. Towards UTF-16, kind 2
      // leads to type 12 and kind 3 to type 16.
      return siso_ ? 2 : 3;
    case PiNlCodePage::kSingleByte:
      // Bidi text with no transform wanted counts as ordinary single-byte text and can use the
      // byte tables.
      return (isBidi(static_cast<long>(ccsid)) && isBidiTransformWanted(ccsid)) ? 7 : 0;
    default:
      return tqz::rc::kNotEnoughMemory;
  }
}

// construct overwrites sourceCcsid_ and targetCcsid_ with their overrides, so the CCSIDs the
// caller asked for are kept apart in requestedSource_ and requestedTarget_. Failures are left in
// result_ and type_, to be checked after construction.
PC::PiNlConverter(unsigned long sourceCcsid, unsigned long targetCcsid, bool siso, PADINFO pad,
                  PiCoSystem* system, unsigned long opts)
    : pad_(pad), sourceCcsid_(sourceCcsid), targetCcsid_(targetCcsid), siso_(siso),
      requestedSource_(sourceCcsid), requestedTarget_(targetCcsid), viaUnicode_((opts & kViaUnicode) != 0) {
  PiCoSystem* sys = (opts & kNoSystemObject) ? nullptr : getAnNlSysObj(system, nullptr);
  construct(sys, opts);
  if (sys) tqz::nls::releaseSystem(sys);
}

PC::~PiNlConverter() = default;

// Only ever sets the flags. A mark from one step is not cleared by the other step or by a later
// fallback to the pair's own table.
void PC::inheritDownloadState(const PiNlConverter& step) {
  if (step.dependsOnFailedDownload_) dependsOnFailedDownload_ = true;
  if (step.lackedSystem_.load(std::memory_order_relaxed)) lackedSystem_.store(true, std::memory_order_relaxed);
}

// Builds both steps, which meet in 13488. On failure result_ holds an error and first_ and second_
// stay set, so a caller that goes on to another way of converting has to reset what it does not
// want kept.
bool PC::tryTwoStep(PiCoSystem* system, unsigned long opts) {
  first_ = getMeAConverter(sourceCCSID(), 13488, siso_, pad_, system, opts);
  second_ = getMeAConverter(13488, targetCCSID(), siso_, pad_, system, opts);
  inheritDownloadState(*first_);
  inheritDownloadState(*second_);
  // A zero result_ alone is not enough: a pair whose g_convtype entry is 48 passes through
  // prepareTable without an error being set, so isSupported is asked as well.
  if (first_->result_ == 0 && second_->result_ == 0 && first_->isSupported() && second_->isSupported()) {
    tqz::nls::trace("NL CNTB:Two step OK");
    return true;
  }
  tqz::nls::trace("NL CNTB:Two step FAILED");
  // The first step's error wins over the second's. Steps that report no error but are unsupported
  // give kTableNotAvailable.
  if (first_->result_ != 0) result_ = first_->result_;
  else if (second_->result_ != 0) result_ = second_->result_;
  else result_ = tqz::rc::kTableNotAvailable;
  return false;
}

void PC::construct(PiCoSystem* system, unsigned long opts) {
  unsigned long so = PiNlCodePage::overrideCCSID(sourceCCSID());
  unsigned long to = PiNlCodePage::overrideCCSID(targetCCSID());
  if ((so != sourceCcsid_ || to != targetCcsid_) && tqz::nls::traceActive())
    tqz::nls::trace("NL CNTB:Overridden scp=" + std::to_string(so) + " tcp=" + std::to_string(to));
  sourceCcsid_ = so;
  targetCcsid_ = to;
  sourceCpid_ = static_cast<std::uint64_t>(PiNlCodePage::ccsidToCPID(static_cast<long>(so)));
  targetCpid_ = static_cast<std::uint64_t>(PiNlCodePage::ccsidToCPID(static_cast<long>(to)));
  long s = PiNlCodePage::cpidToCCSID(static_cast<long>(so));
  long t = PiNlCodePage::cpidToCCSID(static_cast<long>(to));

  const int sourceKind = combinedType(static_cast<unsigned long>(s));
  sourceShifts_ = sourceKind == 2;
  const int targetKind = combinedType(static_cast<unsigned long>(t));
  // Nine columns a row: mixed ASCII (1) to mixed EBCDIC (2) reads entry 11, which is type 6.
  unsigned type = g_convtype[sourceKind * 9 + targetKind];
  // Asked to go through Unicode: the pairs a single-byte table would serve
  // byte by byte run in two steps instead, where both steps can be had (not
  // bidi text whose transform is wanted: its steps through Unicode would
  // reorder it). Where they cannot, the pair's own table serves it, as it
  // served every caller before: the trace says so.
  const bool bidi = sourceKind == 7 || targetKind == 7;
  // Types 1, 5 and 10 are the ones that convert byte by byte through a single-byte table. A
  // converter that is itself a step is left out, so steps do not split again here.
  const bool byteTable = s != t && (type == 1 || type == 5 || type == 10) && !(opts & kStepOfTwoStep);
  if (viaUnicode_ && byteTable && bidi && tqz::nls::traceActive()) {
    tqz::nls::trace("NL CNTB:bidi transform wanted for scp=" + std::to_string(so) + " tcp=" + std::to_string(to) +
                    ": byte by byte through the table of the pair, not through Unicode");
  }
  if (viaUnicode_ && byteTable && !bidi) {
    // The steps lose kViaUnicode and gain kStepOfTwoStep, which keeps the chain at two.
    if (tryTwoStep(system, (opts & ~kViaUnicode) | kStepOfTwoStep)) {
      result_ = 0;
      type_ = 47;
      pairFunction_ = g_convFuncs[47];
      prepareHostPairs();
      return;
    }
    if (tqz::nls::traceActive()) {
      tqz::nls::trace("NL CNTB:no steps through Unicode for scp=" + std::to_string(so) + " tcp=" +
                      std::to_string(to) + ": byte by byte through the table of the pair");
    }
    // The failed attempt left an error and two steps behind; without this reset the pair's own
    // table would work while the converter still reported failure.
    result_ = 0;
    first_ = second_ = nullptr;
  }
  bool tableNext = false;
  // Equal code pages are copied, even where g_convtype has 48, as for mixed EBCDIC to itself.
  // Types 23, 32 and 41, Unicode to the same form, keep their own functions.
  if (s == t) {
    if (type != 23 && type != 32 && type != 41) {
      type = 0;
      tableNext = true;
    }
  } else if (type == 1) {
    // Type 1 also covers mixed and double-byte targets. Only single bytes are produced, so the
    // table is that of the target's single-byte part.
    t = sbcsPart(t);
    tableNext = true;
  } else if (type == 5 || type == 10) {
    // The mirror case: a mixed source is read byte by byte, so its single-byte part selects the
    // table.
    s = sbcsPart(s);
  }

  if (!tableNext) {
    // A product does not depend on direction, so one test serves type 7 into Unicode and type 20
    // out of it. The 64-bit operands leave room for it.
    const std::uint64_t product = sourceCpid_ * targetCpid_;
    const bool viaUnicode = isTwoStepType(type) ||
                            ((type == 7 || type == 20) && (product == 61952ull * 1361 || product == 61952ull * 949));
    if (viaUnicode) {
      // A step that would need two steps of its own gives up here, which bounds the recursion.
      if (opts & kStepOfTwoStep) {
        tqz::nls::trace("NL CNTB:recursive TwoStep");
        result_ = tqz::rc::kTableNotAvailable;
        type_ = 48;
        pairFunction_ = &PC::convertUnsupported;
        return;
      }
      // When this fails for a two-step type, prepareTable finds no table kind for it, the type
      // stays, and its slot in g_convFuncs is convertUnsupported, with the error from tryTwoStep
      // in result_.
      if (tryTwoStep(system, opts | kStepOfTwoStep)) {
        result_ = 0;
        type_ = 47;
        pairFunction_ = g_convFuncs[47];
        prepareHostPairs();
        return;
      }
    } else if (type == 21) {
      // Here first_ is not the first of two steps. It runs against the converter's direction, from
      // the single-byte part of the EBCDIC target to the UTF-16 source, and second_ is not set.
      first_ = getMeAConverter(static_cast<unsigned long>(sbcsPart(t)), static_cast<unsigned long>(sbcsPart(s)),
                               siso_, pad_, system, opts | kStepOfTwoStep);
      inheritDownloadState(*first_);
    }
  }
  prepareTable(type, s, t, system, opts);
  if (tqz::nls::traceActive()) tqz::nls::trace("NL CNTB:convtype=" + std::to_string(type_));
  // Read from type_ and not from type, because prepareTable may have changed it to 47, 48 or 49.
  pairFunction_ = g_convFuncs[type_];
  prepareHostPairs();  // hook: host code-page pairs
}

// Ends in one of four ways: no table needed, an iconv channel (type 49), pointers into a table
// image, or no table. The last one tries two steps before it settles for type 48.
void PC::prepareTable(unsigned type, long s, long t, PiCoSystem* system, unsigned long opts) {
  type_ = type;
  const unsigned kind = (type == 7 || type == 20) ? 2 : g_tableprep[type];
  const bool sbcs = kind == 1;
  // Kind 3 is UTF-16 to pure double-byte, and kind 4 is UTF-16 to UTF-16, which needs a table only
  // between 13488 and 61952, in either direction.
  const bool dbcs = kind == 2 || (kind == 3 && !siso_) ||
                    (kind == 4 && static_cast<std::uint64_t>(s) * static_cast<std::uint64_t>(t) == 13488ull * 61952);
  if (tqz::nls::traceActive())
    tqz::nls::trace("NL CNTB:prepareSbcsTable=" + std::to_string(sbcs) + " prepareDbcsTable=" + std::to_string(dbcs));
  if (!sbcs && !dbcs) return;

  long ks = unicodeKey(s), kt = unicodeKey(t);
  // Single-byte tables are fetched by single-byte page first, also for the way back: 1200 to 37
  // has the keys 13488 and 37 and asks for the table of 37 to 13488.
  if (type == 19 || type == 27 || type == 35) std::swap(ks, kt);
  table_ = getConvTable(static_cast<unsigned long>(ks), static_cast<unsigned long>(kt), system);
  // Noted before the table is judged, so the mark stays whichever branch follows.
  if (table_->downloadFailed()) {
    dependsOnFailedDownload_ = true;
    if (table_->failedWithoutSystem()) lackedSystem_.store(true, std::memory_order_relaxed);
  }
  if (table_->usesIconv()) {
    // The table's descriptor runs in the table's direction and in UCS-2BE;
    // this converter gets one of its own direction and byte order.
    iconv_ = table_->iconvChannel(static_cast<unsigned long>(s), static_cast<unsigned long>(t));
    // Without a channel control leaves the branch and ends in the handling of a missing table
    // below.
    if (iconv_ != nullptr) {
      chooseIconvSubstitute();
      type_ = 49;
      return;
    }
  } else if (table_->hasImage()) {
    // These pointers lead into the table's image, so table_ has to be held as long as they are
    // used. The offsets must agree with viewSingleByteImage and viewDoubleByteImage.
    image_ = table_->image();
    if (sbcs) {
      sbcsMap_ = image_ + 6;
    } else {
      sbcsMap_ = image_ + 256;
      leadMap_ = image_ + 768;
      trailMap_ = image_ + 1024;
      dbcsMap_ = image_ + 1286;
    }
    return;
  }
  // Derived again from the members, because s or t may have been narrowed to a single-byte part
  // and the message should name the whole pair.
  const long rs = PiNlCodePage::cpidToCCSID(static_cast<long>(sourceCcsid_));
  const long rt = PiNlCodePage::cpidToCCSID(static_cast<long>(targetCcsid_));
  tqz::nls::logMessage(nullptr, 2001, tqz::nls::kError, {std::to_string(rs), std::to_string(rt)});
  result_ = tqz::rc::kConversionNotSupported;
  type_ = 48;
  table_ = nullptr;
  // With 13488 or 1200 on one side a detour through 13488 would need the same missing table again.
  if (rs == 13488 || rs == 1200 || rt == 13488 || rt == 1200) return;
  // A step reports kTableNotAvailable, which the tryTwoStep that asked for it copies into its own
  // result_.
  if (opts & kStepOfTwoStep) {
    result_ = tqz::rc::kTableNotAvailable;
    return;
  }
  if (tryTwoStep(system, opts)) {
    result_ = 0;
    type_ = 47;
  } else {
    // Replaces the step's error that tryTwoStep stored, so the caller learns that the pair as a
    // whole is not supported.
    result_ = tqz::rc::kConversionNotSupported;
  }
}
