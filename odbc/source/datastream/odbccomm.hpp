#pragma once
// The part of connections and statements that talks to the host's database
// server: the code-page converters of the connection, one request data stream
// at a time in a buffer of its own, and the work order the database server's
// queue sends and completes. The object is itself that work order: the core
// library calls isReceiveDone and recvbs on it while it reads the reply.
#include <cstddef>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "comm/PiCoWorkOrder.hpp"
#include "datastream/odbcreqwatch.hpp"
#include "frame/odbcObject.hpp"
#include "frame/odbctext.hpp"

class ExclusiveAccess;
class HostMessageSource;
class PiCoServerWorkQueue;
class PiCoSystem;
class PiNlConverter;
class odbcRqDs;
class odbcRpDs;
struct ParameterPointers;

class odbcComm : public odbcObject, public PiCoWorkOrder {
 public:
  // Requests up to this size are built without an allocation.
  static constexpr std::size_t kInlineArea = 1024;
  // The 20-byte header and the 20-byte template of every request and reply.
  static constexpr std::size_t kTemplateEnd = 40;
  // CCSID of the platform's 4-byte wide characters.
  static constexpr unsigned long kWideCcsid = 1234;
  // The largest reply (or expanded compressed reply) the driver takes; the
  // host's block fetches stay far below it.
  static constexpr std::uint32_t kMaxReplyBytes = 256u << 20;

  odbcComm(odbcKind objectKind, odbcObject* parentObject, odbcRecursiveLock* objectLock, ERROR_LIST_INFO* list);
  ~odbcComm() override;

  // A statement made for a connection takes the connection's CCSIDs,
  // converters, levels, compression, reply time, queue and system object.
  void copyCommFrom(const odbcComm& connection);
  // The connect hands over the system object and the database server's
  // queue (borrowed: the system object owns it) and marks the object connected.
  void attachServer(PiCoSystem* systemObject, PiCoServerWorkQueue* serverQueue);
  // The connection this object belongs to (itself for a connection).
  odbcComm& connectionComm();
  // Whether the connection still speaks with the host: cleared by a
  // communication failure or a reply that broke the protocol.
  bool isConnected();
  // Marks the connection (and this object) as no longer usable.
  void markDisconnected();
  // A cancel ended the running call before its request went: 30071 (HY008)
  // is stored and returned; nothing was sent.
  unsigned int refuseCancelled();
  // A reply the driver cannot trust: 30187 is stored and the connection is
  // marked unusable, as for a reply that broke the layout; returns 30187.
  unsigned int refuseMalformedReply();
  // Whether the driver gave the connection's link up since it was attached
  // (a failure of the link or a reply it could not read), as against one
  // that never had a link.
  bool linkDropped();

  // Appends to a communication error's text what the system object can tell
  // about a core-library return code (its message text, the prompt mode and
  // the host's address, never anything about the password). False when the
  // connection has no system object.
  virtual bool appendCommErrorText(unsigned int code, std::string& text);

