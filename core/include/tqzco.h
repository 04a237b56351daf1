/* Communications C interface of libtqzcore: system objects, their settings
   and connections, server handles and raw I/O, return codes and their
   texts, host lookups, and password substitutes for callers that run their
   own start-server exchange with a host server.

   Every function that takes a bad argument logs message 4011 (the argument's
   position and the function's name) and returns 4014 (null pointer), 4010
   (bad handle) or 87 (value out of range).

   Plain C99. Return codes are unsigned numbers, 0 for success. */
#ifndef TQZCO_H
#define TQZCO_H

#include <stddef.h>
#include <stdint.h>

#include "tqzdefs.h"

#define TQZCO_SEED_SIZE 8              /* each seed of the exchange */
#define TQZCO_DES_SUBSTITUTE_SIZE 8    /* host password levels 0 and 1 */
#define TQZCO_SHA1_SUBSTITUTE_SIZE 20  /* host password levels 2 and 3 */

/* The date of a sign-on record: year in the machine's order, then month,
   day, hour, minute, second and one further byte. */
#ifndef TQZ_DATETIME_DEFINED
#define TQZ_DATETIME_DEFINED
struct _tqz_DateTime {
  uint16_t year;
  uint8_t month;
  uint8_t day;
  uint8_t hour;
  uint8_t minute;
  uint8_t second;
  uint8_t extra;
};
#endif

/* A user's administration record (tqzCO_GetAppAdminInfoW): packed, 137
   bytes; the caller sets size to 137 first. The dates follow the host's
   sign-on reply or the sign-on cache; a date or ID not known stays zero. */
#ifndef TQZ_APPADMININFOW_DEFINED
#define TQZ_APPADMININFOW_DEFINED
#pragma pack(push, 1)
struct tqz_AppAdminInfoW {
  uint32_t size;
  struct _tqz_DateTime userProfileUsage;
  struct _tqz_DateTime functionUsage;
  struct _tqz_DateTime functionHierarchy;
  struct _tqz_DateTime localizedProfile;
  struct _tqz_DateTime centralizedProfile;
  wchar_t localizedProfileID[11];
  wchar_t centralizedProfileID[11];
  int32_t adminSystemIndicator;
  uint8_t adminProfileType;
};
#pragma pack(pop)
#endif

/* The library's own system and status-callback objects, which C callers
   only pass along (tqzCO_FullVerify). */
#ifdef __cplusplus
class PiCoSystem;
class PiCoCallback;
#else
typedef struct PiCoSystem PiCoSystem;
typedef struct PiCoCallback PiCoCallback;
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The password substitute of the system object's user ID and password, for
   the client seed and the server seed of an exchange (sequence number 1), and
   the verify token a reply may echo. Choose the function by the host password
   level (tqzCO_GetHostPasswordLevel): tqzCO_GetSubstitutedPwd for levels 0 and
   1 (DES; user ID and password upper-cased), tqzCO_GetSubstitutedPwdEx for
   levels 2 and 3 (SHA-1; the password keeps its case). Level 4 has no function
   here.

   substitute and verifyToken receive TQZCO_DES_SUBSTITUTE_SIZE or
   TQZCO_SHA1_SUBSTITUTE_SIZE bytes each.

   Returns 0; 4010 when systemHandle names no system object; 4014 for a null
   pointer; 8007 (Ex only) when the user ID or password cannot be converted. */
TQZ_API unsigned int tqzCO_GetSubstitutedPwd(unsigned long systemHandle, const unsigned char* clientSeed,
                                               const unsigned char* serverSeed, unsigned char* substitute,
                                               unsigned char* verifyToken);
TQZ_API unsigned int tqzCO_GetSubstitutedPwdEx(unsigned long systemHandle, const unsigned char* clientSeed,
                                                 const unsigned char* serverSeed, unsigned char* substitute,
                                                 unsigned char* verifyToken);

/* ---- system objects: one host system with its user, password, settings
   and connections. A system handle is valid from tqzCO_CreateSystem to
   tqzCO_DeleteSystem; a deleted handle never names another object.
   Functions that take an error handle copy the messages of a failed call
   into it (0: none). */

#define TQZCO_USERID_SIZE 11      /* a user ID and its terminator */
#define TQZCO_PASSWORD_SIZE 1025  /* a password (256 characters) in the process code page */
#define TQZCO_SERVICE_ALL 101     /* tqzCO_Disconnect: every connected service */

