// The base behaviour of the status callback: keep the total, answer with the
// pending result.
#include "comm/PiCoCallback.hpp"

PiCoCallback::~PiCoCallback() = default;

unsigned int PiCoCallback::startup(unsigned int total) {
  total_ = total;
  return 0;
}

unsigned int PiCoCallback::cleanup() { return 0; }

unsigned int PiCoCallback::reportMsg(unsigned int, PiSvMessage&) { return pendingResult_; }

unsigned int PiCoCallback::group(unsigned int, PiSvMessage&) { return pendingResult_; }

void PiCoCallback::no_youre_out_of_line() {}
