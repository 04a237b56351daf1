#pragma once
// Converts a buffer from one CCSID to another. One converter per key (source,
// target, SI/SO flag, pad) is built on first request, kept in a process-wide
// list and shared, without locks, by every caller until the process ends or
// the library is unloaded.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>

#include "platform/export.hpp"

class PiCoSystem;
class PiSvMessage;
class PiNlConversionTable;
class PiSvTrcData;
namespace tqz::nls {
struct IconvChannel;
struct HostPairs;
}

// The per-call record every conversion fills.
struct TQZ_EXPORT PiNlConversionDetail {
  std::uint64_t substitutionCount = 0;
  std::uint64_t firstSubstitutionIndex = 0;
  std::uint64_t requiredLength = 0;
  PiSvMessage* messageList = nullptr;  // input: where convert adds its messages
  std::uint64_t bytesRead = 0;
  std::uint64_t bytesWritten = 0;
  std::uint32_t shiftState = 0;        // 1: mixed text ends in double-byte mode
  unsigned char measureOnOverflow = 0;  // input: go on measuring after the target is full
  unsigned char byteCountsWanted = 0;   // input: counts wanted also when the target is too small
  unsigned char bytesReadValid = 0;
  unsigned char bytesWrittenValid = 0;
  unsigned char requiredLengthValid = 0;
};

class TQZ_EXPORT PiNlConverter {
 public:
  enum PADTYPE : std::uint32_t {
    PAD_NONE = 0,
    PAD_CUSTOM = 1,
    PAD_BINARY_ZERO = 2,
    PAD_ASCII_BLANK = 3,
    PAD_EBCDIC_BLANK = 4,
    PAD_UTF32LE_BLANK = 5,
    PAD_DBCS_EBCDIC_BLANK = 6,
    PAD_UTF16BE_BLANK = 7,
  };
  struct PADINFO {
    PADTYPE type = PAD_NONE;
    std::uint64_t length = 0;
    unsigned char bytes[8] = {};
  };

  using PairFunction = unsigned (PiNlConverter::*)(const unsigned char*, unsigned char*, std::uint64_t,
                                                   std::uint64_t, PiNlConversionDetail&) const;

  // Option bits of getMeAConverter.
  static constexpr unsigned long kNoSystemObject = 1;
  static constexpr unsigned long kStepOfTwoStep = 2;
  // Host text and a single-byte client code set read character by character
  // through Unicode rather than byte by byte through a single-byte table: a
  // mixed side's double-byte characters and shift bytes are parsed, and a
  // character one side lacks is counted as substituted (a table of the pair
  // hands out its substitute as if it were the character). A key of its own.
  static constexpr unsigned long kViaUnicode = 4;

  static const PADINFO g_pad[8];
  static const unsigned char g_convtype[81];
  static const PairFunction g_convFuncs[50];
  static const std::uint32_t g_tableprep[50];

  // The shared converter of the key; special CCSIDs: 0 and 2 the workstation
  // code page, 1 and 65535 the default system's host CCSID, 3 the ANSI code
  // page. A converter whose construction failed is cached and returned too.
  static PiNlConverter* getMeAConverter(unsigned long sourceCcsid, unsigned long targetCcsid, bool siso,
                                        PADINFO pad, PiCoSystem* system, unsigned long opts);

  unsigned convert(const unsigned char* source, unsigned char* target, std::uint64_t sourceLength,
                   std::uint64_t targetLength, PiNlConversionDetail& detail) const;

  // Whether the CCSID's text has one byte a character: a single-byte code
  // page, or one the code-page records do not know (ASCII, Latin-1).
  static bool isSingleByteCodePage(unsigned long ccsid);
  static bool isValid(const PiNlConverter& converter);
  static bool isValidAddress(const void* converter);
  bool isSupported() const { return pairFunction_ != &PiNlConverter::convertUnsupported; }
  int combinedType(unsigned long ccsid) const;
  // A two-step pair (type 47) that a table of both steps serves in one pass.
  bool twoStepsInOnePass() const { return type_ == 47 && pairFunction_ != &PiNlConverter::convertTwoStep; }