/* 0 and the handle; 8014 for a system name that is empty, holds a blank or a
   backslash, or is 256 characters or longer; 4014 for a null pointer. */
TQZ_API unsigned int tqzCO_CreateSystem(const char* systemName, unsigned long* systemHandle);
/* Closes the system's connections once its last user is done; 4010 for a
   handle that names no system object. */
TQZ_API unsigned int tqzCO_DeleteSystem(unsigned long systemHandle);
/* 8400 once signed on; 8015 for a user ID of 11 characters or more; 8004 for
   a password of 257 or more. */
TQZ_API unsigned int tqzCO_SetUserIDEx(unsigned long systemHandle, const char* userID);
TQZ_API unsigned int tqzCO_SetPassword(unsigned long systemHandle, const char* password);
/* Connects one host service (1-18), signing on first; 0, 8406 for a bad
   service, a sign-on code (8000-8299), a socket or TLS code. */
TQZ_API unsigned int tqzCO_Connect(unsigned long systemHandle, unsigned long service, unsigned long errorHandle);
/* Ends one connect of a service; TQZCO_SERVICE_ALL closes every connected
   service at once. 8409 when the service is not connected. */
TQZ_API unsigned int tqzCO_Disconnect(unsigned long systemHandle, unsigned long service, unsigned long errorHandle);
/* Copies the system name; *length is the buffer size on entry. 111 with the
   needed size in *length when the buffer is too small. */
TQZ_API unsigned int tqzCO_GetSystemName(unsigned long systemHandle, char* buffer, unsigned long* length);
/* userID (optional) receives the user ID, TQZCO_USERID_SIZE bytes at most.
   password (optional, TQZCO_PASSWORD_SIZE bytes) receives the password only
   once the host has accepted it: before a sign-on it is made empty and the
   result is 8022. */
TQZ_API unsigned int tqzCO_GetUserIDPassword(unsigned long systemHandle, char* userID, char* password);
/* A new system object with the settings, user ID and password of another;
   its handle goes to *newHandle (0 on failure). 0, or 8408 when settings
   that an administrator mandates were left at the mandated values (the new
   object is made all the same); 4010, 4014 for a null newHandle. */
TQZ_API unsigned int tqzCO_CloneSystemObject(unsigned long systemHandle, unsigned long* newHandle);
/* Connects the system's generic service (reached afterwards as service 0)
   to serverName on port, signing on first. With port 0 the port is looked up
   by the name as the system's port lookup mode says (8406 without a name,
   8407 in port lookup mode 2); a non-zero port sets port lookup mode 2.
   87 for a port above 65535. */
TQZ_API unsigned int tqzCO_ConnectTCP(unsigned long systemHandle, const char* serverName, unsigned int port);

/* ---- raw I/O on a connected service. A server handle is valid from
   tqzCO_GetSrvHandle (0: the service is not connected or the system handle
   names nothing) to tqzCO_ReleaseSrvHandle; 0, a released or an unknown one
   gives 4010 everywhere, except that tqzCO_ReleaseSrvHandle answers server
   handle 0 with 6 (whatever the system handle). A held server handle keeps
   its system object and connection alive after tqzCO_DeleteSystem until it
   is released. */
TQZ_API unsigned long tqzCO_GetSrvHandle(unsigned long systemHandle, unsigned long service);
TQZ_API unsigned int tqzCO_ReleaseSrvHandle(unsigned long systemHandle, unsigned long serverHandle);
TQZ_API unsigned int tqzCO_Send(unsigned long serverHandle, const unsigned char* buffer, unsigned long length);
TQZ_API unsigned int tqzCO_Flush(unsigned long serverHandle);
/* The connection's own liveness check; 8409 when not connected. */
TQZ_API unsigned int tqzCO_Alive(unsigned long serverHandle);
/* Reads at least *length bytes and at most maximum; *length receives the
   count (0 after a failure). 8409 when the service is not connected. */
TQZ_API unsigned int tqzCO_Recv(unsigned long serverHandle, unsigned char* buffer, unsigned long* length,
                                unsigned long maximum);
/* The two seeds of the connection's start-server exchange: the client's
   (never 0 on a connection that was made) and the server's. Both are 0 when
   the handle names no server. */
TQZ_API void tqzCO_GetSeeds(unsigned long serverHandle, uint64_t* clientSeed, uint64_t* serverSeed);
/* The peer's port; 8409 when the service is not connected. */
TQZ_API unsigned int tqzCO_GetRemotePort(unsigned long serverHandle, unsigned short* port);

