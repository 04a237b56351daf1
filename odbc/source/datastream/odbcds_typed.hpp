#pragma once
// The typed exchange: a request object that builds its own data stream and a
// reply object that receives into buffers of its own and parses the reply
// through one handler per code point. The set-server-attributes exchange is
// built on it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <memory>

#include "comm/PiCoWorkOrder.hpp"

class odbcComm;
class ERROR_LIST_INFO;

// A buffer list of N entries in the layout the core library's queue reads.
#pragma pack(push, 4)
template <std::size_t N>
struct odbcBufferList {
  std::uint32_t count;
  std::uint32_t totalBytes;
  PiCoBufferEntry entries[N];
  PiCoBufferList* asList() { return reinterpret_cast<PiCoBufferList*>(this); }
};
#pragma pack(pop)
static_assert(offsetof(odbcBufferList<2>, entries) == offsetof(PiCoBufferList, entries),
              "the entries stand where the queue reads them");
static_assert(sizeof(odbcBufferList<2>) == 8 + 2 * sizeof(PiCoBufferEntry), "entries follow without padding");

class odbcRqDs {
 public:
  static constexpr std::size_t kInlineParameters = 1024;

  explicit odbcRqDs(odbcComm& owner);
  virtual ~odbcRqDs();
  odbcRqDs(const odbcRqDs&) = delete;
  odbcRqDs& operator=(const odbcRqDs&) = delete;

  // Server ID, request ID and the operation-result bitmap (byte 20 in the top byte).
  void setHeader(std::uint16_t serverID, std::uint16_t requestID, std::uint32_t bitmap);
  // Fills the header: a new correlation ID from the owner's queue, template
  // length 20, both result-set handles from the owner's statement handle
  // number, the parameter count, the total length; and the send list of two
  // entries (header and template, then the parameters).
  void makeSendable(const unsigned char* startOfParameters);

  // Writers on the parameter area (it grows; throws std::bad_alloc when no
  // memory can be had).
  unsigned char* reserve(std::size_t n);
  void addByte(std::uint16_t cp, std::uint8_t value);
  void addShort(std::uint16_t cp, std::uint16_t value);
  void addLong(std::uint16_t cp, std::uint32_t value);
  void addBytes(std::uint16_t cp, const void* data, std::size_t length);
  // CCSID (the host's on the wire), length (u16), then the client text
  // converted to the host code page; room is the caller's estimate.
  unsigned int addHostText(std::uint16_t cp, const char* text, std::size_t bytes, std::size_t room);
  // The same for wide text: the driver's own texts and what the connect
  // read from its keywords, which are in no client code set (an EBCDIC one
  // would read their ASCII as other characters).
  unsigned int addHostText(std::uint16_t cp, const std::wstring& text);
  void advance(std::size_t n) { cursor_ += n; }
  void countParameter() { ++count_; }

  PiCoBufferList* sendList() { return send_.asList(); }
  std::uint32_t correlationID() const { return correlation_; }
  const unsigned char* header() const { return header_; }
  const unsigned char* parameters() const { return params_; }
  std::size_t parameterLength() const { return static_cast<std::size_t>(cursor_ - params_); }
  std::uint16_t parameterCount() const { return count_; }
  odbcComm& owner() { return owner_; }

 protected:
  odbcComm& owner_;
  unsigned char header_[40] = {};
  unsigned char* params_;
  unsigned char* cursor_;
  std::size_t capacity_ = kInlineParameters;
  std::uint16_t count_ = 0;
  std::uint32_t correlation_ = 0;
  std::unique_ptr<unsigned char[]> heap_;
  odbcBufferList<2> send_{};
  alignas(8) unsigned char inline_[kInlineParameters];

 private:
  template <typename Convert>
  unsigned int addConvertedText(std::uint16_t cp, std::size_t room, Convert convert);
};

class odbcRpDs {
 public:
  enum Flag : std::uint8_t { kWarning = 0x01, kError = 0x02, kResultData = 0x04 };

  // params: where the reply's parameters go (capacity bytes, the caller's).
  odbcRpDs(ERROR_LIST_INFO& errors, unsigned char* params, std::size_t capacity);
  virtual ~odbcRpDs();
  odbcRpDs(const odbcRpDs&) = delete;
  odbcRpDs& operator=(const odbcRpDs&) = delete;

  // Class and return code into the list's host-status fields, then the
  // class rule, then the parameters by code point. 0 or a code.
  virtual unsigned int parseDataStream();
  // True once the reply's header has been stored.
  virtual bool isReceiveDone();
  // The two-entry receive list for a reply of header.totalLength bytes; a
  // longer one than the list holds is read as far as it fits, the rest read
  // past by the queue, and the exchange fails (order's result 111).
  virtual PiCoBufferList* recvbs(const ds_header& header, PiCoWorkOrderBase& order);
  // 0 for class 0; else the error (return code below 1) or warning flag and 30176.
  virtual unsigned int parseClassAndRc();

  // Handlers by code point; a reply class overrides what it reads. A
  // handler sees the parameter from its LL (ll bytes, at least 7).
  virtual unsigned int parsemsg(std::uint16_t cp, const unsigned char* parameter, std::uint32_t ll);
  virtual unsigned int parseMessageID(const unsigned char* p, std::uint32_t ll) { return parsemsg(0x3801, p, ll); }
  virtual unsigned int parseFirstLevel(const unsigned char* p, std::uint32_t ll) { return parsemsg(0x3802, p, ll); }
  virtual unsigned int parseSecondLevel(const unsigned char* p, std::uint32_t ll) { return parsemsg(0x3803, p, ll); }
  virtual unsigned int parsesa(const unsigned char* p, std::uint32_t ll) { return parsemsg(0x3804, p, ll); }
  virtual unsigned int parseDataFormat(const unsigned char* p, std::uint32_t ll) { return parsemsg(0x380C, p, ll); }
  virtual unsigned int parserlob(const unsigned char* p, std::uint32_t ll);
  virtual unsigned int parseSqlca(const unsigned char* p, std::uint32_t ll) { return parsemsg(0x3807, p, ll); }
  virtual unsigned int parsePackage(const unsigned char* p, std::uint32_t ll) { return parsemsg(0x380B, p, ll); }

  // The reply as received: the 40 bytes of header and template, the
  // parameters, the reply's total length.
  const unsigned char* header() const { return header_; }
  const unsigned char* parameters() const { return params_; }
  std::uint32_t replyLength() const { return replyLength_; }
  bool overflowed() const { return overflow_; }
  std::uint32_t errorClass() const;
  std::int32_t returnCode() const;

  ERROR_LIST_INFO& errors;
  std::uint8_t flags = 0;

 protected:
  unsigned char header_[40] = {};
  unsigned char* params_;
  std::size_t capacity_;
  std::uint32_t replyLength_ = 0;
  bool received_ = false;
  bool overflow_ = false;
  odbcBufferList<2> receive_{};
};
