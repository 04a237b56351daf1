/*
 * Measures connections and echo frames to one service. parseTune turns the /TUNE value into
 * parameters, and runTune connects, sends frames, reads the echoes and disconnects, once per
 * requested connection. TuneData carries the counters and the clock, and runTune must update them
 * before each action call, since that prints them as they stand. Raw mode, chosen by echo type on
 * or random, uses service slot 0 with settings copied from the chosen service; with echo off only
 * connecting and disconnecting is timed.
 */
#include "tune.hpp"

#include <strings.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <vector>

#include "base/util/winapi.hpp"
#include "ping_callback.hpp"
#include "ping_output.hpp"
#include "platform/return_codes.hpp"
#include "service_table.hpp"
#include "system/PiCoSystem.hpp"
#include "tqzco.h"

namespace tqz::ping {

namespace {

// Longest texts parseTune accepts for a field, after trimming; the last field has the larger
// limit.
constexpr std::size_t kNumberField = 29;
constexpr std::size_t kQuietField = 31;
// Size of the frame header in bytes, and so also the smallest frame that is sent.
constexpr std::size_t kHeader = 20;
constexpr unsigned long kDefaultStallSeconds = 30;

bool same(const std::string& a, const char* b) { return ::strcasecmp(a.c_str(), b) == 0; }

std::string trimmed(const std::string& text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
  while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
  return text.substr(begin, end - begin);
}

// A sign or a blank is refused, so a negative number never passes, and neither does an empty text.
bool digitsOnly(const std::string& text) {
  if (text.empty()) return false;
  for (char c : text)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

bool numberOrRandom(const std::string& text) { return digitsOnly(text) || same(text, "random"); }

// A number field: "random" (any case) is a random 16-bit number.
long numberOf(const std::string& text) {
  // The mask keeps the result within 0 to 65535.
  if (same(text, "random")) return std::rand() & 0xFFFF;
  return std::atol(text.c_str());
}

// The counters and the clock of one run, and its step lines.
class TuneData {
 public:
  // The values index the names in action, so both lists must keep the same order.
  enum Step { Connect, Send, Receive, Disconnect, Summary };

  TuneData() : start_(std::chrono::steady_clock::now()) {}

  void action(Step step) const {
    static const char* const names[] = {"cnt", "snd", "rcv", "dsc", "---"};
    const double t = seconds();
    char line[256];
    // Frame fields mean nothing while connecting or disconnecting, so dashes fill their columns.
    if (step == Connect || step == Disconnect) {
      std::snprintf(line, sizeof line, "%s: cn %05i-%05i fr ----------- sz ------- f/s ------ b/s ------- t %7.3f",
                    names[step], currentConnection, connections, t);
    } else if (step == Send || step == Receive) {
      std::snprintf(line, sizeof line, "%s: cn %05i-%05i fr %05i-%05i sz %7i f/s %6.4f b/s %7.0f t %7.3f",
                    names[step], currentConnection, connections, currentFrame, frames, frameSize,
                    rate(framesBegun, t), rate(byteCount, t), t);
    } else {
      std::snprintf(line, sizeof line, "%s:                                          c/s %6.4f sum%8i t %7.3f",
                    names[step], rate(connections, t), static_cast<int>(byteCount), t);
    }
    write(line);
  }

  int connections = 0;
  int currentConnection = 1;
  std::string serviceText;
  int frames = 0;
  int currentFrame = 1;
  int echo = 0;
  int frameSize = 0;
  // Counts both directions: a 1000-byte frame that is echoed adds 2000.
  long long byteCount = 0;
  // Runs on across connections, unlike currentFrame, which starts again at 1 each time, so the
  // frame rate covers the whole run.
  int framesBegun = 0;

 private:
  // Within the first millisecond the elapsed time is 0, and the rate is then shown as 0 instead of
  // dividing by it.
  static double rate(double count, double t) { return t > 0 ? count / t : 0.0; }

  // Elapsed whole milliseconds, in seconds.
  double seconds() const {
    const auto elapsed = std::chrono::steady_clock::now() - start_;
    return static_cast<double>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count()) / 1000.0;
  }

  std::chrono::steady_clock::time_point start_;
};

// A raw connection has no server protocol that would end a stalled
// exchange: a send or receive time-out left at the TCP default (no limit)
// takes the connect time-out (/TIMEOUT, 30 seconds when none is set), so a
// host that stops answering ends the test with a time-out, not a hang.
unsigned int boundedTimeout(unsigned int ms, const PiCoSystem& system) {
  // A limit that is already set is kept. Otherwise a connect time-out of 5 seconds gives 5000, and
  // 0 gives 30000.
  if (ms != 0) return ms;
  const unsigned long seconds = system.getConnectTimeout();
  return static_cast<unsigned int>((seconds != 0 ? seconds : kDefaultStallSeconds) * 1000);
}

// The nine performance settings of the chosen service, copied to service
// 0, the slot raw connections use, and shown as a table.
void copySettings(PiCoSystem& system, unsigned long service, const std::string& serviceText) {
  // Must run before the first raw connection, since runTune asks for the server handle of service
  // 0 and these values are meant to apply there.
  const unsigned int bufSize = system.getSendBufSize(service);
  const unsigned int threshold = system.getSendNBytesThreshold(service);
  const unsigned int maxSize = system.getSendMaxSize(service);
  const unsigned int wsSend = system.getWSSendBufferSize(service);
  const unsigned int wsRecv = system.getWSRecvBufferSize(service);
  const unsigned int sendTimeout = boundedTimeout(system.getSendTimeout(service), system);
  const unsigned int recvTimeout = boundedTimeout(system.getReceiveTimeout(service), system);
  const int nagle = system.getNagling(service);
  const int keepAlive = system.getKeepAlive(service);
  system.setSendBufSizeAndThreshold(bufSize, threshold, 0);
  system.setSendMaxSize(maxSize, 0);
  system.setWSSendBufferSize(wsSend, 0);
  system.setWSRecvBufferSize(wsRecv, 0);
  system.setSendTimeout(sendTimeout, 0);
  system.setReceiveTimeout(recvTimeout, 0);
  system.setNagling(nagle, 0);
  system.setKeepAlive(keepAlive, 0);

  // Formats a size to the eight characters of its column, or puts in the given text when the value
  // stands for no limit or the TCP default.
  auto eight = [](unsigned int value, const char* none, bool isNone) {
    char text[32];
    if (isNone)
      std::snprintf(text, sizeof text, "%s", none);
    else
      std::snprintf(text, sizeof text, "%8i", static_cast<int>(value));
    return std::string(text);
  };
  auto timeout = [](unsigned int ms) {
    char text[32];
    if (ms == 0)
      std::snprintf(text, sizeof text, "    -");
    else
      std::snprintf(text, sizeof text, "%5i", static_cast<int>(ms / 1000));
    return std::string(text);
  };
  const char* rule = "+------------+----+--------+--------+----------+----------+----------+-------+-------+";
  write("Connecting to " + serviceText + " using the following performance settings.");
  write("   Service     NK  SndCache SndThold   SndMax     SndBuf     RcvBuf    SndTO   RcvTO  ");
  write(rule);
  char row[256];
  std::snprintf(row, sizeof row, "|   #%2i      | %c%c | %6i | %6i | %8s | %8s | %8s | %5s | %5s |",
                static_cast<int>(service), nagle != 0 ? '1' : '0', keepAlive != 0 ? '1' : '0',
                static_cast<int>(bufSize), static_cast<int>(threshold),
                eight(maxSize, "  NoMax ", maxSize >= 0x7FFFFFFFu).c_str(),
                eight(wsSend, "       -", wsSend == 0xFFFFFFFFu).c_str(),
                eight(wsRecv, "       -", wsRecv == 0xFFFFFFFFu).c_str(), timeout(sendTimeout).c_str(),
                timeout(recvTimeout).c_str());
  write(row);
  write(rule);
}

// The buffer must hold at least size bytes, and size must be at least kHeader, because the header
// is written without a check. runTune ensures both.
void buildFrame(std::vector<unsigned char>& buffer, int size, bool echo) {
  const auto length = static_cast<std::uint32_t>(size);
  unsigned char* frame = buffer.data();
  for (std::size_t i = 0; i < kHeader; ++i) frame[i] = 0;
  // The length includes the header and goes out with its highest byte first: 1000 becomes 00 00 03
  // E8.
  frame[0] = static_cast<unsigned char>(length >> 24);
  frame[1] = static_cast<unsigned char>(length >> 16);
  frame[2] = static_cast<unsigned char>(length >> 8);
  frame[3] = static_cast<unsigned char>(length);
  frame[6] = 0xFF;  // server ID 0xFFFF: the host's echo service
  frame[7] = 0xFF;
  frame[18] = 0x7F;
  frame[19] = echo ? 0xFE : 0xFF;  // 0x7FFE comes back, 0x7FFF is dropped
  if (static_cast<std::size_t>(size) > kHeader) {
    // The filler letter depends on the size: 1000 % 26 is 12, which gives "M". The last byte is
    // "#"; a frame of 21 bytes has only that after its header.
    const auto filler = static_cast<unsigned char>('A' + size % 26);
    for (int i = static_cast<int>(kHeader); i < size - 1; ++i) frame[i] = filler;
    frame[size - 1] = '#';
  }
}

std::string label(const std::string& serviceText, const char* call) { return serviceText + " " + call; }

}  // namespace

// Fields are taken by position. Those left off the end keep the values parms came with, but an
// empty field is refused, so "7,,5" and "7," both fail.
bool parseTune(const std::string& value, TuneParms& parms) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = value.find(',', start);
    fields.push_back(trimmed(value.substr(start, comma == std::string::npos ? std::string::npos : comma - start)));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  if (fields.size() > 6) return false;
  // Work is done on a copy, so a refused value leaves the caller's parameters untouched.
  TuneParms parsed = parms;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const std::string& field = fields[i];
    const std::size_t limit = i == 5 ? kQuietField : kNumberField;
    if (field.size() > limit) return false;
    switch (i) {
      case 0:
        // Nine digits are at most 999999999, which fits a 32-bit integer, so the later conversions
        // to int cannot overflow.
        if (!digitsOnly(field) || field.size() > 9) return false;
        parsed.service = std::strtoul(field.c_str(), nullptr, 10);
        break;
      case 1:
      case 2:
      case 3:
        // The text is stored, not a number, because "random" is drawn later and, for frames and
        // sizes, more than once.
        if (!numberOrRandom(field) || (digitsOnly(field) && field.size() > 9)) return false;
        (i == 1 ? parsed.connections : i == 2 ? parsed.frames : parsed.size) = field;
        break;
      case 4:
        if (!same(field, "on") && !same(field, "off") && !same(field, "random")) return false;
        parsed.echoType = field;
        break;
      default:
        if (!same(field, "on") && !same(field, "off")) return false;
        parsed.quiet = field;
        break;
    }
  }
  parms = parsed;
  return true;
}

