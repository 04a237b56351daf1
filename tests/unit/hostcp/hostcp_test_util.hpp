#pragma once
// Helpers of the host code-page tests: the generated tables in this test
// process's install folder, converters, and hex texts.
#include <string>
#include <vector>

#include "nls/PiNlConverter.hpp"

namespace hostcptest {

using Bytes = std::vector<unsigned char>;

// Copies the generated table files into installDir()/conv_tables.
void installTables();

Bytes fromHex(const std::string& text);
std::string hex(const Bytes& b);
Bytes utf16be(const std::u16string& text);

// The shared converter of a pair (no system object, so nothing is downloaded).
PiNlConverter& converter(unsigned long source, unsigned long target, bool siso = true,
                         PiNlConverter::PADINFO pad = {});

struct Result {
  unsigned rc = 0;
  Bytes out;       // the target buffer, all of it
  Bytes written;   // its first bytesWritten bytes
  PiNlConversionDetail d;
};

// Converts into a target of targetSize bytes filled with 0xAA beforehand.
Result run(const PiNlConverter& c, const Bytes& in, std::size_t targetSize, bool measure = true,
           std::uint32_t shiftState = 0);

// Converts the text as the converter dispatches it and through its two
// steps (convertTwoStep), each into a target of targetSize bytes with guard
// bytes behind it: "" when the targets and every result agree, else what
// differs.
std::string differenceFromTwoSteps(const PiNlConverter& c, const Bytes& in, std::size_t targetSize,
                                   bool measure = true, bool counts = false);

// Every adjacent pair of bytes: a, b for each a and b.
Bytes everyBytePair();

// Lines of the oracle script's output, split at blanks.
std::vector<std::vector<std::string>> oracle(const std::vector<std::string>& args);

}  // namespace hostcptest
