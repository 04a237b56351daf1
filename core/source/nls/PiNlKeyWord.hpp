#pragma once
// The national-language settings of the workstation, values of the key "NLS":
// the current user's language version, code-page overrides and bidirectional
// transform switches (PiNlKeyWord), and the all-users list of CCSID overrides
// (PiNlKeyWordHKLM). What they read is kept for the life of the process: the
// first use fills the caches, later changes in the store are seen by new
// processes only; the setters here change cache and store together.
#include <atomic>
#include <cstdint>
#include <vector>

#include "base/settings/PiBbIdentifierBasedKeyWord.hpp"
#include "platform/export.hpp"

class TQZ_EXPORT PiNlKeyWord : public PiBbIdentifierBasedKeyWord {
 public:
  // One CCSID of "BIDI Transform Override" and whether it is transformed.
  struct BidiOverride {
    std::uint32_t CCSID;
    bool transform;
  };
  static constexpr int kBidiOverrides = 44;
  static constexpr int kBidiPairsRead = 43;  // the last entry stays 0 and ends every search
  static constexpr std::int32_t kBidiNotSet = 65535;

  PiNlKeyWord();
  ~PiNlKeyWord() override;

  // Fills the caches once per process (safe when several threads come first).
  void fillTheCache();

  // The language version derived from the locale ("mri" and four characters).
  PiNlString getNLV();
  PiNlWString getNLVW();
  // The language version in use, as tqzNL_LangGet gives it.
  PiNlString getNationalLanguageVersion();
  PiNlWString getNationalLanguageVersionW();
  unsigned long setNationalLanguageVersionW(const PiNlWString& nlv);

  PiNlWString getAnsiCodePageOverrideW();
  PiNlWString getOemCodePageOverrideW();
  PiNlWString getEbcdicCcsidOverrideW();
  unsigned long setAnsiCodePageOverrideW(const PiNlWString& value);
  unsigned long setOemCodePageOverrideW(const PiNlWString& value);
  unsigned long SetEbcdicCcsidOverrideW(const PiNlWString& value);

  // 65535 when not set.
  std::int32_t getBidiTransform();
  unsigned long setBidiTransform(int value);
  const BidiOverride* get_BIDI_CCSID_Array();
  // Looks the CCSID up in the table as it stands (no fill): true with its
  // flag when listed.
  bool overrideBIDITransform(unsigned long CCSID, bool& transform);

  bool canModifyNationalLanguageVersion();
  bool canModifyAnsiCodePageOverride();
  bool canModifyOemCodePageOverride();
  bool canModifyEbcdicCcsidOverride();
  bool canModifyBidiTransform();

  // The host CCSID the sign-on data recorded for the system; 0 when none.
  unsigned long getSystemCCSID(const char* system);
  unsigned long getSystemCCSIDW(const wchar_t* system);

  static std::atomic<bool> validCache;
  static std::int32_t cachedBIDI;
  static PiNlString& cachedNLV;
  static PiNlWString& cachedNLVW;
  static PiNlString& cachedANSI;
  static PiNlWString& cachedANSIW;
  static PiNlString& cachedOEM;
  static PiNlWString& cachedOEMW;
  static PiNlString& cachedEBCDIC;
  static PiNlWString& cachedEBCDICW;
  static BidiOverride g_cachedOBT[kBidiOverrides];

 private:
  bool canModify(const wchar_t* value);
  void fillBidiOverrides();
};

class TQZ_EXPORT PiNlKeyWordHKLM : public PiBbIdentifierBasedKeyWord {
 public:
  PiNlKeyWordHKLM();
  ~PiNlKeyWordHKLM() override;

  void fillTheCache();
  // "CCSID-OverRide" of the all-users settings, read once per process.
  const std::vector<PiNlWString>& getCCSIDOverRideListW();

  static std::atomic<bool> validCache;
  static std::vector<PiNlWString>& cachedOverrideCcsidW;
};

// The process-wide national-language keyword.
PiNlKeyWord& pinlkeyword();
