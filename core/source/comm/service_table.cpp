// The host service table: per service its names and ports (plain and TLS),
// server ID, flags, end-of-job request and human name, and the factory
// performance settings of each performance type.
#include "comm/PiCoParms.hpp"

namespace {

// Defines the constant tables that are looked up by service number or performance type. The
// service tables share one row order, so a single number picks a service's names, name lengths,
// ports and parameters; where a table has two columns, the first is plain and the second TLS. The
// rows of dynamicServiceDefaults point into servParms, whose rows point at the end-of-job
// requests.
constexpr std::uint32_t withNul(const char* name) {
  std::uint32_t length = 0;
  while (name[length] != '\0') ++length;
  // "drda" gives 4 + 1 = 5 and an empty name gives 1, so a name that does not exist has to be
  // written as a plain 0.
  return length + 1;
}

// End-of-job requests: a host-server header (big-endian), and for the
// database server a 20-byte template of zeros behind it.
constexpr std::uint8_t kEndCentral[20] = {0, 0, 0, 20, 0, 0, 0xE0, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x14, 0x00};
// The first four bytes state the request's whole length, and bytes 6 and 7 repeat the server ID of
// the service's servParms row, here 0xE002. Change both places together.
constexpr std::uint8_t kEndFile[20] = {0, 0, 0, 20, 0, 0, 0xE0, 0x02, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x00};
constexpr std::uint8_t kEndNetprt[20] = {0, 0, 0, 20, 0, 0, 0xE0, 0x03, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x00};
// The length is 40: 20 header bytes, then the 20 template bytes announced in bytes 16 and 17. Only
// the header is spelled out; the language fills the rest with zeros.
constexpr std::uint8_t kEndDatabase[40] = {0, 0, 0, 40, 0, 0, 0xE0, 0x04, 0, 0, 0, 0, 0, 0, 0, 0, 0, 20, 0x1F, 0xFF};
constexpr std::uint8_t kEndRmtcmd[20] = {0, 0, 0, 20, 0, 0, 0xE0, 0x08, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x10, 0x04};
constexpr std::uint8_t kEndSignon[20] = {0, 0, 0, 20, 0, 0, 0xE0, 0x09, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x70, 0x06};

// setSocketOptions skips SO_SNDBUF or SO_RCVBUF when the size has this value, which leaves the
// system's own buffer size in force.
constexpr std::uint32_t kDefault = PiCoPerfSettings::kSystemDefault;
constexpr std::uint32_t kNoLimit = PiCoPerfSettings::kNoSendLimit;

}  // namespace

// Services 4 and 5 share their names, so a name does not identify one service. An empty string
// does not tell whether the name exists; serviceNamesLength_ does.
const char* const PiCoParms::serviceNames_[kServiceCount][2] = {
    {"", ""},
    {"velk-central", "velk-central-s"},
    {"velk-file", "velk-file-s"},
    {"velk-netprt", "velk-netprt-s"},
    {"velk-database", "velk-database-s"},
    {"velk-database", "velk-database-s"},
    {"velk-dtaq", "velk-dtaq-s"},
    {"velk-rmtcmd", "velk-rmtcmd-s"},
    {"velk-signon", "velk-signon-s"},
    {"drda", "ddm-ssl"},
    {"velk-pop3", ""},
    {"velk-usf", "velk-usf-s"},
    {"velk-admin-http", "velk-admin-https"},
    {"telnet", "telnet-ssl"},
    {"velk-mgtctrl", "velk-mgtctrl-ss"},
    {"velk-sts", "velk-sts-s"},
    {"velk-opconsole", "velk-opconsole-s"},
    {"", "velk-vcons"},
    {"velk-edrsql", ""},
};

// The lengths count the NUL. A name that does not exist counts 0 (both of
// service 0, TLS of service 10); the empty names of services 17 and 18 exist.
const std::uint32_t PiCoParms::serviceNamesLength_[kServiceCount][2] = {
    {0, 0},
    {withNul("velk-central"), withNul("velk-central-s")},
    {withNul("velk-file"), withNul("velk-file-s")},
    {withNul("velk-netprt"), withNul("velk-netprt-s")},
    {withNul("velk-database"), withNul("velk-database-s")},
    {withNul("velk-database"), withNul("velk-database-s")},
    {withNul("velk-dtaq"), withNul("velk-dtaq-s")},
    {withNul("velk-rmtcmd"), withNul("velk-rmtcmd-s")},
    {withNul("velk-signon"), withNul("velk-signon-s")},
    {withNul("drda"), withNul("ddm-ssl")},
    {withNul("velk-pop3"), 0},
    {withNul("velk-usf"), withNul("velk-usf-s")},
    {withNul("velk-admin-http"), withNul("velk-admin-https")},
    {withNul("telnet"), withNul("telnet-ssl")},
    {withNul("velk-mgtctrl"), withNul("velk-mgtctrl-ss")},
    {withNul("velk-sts"), withNul("velk-sts-s")},
    {withNul("velk-opconsole"), withNul("velk-opconsole-s")},
    {1, withNul("velk-vcons")},
    {withNul("velk-edrsql"), 1},
};