  static PADINFO padStringToPadInfo(const unsigned char* bytes, unsigned long length);
  void padDBCS(unsigned char* buffer, std::uint64_t from, std::uint64_t to) const;
  static std::uint64_t getMaxConvertSize(unsigned long sourceCcsid, unsigned long targetCcsid,
                                         std::uint64_t length);
  unsigned recordConversionError(std::uint64_t index, PiNlConversionDetail& detail) const;
  unsigned reportUnsupportedConversion(unsigned long sourceCcsid, unsigned long targetCcsid) const;
  static PiCoSystem* getAnNlSysObj(PiCoSystem* system, const char* name);
  static PiNlConversionTable* getConvTable(unsigned long sourceCcsid, unsigned long targetCcsid,
                                           PiCoSystem* system);

  static const char* PiNlCcsidToChset(unsigned long ccsid);
  static unsigned long PiNlChsetToCcsid(const char* name);

  unsigned long sourceCCSID() const { return static_cast<unsigned long>(sourceCcsid_); }
  unsigned long targetCCSID() const { return static_cast<unsigned long>(targetCcsid_); }
  bool siso() const { return siso_; }
  // Whether the source text switches between single-byte and double-byte
  // runs with shift-out and shift-in (mixed EBCDIC read with the SI/SO flag):
  // a text cut into parts then goes on in the detail's shift state.
  bool sourceShifts() const { return sourceShifts_; }
  const PADINFO& padInfo() const { return pad_; }
  unsigned constructionResult() const { return result_; }
  unsigned conversionType() const { return type_; }
  const PiNlConversionTable* table() const { return table_; }
  // Built while a table download of its pair (or of a step) had failed: the
  // cache builds it again once the table's retry delay has passed.
  bool dependsOnFailedDownload() const { return dependsOnFailedDownload_; }
  // "PiNlConverter(scp=..., tcp=..., siso=..., pad=...)", as the trace shows it.
  void describe(char* buffer, unsigned long size) const;

  // Built outside the cache; getMeAConverter is the way to a shared one.
  PiNlConverter(unsigned long sourceCcsid, unsigned long targetCcsid, bool siso, PADINFO pad,
                PiCoSystem* system, unsigned long opts);
  ~PiNlConverter();
  PiNlConverter(const PiNlConverter&) = delete;
  PiNlConverter& operator=(const PiNlConverter&) = delete;

  // Pair conversions (the entries of g_convFuncs), all with the same contract.
  unsigned straightCopy(const unsigned char*, unsigned char*, std::uint64_t, std::uint64_t,
                        PiNlConversionDetail&) const;
  unsigned convertUnsupported(const unsigned char*, unsigned char*, std::uint64_t, std::uint64_t,
                              PiNlConversionDetail&) const;
  unsigned convertTwoStep(const unsigned char*, unsigned char*, std::uint64_t, std::uint64_t,
                          PiNlConversionDetail&) const;
  unsigned convertUTF16ToUTF16(const unsigned char*, unsigned char*, std::uint64_t, std::uint64_t,
                               PiNlConversionDetail&) const;
  unsigned convertUTF16ToUTF32(const unsigned char*, unsigned char*, std::uint64_t, std::uint64_t,
                               PiNlConversionDetail&) const;
  unsigned convertUTF16ToUTF8(const unsigned char*, unsigned char*, std::uint64_t, std::uint64_t,
                              PiNlConversionDetail&) const;
  unsigned convertUTF32ToUTF16(const unsigned char*, unsigned char*, std::uint64_t, std::uint64_t,
                               PiNlConversionDetail&) const;
  unsigned convertUTF32ToUTF32(const unsigned char*, unsigned char*, std::uint64_t, std::uint64_t,
                               PiNlConversionDetail&) const;
  unsigned convertUTF32ToUTF8(const unsigned char*, unsigned char*, std::uint64_t, std::uint64_t,
                              PiNlConversionDetail&) const;
  unsigned convertUTF8ToUTF16(const unsigned char*, unsigned char*, std::uint64_t, std::uint64_t,
                              PiNlConversionDetail&) const;
  unsigned convertUTF8ToUTF32(const unsigned char*, unsigned char*, std::uint64_t, std::uint64_t,
                              PiNlConversionDetail&) const;
  unsigned convertUTF8ToUTF8(const unsigned char*, unsigned char*, std::uint64_t, std::uint64_t,
                             PiNlConversionDetail&) const;
  unsigned convertIconv(const unsigned char*, unsigned char*, std::uint64_t, std::uint64_t,
                        PiNlConversionDetail&) const;
  unsigned convertMixedASCIIToUTF16(const unsigned char*, unsigned char*, std::uint64_t, std::uint64_t,
                                    PiNlConversionDetail&) const;
  unsigned convertUTF16ToMixedASCII(const unsigned char*, unsigned char*, std::uint64_t, std::uint64_t,
                                    PiNlConversionDetail&) const;
  unsigned convertUTF16ToBidi(const unsigned char*, unsigned char*, std::uint64_t, std::uint64_t,
                              PiNlConversionDetail&) const;
  unsigned convertBidiToUTF16(const unsigned char*, unsigned char*, std::uint64_t, std::uint64_t,
                              PiNlConversionDetail&) const;
  unsigned convertBidiToBidi(const unsigned char*, unsigned char*, std::uint64_t, std::uint64_t,
                             PiNlConversionDetail&) const;