/* ---- more of the system object's life */

/* A new system object for systemName with every setting of another; 0 also
   when mandated settings were left at their mandated values. 4014 for a null
   newHandle (nothing is looked up or made). */
TQZ_API unsigned int tqzCO_CreateSystemLike(unsigned long systemHandle, const char* systemName,
                                            unsigned long* newHandle);
/* Verifies service (1-18, 101 every service, 200 the default set) on a copy
   of the object; the object itself is not changed. 8406 for another value. */
TQZ_API unsigned int tqzCO_Verify(unsigned long systemHandle, unsigned long service, unsigned long errorHandle);
/* Verifies on a copy of system (user ID and password copied only when
   copyCredentials is non-zero): service 1-18 that service, 0 (or a non-zero
   port) the one named by serviceName or the port, 101 every service, 200 the
   default set. Each step is reported to callback when one is given, and a
   cancel code set in it stops the run with 8013. 0 when every service
   connected, 8408 when some did, 4019 when none did, 8406 for another service
   value, 4014 for a null system. */
TQZ_API unsigned int tqzCO_FullVerify(PiCoSystem* system, unsigned long service, PiCoCallback* callback,
                                      int copyCredentials, const char* serviceName, unsigned long port);
/* service 100: any, 101: all (*count receives how many); count may be null. */
TQZ_API unsigned int tqzCO_IsConnected(unsigned long systemHandle, unsigned long service, unsigned long* count);
TQZ_API unsigned int tqzCO_Signon(unsigned long systemHandle, unsigned long errorHandle);
TQZ_API unsigned int tqzCO_HasSignedOn(unsigned long systemHandle, unsigned long* signedOn);
TQZ_API unsigned int tqzCO_VerifyUserIDPassword(unsigned long systemHandle, const char* userID,
                                                const char* password, unsigned long errorHandle);
TQZ_API unsigned int tqzCO_ChangePassword(unsigned long systemHandle, const char* userID, const char* oldPassword,
                                          const char* newPassword, unsigned long errorHandle);
/* 8402 when neither the sign-on nor the password cache knows the value. */
TQZ_API unsigned int tqzCO_GetSignonDate(unsigned long systemHandle, struct _tqz_DateTime* date);
TQZ_API unsigned int tqzCO_GetPrevSignonDate(unsigned long systemHandle, struct _tqz_DateTime* date);
TQZ_API unsigned int tqzCO_GetPasswordExpireDate(unsigned long systemHandle, struct _tqz_DateTime* date);
TQZ_API unsigned int tqzCO_GetFailedSignons(unsigned long systemHandle, unsigned short* count);

/* ---- settings. Setters: 8400 once signed on, 8500 when an administrator
   mandates another value, 87 out of range. Getters of one value: 4014 for a
   null pointer before the handle is looked up. Text getters: *length is the
   buffer size; 111 with the needed size (terminator counted) when short. */
