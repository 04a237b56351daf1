#pragma once
// The status and progress callback of the communications: a system object
// names one, the socket layer hands it every message of a connect, and a
// connection verification reports its progress through it. Callers derive
// their own classes; a non-zero answer asks the running operation to stop.
#include <cstdint>

#include "platform/export.hpp"

class PiSvMessage;

class TQZ_EXPORT PiCoCallback {
 public:
  PiCoCallback() = default;
  PiCoCallback(const PiCoCallback&) = default;
  PiCoCallback& operator=(const PiCoCallback&) = default;
  virtual ~PiCoCallback();

  // Stores the total and returns 0; a non-zero answer ends a verification
  // before anything is connected.
  virtual unsigned int startup(unsigned int total);
  // Called last; returns 0.
  virtual unsigned int cleanup();
  // Receives each message of the run; returns the pending result.
  virtual unsigned int reportMsg(unsigned int step, PiSvMessage& message);
  // Called with 1 before each service and with 0 around the final message;
  // the message may be a null reference. Returns the pending result.
  virtual unsigned int group(unsigned int kind, PiSvMessage& message);
  // Gives the class's type information its home in this library.
  virtual void no_youre_out_of_line();

  std::uint32_t getTotal() const { return total_; }
  std::uint32_t getPendingResult() const { return pendingResult_; }
  void setPendingResult(std::uint32_t result) { pendingResult_ = result; }

 protected:
  std::uint32_t total_ = 0;          // what the last startup announced
  std::uint32_t pendingResult_ = 0;  // non-zero asks a verification to stop
};
