#pragma once
// The part of connections and statements that talks to the host's database
// server. The data-stream layer adds the work-order base and the request and
// reply machinery; the frame needs only what diagnostics ask of it.
#include <cstdint>
#include <string>

#include "odbcObject.hpp"

class HostMessageSource;

class odbcComm : public odbcObject {
 public:
  using odbcObject::odbcObject;
  ~odbcComm() override;

  // Appends to a communication error's text what the system object can tell
  // about a core-library return code (its message text, the prompt mode and
  // the host's address, never anything about the password). False when the
  // connection has no system object.
  virtual bool appendCommErrorText(unsigned int code, std::string& text);

  // Where host message texts come from; null until the database-server
  // layer is in place (no host request is made then).
  HostMessageSource* hostMessages = nullptr;
  // The statement handle number of requests (a statement's request-parameter
  // block id; 0 for a connection).
  std::uint16_t statementHandleNumber = 0;
};