TQZ_API unsigned int tqzCO_GetUserIDEx(unsigned long systemHandle, char* buffer, unsigned long* length);
/* 0 save the settings after a sign-on, 1 do not. */
TQZ_API unsigned int tqzCO_SetPersistenceMode(unsigned long systemHandle, unsigned long mode);
TQZ_API unsigned int tqzCO_GetPersistenceMode(unsigned long systemHandle, unsigned long* mode);
/* 0 when necessary, 1 always, 101 never. */
TQZ_API unsigned int tqzCO_SetValidateMode(unsigned long systemHandle, unsigned long mode);
TQZ_API unsigned int tqzCO_GetValidateMode(unsigned long systemHandle, unsigned long* mode);
/* 0 not set, 1 default user ID, 2 ignore it, 3 the process's user, 4 Kerberos. */
TQZ_API unsigned int tqzCO_SetDefaultUserMode(unsigned long systemHandle, unsigned long mode);
TQZ_API unsigned int tqzCO_GetDefaultUserMode(unsigned long systemHandle, unsigned long* mode);
/* 0-2 accepted; always stored as 2 (never prompt). */
TQZ_API unsigned int tqzCO_SetPromptMode(unsigned long systemHandle, unsigned long mode);
TQZ_API unsigned int tqzCO_GetPromptMode(unsigned long systemHandle, unsigned long* mode);
TQZ_API unsigned int tqzCO_SetWindowHandle(unsigned long systemHandle, void* window);
TQZ_API unsigned int tqzCO_GetWindowHandle(unsigned long systemHandle, void** window);
TQZ_API unsigned int tqzCO_UseSecureSockets(unsigned long systemHandle, unsigned long useTLS);
TQZ_API unsigned int tqzCO_IsSecureSockets(unsigned long systemHandle, unsigned long* useTLS);
/* 0-5; 4: never resolve again, use the stored address. */
TQZ_API unsigned int tqzCO_SetIPAddressLookupMode(unsigned long systemHandle, unsigned long mode);
TQZ_API unsigned int tqzCO_GetIPAddressLookupMode(unsigned long systemHandle, unsigned long* mode);
/* 0 the host's server mapper, 1 the local services database, 2 the standard ports. */
TQZ_API unsigned int tqzCO_SetPortLookupMode(unsigned long systemHandle, unsigned long mode);
TQZ_API unsigned int tqzCO_GetPortLookupMode(unsigned long systemHandle, unsigned long* mode);
/* Seconds; more than 3600 is stored as 3600. */
TQZ_API unsigned int tqzCO_SetConnectTimeout(unsigned long systemHandle, unsigned long seconds);
TQZ_API unsigned int tqzCO_GetConnectTimeout(unsigned long systemHandle, unsigned long* seconds);
/* Stores an IPv4 address and sets IP address lookup mode 4. */
TQZ_API unsigned int tqzCO_SetIPAddress(unsigned long systemHandle, const char* address);
TQZ_API unsigned int tqzCO_GetIPAddress(unsigned long systemHandle, char* buffer, unsigned long* length);
/* 8410 with 500 when no sign-on has told the host's CCSID yet. */
TQZ_API unsigned int tqzCO_GetHostCCSID(unsigned long systemHandle, unsigned long* ccsid);
/* 8409 before a sign-on has told the host's version. */
TQZ_API unsigned int tqzCO_GetHostVersionEx(unsigned long systemHandle, unsigned long* version,
                                            unsigned long* release);
TQZ_API unsigned int tqzCO_GetDescription(unsigned long systemHandle, char* buffer, unsigned long* length);
/* *canModify: 1 when the setting may still change, else 0. */
TQZ_API unsigned int tqzCO_CanModifyDefaultUserMode(unsigned long systemHandle, unsigned long* canModify);
TQZ_API unsigned int tqzCO_CanModifyIPAddressLookupMode(unsigned long systemHandle, unsigned long* canModify);
TQZ_API unsigned int tqzCO_CanModifyPortLookupMode(unsigned long systemHandle, unsigned long* canModify);
TQZ_API unsigned int tqzCO_CanModifyPersistenceMode(unsigned long systemHandle, unsigned long* canModify);
TQZ_API unsigned int tqzCO_CanModifyUseSecureSockets(unsigned long systemHandle, unsigned long* canModify);
TQZ_API unsigned int tqzCO_CanModifyIPAddress(unsigned long systemHandle, unsigned long* canModify);
TQZ_API unsigned int tqzCO_CanModifyDescription(unsigned long systemHandle, unsigned long* canModify);

/* ---- what the sign-on told */

/* Ignores its arguments; 0. */
TQZ_API unsigned int tqzCO_VerifySystem(unsigned long systemHandle, ...);
/* text through the built-in ASCII-to-EBCDIC table into the first size - 1
   bytes of buffer (cut to fit); a non-zero padMode fills the rest with EBCDIC
   blanks; the terminator goes at size - 1 with padMode 1, else right behind
   the text. 87 for size 0, 4014 for a null buffer. */
TQZ_API unsigned int tqzCO_UserIDToEBCDIC(const char* text, unsigned char* buffer, unsigned long size,
                                          unsigned long padMode);
/* 0: no Kerberos on this platform. */
TQZ_API unsigned int tqzCO_IsKerberosAvailable(void);
TQZ_API unsigned int tqzCO_GetAdminTimeStamps(unsigned long systemHandle, struct _tqz_DateTime* userProfileUsage,
                                              struct _tqz_DateTime* functionUsage,
                                              struct _tqz_DateTime* functionHierarchy);
TQZ_API unsigned int tqzCO_GetDefaultUserID(unsigned long systemHandle, char* buffer /* TQZCO_USERID_SIZE */);
TQZ_API unsigned int tqzCO_SetDefaultUserID(unsigned long systemHandle, const char* userID);
/* 0 not set, 1 sign-on dialog, 2 default user, 3 logged-on user, 4 Kerberos,
   8 set through the interface. */
