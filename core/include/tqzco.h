/* Communications C interface of libtqzcore: password substitutes for callers
   that run their own start-server exchange with a host server.

   Plain C99. Return codes are unsigned numbers, 0 for success. */
#ifndef TQZCO_H
#define TQZCO_H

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

#ifdef __cplusplus
}
#endif

#endif /* TQZCO_H */
