#pragma once
// One TCP connection of a system object to one host server, and the request
// queue of that connection. Callers take a correlation ID, put a work order
// on the queue (which sends it at once) and wait on it; a waiting thread
// reads replies from the socket itself and hands each to the order whose
// correlation ID its header carries, which may be another thread's. Several
// threads may wait at once: one of them reads at a time, the others wait on
// their orders' events until their reply has been handed over or the reading
// turn is free.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "base/os/fifo_lock.hpp"
#include "base/os/recursive_lock.hpp"
#include "base/os/picoos.hpp"
#include "base/trace/PiSvTrcData.hpp"
#include "comm/PiCoParms.hpp"
#include "comm/PiCoWorkOrder.hpp"
#include "comm/SYSTEMPARMS.hpp"
#include "platform/export.hpp"

class PiCoSockets;

// The face of a server connection that clients outside the communications
// see; every operation forwards to the server it belongs to.
class TQZ_EXPORT PiCoServerWorkQueue {
 public:
  unsigned long enq(PiCoWorkOrderBase& order);
  unsigned long deqWait(PiCoWorkOrderBase& order);
  unsigned long deqQuery(PiCoWorkOrderBase& order);
  unsigned long deqAbort(PiCoWorkOrderBase& order);
  // 1 for the first call of a server, then 2, ...; wraps at 2^32.
  std::uint32_t getCorrelationID();
  // The send mutex: held by a client from before enq until it has parsed
  // the reply. Handed to the clients that wait for it in the order they
  // asked: a client that lets it go and asks again waits behind them.
  void requestExclusiveAccess();
  // The send mutex if no other client holds it now (nor waits for it).
  bool tryExclusiveAccess();
  // requestExclusiveAccess unless stop(context) answers true first: false
  // then, with nothing held. The waiter stands in the same line as the
  // others and sleeps until the mutex is handed to it or
  // wakeExclusiveAccessWaiters() is called by whoever made stop true.
  bool requestExclusiveAccessUnless(bool (*stop)(void* context), void* context);
  void wakeExclusiveAccessWaiters();
  void releaseExclusiveAccess();
  unsigned long setServerData(void* data, unsigned long size);
  void* getServerData(unsigned long* size);
  // True once the host has closed the connection or it has failed; asks the
  // local socket only, without a request.
  bool peerClosed();

 protected:
  PiCoServerWorkQueue() = default;
  ~PiCoServerWorkQueue() = default;

 private:
  PiCoServer& server();
};

class TQZ_EXPORT PiCoServer : public PiCoServerWorkQueue {
 public:
  // The largest data stream taken from a header: the host's lengths are
  // signed 32-bit values. A declared length below 20 or above this ends the
  // connection.
  static constexpr std::uint32_t kMaxReplyLength = 0x7FFFFFFF;

  PiCoServer(unsigned long service, const SYSTEMPARMS& systemParms);
  PiCoServer(const PiCoServer&) = delete;
  PiCoServer& operator=(const PiCoServer&) = delete;
  virtual ~PiCoServer();

  unsigned int connect();
  unsigned int disconnect(bool force);
  unsigned int alive();
  bool peerClosed();
  unsigned int send(const unsigned char* data, unsigned long length);
  unsigned int flush();
  // *length on entry: the least number of bytes wanted (0: returns at once);
  // on return the bytes received (0 after a failure).
  unsigned int receive(unsigned char* buffer, unsigned long* length, unsigned long maximum);
  unsigned int getRemotePort(unsigned short* port);
  unsigned int getLocalName(char* buffer, unsigned long size, unsigned int* port);
  unsigned int getFQName(char* buffer, unsigned long size);
  unsigned int getHostIpAddress(char* buffer, unsigned long size);

