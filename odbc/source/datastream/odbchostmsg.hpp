#pragma once
// The host's own message texts for the last error, asked of the database
// server with request 0x1F00, and the SQLSTATE of a statement's last SQLCA.
class HostMessageSource;

// The one source every attached connection and statement uses.
HostMessageSource& databaseServerMessages();

class odbcComm;
class STATEMENT_INFO;
struct HostMessage;
struct ParameterPointers;

namespace odbchostmsg {
// Reads the texts of a host-message reply recorded in pp: the message ID,
// the first-level and the second-level text, each converted from the host
// CCSID with the object's converter. Every length is checked against its
// parameter; a text that claims more gives 30187 (nothing stored).
unsigned int readHostMessage(odbcComm& comm, const ParameterPointers& pp, HostMessage& out);

// What the source needs of a statement, which lives above this area: the
// object whose converters read its replies and the reply it works on. The
// statements area installs it when it makes its first statement; until
// then no statement's SQLCA is read.
struct StatementReply {
  odbcComm* comm;
  const ParameterPointers* reply;
};
using StatementReplyHook = StatementReply (*)(STATEMENT_INFO& statement);
void installStatementReplyHook(StatementReplyHook hook);
}  // namespace odbchostmsg
