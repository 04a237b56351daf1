/* Security C interface of libtqzcore: sign-on services through a security
   handle, which holds at most one system object chosen by host name.

   Plain C99. Codes of the system object are folded into this interface's
   range: 6 a handle that names nothing; 87 a system name of 256 bytes or
   more; 4014 a null pointer; 4019 a handle without a system, or a code this
   interface has no number for; 6000-6274 sign-on failures (the system
   object's 8000-8274 less 2000); 6022 no user ID; 6025 no such system;
   6026 a value no sign-on told; 6255 a general failure. */
#ifndef TQZSY_H
#define TQZSY_H

#include <stddef.h>

#include "tqzco.h"
#include "tqzdefs.h"

#ifdef __cplusplus
extern "C" {
#endif

TQZ_API unsigned int tqzSY_CreateSecurityObj(unsigned long* securityHandle);
TQZ_API unsigned int tqzSY_DeleteSecurityObj(unsigned long securityHandle);
/* Replaces the handle's system with a new system object for systemName. */
TQZ_API unsigned int tqzSY_SetSys(unsigned long securityHandle, const char* systemName);
/* The user ID of a signed-on system object of that name (userID: at least
   11 bytes). */
TQZ_API unsigned int tqzSY_GetUserID(unsigned long securityHandle, const char* systemName, char* userID);
TQZ_API unsigned int tqzSY_ChangePwd(unsigned long securityHandle, const char* userID, const char* oldPassword,
                                     const char* newPassword, unsigned long errorHandle);
TQZ_API unsigned int tqzSY_VerifyUserIDPwd(unsigned long securityHandle, const char* userID, const char* password,
                                           unsigned long errorHandle);
/* Signs on with the user ID and password; the password is kept in the
   per-user password cache only once the host has accepted it and only when
   the cache is enabled. */
TQZ_API unsigned int tqzSY_LogonUser(unsigned long securityHandle, const char* userID, const char* password,
                                     unsigned long errorHandle);
TQZ_API unsigned int tqzSY_Logon(unsigned long securityHandle);
TQZ_API unsigned int tqzSY_GetDateTimeCurrentSignon(unsigned long securityHandle, struct _tqz_DateTime* date);
TQZ_API unsigned int tqzSY_GetDateTimeLastSignon(unsigned long securityHandle, struct _tqz_DateTime* date);
TQZ_API unsigned int tqzSY_GetDateTimePwdExpires(unsigned long securityHandle, struct _tqz_DateTime* date);
TQZ_API unsigned int tqzSY_GetFailedAttempts(unsigned long securityHandle, unsigned short* count);
/* The system object's own code (not folded). */
TQZ_API unsigned int tqzSY_ChangePasswordPromptW(void* window, const wchar_t* systemName, const wchar_t* userID);
/* 1 when the password-expiration warning days may be changed, else 0. */
TQZ_API unsigned int tqzSY_CanModifyWarningDays(void);
/* 14 by default, never above 366. */
TQZ_API unsigned int tqzSY_GetWarningDays(unsigned long* days);
TQZ_API unsigned int tqzSY_SetWarningDays(unsigned long days);

#ifdef __cplusplus
}
#endif

#endif /* TQZSY_H */