  // ---- the queue (PiCoServerWorkQueue forwards here)
  unsigned long enq(PiCoWorkOrderBase& order);
  unsigned long deqWait(PiCoWorkOrderBase& order);
  unsigned long deqQuery(PiCoWorkOrderBase& order);
  unsigned long deqAbort(PiCoWorkOrderBase& order);
  std::uint32_t getCorrelationID() { return ++correlation_; }
  void requestExclusiveAccess() { sendMutex_.lock(); }
  bool tryExclusiveAccess() { return sendMutex_.try_lock(); }
  bool requestExclusiveAccessUnless(bool (*stop)(void* context), void* context) {
    return sendMutex_.lock_unless([&] { return stop(context); });
  }
  void wakeExclusiveAccessWaiters() { sendMutex_.nudge(); }
  void releaseExclusiveAccess() { sendMutex_.unlock(); }
  unsigned long setServerData(void* data, unsigned long size);
  void* getServerData(unsigned long* size);

  // Completes every waiting order with rc and marks the server stopped.
  void cleanup(unsigned long rc);

  // ---- state
  PiCoServerWorkQueue* queue() { return this; }
  unsigned long service() const { return service_; }
  int connectCount() const { return connectCount_.load(); }
  bool isStopped() const { return stopped_.load(); }
  PiCoParms& parms() { return parms_; }
  const PiCoParms& parms() const { return parms_; }
  PiSvTrcData& trace() { return trace_; }
  PiCoSockets* socket() { return socket_.get(); }
  const unsigned char* clientSeed() const { return clientSeed_; }
  const unsigned char* serverSeed() const { return serverSeed_; }
  void setServerSeed(const unsigned char seed[8]);
  // The seeds as two 64-bit values in the machine's order.
  void getSeeds(std::uint64_t* client, std::uint64_t* server) const;
  PiCoCallback& callback() { return parms_.callback(); }
  std::size_t waitingOrders();

 private:
  void buildEthor();
  unsigned int drawClientSeed();
  unsigned int sendWorkOrder(PiCoWorkOrder& order);
  unsigned int sendWorkOrder(PiCoSystemWorkOrder& order);
  unsigned int sendOrder(PiCoWorkOrderBase& order);
  // Reads one reply and hands it over; 0 or the code that ends the wait.
  unsigned int receiveData();
  unsigned int receiveWorkOrder(PiCoWorkOrder& order, ds_header& header, const unsigned char* wire);
  unsigned int receiveWorkOrder(PiCoSystemWorkOrder& order, ds_header& header, const unsigned char* wire);
  unsigned int readExactly(unsigned char* buffer, unsigned long length);
  unsigned int drain(unsigned long length);
  // Ends the connection after a failed or malformed read: closes the socket
  // and wakes every waiter with rc.
  unsigned int dropConnection(unsigned int rc);
  void complete(PiCoWorkOrderBase& order, unsigned long rc);
  bool deqRemove(PiCoWorkOrderBase& order);
  bool inReceiveList(PiCoWorkOrderBase& order);
  void waitForTurn(PiCoWorkOrderBase& order);

  std::atomic<int> connectCount_{0};
  PiCoFifoLock sendMutex_;
  std::vector<PiCoWorkOrderBase*> receiveList_;
  std::atomic<std::uint32_t> correlation_{0};
  std::atomic<bool> stopped_{false};
  // Set while a disconnect closes the connection: a reader that fails then
  // ends its wait as cancelled.
  std::atomic<bool> closing_{false};
  PiCoRecursiveLock receiveListMutex_;
  // The order whose reply the reader is filling now: it is neither completed
  // by another thread nor taken out of the list until the reader is done.
  PiCoWorkOrderBase* filling_ = nullptr;
  std::condition_variable_any fillingDone_;
  // The reading turn: held by the one waiter that reads the socket.
  std::mutex readerMutex_;
  std::unique_ptr<unsigned char[]> serverData_;
  unsigned long serverDataSize_ = 0;
  unsigned long service_;
  PiCoParms parms_;
  PiSvTrcData trace_;
  std::unique_ptr<PiCoSockets> socket_;
  unsigned char clientSeed_[8] = {};
  unsigned char serverSeed_[8] = {};
};