TQZ_API unsigned int tqzCO_GetUserIDOrigin(unsigned long systemHandle, unsigned long* origin);
/* The host's version, release and modification (each pointer optional);
   6004 with nothing written before a sign-on. */
TQZ_API unsigned int tqzCO_GetHostVRM(unsigned long systemHandle, uint32_t* version, uint32_t* release,
                                      uint32_t* modification);
TQZ_API unsigned int tqzCO_GetHostPasswordLevel(unsigned long systemHandle, uint32_t* level);
TQZ_API unsigned int tqzCO_IsAdminSystem(unsigned long systemHandle, unsigned long* indicator);
/* TLS comes with the platform: nothing to install or ask. */
TQZ_API unsigned int tqzCO_IsSSLInstalled(void);
TQZ_API unsigned int tqzCO_GetSSLLibraryInfo(void* a, void* b, void* c); /* 8403 */
TQZ_API unsigned int tqzCO_GetSSLEncryptionLevel(uint64_t* level);       /* 0 */
TQZ_API unsigned int tqzCO_GetSSLKeyDatabaseW(wchar_t* database, wchar_t* label, wchar_t* stash); /* 8403 */
TQZ_API unsigned int tqzCO_GetSSLKeyDatabase(char* database, char* label, char* stash);           /* 8403 */

/* ---- configured and connected systems, environments. The checks of the
   arguments run before anything else; failures log message 4011. */

/* A list of the system names configured in the active environment (Env: in
   the named one; null or empty: the active one; 6008 when it does not
   exist), read once when the list is made. */
TQZ_API unsigned int tqzCO_CreateSysListHandle(unsigned long* listHandle, unsigned long errorHandle);
TQZ_API unsigned int tqzCO_CreateSysListHandleEnv(unsigned long* listHandle, unsigned long errorHandle,
                                                  const char* environment);
TQZ_API unsigned int tqzCO_DeleteSysListHandle(unsigned long listHandle);
TQZ_API unsigned int tqzCO_GetSysListSize(unsigned long listHandle, unsigned long* size);
/* The next name: 6001 past the last; 111 when it does not fit bufferLength
   (the same name comes again on the next call); *neededLength always
   receives its length plus 1. */
TQZ_API unsigned int tqzCO_GetNextSysName(unsigned long listHandle, char* buffer, unsigned long bufferLength,
                                          unsigned long* neededLength);
/* 6002 without a default system. */
TQZ_API unsigned int tqzCO_GetDefaultSysName(char* buffer, unsigned long bufferLength, unsigned long* neededLength,
                                             unsigned long errorHandle);
/* 4001: not supported. */
TQZ_API unsigned int tqzCO_GetProgramMode(char* a, char* b, unsigned long c, unsigned long* d);
/* The name of connected system object number index (from 0); 6001 past the last. */
TQZ_API unsigned int tqzCO_GetConnectedSysName(char* buffer, unsigned long* length, unsigned long index);
/* 1 or 0. */
TQZ_API unsigned int tqzCO_IsSystemConfigured(const char* systemName);
TQZ_API unsigned int tqzCO_IsSystemConfiguredEnv(const char* systemName, const char* environment);
TQZ_API unsigned int tqzCO_IsSystemConnected(const char* systemName);
/* type 0: the user ID a new connection would use (6005 when the system is
   not configured); type 1: the user ID of a signed-on object of that name
   (6004 when there is none). 111 with the needed size when *length is short. */
TQZ_API unsigned int tqzCO_GetUserID(const char* systemName, char* userID, unsigned int type,
                                     unsigned long* length);
/* The number of connected services over every connected object of that name. */
TQZ_API unsigned int tqzCO_GetActiveConversations(const char* systemName);
TQZ_API unsigned int tqzCO_GetNumberOfEnvironments(unsigned long* count);
/* index from 0; 6001 past the last. */
TQZ_API unsigned int tqzCO_GetEnvironmentName(char* buffer, unsigned long* length, unsigned long index);
TQZ_API unsigned int tqzCO_GetActiveEnvironment(char* buffer, unsigned long* length);
/* Through a temporary system object: 6005 when not configured, 6004 when no
   sign-on has told the version yet. */
