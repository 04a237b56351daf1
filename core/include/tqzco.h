/* Communications C interface of libtqzcore: password substitutes for callers
   that run their own start-server exchange with a host server.

   Plain C99. Return codes are unsigned numbers, 0 for success. */
#ifndef TQZCO_H
#define TQZCO_H

#include <stdint.h>

#include "tqzdefs.h"

#define TQZCO_SEED_SIZE 8              /* each seed of the exchange */
#define TQZCO_DES_SUBSTITUTE_SIZE 8    /* host password levels 0 and 1 */
#define TQZCO_SHA1_SUBSTITUTE_SIZE 20  /* host password levels 2 and 3 */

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
/* userID receives TQZCO_USERID_SIZE bytes at most, password
   TQZCO_PASSWORD_SIZE. */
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
   tqzCO_GetSrvHandle to tqzCO_ReleaseSrvHandle; a released or unknown one
   gives 6 (4010 for an unknown system handle). */
TQZ_API unsigned long tqzCO_GetSrvHandle(unsigned long systemHandle, unsigned long service);
TQZ_API unsigned int tqzCO_ReleaseSrvHandle(unsigned long systemHandle, unsigned long serverHandle);
TQZ_API unsigned int tqzCO_Send(unsigned long serverHandle, const unsigned char* buffer, unsigned long length);
TQZ_API unsigned int tqzCO_Flush(unsigned long serverHandle);
/* Reads at least *length bytes and at most maximum; *length receives the
   count (0 after a failure). 8409 when the service is not connected. */
TQZ_API unsigned int tqzCO_Recv(unsigned long serverHandle, unsigned char* buffer, unsigned long* length,
                                unsigned long maximum);
/* The two seeds of the connection's start-server exchange: the client's
   (never 0 on a connection that was made) and the server's. Both are 0 when
   the handle names no server. */
TQZ_API void tqzCO_GetSeeds(unsigned long serverHandle, uint64_t* clientSeed, uint64_t* serverSeed);
/* The peer's port; 4010 for a server handle of 0, 8409 when the service is
   not connected. */
TQZ_API unsigned int tqzCO_GetRemotePort(unsigned long serverHandle, unsigned short* port);

#ifdef __cplusplus
}
#endif

#endif /* TQZCO_H */
