/* The install folder the library was built for. */
#ifndef TQZCF_H
#define TQZCF_H

#include <stddef.h>

#include "tqzdefs.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Copies the install folder, terminated, into buffer. *size is the buffer's
   size in bytes on entry and the bytes the folder needs with its terminator
   on return. 0; 4014 for a null buffer or size; 111 when the buffer is too
   small (nothing copied); the wide form gives 4006 when the folder has no
   wide form. */
TQZ_API unsigned long tqzCF_GetInstallPath(char* buffer, unsigned long* size);
TQZ_API unsigned long tqzCF_GetInstallPathW(wchar_t* buffer, unsigned long* size);

#ifdef __cplusplus
}
#endif

#endif /* TQZCF_H */
