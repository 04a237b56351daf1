/* A plain C99 caller of the exported entry: packed 12.30 into C CHAR and an
   unknown C type. Exits 0 when both give what the header promises. */
#include <stdio.h>
#include <string.h>

#include "tqzdbconv.h"

int main(void) {
  const unsigned char packed[3] = {0x01, 0x23, 0x0C};
  unsigned char text[16];
  uint64_t outLen = 0;
  TqzDbColInfo src;
  TqzDbColInfo dst;
  TqzDbConvInfo info;
  uint32_t rc;
  memset(&src, 0, sizeof src);
  memset(&dst, 0, sizeof dst);
  memset(&info, 0, sizeof info);
  src.scale = 2;
  src.precision = 5;
  rc = tqzDbConvSQLtoC(TQZ_SQLVELK_PACKED_DEC, TQZ_C_CHAR, packed, text, sizeof packed, sizeof text, &src, &dst,
                       &outLen, NULL, &info);
  if (rc != TQZ_DBCONV_OK || outLen != 5 || strcmp((const char*)text, "12.30") != 0) {
    fprintf(stderr, "packed to CHAR: rc %u, out length %lu, text '%s'\n", (unsigned)rc, (unsigned long)outLen,
            (const char*)text);
    return 1;
  }
  rc = tqzDbConvSQLtoC(TQZ_SQLVELK_PACKED_DEC, 20, packed, text, sizeof packed, sizeof text, &src, &dst, &outLen,
                       NULL, &info);
  if (rc != TQZ_DBCONV_UNKNOWN_TYPE) {
    fprintf(stderr, "C type 20: rc %u\n", (unsigned)rc);
    return 1;
  }
  return 0;
}
