#pragma once
// The record object of the detail trace: a record is built with a chain of <<
// and ended with std::endl (or write()). An inactive object drops every
// append after one flag test, without touching its lock.
#include <cstdint>
#include <ostream>

#include "base/trace/PiSvPWSData.hpp"
#include "base/trace/trace_format.hpp"
#include "platform/export.hpp"
#include "platform/lasting.hpp"

// final: nothing derives from it, so a call through a reference to one of the
// never-destroyed trace objects binds at compile time, as on a plain global.
class TQZ_EXPORT PiSvTrcData final : public PiSvPWSData {
 public:
  enum FormatMode : std::uint32_t { Decimal = 0, Hexadecimal = 1, Binary = 2 };

  PiSvTrcData();
  // id 0: a new trace ID; any other value is used as the trace ID.
  PiSvTrcData(const char* component, std::uint64_t id);
  // The product is not kept; the trace ID is always new.
  PiSvTrcData(const char* product, const char* component, std::uint64_t id);
  PiSvTrcData(const char* product, const char* component, const char* text, unsigned long length,
              std::uint64_t id);
  PiSvTrcData(const PiSvTrcData& other);
  PiSvTrcData& operator=(const PiSvTrcData& other);
  ~PiSvTrcData() override;

  void write() override;
  int whichQueue() const override { return 1; }
  virtual void setData(const char* text);
  virtual void setData(const char* text, unsigned long length);
  virtual void setData(const wchar_t* text);
  virtual const char* getServiceType() const { return "SVTRCD"; }
  virtual bool isTraceActiveVirt() const { return isTraceActive(); }
  virtual const char* getPoolName() const { return ""; }
  virtual bool isQueueActive() const { return isTraceActive(); }

  // Whether the detail trace is on for this process.
  static bool isTraceActive();
  // For trace objects of static storage duration: built as a constant, so it
  // is valid before any start-up code runs; inactive and without trace ID
  // until startup() is called (the library's start-up does it for its own).
  constexpr PiSvTrcData(const char* component, LoadTime tag) : PiSvPWSData(component, tag) {}

  // Recomputes the active flag (detail trace on and this component not
  // filtered out) and returns it; an object without a trace ID takes one.
  bool startup();

  void write(const char* text);
  void write(const char* text, unsigned long length);
  void write(const wchar_t* text);
  void setDataDTOnly(const char* text, unsigned long length) { setData(text, length); }

  void setFormatMode(std::uint32_t mode) { formatMode_ = mode; }
  std::uint32_t getFormatMode() const { return formatMode_; }
  std::uint64_t getTraceID() const { return traceID_; }
  void* getWindowHandle() const { return nullptr; }

  // A dump of a buffer sent or received: one record with the label and the
  // length, then (unless it is TLS data and ShowSSL is off) one record per 16
  // bytes with hexadecimal, text and EBCDIC columns.
  void coWriteCommData(const char* label, const void* bytes, unsigned long length, bool isSSL);

  PiSvTrcData& operator<<(char c) { return active_ ? appendBytes(&c, 1) : *this; }
  PiSvTrcData& operator<<(unsigned char c) { return active_ ? appendBytes(&c, 1) : *this; }
  PiSvTrcData& operator<<(const char* text) {
    if (active_) setData(text);
    return *this;
  }
  PiSvTrcData& operator<<(const unsigned char* text) { return *this << reinterpret_cast<const char*>(text); }
  PiSvTrcData& operator<<(const wchar_t* text) {
    if (active_) setData(text);
    return *this;
  }
  PiSvTrcData& operator<<(short v) { return active_ ? appendSigned(v, &v, sizeof v) : *this; }
  PiSvTrcData& operator<<(int v) { return active_ ? appendSigned(v, &v, sizeof v) : *this; }
  PiSvTrcData& operator<<(long v) { return active_ ? appendSigned(v, &v, sizeof v) : *this; }
  PiSvTrcData& operator<<(long long v) { return active_ ? appendSigned(v, &v, sizeof v) : *this; }
  PiSvTrcData& operator<<(unsigned short v) { return active_ ? appendUnsigned(v, &v, sizeof v) : *this; }
  PiSvTrcData& operator<<(unsigned int v) { return active_ ? appendUnsigned(v, &v, sizeof v) : *this; }
  PiSvTrcData& operator<<(unsigned long v) { return active_ ? appendUnsigned(v, &v, sizeof v) : *this; }
  PiSvTrcData& operator<<(unsigned long long v) { return active_ ? appendUnsigned(v, &v, sizeof v) : *this; }
  PiSvTrcData& operator<<(PiSvTrcData& (*manipulator)(PiSvTrcData&)) { return manipulator(*this); }
  // std::endl and the like end the record.
  PiSvTrcData& operator<<(std::ostream& (*)(std::ostream&)) {
    if (active_) write();
    return *this;
  }

