#pragma once
// The parameters of one connection to a host service: which of the 19
// services it reaches, under which name and port (plain or TLS), with which
// server ID and end-of-job request, and with which performance settings. Built
// from the fixed host service table, the system's parameter block and the
// performance overrides of the settings.
#include <cstdint>
#include <memory>

#include "comm/PiCoCallback.hpp"
#include "comm/SYSTEMPARMS.hpp"
#include "platform/export.hpp"

class PiSvTrcData;

// A performance type, 0 to 7; 8 or more is taken as 1.
using PICO_PERFTYPE = unsigned int;

// The performance settings of a connection: 15 unsigned 32-bit words (60
// bytes) in the machine's own byte order. The same bytes are the binary value
// of a performance override in the settings, and what the performance tool
// shows.
struct TQZ_EXPORT PiCoPerfSettings {
  // Bits of `flags`.
  static constexpr std::uint32_t kFlushSendsAll = 0x1;
  static constexpr std::uint32_t kNagleEnabled = 0x2;  // clear: TCP_NODELAY is set
  static constexpr std::uint32_t kKeepAlivesEnabled = 0x4;
  static constexpr std::uint32_t kBindRandom = 0x8;
  static constexpr std::uint32_t kSystemDefault = 0xFFFFFFFFu;  // socket buffer sizes: leave the system's
  static constexpr std::uint32_t kNoSendLimit = 0x7FFFFFFFu;

  std::uint32_t recvCacheSize;
  std::uint32_t sendCacheSize;     // 0: no send caching
  std::uint32_t sendThreshHold;    // pending bytes at which the cache is flushed
  std::uint32_t sendMaxCount;      // cached sends after which the cache is flushed
  std::uint32_t wsSendBufferSize;  // SO_SNDBUF, kSystemDefault to leave it
  std::uint32_t wsRecvBufferSize;  // SO_RCVBUF, kSystemDefault to leave it
  std::uint32_t flags;
  std::uint32_t sendTimeout;       // milliseconds, 0: system default
  std::uint32_t recvTimeout;       // milliseconds, 0: system default
  std::uint32_t sendMaxSize;       // largest single send
  std::uint32_t reserved[5];

  bool flushSendsAll() const { return (flags & kFlushSendsAll) != 0; }
  bool nagleEnabled() const { return (flags & kNagleEnabled) != 0; }
  bool keepAlivesEnabled() const { return (flags & kKeepAlivesEnabled) != 0; }
  bool bindRandom() const { return (flags & kBindRandom) != 0; }
};
static_assert(sizeof(PiCoPerfSettings) == 60, "the performance record is 60 bytes");

// One row of the service table's server parameters.
struct TQZ_EXPORT PiCoServParms {
  // Bits of `flags`.
  static constexpr std::uint32_t kRcvThread = 0x01;        // replies awaited on the connection's event
  static constexpr std::uint32_t kFlowStartServer = 0x02;  // the start-server exchange runs on connect
  static constexpr std::uint32_t kWorkQ = 0x04;
  static constexpr std::uint32_t kNoTlsSocket = 0x08;      // the plain socket class even with TLS on
  static constexpr std::uint32_t kShutdownSend = 0x10;     // shut the sending side down before closing

  std::uint32_t flags;
  std::uint32_t serverID;
  const std::uint8_t* endTemplate;  // a host-server header (and template), or null
  std::uint32_t endTemplateLength;
  std::uint32_t humanNameMessage;   // message number naming the service for people
  std::uint32_t extra;
};

// The initial contents of a connection's parameters, per service.
struct TQZ_EXPORT PiCoDynamicServiceDefaults {
  std::uint32_t remotePort;         // port override: 0, the table's port
  PICO_PERFTYPE perfType;           // the service's default performance type
  unsigned long service;
  const char* serviceName;          // name override: none
  std::uint32_t serviceNameLength;  // length override: 0, the table's length
  const PiCoServParms* servParms;
};

