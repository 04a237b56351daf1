#pragma once
// The communications' view of the settings store: the systems configured per
// environment, the systems connected now, each system's cached IP address and
// the performance overrides of the host services.
#include <cstdint>

#include "base/settings/PiAdConfiguration.hpp"
#include "platform/export.hpp"

// Where a performance override was found.
enum TQZCO_PERFPARMS_LEVEL : unsigned int {
  TQZCO_PERFPARMS_NONE = 0,    // the default was returned
  TQZCO_PERFPARMS_GLOBAL = 1,  // common to all systems
  TQZCO_PERFPARMS_SYSTEM = 2,  // the system's own
};

class PiCoSystem;

enum PiCoScfg_System_Status : int {
  PiCoScfg_Connected = 0,
  PiCoScfg_Configured = 1,
};

enum PiCoScfg_UserID_type : int {
  PiCoScfg_DefaultUserID = 0,    // the configured default user ID
  PiCoScfg_ConnectedUserID = 1,  // the user ID of the connected system
};

class TQZ_EXPORT PiCoSystemConfig : public PiAdConfiguration {
 public:
  static constexpr unsigned long kAddrTextSize = 47;  // address text buffers, NUL included
  static constexpr unsigned long kPerfRecordSize = 60;

  PiCoSystemConfig();
  virtual ~PiCoSystemConfig();

  // ---- a system object (filled and saved by tqz::system::fillFromSettings
  // and saveToSettings, system/system_fill.hpp)
  // The current user's own time-out (the system's, else the component's);
  // without one, what an administrator suggests to all users, else 30 seconds.
  long connectTimeout(const wchar_t* system, const wchar_t* environment);

  // ---- environments
  unsigned int getCurrentEnvironment(PiNlString& environment);
  unsigned int getCurrentEnvironmentW(PiNlWString& environment);
  unsigned int getNumEnvironments(unsigned long* count);
  unsigned int getEnvironment(unsigned long index, PiNlString& environment);
  unsigned int getEnvironmentW(unsigned long index, PiNlWString& environment);
  unsigned int environmentExistsW(const wchar_t* environment, unsigned long& found);
  unsigned int createEnvironmentW(const wchar_t* environment);
  unsigned int environmentIsMandatedW(const wchar_t* environment, unsigned long& found);

  // ---- systems (a null or empty environment means the current one)
  unsigned int systemIsMandatedW(const wchar_t* system, unsigned long& found, const wchar_t* environment);
  unsigned int systemExists(const char* environment, const char* system, unsigned long& found);
  unsigned int systemExistsW(const wchar_t* environment, const wchar_t* system, unsigned long& found);
  unsigned int getSystemStatusW(const wchar_t* system, PiCoScfg_System_Status status, unsigned long& found,
                                const wchar_t* environment);
  unsigned int systemIsConnected(const char* system);
  unsigned int systemIsConnectedW(const wchar_t* system);
  unsigned int removeSystem(const char* system, PiCoScfg_System_Status status, const char* environment);
  unsigned int removeSystemW(const wchar_t* system, PiCoScfg_System_Status status, const wchar_t* environment);
  unsigned int getUserID(const char* system, PiNlString& userID, PiCoScfg_UserID_type type,
                         const char* environment);
  unsigned int getUserIDW(const wchar_t* system, PiNlWString& userID, PiCoScfg_UserID_type type,
                          const wchar_t* environment);
  unsigned int getDefaultUserMode(const char* system, unsigned long& mode);
  unsigned int getDefaultUserModeW(const wchar_t* system, unsigned long& mode);
  unsigned int getPasswordMode(const char* system, unsigned long& mode);
  unsigned int getPasswordModeW(const wchar_t* system, unsigned long& mode);
  unsigned int setPasswordMode(const char* system, unsigned long mode);
  unsigned int setPasswordModeW(const wchar_t* system, unsigned long mode);
  unsigned int getDefaultSystemNameW(PiNlWString& system, const wchar_t* environment);
  unsigned int setDefaultSystemNameW(const wchar_t* system, const wchar_t* environment);

  // ---- the IP address cache of a system
  // Stores the address text, the current time (also through `when` when
  // given) and the lookup-done mark, when the system is configured in the
  // environment; writes nothing otherwise. Always 0.
  unsigned int saveIPAddrW(const wchar_t* address, const wchar_t* system, const wchar_t* environment,
                           std::int64_t* when);
  // Reads the cached address text (at most 46 characters and the NUL into a
  // buffer of kAddrTextSize) and, when asked, its time stamp and whether the
  // lookup mode may be changed. A null lookupMode reads the system's mode.
  unsigned int fillIPAddr(char* address, const char* system, const char* environment, std::int64_t* when,
                          unsigned long* mayChange, const unsigned long* lookupMode);
  unsigned int getIPAddrLookupDoneW(unsigned long& done, const wchar_t* system, const wchar_t* environment);

  // ---- performance overrides (value name: the service index in decimal)
  // The system's override when one is stored, else the global one, else the
  // default bytes; level (when given) says which.
  unsigned int getSrvPerfOverride(const char* valueName, const char* system, unsigned char* record,
                                  const unsigned char* defaultRecord, unsigned long size,
                                  TQZCO_PERFPARMS_LEVEL* level);
  unsigned int getSrvPerfOverrideW(const wchar_t* valueName, const wchar_t* system, unsigned char* record,
                                   const unsigned char* defaultRecord, unsigned long size,
                                   TQZCO_PERFPARMS_LEVEL* level);
  // Writes the override for the system (which must be configured in the
  // current environment) or, with no system, the global one; null data
  // removes it.
  unsigned int setSrvPerfOverride(const char* valueName, const char* system, const unsigned char* record,
                                  unsigned long size);
  unsigned int setSrvPerfOverrideW(const wchar_t* valueName, const wchar_t* system, const unsigned char* record,
                                   unsigned long size);
  // The factory record of the service; 111 when size is below 60 (the first
  // size bytes are copied all the same).
  static unsigned int getSrvPerfDefaults(unsigned long service, unsigned char* record, unsigned long size);
};
