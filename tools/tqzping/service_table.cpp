/*
 * Holds the ports and names of the host's services and finds a service number by either. The row
 * position is the service number, used by the verification and by the throughput test.
 */
#include "service_table.hpp"

#include <cctype>
#include <string>

namespace tqz::ping {

// A 0 or an empty name means the service has no such variant. Rows 4 and 5 are identical, so a
// search for 8471 returns 4 and never 5.
const ServiceRow kServiceTable[kServiceRows] = {
    {0, 0, "", ""},
    {8470, 9470, "velk-central", "velk-central-s"},
    {8473, 9473, "velk-file", "velk-file-s"},
    {8474, 9474, "velk-netprt", "velk-netprt-s"},
    {8471, 9471, "velk-database", "velk-database-s"},
    {8471, 9471, "velk-database", "velk-database-s"},
    {8472, 9472, "velk-dtaq", "velk-dtaq-s"},
    {8475, 9475, "velk-rmtcmd", "velk-rmtcmd-s"},
    {8476, 9476, "velk-signon", "velk-signon-s"},
    {446, 448, "drda", "ddm-ssl"},
    {5110, 0, "velk-pop3", ""},
    {8480, 9480, "velk-usf", "velk-usf-s"},
    {2001, 2010, "velk-admin-http", "velk-admin-https"},
    {23, 23, "telnet", "telnet-ssl"},
    {5555, 5566, "velk-mgtctrl", "velk-mgtctrl-ss"},
    {3001, 3002, "velk-sts", "velk-sts-s"},
    {2300, 2323, "velk-opconsole", "velk-opconsole-s"},
    {0, 2301, "", "velk-vcons"},
    {4402, 0, "velk-edrsql", ""},
};

// Either criterion is enough and the lowest row wins: "telnet" with port 446 gives row 9, not 13.
unsigned long findService(const char* name, unsigned long port) {
  std::string lower = name == nullptr ? "" : name;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (unsigned long row = 1; row < kServiceRows; ++row) {
    const ServiceRow& r = kServiceTable[row];
    // Port 0 means not given; without the check it would match rows that hold a 0.
    const bool portMatches = port != 0 && (port == r.plainPort || port == r.tlsPort);
    // An empty name never matches the empty names of the rows a service
    // lacks, so an unknown port is not taken for one of those rows.
    const bool nameMatches = !lower.empty() && (lower == r.plainName || lower == r.tlsName);
    if (portMatches || nameMatches) return row;
  }
  return 0;
}

}  // namespace tqz::ping
