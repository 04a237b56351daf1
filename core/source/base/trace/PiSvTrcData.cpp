/*
 * Builds detail trace records on top of the base class's locked buffer. startup() sets the active
 * flag from the queue state and the component filter, and the appends depend on that flag. The <<
 * operators convert values by the current format mode and append them; write() then puts the
 * header and trace ID in front and passes the record on. Trace IDs come from one process counter,
 * while format mode and active flag belong to each object.
 */
#include "base/trace/PiSvTrcData.hpp"

#include <cstring>

#include "base/util/PiBbUtil.hpp"
#include "base/trace/PiSvRuntimeConfig.hpp"

namespace {

// Returns the value after the increment. Relaxed order is enough, as the IDs need only be distinct
// and order no other memory access.
std::uint64_t newTraceID() { return __atomic_add_fetch(&TraceIDBase, 1, __ATOMIC_RELAXED); }

}  // namespace

PiSvTrcData::PiSvTrcData() : traceID_(newTraceID()) { startup(); }

PiSvTrcData::PiSvTrcData(const char* component, std::uint64_t id)
    : PiSvPWSData(nullptr, component), traceID_(id != 0 ? id : newTraceID()) {
  startup();
}

PiSvTrcData::PiSvTrcData(const char* product, const char* component, std::uint64_t)
    : PiSvPWSData(product, component), traceID_(newTraceID()) {
  startup();
}

PiSvTrcData::PiSvTrcData(const char* product, const char* component, const char* text, unsigned long length,
                         std::uint64_t)
    : PiSvPWSData(product, component), traceID_(newTraceID()) {
  startup();
  // Must follow startup(), because an inactive object drops the text. When text is stored, the
  // object stays held by this thread until write(), unlock() or abandonRecord().
  setData(text, length);
}

// The copy shares the trace ID but works out its own active flag and starts in decimal mode.
PiSvTrcData::PiSvTrcData(const PiSvTrcData& other) : PiSvPWSData(other), traceID_(other.traceID_) {
  startup();
}

PiSvTrcData& PiSvTrcData::operator=(const PiSvTrcData& other) {
  PiSvPWSData::operator=(other);
  traceID_ = other.traceID_;
  startup();
  return *this;
}

PiSvTrcData::~PiSvTrcData() = default;

bool PiSvTrcData::isTraceActive() {
  return PiSvRuntimeConfig::queues()[PiSvRuntimeConfig::DetailTrace].active != 0;
}

bool PiSvTrcData::startup() {
  // 0 means no ID yet, so calling startup() again keeps the ID already taken.
  if (traceID_ == 0) traceID_ = newTraceID();
  // The queue flag is tested first, which spares the filter's lock and string work while the trace
  // is off.
  active_ = isTraceActive() && PiSvRuntimeConfig::isComponentActive(PiSvRuntimeConfig::DetailTrace, getComponentID())
                ? 1
                : 0;
  return active_ != 0;
}

void PiSvTrcData::setData(const char* text) {
  if (text != nullptr) setDataBuffer(text, std::strlen(text));
}

void PiSvTrcData::setData(const char* text, unsigned long length) {
  if (text != nullptr) setDataBuffer(text, length);
}

void PiSvTrcData::setData(const wchar_t* text) {
  if (text == nullptr) return;
  // Converted first, because the buffer length counts bytes of the narrow text, not wide
  // characters.
  PiNlString narrow = PiNlWString::other(text);
  setDataBuffer(narrow.data(), narrow.size());
}

PiNlString PiSvTrcData::recordPrefix() {
  PiNlString prefix = createHeader();
  prefix += std::to_string(traceID_);
  prefix += ';';
  return prefix;
}

void PiSvTrcData::write() {
  if (active_ == 0) return;
  // The prefix is made only now, so the time stamp is that of the write, not of the first append.
  // Its hold is released by the base write() along with the others.
  setDataBufferPrepend(recordPrefix());
  PiSvPWSData::write();
}

void PiSvTrcData::write(const char* text) {
  // Ends whatever was already collected with <<, text included. A null text adds nothing, yet an
  // active object still writes a record.
  setData(text);
  write();
}

void PiSvTrcData::write(const char* text, unsigned long length) {
  setData(text, length);
  write();
}

void PiSvTrcData::write(const wchar_t* text) {
  setData(text);
  write();
}

PiSvTrcData& PiSvTrcData::appendBytes(const void* bytes, unsigned long length) {
  setDataBuffer(static_cast<const char*>(bytes), length);
  return *this;
}

PiSvTrcData& PiSvTrcData::appendSigned(long long value, const void* raw, unsigned long size) {
  // Hex shows the value widened with its sign (-1 gives sixteen F digits), and
  // binary its bytes: both as the unsigned form does.
  if (formatMode_ != Decimal) return appendUnsigned(static_cast<unsigned long long>(value), raw, size);
  char text[72];
  PiBbltoa(static_cast<long>(value), text, 10);
  return appendBytes(text, std::strlen(text));
}

PiSvTrcData& PiSvTrcData::appendUnsigned(unsigned long long value, const void* raw, unsigned long size) {
  char text[72];
  switch (formatMode_) {
    case Hexadecimal:
      text[0] = '0';
      text[1] = 'x';
      // Digits start behind the "0x": 16 becomes "0x10".
      PiBbultoa(static_cast<unsigned long>(value), text + 2, 16);
      return appendBytes(text, std::strlen(text));
    case Binary:
      // Copies the value's own bytes in memory order, so a short adds two bytes and a long long
      // eight.
      return appendBytes(raw, size);
    default:
      PiBbultoa(static_cast<unsigned long>(value), text, 10);
      return appendBytes(text, std::strlen(text));
  }
}

// The mode stays with the trace object after the record ends, so later records keep it until
// another manipulator changes it.
PiSvTrcData& setDec(PiSvTrcData& trace) {
  trace.setFormatMode(PiSvTrcData::Decimal);
  return trace;
}

PiSvTrcData& setHex(PiSvTrcData& trace) {
  trace.setFormatMode(PiSvTrcData::Hexadecimal);
  return trace;
}

PiSvTrcData& setBin(PiSvTrcData& trace) {
  trace.setFormatMode(PiSvTrcData::Binary);
  return trace;
}
