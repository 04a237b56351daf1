#pragma once
// The host's own message texts for the last error, asked of the database
// server with request 0x1F00, and the SQLSTATE of a statement's last SQLCA.
class HostMessageSource;

// The one source every attached connection and statement uses.
HostMessageSource& databaseServerMessages();