TQZ_API unsigned int tqzCO_GetHostVersion(const char* systemName, unsigned int* version, unsigned int* release);
TQZ_API unsigned int tqzCO_CanConnectNewSystem(void);
TQZ_API unsigned int tqzCO_CanSetActiveEnvironment(void);
TQZ_API unsigned int tqzCO_CanModifyEnvironmentList(void);
TQZ_API unsigned int tqzCO_CanModifySystemList(void);
TQZ_API unsigned int tqzCO_CanModifySystemListEnv(const char* environment);

/* ---- host name and address lookups (no connection is made). Text results
   are terminated; 111 with the needed size in *length when it is short. */

/* The first address of the system's host name as numeric text. With the
   environment variable TQZ_IPC_NOIPV6SOCK set, IPv4 addresses only. */
TQZ_API unsigned int tqzCO_GetHostByName(unsigned long systemHandle, char* buffer, unsigned long* length);
/* The host name of the system's address (the numeric form when the resolver
   has no name); the resolver's code when the lookup fails. */
TQZ_API unsigned int tqzCO_GetHostByAddr(unsigned long systemHandle, char* buffer, unsigned long* length);
/* The workstation's host name; a socket code (10000 + errno) on failure. */
TQZ_API unsigned int tqzCO_GetHostName(char* buffer, unsigned long length);
/* 0 when text is a numeric IPv4 or IPv6 address; 87 for empty text, 11001
   for a name. */
TQZ_API unsigned int tqzCO_IsValidIPAddressW(const wchar_t* text);
/* Does nothing; 0. */
TQZ_API unsigned int tqzCO_UpdateEnvVarPath(const char* a, const char* b, unsigned long size);
/* 8055: no Kerberos on this platform. */
TQZ_API unsigned int tqzCO_GetKerberosTicket(unsigned long systemHandle, unsigned char* ticket,
                                             unsigned long* length);

/* ---- the local IPC channel: a TCP byte stream between two processes of
   this workstation. The listening end binds the loopback addresses only and
   keeps only peers that come from them. 4010 for a handle that names
   nothing, 4014 for a null pointer; other codes are the socket layer's. */

/* Listens on *port (0: the system chooses; the bound port comes back). */
TQZ_API unsigned int tqzCO_IPCStart(unsigned int* port, unsigned long* serverHandle);
/* Waits up to timeout seconds (0: for ever) for one client; 8411 when none
   came. */
TQZ_API unsigned int tqzCO_IPCWait(unsigned long serverHandle, unsigned long* clientHandle, unsigned long timeout);
TQZ_API unsigned int tqzCO_IPCStop(unsigned long serverHandle, unsigned long type);
TQZ_API unsigned int tqzCO_IPCConnect(int port, unsigned long* clientHandle, unsigned long timeout);
TQZ_API unsigned int tqzCO_IPCSend(unsigned long clientHandle, const unsigned char* data, unsigned long length);
/* Reads at least *length bytes and at most maximum; *length receives the count. */
TQZ_API unsigned int tqzCO_IPCReceive(unsigned long clientHandle, unsigned char* buffer, unsigned long* length,
                                      unsigned long maximum);
/* type 0: graceful, anything else forced. */
TQZ_API unsigned int tqzCO_IPCDisconnect(unsigned long clientHandle, unsigned long type);

/* ---- return codes for callers */

/* The public communication code (4000-4027) of an internal code; codes
   below 8000 and TLS codes (20000-25999) come back unchanged. */
TQZ_API unsigned int tqzCO_eXpressRCmap(unsigned int code);
/* The message text of code, with the system name and user ID where the
   message names them. *length (optional) is the buffer size on entry: 111
   with the needed size, terminator counted, when it is smaller; buffer may be
   null to ask for the size. Code 0 makes no text. The W forms count
   characters. A system handle that names nothing gives empty names. */
TQZ_API unsigned int tqzCO_RcToMsg2(const char* systemName, const char* userID, unsigned int code, char* buffer,
                                    unsigned long* length);
TQZ_API unsigned int tqzCO_RcToMsg(unsigned long systemHandle, unsigned int code, char* buffer,
                                   unsigned long* length);
TQZ_API unsigned int tqzCO_RcToMsg2W(const wchar_t* systemName, const wchar_t* userID, unsigned int code,
                                     wchar_t* buffer, unsigned long* length);
TQZ_API unsigned int tqzCO_RcToMsgW(unsigned long systemHandle, unsigned int code, wchar_t* buffer,
                                    unsigned long* length);

/* ---- A forms: the functions above with text in the ANSI code page, which
   on this platform is the same as the process code page; each gives what its
   plain twin gives (a null text stays null). */