void displayTuneHelp() {
  write(
      "Example: /tune:7,15,random   (rmtcmd, 15 connects, random # frames)\n"
      "***Tune Parmeters***\n"
      "service   : 0-14            central=1 file=2 print=3 db=4 odbc=5 dataq=6\n"
      "                            rmtcmd=<7> security=8 ddm=9 mapi=10 usf=11\n"
      "                            webAdmin=12 telnet=13 mgmtCentral=14\n"
      "connects  : # random        number of connections  default=10\n"
      "frames    : # random        number of frames       default=10\n"
      "size      : # random        frame size in bytes    default=random\n"
      "echo-type : on off random   echo frames returned   default=random\n"
      "quiet     : on off          limit output           default=off\n\n");
}

unsigned int runTune(PiCoSystem& system, unsigned long handle, const TuneParms& parms) {
  // Seeded from the tick count so that random counts, sizes and echo choices differ from run to
  // run.
  std::srand(tqz::winapi::GetTickCount());
  TuneData data;
  const bool raw = same(parms.echoType, "on") || same(parms.echoType, "random");
  const bool quiet = same(parms.quiet, "on");
  // A number beyond the table falls back to service 1, which keeps the row access below in range.
  const unsigned long service = parms.service >= kServiceRows ? 1 : parms.service;
  if (raw) tqzCO_SetValidateMode(handle, 101);

  unsigned long lookup = 2;
  if (tqzCO_GetPortLookupMode(handle, &lookup) != 0) lookup = 2;
  unsigned long tls = 0;
  if (tqzCO_IsSecureSockets(handle, &tls) != 0) tls = 0;
  const ServiceRow& row = kServiceTable[service];
  unsigned int port = 0;
  const char* name = nullptr;
  // Lookup mode 2 connects by the table's port, so service 7 uses 8475, or 9475 with TLS. Other
  // modes pass the service name and leave the port at 0. A failed query counts as mode 2.
  if (lookup == 2) {
    port = tls != 0 ? row.tlsPort : row.plainPort;
    data.serviceText = "port:" + std::to_string(port);
  } else {
    name = tls != 0 ? row.tlsName : row.plainName;
    data.serviceText = name;
  }
  // Drawn once for the run, whereas a random frame count is drawn for each connection and a random
  // size for each frame.
  data.connections = static_cast<int>(numberOf(parms.connections));
  if (raw) copySettings(system, service, data.serviceText);

  std::vector<unsigned char> buffer;
  unsigned int result = 0;
  for (data.currentConnection = 1; data.currentConnection <= data.connections; ++data.currentConnection) {
    data.action(TuneData::Connect);
    const unsigned int connected = raw ? tqzCO_ConnectTCP(handle, name, port) : tqzCO_Connect(handle, service, 0);
    if (connected != 0) {
      result = errMsg(connected, label(data.serviceText, raw ? "tqzCO_ConnectTCP" : "tqzCO_Connect").c_str(), handle);
    } else {
      // Raw connections are filed under service 0, so the handle and the disconnect below must use
      // 0 as well, not the chosen service.
      const unsigned long server = tqzCO_GetSrvHandle(handle, raw ? 0 : service);
      if (server == 0) {
        result = errMsg(tqz::rc::kInvalidParameter, label(data.serviceText, "tqzCO_GetSrvHandle").c_str(), handle);
      } else {
        // Without raw mode the count is 0, so the frame loop is skipped and nothing is sent.
        data.frames = raw ? static_cast<int>(numberOf(parms.frames)) : 0;
        for (data.currentFrame = 1; data.currentFrame <= data.frames; ++data.currentFrame) {
          ++data.framesBegun;
          data.echo = same(parms.echoType, "on") ? 1 : same(parms.echoType, "random") ? (std::rand() & 1) : 0;
          const long size = numberOf(parms.size);
          // Sizes up to 20 are raised to the bare header; a random 7 therefore sends 20 bytes.
          data.frameSize = size <= static_cast<long>(kHeader) ? static_cast<int>(kHeader) : static_cast<int>(size);
          // The buffer only grows and is reused for later frames, so a smaller frame needs no new
          // memory.
          if (buffer.size() < static_cast<std::size_t>(data.frameSize)) {
            try {
              buffer.resize(static_cast<std::size_t>(data.frameSize));
            } catch (const std::bad_alloc&) {
              result = errMsg(tqz::rc::kNotEnoughMemory, "alloc send buffer", handle);
              break;
            }
          }
          // Built anew for each frame, because the receive below writes the echo into the same
          // buffer.
          buildFrame(buffer, data.frameSize, data.echo != 0);
          if (!quiet) data.action(TuneData::Send);
          unsigned int rc = tqzCO_Send(server, buffer.data(), static_cast<unsigned long>(data.frameSize));
          // The flush is part of the send step; a failure of either call is reported under one
          // label.
          if (rc == 0) rc = tqzCO_Flush(server);
          if (rc != 0) {
            result = errMsg(rc, label(data.serviceText, "tqzCO_Send/Flush").c_str(), handle);
            break;
          }
          data.byteCount += data.frameSize;
          if (data.echo != 0) {
            if (!quiet) data.action(TuneData::Receive);
            unsigned long length = static_cast<unsigned long>(data.frameSize);
            rc = tqzCO_Recv(server, buffer.data(), &length, static_cast<unsigned long>(data.frameSize));
            if (rc != 0) {
              result = errMsg(rc, label(data.serviceText, "tqzCO_Recv").c_str(), handle);
              break;
            }
            data.byteCount += data.frameSize;
          }
          // Checked after each complete frame, so a cancel takes effect once the current exchange
          // has ended.
          if (cancelRequested != 0) {
            result = kCancelled;
            break;
          }
        }
        // The breaks above leave only the frame loop, so the handle is released and the connection
        // closed after an error or a cancel too.
        tqzCO_ReleaseSrvHandle(handle, server);
      }
      data.action(TuneData::Disconnect);
      tqzCO_Disconnect(handle, raw ? 0 : service, 0);
    }
    // A cancel replaces an error code from the same connection, so the exit status reports the
    // cancel.
    if (cancelRequested != 0) result = kCancelled;
    // The first failure ends the whole test; the remaining connections are not tried, but the
    // summary line is still printed.
    if (result != 0) break;
  }
  data.action(TuneData::Summary);
  return result;
}

}  // namespace tqz::ping