  // Builds one record so that leaving the scope early (an exception, an early
  // return) never leaves the object held: what was not written is dropped.
  //   PiSvTrcData::ScopedRecord rec(dTraceCO);
  //   rec << "SVR:connect rc=" << rc << std::endl;
  class TQZ_EXPORT ScopedRecord {
   public:
    explicit ScopedRecord(PiSvTrcData& trace) : trace_(trace) {}
    ScopedRecord(const ScopedRecord&) = delete;
    ScopedRecord& operator=(const ScopedRecord&) = delete;
    ~ScopedRecord() { trace_.abandonRecord(); }

    template <class T>
    ScopedRecord& operator<<(const T& value) {
      trace_ << value;
      return *this;
    }
    ScopedRecord& operator<<(PiSvTrcData& (*manipulator)(PiSvTrcData&)) {
      trace_ << manipulator;
      return *this;
    }
    ScopedRecord& operator<<(std::ostream& (*manipulator)(std::ostream&)) {
      trace_ << manipulator;
      return *this;
    }
    void write() { trace_.write(); }
    PiSvTrcData& trace() { return trace_; }

   private:
    PiSvTrcData& trace_;
  };

 private:
  PiSvTrcData& appendBytes(const void* bytes, unsigned long length);
  PiSvTrcData& appendSigned(long long value, const void* raw, unsigned long size);
  PiSvTrcData& appendUnsigned(unsigned long long value, const void* raw, unsigned long size);
  PiNlString recordPrefix();

  std::uint32_t formatMode_ = Decimal;
  std::uint64_t traceID_ = 0;
};

TQZ_EXPORT PiSvTrcData& setDec(PiSvTrcData& trace);
TQZ_EXPORT PiSvTrcData& setHex(PiSvTrcData& trace);
TQZ_EXPORT PiSvTrcData& setBin(PiSvTrcData& trace);

// The last trace ID handed out.
extern TQZ_EXPORT std::uint64_t TraceIDBase;

// The library's own trace objects, by component: "Communication", "Comm-API",
// "Comm-SPI", "Comm-System", "NLS", "Security", "Configuration"; exported by
// these names. Constant-initialised, so code running before start-up may
// name them, and never destroyed while the process ends: a call may trace
// then (their storage: base/trace/trace_globals.cpp).
extern TQZ_EXPORT PiSvTrcData dTraceCO;
extern TQZ_EXPORT PiSvTrcData dTraceCO1;
extern TQZ_EXPORT PiSvTrcData dTraceCO2;
extern TQZ_EXPORT PiSvTrcData dTraceCO3;
extern TQZ_EXPORT PiSvTrcData dTraceNL;
extern TQZ_EXPORT PiSvTrcData dTraceSY;
extern TQZ_EXPORT PiSvTrcData dTraceCF;

// The objects the library's own code works on: its own storage, or the copy
// of it that a program naming the object holds (platform/program_copy.hpp),
// never another library's object of the same name. Chosen as the library
// loads (trace_globals.cpp).
namespace tqz::trace {
struct ObjectsInUse {
  PiSvTrcData* co;
  PiSvTrcData* co1;
  PiSvTrcData* co2;
  PiSvTrcData* co3;
  PiSvTrcData* nl;
  PiSvTrcData* sy;
  PiSvTrcData* cf;
};
extern TQZ_LIBRARY_OWN ObjectsInUse objectsInUse;
}  // namespace tqz::trace

#if defined(TQZ_BUILDING_CORE) && !defined(TQZ_DEFINING_EXPORTED_OBJECTS)
// Inside the core library each of these names is the object in use.
#define dTraceCO (*::tqz::trace::objectsInUse.co)
#define dTraceCO1 (*::tqz::trace::objectsInUse.co1)
#define dTraceCO2 (*::tqz::trace::objectsInUse.co2)
#define dTraceCO3 (*::tqz::trace::objectsInUse.co3)
#define dTraceNL (*::tqz::trace::objectsInUse.nl)
#define dTraceSY (*::tqz::trace::objectsInUse.sy)
#define dTraceCF (*::tqz::trace::objectsInUse.cf)
#endif

namespace tqz::trace {
// Gives the global trace objects their trace IDs (in the order above) and
// their active state; run by the library's start-up after the trace settings
// were read. Running it again recomputes the active state only.
TQZ_EXPORT void startGlobalTraceObjects();
// What they hold, freed as the library is unloaded (never as the process ends).
void destroyGlobalTraceObjectsAtUnload() noexcept;
// As the library loads, before anything of it traces: which storage each
// exported object of the trace (the seven objects, the two queues) is, for
// the library's own references.
void chooseTraceObjectsInUse() noexcept;
}  // namespace tqz::trace
