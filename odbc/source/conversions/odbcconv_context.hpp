#pragma once
// What a conversion reads of the statement and the connection it runs for,
// and where its diagnostics go. The statement is its context: it fills the
// pointers once, when it is made, and keeps the per-statement fields current
// as it works, so nothing is built per value. The options and the
// connection's fields are read through pointers, so an option or attribute
// changed on the connection later counts at once, as it always did.
#include <cstdint>

#include "frame/odbcerr.hpp"

class PiCoSystem;

// The connection options that change a conversion, by their connection
// keywords (defaults as the keyword table gives them). The connection's
// option set extends this.
struct ConversionOptions {
  std::uint16_t DFT = 5;                       // date format 0-7
  std::uint16_t DSP = 1;                       // date separator 0-4
  std::uint16_t TFT = 0;                       // time format 0-4
  std::uint16_t TSP = 0;                       // time separator 0-3
  std::uint16_t TSFT = 0;                      // timestamp format 0-1
  std::uint16_t DEC = 0;                       // decimal separator: 1 comma
  std::int16_t DECFLOATROUNDMODE = 0;          // 0-6
  std::uint16_t MAPDECIMALFLOATDESCRIBE = 1;   // 1-4
  std::uint16_t ALLOWUNSCHAR = 0;
  std::uint16_t ALWAYSCALCLEN = 0;
  std::uint16_t TRIMCHAR = 0;
  std::uint16_t DBCSNoTruncErr = 0;
  std::uint32_t DEBUG = 0;                     // bit set
};

struct ConversionContext {
  // The connection's options, its XML declaration bits and its system
  // object (null while it is not connected), where the converters come from.
  const ConversionOptions* conversionOptions = nullptr;
  const std::uint32_t* xmlDeclarationBits = nullptr;
  PiCoSystem* const* hostSystemObject = nullptr;
  // The list a conversion posts its records on, with the column or parameter
  // being worked on as their insert (all bits set between calls).
  ERROR_LIST_INFO* messageList = nullptr;
  std::uint32_t currentColumn = 0xFFFFFFFFu;
  // The client CCSID and the date and time format codes in effect for the
  // statement's data.
  std::uint32_t clientCCSID = 0;
  std::uint16_t dateFormat = 5;
  std::uint16_t timeFormat = 0;

  const ConversionOptions& options() const { return *conversionOptions; }
  std::uint32_t xmlDeclaration() const { return *xmlDeclarationBits; }
  PiCoSystem* hostSystem() const { return *hostSystemObject; }
};