// The lines start at services 0, 7 and 14. A 0 means no port of that form: service 17 has only a
// TLS port, 10 and 18 only a plain one. The distance between the two ports varies (8470 and 9470,
// but 446 and 448), so neither can be computed from the other.
const std::uint16_t PiCoParms::remotePorts[kServiceCount][2] = {
    {0, 0},       {8470, 9470}, {8473, 9473}, {8474, 9474}, {8471, 9471}, {8471, 9471}, {8472, 9472},
    {8475, 9475}, {8476, 9476}, {446, 448},   {5110, 0},    {8480, 9480}, {2001, 2010}, {23, 992},
    {5555, 5566}, {3001, 3002}, {2300, 2323}, {0, 2301},    {4402, 0},
};

// A request and its sizeof belong together, and a service without a request has null and 0. Having
// a server ID does not imply a request: service 6 has 0xE007 but none.
const PiCoServParms PiCoParms::servParms[kServiceCount] = {
    {0x00, 0, nullptr, 0, 1111, 0},
    {0x02, 0xE000, kEndCentral, sizeof kEndCentral, 1112, 0},
    {0x06, 0xE002, kEndFile, sizeof kEndFile, 1113, 20},
    {0x06, 0xE003, kEndNetprt, sizeof kEndNetprt, 1114, 20},
    {0x06, 0xE004, kEndDatabase, sizeof kEndDatabase, 1115, 20},
    {0x06, 0xE004, kEndDatabase, sizeof kEndDatabase, 1116, 20},
    {0x07, 0xE007, nullptr, 0, 1117, 20},
    {0x06, 0xE008, kEndRmtcmd, sizeof kEndRmtcmd, 1118, 20},
    {0x00, 0xE009, kEndSignon, sizeof kEndSignon, 1119, 0},
    {0x00, 0, nullptr, 0, 1120, 0},
    {0x02, 0, nullptr, 0, 1121, 0},
    {0x02, 0, nullptr, 0, 1122, 0},
    {0x00, 0, nullptr, 0, 1123, 0},
    {0x00, 0, nullptr, 0, 1124, 0},
    {0x00, 0, nullptr, 0, 1125, 0},
    {0x18, 0, nullptr, 0, 1196, 0},
    {0x18, 0, nullptr, 0, 1197, 0},
    {0x18, 0, nullptr, 0, 1161, 0},
    {0x00, 0, nullptr, 0, 1162, 0},
};

// The third column and the index into servParms both equal the row's own number, so a row inserted
// or moved needs both adjusted.
const PiCoDynamicServiceDefaults PiCoParms::dynamicServiceDefaults[kServiceCount] = {
    {0, 0, 0, nullptr, 0, &PiCoParms::servParms[0]},
    {0, 0, 1, nullptr, 0, &PiCoParms::servParms[1]},
    {0, 1, 2, nullptr, 0, &PiCoParms::servParms[2]},
    {0, 2, 3, nullptr, 0, &PiCoParms::servParms[3]},
    {0, 2, 4, nullptr, 0, &PiCoParms::servParms[4]},
    {0, 1, 5, nullptr, 0, &PiCoParms::servParms[5]},
    {0, 1, 6, nullptr, 0, &PiCoParms::servParms[6]},
    {0, 1, 7, nullptr, 0, &PiCoParms::servParms[7]},
    {0, 0, 8, nullptr, 0, &PiCoParms::servParms[8]},
    {0, 1, 9, nullptr, 0, &PiCoParms::servParms[9]},
    {0, 0, 10, nullptr, 0, &PiCoParms::servParms[10]},
    {0, 1, 11, nullptr, 0, &PiCoParms::servParms[11]},
    {0, 1, 12, nullptr, 0, &PiCoParms::servParms[12]},
    {0, 0, 13, nullptr, 0, &PiCoParms::servParms[13]},
    {0, 0, 14, nullptr, 0, &PiCoParms::servParms[14]},
    {0, 0, 15, nullptr, 0, &PiCoParms::servParms[15]},
    {0, 0, 16, nullptr, 0, &PiCoParms::servParms[16]},
    {0, 0, 17, nullptr, 0, &PiCoParms::servParms[17]},
    {0, 7, 18, nullptr, 0, &PiCoParms::servParms[18]},
};

// Where there is a send cache, its threshold equals its size. With 8192 and 8000 bytes cached, a
// send of 200 no longer fits below the threshold (192 left), so send flushes first. A send count
// of 1, as in row 3, flushes after each cached send.
const PiCoPerfSettings PiCoParms::factoryPerfSettings[kPerfTypeCount] = {
    {0, 0, 0, 0, kDefault, kDefault, 0x1, 0, 0, kNoLimit, {}},
    {0, 8192, 8192, 999, kDefault, kDefault, 0x1, 0, 0, kNoLimit, {}},
    {0, 16384, 16384, 999, 16384, kDefault, 0x1, 0, 0, kNoLimit, {}},
    {0, 1024, 1024, 1, kDefault, 16384, 0x1, 0, 0, kNoLimit, {}},
    {0, 32768, 32768, 999, 32768, 32768, 0x5, 0, 0, kNoLimit, {}},
    {0, 0, 0, 0, kDefault, kDefault, 0x1, 0, 0, kNoLimit, {}},
    {0, 0, 0, 0, kDefault, kDefault, 0x7, 0, 0, kNoLimit, {}},
    {0, 32768, 32768, 999, 1000000, 1000000, 0x1, 0, 0, kNoLimit, {}},
};
