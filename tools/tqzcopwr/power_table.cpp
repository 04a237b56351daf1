/*
 * Prints a table of the performance settings in force for each service, with markers on what the
 * current run changed. POWERout drives it: for each service index it fetches the defaults, then
 * the override record, and row turns that record into one line of cells. Two closing rows come
 * from getIPOpts, which reads the options of a fresh, unconnected socket. The service index ties
 * the parts together, since it selects the name, the defaults and the entry in the changed list.
 * displaySyntax stands apart and prints the usage text with the same service names.
 */
#include "power_table.hpp"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

#include "PowerCommandLine.hpp"

namespace tqz::power {

// The position is the service index and each of the first 19 keys is that index in decimal, the
// text POWERout hands to getSrvPerfOverride, so an entry cannot move without its key. The last two
// keys are empty because those rows only label the TCP defaults.
const ServiceName kServiceNames[kRows] = {
    {"0", "reserved"}, {"1", "central"},   {"2", "file"},    {"3", "netprt"},     {"4", "database"},
    {"5", "odbc"},     {"6", "dataqueue"}, {"7", "rmtcmd"},  {"8", "signon"},     {"9", "ddm"},
    {"10", "mapi"},    {"11", "usf"},      {"12", "web-admin"}, {"13", "telnet"}, {"14", "mgmtctrl"},
    {"15", "sts"},     {"16", "opconsole"}, {"17", "vcons"}, {"18", "edrsql"},    {"", "IPv4 defs"},
    {"", "IPv6 defs"},
};

// The socket exists just long enough to be queried. Fields without a socket option behind them
// stay zero from the memset, which makes row print both time-outs as "-".
int getIPOpts(int family, PiCoPerfSettings& record) {
  std::memset(&record, 0, sizeof record);
  const int fd = ::socket(family, SOCK_STREAM, IPPROTO_TCP);
  if (fd < 0) {
    // Saved at once, because the stream output below may itself change errno.
    const int error = errno;
    if (error != EAFNOSUPPORT) std::cout << "*ERROR* socket rc=" << error << "\n";
    return error;
  }
  // A failed read prints a line but does not change the function's result; the caller's variable
  // then keeps its initial zero.
  auto read = [fd](int level, int option, void* value, socklen_t size, const char* name) {
    socklen_t length = size;
    if (::getsockopt(fd, level, option, value, &length) != 0)
      std::cout << "*ERROR* getsockopt " << name << " rc=" << errno << "\n";
  };
  int noDelay = 0;
  read(IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay, "TCP_NODELAY");
  // TCP_NODELAY has the opposite sense of nagling: option value 0 means nagling is on, so the flag
  // is set for 0.
  if (noDelay == 0) record.flags |= PiCoPerfSettings::kNagleEnabled;
  linger lingerValue{};
  read(SOL_SOCKET, SO_LINGER, &lingerValue, sizeof lingerValue, "SO_LINGER");
  // The record has no linger fields, so in these two rows the SndCache column carries the linger
  // time and SndThold the linger switch.
  record.sendCacheSize = static_cast<std::uint32_t>(lingerValue.l_linger);
  record.sendThreshHold = static_cast<std::uint32_t>(lingerValue.l_onoff);
  int sendBuf = 0;
  read(SOL_SOCKET, SO_SNDBUF, &sendBuf, sizeof sendBuf, "SO_SNDBUF");
  record.wsSendBufferSize = static_cast<std::uint32_t>(sendBuf);
  int recvBuf = 0;
  read(SOL_SOCKET, SO_RCVBUF, &recvBuf, sizeof recvBuf, "SO_RCVBUF");
  record.wsRecvBufferSize = static_cast<std::uint32_t>(recvBuf);
  int keepAlive = 0;
  read(SOL_SOCKET, SO_KEEPALIVE, &keepAlive, sizeof keepAlive, "SO_KEEPALIVE");
  if (keepAlive != 0) record.flags |= PiCoPerfSettings::kKeepAlivesEnabled;
  ::close(fd);
  return 0;
}

namespace {

// Marker, right-aligned value, then " |": a marked "8192" at width 6 gives "*  8192 |". The width
// is a minimum, so a longer value pushes the rest of the line to the right. Each cell takes width
// + 3 characters, which must agree with the dashes in POWERout's heading.
std::string cell(bool marked, const std::string& value, int width) {
  char text[64];
  std::snprintf(text, sizeof text, "%c%*s |", marked ? '*' : ' ', width, value.c_str());
  return text;
}

std::string number(std::uint32_t value) { return std::to_string(value); }

// The change flags describe the whole run, so each one counts only together with changed;
// otherwise services the run did not touch would be marked too.
std::string row(std::size_t index, const PiCoPerfSettings& r, char level, bool changed, const Changes& c) {
  const bool all = changed && c.all;
  char head[64];
  // Level, nagling and keep-alive share one column, and the single marker after them stands for a
  // change of nagling or keep-alive.
  std::snprintf(head, sizeof head, "%2s %-9s | %c%c%c%c|", kServiceNames[index].key, kServiceNames[index].name, level,
                r.nagleEnabled() ? '1' : '0', r.keepAlivesEnabled() ? '1' : '0', all || (changed && c.onk) ? '*' : ' ');
  std::string line = head;
  line += cell(all || (changed && c.cache), number(r.sendCacheSize), 6);
  line += cell(all || (changed && c.cache), number(r.sendThreshHold), 6);
  line += cell(all || (changed && c.max), r.sendMaxSize >= PiCoPerfSettings::kNoSendLimit ? "NoMax" : number(r.sendMaxSize), 6);
  line += cell(all || (changed && c.sendBuf),
               r.wsSendBufferSize == PiCoPerfSettings::kSystemDefault ? "-" : number(r.wsSendBufferSize), 7);
  line += cell(all || (changed && c.recvBuf),
               r.wsRecvBufferSize == PiCoPerfSettings::kSystemDefault ? "-" : number(r.wsRecvBufferSize), 7);
  // Time-outs are held in milliseconds and shown in whole seconds, rounded down: 30000 prints 30
  // and 500 prints 0, while only a stored 0 prints "-".
  line += cell(all || (changed && c.sendTO), r.sendTimeout == 0 ? "-" : number(r.sendTimeout / 1000), 4);
  line += cell(all || (changed && c.recvTO), r.recvTimeout == 0 ? "-" : number(r.recvTimeout / 1000), 4);
  return line;
}

}  // namespace

// services holds indexes into kServiceNames, not keys. Every service is printed whether or not it
// is listed; the list only decides which rows can carry markers.
void POWERout(POWERCommandLine& line, const std::vector<std::size_t>& services, const Changes& changes) {
  std::cout << " 'O' Performance Setting Override Level: ' '=Default 'S'=System 'G'=Global\n"
               " 'N' Nagling  1=ON  0=OFF\n"
               " 'K' KeepAlives\n"
               " '*' denotes a value you just changed.\n"
               " '-' denotes a TCP/IP default will be used.\n\n";
  std::cout << "Current Configuration: ";
  const bool system = line.SystemValid();
  if (system) {
    PiNlString environment;
    line.config().getCurrentEnvironment(environment);
    std::cout << environment.c_str() << " - " << line.systemName() << "\n";
  } else {
    std::cout << "Global Settings\n";
  }
  const char* rule = "=================================================================================";
  std::cout << rule << "\n"
            << "                **                               ***** TCP/IP Stack Options *****\n"
            << "   Service     ONK  SndCache SndThold  SndMax   SndBuf    RcvBuf   SndTO  RcvTO  \n"
            << "-------------+-----+--------+--------+--------+---------+---------+------+------+\n";
  // Stays empty without a valid system, and the loop then passes a null system name to the lookup.
  const std::string systemName = system ? line.systemName() : std::string();
  for (std::size_t index = 0; index < kServices; ++index) {
    PiCoPerfSettings defaults{};
    PiCoSystemConfig::getSrvPerfDefaults(index, reinterpret_cast<unsigned char*>(&defaults), sizeof defaults);
    PiCoPerfSettings record{};
    TQZCO_PERFPARMS_LEVEL level = TQZCO_PERFPARMS_NONE;
    line.config().getSrvPerfOverride(kServiceNames[index].key, systemName.empty() ? nullptr : systemName.c_str(),
                                     reinterpret_cast<unsigned char*>(&record),
                                     reinterpret_cast<const unsigned char*>(&defaults), sizeof record, &level);
    const char levelChar = level == TQZCO_PERFPARMS_GLOBAL ? 'G' : level == TQZCO_PERFPARMS_SYSTEM ? 'S' : ' ';
    // An index that appears twice in the list makes no difference, as only its presence is tested.
    const bool changed = std::find(services.begin(), services.end(), index) != services.end();
    std::cout << row(index, record, levelChar, changed, changes) << "\n";
  }
  const int families[] = {AF_INET, AF_INET6};
  for (std::size_t i = 0; i < 2; ++i) {
    PiCoPerfSettings record{};
    // A family whose socket cannot be opened loses its row and the table goes on. These rows are
    // never marked, and kServices + i selects name entries 19 and 20.
    if (getIPOpts(families[i], record) == 0) std::cout << row(kServices + i, record, ' ', false, changes) << "\n";
  }
  std::cout << rule << "\n"
            << "NOTE: See the help file for the current Quenlar Express default settings.\n"
            << "NOTE: Not all services are applicable to all operating systems and releases.   \n\n";
}

void displaySyntax() {
  struct Line {
    const char* lead;
    const char* name;
    const char* rest;
    bool gap;
  } lines[] = {
      {"tqzcopwr [/", "HELP", "]                   - this output", false},
      {"         /", "HELPDETAILS", "              - extensive help information (in html)", true},
      {"tqzcopwr /", "MKA", ":<freq.>,<start>      - machine KA, seconds: between, till start", false},
      {"           [/", "DFLT", "]                 - reset KA values to default (1,7200)", true},
      {"tqzcopwr /", "SVC", ":<svc>,<svc>,..       - service(s) to affect (\"ALL\" affects all)", false},
      {"            [/", "SYS", ":<system>]        - system (in active environment) to affect", false},
      {"            [/", "RMV", "]                 - reset all options back to defaults", false},
      {"            [/", "SETTO", ":<svc>]         - sets /SVC services equivelent to <svc>", false},
      {"            [/", "SC", ":<cache>,<thresh>] - CAE send cache,threshold", false},
      {"            [/", "SMX", ":<max size>]      - CAE single max send amount", false},
      {"            [/", "KA", ":(1-ON or 0-OFF)]  - TCP/IP KeepAlives", false},
      {"            [/", "NGL", ":(1-ON or 0-OFF)] - TCP/IP nagling", false},
      {"            [/", "WSS", ":<cache size>]    - TCP/IP send buffer    (-1=use tcp default)", false},
      {"            [/", "WSR", ":<cache size>]    - TCP/IP receive buffer (-1=use tcp default)", false},
      {"            [/", "RT", ":<timeout period>] - TCP/IP receive timeout (0=use tcp default)", false},
      {"            [/", "ST", ":<timeout period>] - TCP/IP send timeout    (0=use tcp default)", true},
      {"tqzcopwr /", "CLR", "                      - clear ALL performance settings", true},
  };
  // gap adds an empty line after an entry, which separates the groups of switches that belong
  // together.
  for (const Line& l : lines) std::cout << l.lead << l.name << l.rest << "\n" << (l.gap ? "\n" : "");
  std::cout << "Possible names for configurable services: \n";
  for (std::size_t i = 0; i < kServices; ++i) {
    char text[64];
    std::snprintf(text, sizeof text, "%13s %-9s", kServiceNames[i].key, kServiceNames[i].name);
    std::cout << text;
    // The break comes after indexes 0, 3, 6 and so on, so the reserved entry stands alone on the
    // first line and the other 18 follow three to a line.
    if (i % 3 == 0) std::cout << "\n";
  }
  std::cout << "\n";
}

}  // namespace tqz::power