class TQZ_EXPORT PiCoParms {
 public:
  static constexpr unsigned long kServiceCount = 19;
  static constexpr unsigned int kPerfTypeCount = 8;
  static constexpr std::size_t kNameOverrideSize = 33;

  // The host service table, indexed by service and then by sslEnabled.
  static const char* const serviceNames_[kServiceCount][2];
  static const std::uint32_t serviceNamesLength_[kServiceCount][2];  // with the NUL; 0 = no name
  static const std::uint16_t remotePorts[kServiceCount][2];
  static const PiCoServParms servParms[kServiceCount];
  static const PiCoDynamicServiceDefaults dynamicServiceDefaults[kServiceCount];
  static const PiCoPerfSettings factoryPerfSettings[kPerfTypeCount];

  // A service of 19 or more is taken as 0.
  PiCoParms(unsigned long service, const SYSTEMPARMS& systemParms);
  PiCoParms(const PiCoParms&) = delete;
  PiCoParms& operator=(const PiCoParms&) = delete;
  ~PiCoParms();

  // Loads the performance settings: the system's override, else the global
  // one, else the factory row of the type; stores the type (8 or more: 1).
  void perfType(PICO_PERFTYPE type);
  PICO_PERFTYPE getPerfType() const { return perfType_; }
  // The factory record of the service's performance type (service 19 or
  // more: type 0's).
  static const PiCoPerfSettings& perfDefaults(unsigned long service);

  // Threshold' = min(threshold, 65536), cache' = max(min(cache, 65536), threshold').
  void sendCacheSizeAndThreshHold(std::uint32_t cacheSize, std::uint32_t threshold);

  // The name override when set, else the table's name for the TLS choice.
  const char* serviceName() const;
  // Sets the override: at most 32 characters and the NUL; the copied length
  // (NUL included) becomes the length override.
  void serviceName(const char* name);
  std::uint32_t serviceNameLength() const;
  // The port override when set, else the table's port for the TLS choice.
  std::uint32_t remotePort() const;
  void setRemotePort(std::uint32_t port) { remotePortOverride_ = port; }

  static std::uint32_t serviceNameForHumans(unsigned long service);
  std::uint32_t serviceNameForHumans() const { return row_->humanNameMessage; }

  // The system's name as its security object keeps it; empty when unknown.
  const char* systemName() const;
  const wchar_t* systemNameW() const;

  // One trace line with every parameter, when the trace is active.
  void dump(PiSvTrcData& trace) const;

  unsigned long service() const { return service_; }
  const SYSTEMPARMS& systemParms() const { return systemParms_; }
  const PiCoServParms& servParmsRow() const { return *row_; }
  const PiCoPerfSettings& perf() const { return perf_; }
  PiCoPerfSettings& perf() { return perf_; }
  // The system's callback, else this connection's own default one.
  PiCoCallback& callback() const;

 private:
  const SYSTEMPARMS& systemParms_;
  std::uint32_t remotePortOverride_ = 0;
  PICO_PERFTYPE perfType_ = 0;
  unsigned long service_ = 0;
  std::unique_ptr<char[]> nameOverride_;
  std::uint32_t nameLengthOverride_ = 0;
  const PiCoServParms* row_ = nullptr;
  PiCoPerfSettings perf_{};
  mutable PiCoCallback defaultCallback_;
};

// The process-wide FIPS mode: 0 off, 1 on, 2 on but relaxed by an override.
enum FIPS_OVERRIDE : unsigned int {
  FIPS_OVERRIDE_NONE = 0,
  FIPS_OVERRIDE_FORCE_ON = 1,
  FIPS_OVERRIDE_FORCE_OFF = 2,
  FIPS_OVERRIDE_RELAX = 3,
};

class TQZ_EXPORT PiCoFIPSProcessParms {
 public:
  static constexpr unsigned int kUndecided = 99;

  // Decided once per process from the security settings.
  static unsigned int getAndLockFIPSMode();
  static unsigned int getAndLockFIPSMode(FIPS_OVERRIDE override);
};