TQZ_API unsigned int tqzCO_CreateSysListHandleEnvA(unsigned long* listHandle, unsigned long errorHandle,
                                                   const char* environment);
TQZ_API unsigned int tqzCO_GetDefaultSysNameA(char* buffer, unsigned long bufferLength,
                                              unsigned long* neededLength, unsigned long errorHandle);
TQZ_API unsigned int tqzCO_GetNextSysNameA(unsigned long listHandle, char* buffer, unsigned long bufferLength,
                                           unsigned long* neededLength);
TQZ_API unsigned int tqzCO_GetConnectedSysNameA(char* buffer, unsigned long* length, unsigned long index);
TQZ_API unsigned int tqzCO_IsSystemConfiguredA(const char* systemName);
TQZ_API unsigned int tqzCO_IsSystemConfiguredEnvA(const char* systemName, const char* environment);
TQZ_API unsigned int tqzCO_IsSystemConnectedA(const char* systemName);
TQZ_API unsigned int tqzCO_GetUserIDA(const char* systemName, char* userID, unsigned int type,
                                      unsigned long* length);
TQZ_API unsigned int tqzCO_GetActiveConversationsA(const char* systemName);
TQZ_API unsigned int tqzCO_GetHostVersionA(const char* systemName, unsigned int* version, unsigned int* release);
TQZ_API unsigned int tqzCO_GetEnvironmentNameA(char* buffer, unsigned long* length, unsigned long index);
TQZ_API unsigned int tqzCO_GetActiveEnvironmentA(char* buffer, unsigned long* length);
TQZ_API unsigned int tqzCO_CanModifySystemListEnvA(const char* environment);
TQZ_API unsigned int tqzCO_CreateSystemA(const char* systemName, unsigned long* systemHandle);
TQZ_API unsigned int tqzCO_CreateSystemLikeA(unsigned long systemHandle, const char* systemName,
                                             unsigned long* newHandle);
TQZ_API unsigned int tqzCO_SetUserIDExA(unsigned long systemHandle, const char* userID);
TQZ_API unsigned int tqzCO_GetUserIDExA(unsigned long systemHandle, char* buffer, unsigned long* length);
TQZ_API unsigned int tqzCO_SetPasswordA(unsigned long systemHandle, const char* password);
TQZ_API unsigned int tqzCO_VerifyUserIDPasswordA(unsigned long systemHandle, const char* userID,
                                                 const char* password, unsigned long errorHandle);
TQZ_API unsigned int tqzCO_ChangePasswordA(unsigned long systemHandle, const char* userID, const char* oldPassword,
                                           const char* newPassword, unsigned long errorHandle);
TQZ_API unsigned int tqzCO_GetSystemNameA(unsigned long systemHandle, char* buffer, unsigned long* length);
TQZ_API unsigned int tqzCO_SetIPAddressA(unsigned long systemHandle, const char* address);
TQZ_API unsigned int tqzCO_GetIPAddressA(unsigned long systemHandle, char* buffer, unsigned long* length);
TQZ_API unsigned int tqzCO_GetDescriptionA(unsigned long systemHandle, char* buffer, unsigned long* length);

/* ---- W forms: 4-byte wide text. Text results: *length counts bytes on entry;
   (characters + 1) x 4 are needed, and when *length is smaller it receives
   that need and the result is 111. GetDefaultUserIDW fills TQZCO_USERID_SIZE
   characters at most, GetUserIDPasswordW TQZCO_USERID_SIZE and
   TQZCO_PASSWORD_CHARS. */
#define TQZCO_PASSWORD_CHARS 257 /* a password and its terminator, wide */
TQZ_API unsigned int tqzCO_GetSystemNameW(unsigned long systemHandle, wchar_t* buffer, unsigned long* length);
TQZ_API unsigned int tqzCO_GetUserIDExW(unsigned long systemHandle, wchar_t* buffer, unsigned long* length);
TQZ_API unsigned int tqzCO_GetDescriptionW(unsigned long systemHandle, wchar_t* buffer, unsigned long* length);
TQZ_API unsigned int tqzCO_SetUserIDExW(unsigned long systemHandle, const wchar_t* userID);
TQZ_API unsigned int tqzCO_SetPasswordW(unsigned long systemHandle, const wchar_t* password);
TQZ_API unsigned int tqzCO_SetDescriptionW(unsigned long systemHandle, const wchar_t* description);
TQZ_API unsigned int tqzCO_SetResourceTextW(unsigned long systemHandle, unsigned long resourceSignon,
                                            const wchar_t* text);
