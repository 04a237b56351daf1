#pragma once
// The host's services as tqzping knows them: a plain and a TLS port and name
// for rows 1 to 18 (row 0 is empty).
namespace tqz::ping {

constexpr unsigned long kServiceRows = 19;

struct ServiceRow {
  unsigned int plainPort;
  unsigned int tlsPort;
  const char* plainName;
  const char* tlsName;
};

extern const ServiceRow kServiceTable[kServiceRows];

// The first row from 1 whose plain or TLS port equals a non-zero port, or
// whose plain or TLS name equals the lower-cased, non-empty name; 0 when none.
unsigned long findService(const char* name, unsigned long port);

}  // namespace tqz::ping
