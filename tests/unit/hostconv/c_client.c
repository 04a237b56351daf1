/* A plain C99 caller of the exported entries: packed 12.30 into C CHAR, an
   unknown C type, a C SHORT into a host VARCHAR, DECFLOAT both ways and the
   text utilities. Exits 0 when each gives what the header promises. */
#include <stdio.h>
#include <string.h>

#include "tqzdbconv.h"

int main(void) {
  /* The digits 01230 and the plus sign C; with scale 2 this is 12.30. */
  const unsigned char packed[3] = {0x01, 0x23, 0x0C};
  unsigned char text[16];
  uint64_t outLen = 0;
  TqzDbColInfo src;
  TqzDbColInfo dst;
  TqzDbConvInfo info;
  uint32_t rc;
  /* Local structs have indeterminate contents in C, so the fields not set below must be zeroed
     before the calls. */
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
  /* Only the C type differs from the call before, so a failure here concerns that code alone. */
  rc = tqzDbConvSQLtoC(TQZ_SQLVELK_PACKED_DEC, 20, packed, text, sizeof packed, sizeof text, &src, &dst, &outLen,
                       NULL, &info);
  if (rc != TQZ_DBCONV_UNKNOWN_TYPE) {
    fprintf(stderr, "C type 20: rc %u\n", (unsigned)rc);
    return 1;
  }
  {
    const int16_t value = -42;
    unsigned char host[2 + 8];
    dst.ccsid = 37;
    src.scale = 0;
    /* The length 8 covers the data area; host has two more bytes for the prefix. -42 becomes 0003
       60F4F2, and a blank 40 follows although info.padOutput is 0. */
    rc = tqzDbConvCtoSQL(TQZ_C_SHORT, TQZ_SQLVELK_VARCHAR, (const unsigned char*)&value, host, sizeof value, 8,
                         &src, &dst, &outLen, NULL, &info);
    if (rc != TQZ_DBCONV_OK || outLen != 3 || host[0] != 0 || host[1] != 3 || host[2] != 0x60 || host[3] != 0xF4 ||
        host[4] != 0xF2 || host[5] != 0x40) {
      fprintf(stderr, "SHORT to VARCHAR: rc %u, out length %lu\n", (unsigned)rc, (unsigned long)outLen);
      return 1;
    }
  }
  {
    unsigned char image[8];
    char back[32];
    /* The comma is read as the decimal point. The way back writes a period and keeps the trailing
       zero, so the image preserves the scale. */
    rc = tqzDbConvDecFloat(TQZ_C_CHAR, TQZ_SQLVELK_DECFLOAT, 5, sizeof image, "12,50", image, NULL, 0, 1, 0);
    if (rc != TQZ_DBCONV_OK) {
      fprintf(stderr, "CHAR to DECFLOAT: rc %u\n", (unsigned)rc);
      return 1;
    }
    rc = tqzDbConvDecFloat(TQZ_SQLVELK_DECFLOAT, TQZ_C_CHAR, sizeof image, sizeof back, image, back, &outLen, 0, 0, 0);
    if (rc != TQZ_DBCONV_OK || strcmp(back, "12.50") != 0) {
      fprintf(stderr, "DECFLOAT to CHAR: rc %u, text '%s'\n", (unsigned)rc, back);
      return 1;
    }
  }
  {
    const uint16_t two[] = {'2', 0}, ten[] = {'1', '0', 0};
    uint16_t normal[8];
    /* As text "2" sorts after "10"; the result -1 shows that the strings are compared by value. */
    if (tqzDbCompNurvak(two, ten) != -1) {
      fprintf(stderr, "2 is not below 10\n");
      return 1;
    }
    /* The last argument is a size in bytes, 16 for the eight units of normal. */
    if (tqzDbNormalizeDecimalString(ten, normal, 1, sizeof normal) != TQZ_DBCONV_OK || normal[0] != '1' ||
        normal[1] != '0' || normal[2] != 0) {
      fprintf(stderr, "normalized 10 is not 10\n");
      return 1;
    }
  }
  return 0;
}