TQZ_API unsigned int tqzCO_GetDefaultUserIDW(unsigned long systemHandle, wchar_t* buffer);
TQZ_API unsigned int tqzCO_SetDefaultUserIDW(unsigned long systemHandle, const wchar_t* userID);
TQZ_API unsigned int tqzCO_GetUserIDPasswordW(unsigned long systemHandle, wchar_t* userID, wchar_t* password);
TQZ_API unsigned int tqzCO_CreateSystemW(const wchar_t* systemName, unsigned long* systemHandle);
TQZ_API unsigned int tqzCO_CreateSystemLikeW(unsigned long systemHandle, const wchar_t* systemName,
                                             unsigned long* newHandle);
TQZ_API unsigned int tqzCO_VerifyUserIDPasswordW(unsigned long systemHandle, const wchar_t* userID,
                                                 const wchar_t* password, unsigned long errorHandle);
TQZ_API unsigned int tqzCO_ChangePasswordW(unsigned long systemHandle, const wchar_t* userID,
                                           const wchar_t* oldPassword, const wchar_t* newPassword,
                                           unsigned long errorHandle);
TQZ_API unsigned int tqzCO_SetIPAddressW(unsigned long systemHandle, const wchar_t* address);
TQZ_API unsigned int tqzCO_GetIPAddressW(unsigned long systemHandle, wchar_t* buffer, unsigned long* length);
TQZ_API unsigned int tqzCO_ConnectTCPW(unsigned long systemHandle, const wchar_t* serverName, unsigned int port);

/* Configured and connected systems and environments, W forms. They answer
   as their plain twins above, with wide names, and return text by the rule
   of this section; GetNextSysNameW gives the same name again after 111. */
TQZ_API unsigned int tqzCO_CreateSysListHandleEnvW(unsigned long* listHandle, unsigned long errorHandle,
                                                   const wchar_t* environment);
TQZ_API unsigned int tqzCO_GetNextSysNameW(unsigned long listHandle, wchar_t* buffer, unsigned long* length);
/* 6002 without a default system (buffer made empty when it holds one character). */
TQZ_API unsigned int tqzCO_GetDefaultSysNameW(wchar_t* buffer, unsigned long* length, unsigned long errorHandle);
TQZ_API unsigned int tqzCO_GetConnectedSysNameW(wchar_t* buffer, unsigned long* length, unsigned long index);
TQZ_API unsigned int tqzCO_IsSystemConfiguredW(const wchar_t* systemName);
TQZ_API unsigned int tqzCO_IsSystemConfiguredEnvW(const wchar_t* systemName, const wchar_t* environment);
TQZ_API unsigned int tqzCO_IsSystemConnectedW(const wchar_t* systemName);
TQZ_API unsigned int tqzCO_GetUserIDW(const wchar_t* systemName, wchar_t* userID, unsigned int type,
                                      unsigned long* length);
TQZ_API unsigned int tqzCO_GetActiveConversationsW(const wchar_t* systemName);
TQZ_API unsigned int tqzCO_GetHostVersionW(const wchar_t* systemName, unsigned int* version, unsigned int* release);
TQZ_API unsigned int tqzCO_GetEnvironmentNameW(wchar_t* buffer, unsigned long* length, unsigned long index);
TQZ_API unsigned int tqzCO_GetActiveEnvironmentW(wchar_t* buffer, unsigned long* length);
TQZ_API unsigned int tqzCO_CanModifySystemListEnvW(const wchar_t* environment);
/* A new system object for systemName with the settings of environment (null
   or empty: the active one); its handle goes to *systemHandle. 4010 for a
   null systemHandle; 6008, with nothing made, when the environment does not
   exist; the codes of tqzCO_CreateSystem otherwise. */
TQZ_API unsigned int tqzCO_LoadPersistentConfigW(const wchar_t* environment, unsigned long* systemHandle,
                                                 const wchar_t* systemName);
/* 4010, 4014 for a null info, 4011 when info->size is not 137; the codes of
   tqzCO_GetAdminTimeStamps otherwise. */
TQZ_API unsigned int tqzCO_GetAppAdminInfoW(unsigned long systemHandle, struct tqz_AppAdminInfoW* info);

#ifdef __cplusplus
}
#endif

#endif /* TQZCO_H */