  // --- hook: host code-page pairs (conv_members.cpp) ---
  unsigned convertSBCSToSBCS(const unsigned char*, unsigned char*, std::uint64_t, std::uint64_t,
                             PiNlConversionDetail&) const;
  unsigned convertMixedASCIIToSBCS(const unsigned char*, unsigned char*, std::uint64_t, std::uint64_t,
                                   PiNlConversionDetail&) const;
  unsigned convertMixedEBCDICToSBCS(const unsigned char*, unsigned char*, std::uint64_t, std::uint64_t,
                                    PiNlConversionDetail&) const;
  unsigned convertMixedASCIIToMixedEBCDIC(const unsigned char*, unsigned char*, std::uint64_t, std::uint64_t,
                                          PiNlConversionDetail&) const;
  unsigned convertMixedEBCDICToMixedASCII(const unsigned char*, unsigned char*, std::uint64_t, std::uint64_t,
                                          PiNlConversionDetail&) const;
  unsigned convertPureDBCSToPureDBCS(const unsigned char*, unsigned char*, std::uint64_t, std::uint64_t,
                                     PiNlConversionDetail&) const;
  unsigned convertSBCSToUTF16(const unsigned char*, unsigned char*, std::uint64_t, std::uint64_t,
                              PiNlConversionDetail&) const;
  unsigned convertMixedEBCDICToUTF16(const unsigned char*, unsigned char*, std::uint64_t, std::uint64_t,
                                     PiNlConversionDetail&) const;
  unsigned convertPureDBCSToUTF16(const unsigned char*, unsigned char*, std::uint64_t, std::uint64_t,
                                  PiNlConversionDetail&) const;
  unsigned convertUTF16ToSBCS(const unsigned char*, unsigned char*, std::uint64_t, std::uint64_t,
                              PiNlConversionDetail&) const;
  unsigned convertUTF16ToMixedEBCDIC(const unsigned char*, unsigned char*, std::uint64_t, std::uint64_t,
                                     PiNlConversionDetail&) const;
  unsigned convertUTF16ToPureDBCS(const unsigned char*, unsigned char*, std::uint64_t, std::uint64_t,
                                  PiNlConversionDetail&) const;
  // The two steps single-byte to 13488 to UTF-8 in one.
  unsigned convertSBCSToUTF8(const unsigned char*, unsigned char*, std::uint64_t, std::uint64_t,
                             PiNlConversionDetail&) const;
  // The two steps single-byte to 13488 to single-byte in one lookup a byte.
  unsigned convertSBCSComposite(const unsigned char*, unsigned char*, std::uint64_t, std::uint64_t,
                                PiNlConversionDetail&) const;
  // The two steps UTF-8 to 13488 to single-byte in one pass.
  unsigned convertUTF8ToSBCS(const unsigned char*, unsigned char*, std::uint64_t, std::uint64_t,
                             PiNlConversionDetail&) const;
  // --- end of hook ---

