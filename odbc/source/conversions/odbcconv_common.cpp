// The members every table shares (unknown and unsupported cells, the byte
// swaps of same-width integers) and the mapping of the core library's
// DECFLOAT return codes to driver messages.
#include <cstdint>

#include "odbcconv.hpp"
#include "odbcconv_column.hpp"
#include "frame/odbcmsgids.hpp"
#include "odbcconv_context.hpp"

namespace {

// Adds the current column or parameter number as the insert, so currentColumn must be set before a
// conversion that may fail is called.
unsigned int postError(ConversionContext& context, unsigned int id) {
  return context.messageList->fail(id, context.currentColumn);
}

// Reverses the order of W bytes, which turns a big-endian integer into a little-endian one and
// back, so one routine serves both directions. Source and target must not overlap: the loop would
// read bytes it had already overwritten.
template <int W>
unsigned int swapBytes(ConversionContext& context, const unsigned char* source, unsigned char* target,
                       SQLLEN sourceLength, SQLLEN targetLength) {
  // Longer buffers are accepted, but only the first W bytes are read and written. On failure the
  // target is left untouched.
  if (source == nullptr || target == nullptr || sourceLength < W || targetLength < W) {
    return context.messageList->fail(odbcmsg::kDataNotConverted);
  }
  // With W = 4 the bytes 00 00 01 02 become 02 01 00 00.
  for (int i = 0; i < W; ++i) target[i] = source[W - 1 - i];
  return 0;
}

}  // namespace

// Touches neither buffer; it takes the full conversion signature so that it can fill a table cell
// like a real conversion.
unsigned int odbcConv_Unknown(ConversionContext& context, const unsigned char*, unsigned char*, SQLLEN, SQLLEN,
                              COLUMN_INFO&, COLUMN_INFO&, SQLLEN&) {
  return postError(context, odbcmsg::kRestrictedDataType);
}

// Unlike its two neighbours it posts no column number with the message.
unsigned int odbcConv_UnknownCType(ConversionContext& context, const unsigned char*, unsigned char*, SQLLEN,
                                   SQLLEN, COLUMN_INFO&, COLUMN_INFO&, SQLLEN&) {
  return context.messageList->fail(odbcmsg::kInvalidCType);
}

// Posts the same message as odbcConv_Unknown, so the application cannot tell the two cases apart.
unsigned int odbcConv_Unsupported(ConversionContext& context, const unsigned char*, unsigned char*, SQLLEN, SQLLEN,
                                  COLUMN_INFO&, COLUMN_INFO&, SQLLEN&) {
  return postError(context, odbcmsg::kRestrictedDataType);
}

// The length reference has no name in the three swaps because they never set it; a caller cannot
// expect the delivered length from them.
unsigned int odbcConv_Swap2(ConversionContext& context, const unsigned char* source, unsigned char* target,
                            SQLLEN sourceLength, SQLLEN targetLength, COLUMN_INFO&, COLUMN_INFO&, SQLLEN&) {
  return swapBytes<2>(context, source, target, sourceLength, targetLength);
}

unsigned int odbcConv_Swap4(ConversionContext& context, const unsigned char* source, unsigned char* target,
                            SQLLEN sourceLength, SQLLEN targetLength, COLUMN_INFO&, COLUMN_INFO&, SQLLEN&) {
  return swapBytes<4>(context, source, target, sourceLength, targetLength);
}

unsigned int odbcConv_Swap8(ConversionContext& context, const unsigned char* source, unsigned char* target,
                            SQLLEN sourceLength, SQLLEN targetLength, COLUMN_INFO&, COLUMN_INFO&, SQLLEN&) {
  return swapBytes<8>(context, source, target, sourceLength, targetLength);
}

namespace {

// One core code: the message of each direction. A warning returns 0; an
// error carries the core code as its insert, or the current column or
// parameter number where `withNumber` says so. Errors never take a
// class-01 SQLSTATE: a cut or rounded value sent to the host is 22001.
struct DecFloatOutcome {
  // Also what post returns when the outcome is an error.
  unsigned int id;
  bool warning;
  // Read only for errors; a warning carries the core code whatever this says.
  bool withNumber;
};
// One row serves both directions because the same core code can differ in weight: 31001 is a
// warning towards C but an error towards the host, where the stored value would be cut.
struct DecFloatRow {
  unsigned int coreCode;
  DecFloatOutcome toC;
  DecFloatOutcome toHost;
};

// The rows are searched from the top and the first match wins, so each core code may appear only
// once.
constexpr DecFloatRow kDecFloatRows[] = {
    {31001, {odbcmsg::kStringTruncated, true, false}, {odbcmsg::kStringRightTruncated, false, true}},
    {31002, {odbcmsg::kRestrictedDataType, false, false}, {odbcmsg::kRestrictedDataType, false, false}},
    {31003, {odbcmsg::kValueTruncated, true, false}, {odbcmsg::kStringRightTruncated, false, true}},
    {31005, {odbcmsg::kInvalidCharacterValue, false, false}, {odbcmsg::kInvalidCharacterValue, false, false}},
    {31007, {odbcmsg::kFractionalTruncation, true, false}, {odbcmsg::kFractionalTruncation, true, false}},
    {31010, {odbcmsg::kDataNotConverted, false, false}, {odbcmsg::kDateTimeOverflow, false, false}},
    {31011, {odbcmsg::kStringTooLong, false, false}, {odbcmsg::kStringTooLong, false, false}},
    {31012, {odbcmsg::kNumericValueOutOfRange, false, false}, {odbcmsg::kNumericValueOutOfRange, false, true}},
    {31014, {odbcmsg::kDecFloatInexact, true, false}, {odbcmsg::kDecFloatInexact, true, false}},
    {31020, {odbcmsg::kDecFloatRounded, true, false}, {odbcmsg::kDecFloatRounded, true, false}},
    {31021, {odbcmsg::kValueRounded, true, false}, {odbcmsg::kValueRounded, true, false}},
};
// Codes without a row fail in both directions, so an unfamiliar result is never passed on as a
// success.
constexpr DecFloatOutcome kOtherCode{odbcmsg::kDataNotConverted, false, false};

// Turns an outcome into a posted record and the conversion's return value, 0 meaning that the
// conversion goes on.
unsigned int post(ConversionContext& context, const DecFloatOutcome& o, unsigned int coreCode) {
  if (o.warning) {
    // odbcmsg::warning changes the id for the record only; the caller still sees success.
    context.messageList->vstoreError(odbcmsg::warning(o.id), coreCode);
    return 0;
  }
  if (o.withNumber) {
    context.messageList->vstoreError(o.id, context.currentColumn);
  } else {
    context.messageList->vstoreError(o.id, coreCode);
  }
  return o.id;
}

}  // namespace

// For results on their way to the application. For example, 31003 posts kValueTruncated as a
// warning and returns 0.
unsigned int SaveDcDfltErrOrWarning_VelktoC(ConversionContext& context, unsigned int coreCode) {
  for (const DecFloatRow& row : kDecFloatRows) {
    if (row.coreCode == coreCode) return post(context, row.toC, coreCode);
  }
  return post(context, kOtherCode, coreCode);
}

// For values on their way to the host. Here the same 31003 posts kStringRightTruncated with the
// parameter number and returns that id.
unsigned int SaveDcDfltErrOrWarning_CtoVelk(ConversionContext& context, unsigned int coreCode) {
  for (const DecFloatRow& row : kDecFloatRows) {
    if (row.coreCode == coreCode) return post(context, row.toHost, coreCode);
  }
  return post(context, kOtherCode, coreCode);
}