  // ---- text conversions (odbcds_conv.cpp). Source length and capacity in
  // bytes; `length` in: the destination's capacity, out: the bytes written.
  // Results: 0, 111 (cut), 6107 (w2e: substituted), 30027 (no converter),
  // 30019 (w2w without a converter) or the converter's code.
  unsigned int setConvPtrs();
  // Takes the code page as the client's when it has the converters every
  // later conversion needs, its converters in one step; otherwise false,
  // and the code page and converters in use stay as they are. The CCSID a
  // value names (namedCodePage) is taken, never the number itself.
  bool setClientCodePage(std::uint32_t value);
  // The CCSID a client code page value names: 0 and 2 the workstation's code
  // page (the "OEM Codepage" setting, else the locale's code set), 3 the
  // ANSI code page (the "Ansi Codepage" setting, else the locale's), any
  // other value itself. The converter cache reads a locale code set it has
  // no CCSID for (KOI8-U), and ASCII, as 819: narrow text would be read as
  // Latin-1, and other characters stored than the application wrote, with
  // success. So the locale's code set is asked of the locale, as the connect
  // asks it (ASCII is 367, where a byte above 0x7F is no character): 0 where
  // the driver has no CCSID for it.
  static std::uint32_t namedCodePage(std::uint32_t value);
  // Whether text in the CCSID is EBCDIC with double-byte characters: mixed
  // (single bytes and double-byte runs between shift-out and shift-in) or
  // double-byte only. No client code set is one: the driver reads narrow
  // text a byte a character (its SQL text, its numbers, its blanks), which
  // such text is not, and its messages could not be written in it.
  static bool isDoubleByteEbcdic(std::uint32_t ccsid);
  // Whether the CCSID is, by what it is, no code set of narrow text: every
  // character two bytes or more (UTF-16, UCS-2, UTF-32, an ASCII-based set of
  // double-byte characters only), where ASCII text and its terminator are not
  // single bytes. Which other code sets lack converters only building them
  // tells.
  static bool isNoNarrowCodeSet(std::uint32_t ccsid);
  // Whether the converters between the client code page and wide text and
  // between it and the host CCSID are all there.
  bool hasClientConverters() const;
  unsigned int a2e(const void* source, void* target, std::size_t sourceBytes, std::size_t& length);
  unsigned int w2e(const void* source, void* target, std::size_t sourceBytes, std::size_t& length);
  unsigned int a2w(const void* source, void* target, std::size_t sourceBytes, std::size_t& length);
  unsigned int a2w(const void* source, void* target, std::size_t sourceBytes, std::size_t& length,
                   std::size_t& neededChars);
  unsigned int w2a(const void* source, void* target, std::size_t sourceBytes, std::size_t& length);
  unsigned int w2a(const void* source, void* target, std::size_t sourceBytes, std::size_t& length,
                   std::size_t& neededBytes);
  unsigned int a2wT(const void* source, void* target, std::size_t sourceBytes, std::size_t& length);
  unsigned int w2aT(const void* source, void* target, std::size_t sourceBytes, std::size_t& length);
  unsigned int e2a(const void* source, void* target, std::size_t sourceBytes, std::size_t& length);
  unsigned int e2w(const void* source, void* target, std::size_t sourceBytes, std::size_t& length);
  // The terminator (1 or 4 bytes) is written inside the capacity: the text
  // keeps capacity - 1 (or - 4) bytes at most.
  unsigned int e2aT(const void* source, void* target, std::size_t sourceBytes, std::size_t& length);
  unsigned int e2wT(const void* source, void* target, std::size_t sourceBytes, std::size_t& length);
  unsigned int w2w(const void* source, void* target, std::size_t sourceBytes, std::size_t& length);

  // The client code page where the process locale names another code set
  // (the data source's CCSID): every narrow text of this object's calls is
  // then read and written in it, as its parameters and results are.
  const odbctext::NarrowCodeSet* narrowCodeSet() const override;
  // The client code page's hold on narrow text ends with the connection:
  // the next connect reads its strings in the process locale, as the first
  // did (an EBCDIC client's would read them as other characters).
  void forgetNarrowCodeSet() { codeSet_.store(nullptr, std::memory_order_release); }

  // ---- building a request (odbcds_build.cpp)
  // Starts a request: the inline area when the estimate fits, else a heap
  // buffer; zeroed header and template with server ID, request ID, the
  // operation-result bitmap (byte 20 in the top byte) and both result-set
  // handles. 0 or 30027.
  unsigned int beginRequest(std::uint16_t serverID, std::uint16_t requestID, std::uint32_t bitmap,
                            std::size_t estimate);
  // Frees the request allocation and allocates one of the size (none for 0).
  unsigned int resizeDataStream(std::size_t size);
  // The writers: each checks room (growing the buffer) and adds one to the
  // parameter count. 0 or the conversion's or allocation's code.
  unsigned int addByteParam(std::uint16_t cp, std::uint8_t value);
  unsigned int addShortParam(std::uint16_t cp, std::uint16_t value);
  unsigned int addLongParam(std::uint16_t cp, std::uint32_t value);
  unsigned int addEmptyParam(std::uint16_t cp);
  unsigned int addGenParam(std::uint16_t cp, const void* data, std::size_t length);
  unsigned int addVarStrParam(std::uint16_t cp, const char* text, std::size_t bytes);
  // The same for the driver's own names (statement and package names) and
  // what the connect read from its keywords: text of the process locale,
  // not of the client code set, which an EBCDIC client's converter would
  // read as other characters.
  unsigned int addNameParam(std::uint16_t cp, const char* text, std::size_t bytes);
  unsigned int addVarStrParam(std::uint16_t cp, const wchar_t* text, std::size_t bytes, bool unicode);
  unsigned int addVarStrParamNoXLate(std::uint16_t cp, const void* data, std::size_t length);
  unsigned int addLongVarStrParam(std::uint16_t cp, const wchar_t* text, std::size_t bytes, bool unicode);
  // True when the last addLongVarStrParam put a substitute for a character
  // the host CCSID lacks (statement text sent that way would say something
  // else than the application wrote).
  bool textSubstituted() const { return textSubstituted_; }
  // The text of `length` bytes already stands after the parameter's 8-byte
  // head at the write cursor.
  unsigned int addFixStrParamAlready(std::uint16_t cp, std::uint16_t ccsid, std::size_t length);
  // Room for n more bytes at the write cursor (growing the buffer); null when
  // no memory could be had.
  unsigned char* reserve(std::size_t n);
  unsigned char* requestBase() const { return reqBase_; }
  std::size_t requestLength() const { return reqBase_ == nullptr ? 0 : static_cast<std::size_t>(cursor_ - reqBase_); }
  std::uint16_t parameterCount() const { return paramCount_; }
  // Sets or clears bits of the operation-result bitmap of the request being built.
  void setBitmapBits(std::size_t byteIndex, std::uint8_t bits);