 private:
  // --- hook: host code-page pairs (conv_members.cpp) ---
  // The view of the table those members read, built once at construction.
  void prepareHostPairs();
  void prepareSingleByteToUtf8();
  void prepareSingleByteComposite();
  void prepareUtf8ToSingleByte();
  std::shared_ptr<tqz::nls::HostPairs> newHostPairs() const;  // with this converter's context
  std::shared_ptr<const tqz::nls::HostPairs> host_;
  // --- end of hook ---
  void construct(PiCoSystem* system, unsigned long opts);
  void inheritDownloadState(const PiNlConverter& step);
  bool tryTwoStep(PiCoSystem* system, unsigned long opts);
  // The source bytes of a two-step conversion that produced the first
  // midOffset bytes of its intermediate text (rewritten into mid); `shift`
  // goes in as the state the source starts in and comes out as the one there.
  // `midWhole`, when given, gets the bytes of intermediate text those source
  // bytes became: less than midOffset when midOffset falls inside what one
  // source character became.
  std::uint64_t sourceOffsetOfStep(const unsigned char* source, unsigned char* mid, std::uint64_t sourceLength,
                                   std::uint64_t midOffset, std::uint32_t& shift,
                                   std::uint64_t* midWhole = nullptr) const;
  void prepareTable(unsigned type, long s, long t, PiCoSystem* system, unsigned long opts);
  // Fills from..to with the pad pattern (whole patterns only).
  void padPattern(unsigned char* buffer, std::uint64_t from, std::uint64_t to) const;
  void padFirstByte(unsigned char* buffer, std::uint64_t from, std::uint64_t to) const;
  bool matches(unsigned long s, unsigned long t, bool siso, const PADINFO& pad, bool viaUnicode) const;
  friend struct ConverterCacheAccess;

  PADINFO pad_;
  std::uint64_t sourceCcsid_ = 0;
  std::uint64_t targetCcsid_ = 0;
  std::uint64_t sourceCpid_ = 0;
  std::uint64_t targetCpid_ = 0;
  PairFunction pairFunction_ = &PiNlConverter::convertUnsupported;
  unsigned result_ = 0;
  bool siso_ = false;
  bool sourceShifts_ = false;
  const unsigned char* image_ = nullptr;
  PiNlConversionTable* table_ = nullptr;
  const unsigned char* sbcsMap_ = nullptr;
  const unsigned char* leadMap_ = nullptr;
  const unsigned char* trailMap_ = nullptr;
  const unsigned char* dbcsMap_ = nullptr;
  PiNlConverter* first_ = nullptr;
  PiNlConverter* second_ = nullptr;
  // Our additions: the chosen type, and the iconv channel of this converter's
  // own direction (the table's descriptor may serve the reverse one).
  unsigned type_ = 48;
  // The CCSIDs as requested: the cache is keyed on them, so a CCSID that an
  // override replaces finds its converter again instead of building a new one.
  std::uint64_t requestedSource_ = 0;
  std::uint64_t requestedTarget_ = 0;
  bool viaUnicode_ = false;  // built with kViaUnicode
  tqz::nls::IconvChannel* iconv_ = nullptr;
  // What the iconv path puts for a character it cannot convert, chosen once
  // with the channel rather than for every value.
  void chooseIconvSubstitute();
  // Whether the iconv channel (to UTF-16) reads its source a byte at a time:
  // each byte alone is one unit or not valid, never the start of a longer
  // sequence, a shift, or a character held back.
  bool iconvDecodesByteByByte() const;
  unsigned char iconvSub_[2] = {};
  unsigned char iconvSubLength_ = 0;
  // UTF-16 into a single-byte code set: a unit at a time by what iconv made
  // of it the first time (IconvChannel::units).
  bool iconvByUnit_ = false;
  // UTF-16 into a shifted code set: the character iconv writes as the
  // substitute byte, converted through iconv in place of one the target
  // lacks, so that a double-byte run is closed before it; 0: the byte is
  // written as it is.
  std::uint16_t iconvSubUnit_ = 0;
  bool dependsOnFailedDownload_ = false;
  // ... because there was no system object to download through; with
  // builtAt_, brought up to date by a retry that brought nothing new (under
  // the cache's lock; read by converters built on this one as a step).
  std::atomic<bool> lackedSystem_{false};
  std::chrono::steady_clock::time_point builtAt_ = std::chrono::steady_clock::now();
  bool superseded_ = false;  // a newer converter of the key took its place in the cache
};

class PiNlString;
namespace tqz::nls {
// The text converted to another CCSID (0: the workstation code page) by the
// shared converter of the pair; empty with CCSID 0 when there is none.
PiNlString converted(const PiNlString& text, std::int64_t targetCcsid);
// converted() with its result: 0, 6107 (characters substituted, the
// text is complete), or why the text could not be converted (out then holds
// what came out, possibly nothing).
unsigned convertText(const PiNlString& text, std::int64_t targetCcsid, PiNlString& out);
}  // namespace tqz::nls

// Writes the converter's description into a trace record.
PiSvTrcData& operator<<(PiSvTrcData& trace, const PiNlConverter& converter);
