#pragma once
// The set-server-attributes exchange (request 0x1F80): the first exchange of
// every connection tells the server job how the connection wants its SQL
// environment and learns the job's CCSID, the server's level, the relational
// database name and the job's identifier.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "datastream/odbcds_typed.hpp"

class CONNECT_INFO;

class odbcRqDsOptServerAttr : public odbcRqDs {
 public:
  struct OSAFixed {
    static constexpr std::size_t kLength = 94;
    static constexpr std::uint16_t kCount = 10;
    // The fixed part as stored: text CCSIDs 0, feature code "2924", the
    // level text, eight settings of 0 and the last one 1.
    static const unsigned char g_osaFixed[kLength];
    // The fixed part as sent for the connection, into out (94 bytes).
    static void makeSendable(CONNECT_INFO& connection, unsigned char* out);
  };

  // defaultLibrary: the first library of DBQ (narrow text, may be null).
  odbcRqDsOptServerAttr(CONNECT_INFO& connection, const char* defaultLibrary);
  // Builds the request: header, the fixed part, group A unless the
  // attributes were sent already, group B unless a reset is pending. 0 or a
  // conversion's code (a warning such as 30202 is stored, not returned).
  unsigned int makeSendable();

 private:
  unsigned int groupA();
  unsigned int groupB();
  unsigned int sortSequence();
  CONNECT_INFO& conn_;
  const char* defaultLibrary_;
};

class odbcRpDsOptServerAttr : public odbcRpDs {
 public:
  // The parameter area of the reply (the receive list then totals 4,214 bytes).
  static constexpr std::size_t kParameterCapacity = 4174;
  // Code point 0x3804 reaches at least its job identifier.
  static constexpr std::uint32_t kMinServerAttributes = 122;

  explicit odbcRpDsOptServerAttr(CONNECT_INFO& connection);
  // The base parse; its code only when the error flag is set, else 0.
  unsigned int parseDataStream() override;
  // The base rule; a warning whose class is not 7 and whose return code is
  // not 304 is also stored.
  unsigned int parseClassAndRc() override;
  // Code point 0x3804: the server job's CCSID (the converters are rebuilt),
  // the database name, the server's levels and the job identifier.
  unsigned int parsesa(const unsigned char* parameter, std::uint32_t ll) override;

 private:
  CONNECT_INFO& conn_;
  alignas(8) unsigned char buffer_[kParameterCapacity];
};

// The job identifier as it comes from the host: name, user, number (EBCDIC).
struct ServerJobInfo {
  unsigned char name[10];
  unsigned char user[10];
  unsigned char number[6];
};
// "number/user/name", each without trailing blanks.
std::string ServerJobName(const ServerJobInfo& job);

namespace odbcsa {
// The exchange as the connect runs it: one request with the fixed part and
// both groups, or, when the host's version was not known at connect, the
// fixed part with group A and then the fixed part with group B, with
// beforeSecond (when given) run between the two. 0 or a code.
unsigned int exchangeServerAttributes(CONNECT_INFO& connection, const char* defaultLibrary,
                                      const std::function<void()>& beforeSecond = nullptr);
}  // namespace odbcsa