  // ---- the exchange (odbcds_send.cpp)
  // Finishes and sends the request being built; no reply is waited for.
  unsigned int sendDataStream();
  // One request and its reply, parsed into pp; the queue held from send to parse.
  unsigned int sendRcvDataStream(ParameterPointers& pp);
  // Records the reply's class, return code and parameters; 30187 for a reply
  // that breaks the layout, 30071 for a cancelled one.
  unsigned int parseDataStream(ParameterPointers& pp);
  // The typed exchange: the request object is sent and the reply object
  // parses the reply.
  unsigned int sendrecv(odbcRqDs& request, odbcRpDs& reply);
  // Test seam: called on the sending thread right after a request took its
  // ticket and before it is enqueued (null: nothing). A test runs another
  // thread's work there, to see whether it can get in between.
  static void setTicketTakenHookForTesting(void (*hook)(odbcComm& comm)) noexcept;
  // Compresses the request being built when that saves a fifth; 0, 111 (not
  // worth it or too short) or a code.
  unsigned int compressRLEDataBuffer();
  // Expands a compressed reply in pp; 0 or 30187.
  unsigned int deCompressRLEDataBuffer(ParameterPointers& pp);

  // ---- the work order
  bool isReceiveDone() override;
  PiCoBufferList* recvbs(const ds_header& header) override;

  // The object's calls and requests as a cancel sees them.
  RequestWatch requestWatch;

  // Where host message texts come from; null until the connection is
  // attached to a server (no host request is made then).
  HostMessageSource* hostMessages = nullptr;

  // ---- state of the object, as the requests and replies use it
  std::uint32_t hostCCSID = 0;        // the server job's CCSID; 0 until known
  std::uint32_t clientCodePage = 0;   // CCSID of the application's narrow text
  unsigned char hostCCSIDWire[2] = {};  // the host CCSID as two big-endian bytes
  PiNlConverter* convClientToHost = nullptr;
  PiNlConverter* convWideToHost = nullptr;
  PiNlConverter* convHostToClient = nullptr;
  PiNlConverter* convHostToWide = nullptr;
  PiNlConverter* convClientToWide = nullptr;
  PiNlConverter* convWideToClient = nullptr;
  // The request-parameter-block id of the statement, written into both
  // result-set handles of every request.
  std::uint16_t statementHandleNumber = 1;
  std::uint8_t serverLevel = 0;            // version x 10 + release
  std::uint8_t serverFunctionalLevel = 0;
  std::uint8_t compression = 1;            // compress large requests, allow compressed replies
  std::uint8_t replyExpected = 0;
  std::uint8_t exclusiveHeld = 0;         // guards of the queue's exclusive access held (they nest)
  std::uint8_t attributesSent = 0;         // group A of the server attributes went out
  std::uint8_t attributesResetPending = 0; // group B waits for the second request
  std::uint8_t serverLevelChanged = 0;
  // Read by every statement of the connection, cleared by whichever of them
  // finds the link gone, on its own thread.
  std::atomic<std::uint8_t> connected{0};
  std::atomic<std::uint8_t> dropped{0};  // see linkDropped()
  // A connection's requests reach the host in the order they hold the
  // queue's exclusive access; each takes the next number of its connection's
  // count once it holds it (send, sendrecv), so the numbers order the
  // requests as the host runs them. The count lives on the connection.
  std::atomic<std::uint64_t> ticketsIssued{0};
  std::uint64_t lastTicket = 0;  // of the request this object sent last
  std::uint32_t lastReplyTime = 0;
  // A statement's query time-out (seconds, 0 none): the host is told, and
  // the wait for each of the statement's replies ends this long after the
  // send plus a grace for the host's own answer to the time-out.
  std::uint32_t replyWaitSeconds = 0;
  std::uint32_t lastErrorClass = 0;
  std::int32_t lastReturnCode = 0;
  PiCoServerWorkQueue* queue = nullptr;
  PiCoSystem* system = nullptr;

