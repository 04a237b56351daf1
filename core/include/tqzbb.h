/* Run-length compression of data streams, as the database server also speaks
   it. Records of the compressed form, with ESC the caller's escape byte:
     B                      one literal byte B (B is not ESC)
     ESC ESC                one byte equal to ESC
     ESC P1 P2 N(u16 BE)    the two-byte unit P1 P2 repeated N times

   Both functions take the input length and the output capacity through
   sourceLength and targetLength and give back the input consumed and the
   output written, up to the last whole record. */
#ifndef TQZBB_H
#define TQZBB_H

#include <stdint.h>

#include "tqzdefs.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Return codes. */
#define TQZ_RLE_OK 0u
#define TQZ_RLE_NOT_ENOUGH_MEMORY 8u
#define TQZ_RLE_END_OF_DATA 38u        /* expansion: the input ends inside a record */
#define TQZ_RLE_INVALID_PARAMETER 87u  /* a pointer argument is null */
#define TQZ_RLE_TARGET_TOO_SMALL 111u  /* *neededLength: size of the record that did not fit */
#define TQZ_RLE_GENERAL_FAILURE 8999u

TQZ_API uint32_t tqzBB_CompressRLE(const void* source, uint32_t* sourceLength, void* target,
                                   uint32_t* targetLength, uint32_t* neededLength, unsigned char escape);

TQZ_API uint32_t tqzBB_DecompressRLE(const void* source, uint32_t* sourceLength, void* target,
                                     uint32_t* targetLength, uint32_t* neededLength, unsigned char escape);

#ifdef __cplusplus
}
#endif

#endif /* TQZBB_H */
