/* A plain C99 program over the installed headers: it must compile without a
   C++ compiler and reach each exported family through the shared library. */
#include <stdio.h>
#include <string.h>

#include "Nurvak.h"
#include "decContext.h"
#include "decimal128.h"
#include "decimal64.h"
#include "tqzbb.h"
#include "tqzcf.h"
#include "tqzco.h"
#include "tqzdbconv.h"
#include "tqznl.h"
#include "tqzsv.h"
#include "tqzsy.h"
#include "tqzxa.h"

/* Calls the library's C interface family by family and compares results with known values:
   compression, install folder, code pages, password substitutes, XA, system objects, error
   handles, decimals and data conversion. Every check adds to this counter when it fails, and main
   turns the counter into the exit status. Many calls pass a null output or a handle of 0 on
   purpose, so they need no host and test the argument checks alone. */
static int failures = 0;

/* Reports and goes on instead of stopping, so one run lists every failed check. The steps after a
   failed one still run with whatever values it left. */
static void check(int ok, const char* what) {
  if (!ok) {
    fprintf(stderr, "failed: %s\n", what);
    ++failures;
  }
}

int main(void) {
  /* Run-length compression round trip. */
  unsigned char plain[64], packed[64], back[64];
  /* Both lengths are in-out: they enter as the input size and the output capacity and come back as
     the amounts used. */
  uint32_t inLength = sizeof plain, outLength = sizeof packed, needed = 0;
  memset(plain, 'x', sizeof plain);
  check(tqzBB_CompressRLE(plain, &inLength, packed, &outLength, &needed, 0x1b) == TQZ_RLE_OK, "compress");
  /* The packed size just reported becomes the input size, and outLength has to be set back to a
     full capacity before it is reused. */
  inLength = outLength;
  outLength = sizeof back;
  check(tqzBB_DecompressRLE(packed, &inLength, back, &outLength, &needed, 0x1b) == TQZ_RLE_OK, "decompress");
  /* The length is compared first, so memcmp covers exactly the bytes that were restored. */
  check(outLength == sizeof plain && memcmp(plain, back, sizeof plain) == 0, "round trip");

  /* Install folder. */
  char folder[512];
  unsigned long size = sizeof folder;
  check(tqzCF_GetInstallPath(folder, &size) == 0 && strcmp(folder, TQZ_TEST_INSTALL_DIR) == 0, "install path");
  check(tqzCF_GetInstallPath(folder, NULL) == 4014, "install path without size");

  /* EBCDIC 37 to UTF-8: "Hi" is C8 89. */
  const unsigned char ebcdic[] = {0xC8, 0x89};
  unsigned char utf8[8];
  unsigned long substitutions = 0, first = 0, neededBytes = 0;
  /* The 2 is the input length in bytes and sizeof utf8 the output capacity. Only the two converted
     bytes are compared below, since nothing here relies on a terminator. */
  check(tqzNL_ConvertCodePagesEx(37, 1208, 2, sizeof utf8, ebcdic, utf8, &substitutions, &first, &neededBytes, 0) ==
            0,
        "convert 37 to 1208");
  check(memcmp(utf8, "Hi", 2) == 0, "converted text");
  unsigned long codePage = 0;
  /* The value depends on the machine, so the check asks only that it is set and not 0. */
  check(tqzNL_CodePageGet(&codePage) == 0 && codePage != 0, "code page");
  check(tqzNL_GetCodePage(NULL, 0) == 4014, "code page without output");
  check(tqzNL_GetANSICodePage(&codePage, 0) == 0 && codePage != 0, "ANSI code page");
  check(tqzNL_CCSIDToCodePage(943, &codePage, 0) == 0 && codePage == 932, "CCSID to code page");
  check(tqzNL_GetMatchingDBCS(5026) == 4396, "matching double-byte CCSID");
  check(tqzNL_GetHostCCSIDW(L"SYS", NULL) == 4014, "wide host CCSID without output");
  char nlv[8];
  /* Only the first three characters are fixed by this check; the rest may vary. */
  check(tqzNL_LocaleToNlv(nlv) == 0 && strncmp(nlv, "mri", 3) == 0, "locale to NLV");

  /* Password substitutes: arguments are checked before the handle. */
  unsigned char seed[TQZCO_SEED_SIZE] = {0}, substitute[TQZCO_SHA1_SUBSTITUTE_SIZE], token[TQZCO_SHA1_SUBSTITUTE_SIZE];
  /* Handle 0 is bad in both calls. The null output is reported first, as 4014; with an output
     given, the same handle yields 4010. */
  check(tqzCO_GetSubstitutedPwd(0, seed, seed, NULL, token) == 4014, "substitute without output");
  check(tqzCO_GetSubstitutedPwdEx(0, seed, seed, substitute, token) == 4010, "substitute of no system");

  /* The XA switch and its option record as a C program sees them. */
  struct xa_switch_t* xaSwitch = NULL;
  /* The switch is handed out as a pointer to the library's global object, so the address itself is
     compared and nothing is freed. */
  check(GetXaSwitch(0, &xaSwitch) == XA_OK && xaSwitch == &g_tqzGlobalXASwitch, "XA switch");
  check(strcmp(xaSwitch->name, "Strada UDB") == 0 && xaSwitch->xa_complete_entry(NULL, NULL, 1, 0) == XAER_PROTO,
        "XA switch entries");
  /* 42 is not a multiple of 4, so a record with a four-byte aligned member could not have this
     size; the C and C++ sides must agree on the packing. */
  check(sizeof(tqzXA_addRMID_Options) == 42, "XA options record of 42 bytes");
  check(tqzXA_deleteRMID(12345) == XAER_INVAL, "XA unknown RMID");
  /* System objects and raw connections: arguments are checked first. */
  unsigned long clone = 5;
  check(tqzCO_CloneSystemObject(0, NULL) == 4014, "clone without output");
  check(tqzCO_CloneSystemObject(0, &clone) == 4010 && clone == 0, "clone of no system");
  check(tqzCO_ConnectTCP(0, "velk-database", 8471) == 4010, "connect of no system");
  check(tqzCO_CreateSystemA("SYS", NULL) == 4014, "A form: create without output");
  check(tqzCO_IsSystemConfiguredA("NOSUCH") == 0, "A form: not configured");
  check(tqzCO_IsSystemConfiguredW(L"NOSUCH") == 0, "W form: not configured");
  struct tqz_AppAdminInfoW adminInfo;
  /* An odd size is possible only when no member is aligned to more than one byte, so this catches
     a lost packing setting in a C build. */
  check(sizeof adminInfo == 137, "administration record of 137 bytes");
  /* The caller states the record's size before the call. */
  adminInfo.size = sizeof adminInfo;
  check(tqzCO_GetAppAdminInfoW(0, &adminInfo) == 4010, "administration record of no system");
  unsigned long loaded = 5;
  check(tqzCO_LoadPersistentConfigW(L"NOSUCHENV", &loaded, L"SYS") == 6008 && loaded == 0,
        "configuration of an unknown environment");
  check(tqzCO_FullVerify(NULL, 200, NULL, 0, NULL, 0) == 4014, "verification of no system");
  unsigned short port = 0;
  check(tqzCO_GetRemotePort(0, &port) == 4010, "port of no server");
  /* Both start at 1, because the cleared seeds are the only sign checked for a bad handle. */
  uint64_t clientSeed = 1, serverSeed = 1;
  tqzCO_GetSeeds(0, &clientSeed, &serverSeed);
  check(clientSeed == 0 && serverSeed == 0, "seeds of no server");

  /* Error handles, return-code texts, security handles. */
  unsigned long error = 0, count = 9;
  /* The next checks follow one handle through its life and depend on their order: created, empty,
     one message after a failed call, deleted, and refused with 6 when deleted again. */
  check(tqzSV_CreateErrHandle(&error) == 0 && error != 0, "error handle");
  check(tqzSV_GetErrCount(error, &count) == 0 && count == 0, "fresh error handle");
  check(tqzCO_CreateSysListHandleEnv(NULL, error, "") == 4014, "list without output");
  check(tqzSV_GetErrCount(error, &count) == 0 && count == 1, "argument message in the error handle");
  check(tqzSV_DeleteErrHandle(error) == 0 && tqzSV_DeleteErrHandle(error) == 6, "error handle deleted");
  check(tqzCO_eXpressRCmap(10061) == 4015, "public code");
  unsigned long textLength = 0;
  /* With no buffer and a length of 0 the call returns 111 and stores the size needed. */
  check(tqzCO_RcToMsg2("S", "U", 8051, NULL, &textLength) == 111 && textLength > 1, "return-code text size");
  unsigned long security = 0;
  check(tqzSY_CreateSecurityObj(&security) == 0 && tqzSY_Logon(security) == 4019, "security handle");
  check(tqzSY_DeleteSecurityObj(security) == 0, "security handle deleted");
  struct _tqz_DateTime date;
  check(tqzCO_GetSignonDate(0, &date) == 4010, "sign-on date of no system");

  /* Decimal arithmetic and the interchange formats. */
  decContext context;
  /* Sets the precision and rounding of the 64-bit format, 16 digits, before any number is read;
     1.25 + 2.5 = 3.75 fits without rounding. */
  decContextDefault(&context, DEC_INIT_DECIMAL64);
  Nurvak a, b, sum;
  NurvakFromString(&a, "1.25", &context);
  NurvakFromString(&b, "2.5", &context);
  NurvakAdd(&sum, &a, &b, &context);
  char text[64];
  NurvakToString(&sum, text, &context);
  check(strcmp(text, "3.75") == 0, "decimal add");
  decimal64 image;
  decimal64FromNumber(&image, &sum, &context);
  decimal64ToString(&image, text, &context);
  check(strcmp(text, "3.75") == 0, "decimal64 image");

  /* Host data conversion: DECFLOAT through the driver's entry and back. */
  uint64_t converted = 0;
  /* 4 is the length of the text without its terminator. */
  check(tqzDbConvDecFloat(TQZ_C_CHAR, TQZ_SQLVELK_DECFLOAT, 4, sizeof image.bytes, "3.75", image.bytes, &converted,
                          0, 0, 0) == TQZ_DBCONV_OK,
        "C text to DECFLOAT");
  /* The second-last argument is 1 here and 0 in the call above; with it the same value comes back
     as 3,75. strcmp also needs the terminator to have been written. */
  check(tqzDbConvDecFloat(TQZ_SQLVELK_DECFLOAT, TQZ_C_CHAR, sizeof image.bytes, sizeof text, image.bytes, text,
                          &converted, 0, 1, 0) == TQZ_DBCONV_OK &&
            strcmp(text, "3,75") == 0,
        "DECFLOAT to C text with a decimal comma");

  if (failures == 0) printf("all C interface checks passed\n");
  return failures == 0 ? 0 : 1;
}
