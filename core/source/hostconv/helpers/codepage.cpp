/*
 * Converts text between two code pages by looking up a converter for the pair and running it once.
 * Both directions share one routine and differ only in the code returned when the pair cannot be
 * converted. The reported length comes from the conversion detail, so a caller can learn the size
 * needed after an overflow.
 */
#include "hostconv/helpers/codepage.hpp"

#include "nls/PiNlConverter.hpp"
#include "platform/return_codes.hpp"

namespace tqz::hostconv {

std::uint64_t producedLength(const PiNlConversionDetail& d) {
  // The larger count wins, so a measured length at or below the bytes written has no effect.
  return d.requiredLengthValid && d.requiredLength > d.bytesWritten ? d.requiredLength : d.bytesWritten;
}

namespace {

unsigned convert(const unsigned char* source, unsigned char* target, std::uint64_t sourceLength,
                 std::uint64_t targetLength, unsigned long sourceCcsid, unsigned long targetCcsid,
                 std::uint64_t& outLength, unsigned padType, int siso, PiNlConversionDetail* detail,
                 unsigned noConverter) {
  // A pad type outside the table falls back to row 0 instead of failing.
  const PiNlConverter::PADINFO pad = PiNlConverter::g_pad[padType < 8 ? padType : 0];
  PiNlConverter* c = PiNlConverter::getMeAConverter(sourceCcsid, targetCcsid, siso == 1, pad, nullptr, 0);
  // This return leaves outLength untouched.
  if (c == nullptr || !c->isSupported()) return noConverter;
  PiNlConversionDetail local;
  // Measuring is switched on only in the local detail; a caller's own detail is passed with the
  // settings it came with.
  local.measureOnOverflow = 1;
  PiNlConversionDetail& d = detail ? *detail : local;
  const unsigned rc = c->convert(source, target, sourceLength, targetLength, d);
  // The length is set whatever code the converter returned.
  outLength = producedLength(d);
  return rc;
}

}  // namespace

unsigned convertToHostCodePage(const unsigned char* source, unsigned char* target, std::uint64_t sourceLength,
                               std::uint64_t targetLength, unsigned long sourceCcsid, unsigned long targetCcsid,
                               std::uint64_t& outLength, unsigned padType, int siso,
                               PiNlConversionDetail* detail) {
  return convert(source, target, sourceLength, targetLength, sourceCcsid, targetCcsid, outLength, padType, siso,
                 detail, rc::kConvInvalidChar);
}

unsigned convertToClientCodePage(const unsigned char* source, unsigned char* target, std::uint64_t sourceLength,
                                 std::uint64_t targetLength, unsigned long sourceCcsid, unsigned long targetCcsid,
                                 std::uint64_t& outLength, unsigned padType, int siso,
                                 PiNlConversionDetail* detail) {
  return convert(source, target, sourceLength, targetLength, sourceCcsid, targetCcsid, outLength, padType, siso,
                 detail, rc::kConvNotSupported);
}

}  // namespace tqz::hostconv