 private:
  void clearReceiveList();
  // Writes the head of a text parameter whose converted text already stands
  // at the write cursor (the host's CCSID, or 1200 for `unicode`).
  unsigned int closeVarStrParam(std::uint16_t cp, std::size_t written, bool unicode);
  void putTextCcsid(unsigned char* at, bool unicode) const;
  // Finishes and enqueues the request being built. The queue is taken into
  // `held` and stays held there for the caller, so a reply can be waited for
  // and parsed before another request of the connection goes out.
  unsigned int send(std::optional<ExclusiveAccess>& held);
  // Only ever under the queue's hold: a number taken before it could order
  // this request before one that reaches the host first.
  void takeTicket();
  unsigned int growRequest(std::size_t needed);
  unsigned int storeCommFailure(unsigned int rc);
  unsigned int convertWith(PiNlConverter* converter, const void* source, void* target, std::size_t sourceBytes,
                           std::size_t& length, std::size_t* needed);
  // The six converters, in the order of the members above, for a client
  // code page and the host CCSID in use.
  void useConverters(std::uint32_t client, PiNlConverter* const (&converters)[6]);

  // Narrow text through a client code page's converters to and from wide
  // text. Never changed once made: a call on a child of the object (a
  // descriptor the application allocated on a connection) reads it without
  // the object's lock while an attribute may choose another code page.
  class ClientCodeSet : public odbctext::NarrowCodeSet {
   public:
    ClientCodeSet(std::uint32_t ccsid, PiNlConverter* toWide, PiNlConverter* fromWide)
        : ccsid_(ccsid), toWide_(toWide), fromWide_(fromWide) {}
    bool decode(const char* text, std::size_t bytes, std::wstring& out, std::size_t& badOffset) const override;
    std::string encode(const wchar_t* text, std::size_t chars) const override;
    std::string name() const override;
    bool serves(std::uint32_t ccsid, const PiNlConverter* toWide, const PiNlConverter* fromWide) const {
      return ccsid == ccsid_ && toWide == toWide_ && fromWide == fromWide_;
    }

   private:
    const std::uint32_t ccsid_;
    PiNlConverter* const toWide_;
    PiNlConverter* const fromWide_;
  };
  // The code set of the client code page in use, null where it is the
  // locale's; each one made stays until the object goes (one a code page),
  // so a call that took it may read it to its end.
  std::atomic<const ClientCodeSet*> codeSet_{nullptr};
  std::vector<std::unique_ptr<const ClientCodeSet>> codeSets_;

  unsigned char* reqBase_ = nullptr;
  std::unique_ptr<unsigned char[]> reqAlloc_;
  unsigned char* cursor_ = nullptr;
  std::size_t reqCapacity_ = 0;
  std::uint16_t paramCount_ = 0;
  bool textSubstituted_ = false;
  odbcRpDs* typedReply_ = nullptr;
  // The one-entry lists the queue reads: the request, and the reply buffer
  // recvbs allocates.
  PiCoBufferList sendEntry_{};
  PiCoBufferList recvEntry_{};
  std::unique_ptr<unsigned char[]> replyBuffer_;
  alignas(8) unsigned char inlineArea_[kInlineArea];

  friend class odbcRqDs;
  friend struct odbcdsTestAccess;
};
