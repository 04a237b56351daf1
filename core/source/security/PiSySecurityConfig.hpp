/*
 * Declares the typed view of the "Security" settings and a Kerberos class whose ticket requests
 * fail with a fixed code. Settings objects hold no fields of their own here, so they can be built
 * for a single query; Kerberos state is shared through pisykerb().
 */
#pragma once
// The security settings of the configuration tree, and the Kerberos access of
// the sign-on code (never available on this platform).
#include "base/settings/PiBbIdentifierBasedKeyWord.hpp"
#include "platform/export.hpp"

class TQZ_EXPORT PiSySecurityConfig : public PiBbIdentifierBasedKeyWord {
 public:
  PiSySecurityConfig();
  ~PiSySecurityConfig() override;

  bool isPasswordCacheEnabled();
  unsigned long enablePasswordCache();
  unsigned long disablePasswordCache();
  bool canModifyPasswordCacheSetting();
  // Must agree with the fallback that isPasswordCacheEnabled passes to its lookup.
  static PiNlString getDefaultCacheString() { return PiNlString("1"); }

  unsigned long getWarningDays();
  unsigned long setWarningDays(unsigned long days);
  // The same 14 also appears in the text form below and in getWarningDays; change all three
  // together.
  static unsigned long getDefaultWarningDays() { return 14; }
  static PiNlString getDefaultWarningDaysString() { return PiNlString("14"); }
  bool canModifyExpWarningSetting();

  bool isFIPSModeSwitchOn();
  unsigned long setFIPSModeSwitch(int on);
};

class TQZ_EXPORT PiSyKerberos {
 public:
  static constexpr unsigned long kNotAvailable = 8055;
  static constexpr unsigned long kKerberosError = 8051;

  PiSyKerberos() = default;
  virtual ~PiSyKerberos();

  unsigned long isKerberosAvailable();
  unsigned long checkForKerberosPackage();
  unsigned long getKerberosTicket(const char* principal, unsigned char* ticket, unsigned long* length);
  unsigned long getKerberosTicket(const char* principal, unsigned char* ticket, unsigned long* length, bool flag);
  unsigned long mapSSPItoRC(int status);

 private:
  // All bits set means not asked yet; the first query replaces it with 0.
  std::uint32_t availability_ = 0xFFFFFFFFu;
};

// The process-wide holder.
TQZ_EXPORT PiSyKerberos& pisykerb();
