#pragma once
// Charset names of CCSIDs (for iconv), the process's ANSI code page, and two
// small code-page tests.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/export.hpp"

namespace tqz::nls {

struct ChsetRow {
  std::uint32_t ccsid;
  const char* name;
  std::uint32_t nameLength;
};
struct ChsetAlias {
  std::uint32_t row;
  const char* name;
  std::uint32_t nameLength;
};
extern const ChsetRow g_ChsetToCcsidTable[213];
extern const ChsetAlias g_ChsetAliasTable[184];

// The lookups with an explicit override list (alternating CCSID text and name).
const char* ccsidToChset(unsigned long ccsid, const std::vector<std::string>& overrides);
unsigned long chsetToCcsid(const char* name, const std::vector<std::string>& overrides);

// The override list "CCSID-CODESET", read once.
const std::vector<std::string>& codesetOverrides();

}  // namespace tqz::nls

// Exported for outside callers; both consult the override list first.
TQZ_EXPORT const char* PiNlCcsidToChset(unsigned long ccsid);
TQZ_EXPORT unsigned long PiNlChsetToCcsid(const char* name);

bool isPureDBCS(unsigned long ccsid);
bool IsDBCSLeadByteEx(unsigned codePage, unsigned char byte);

namespace tqz::winapi {
// The process's ANSI code page as a CCSID (819 when the locale's character set
// has none, or is plain ASCII).
unsigned long GetACP();
}  // namespace tqz::winapi

namespace tqz {
// An iconv descriptor for the pair, or (void*)-1 when iconv may not or cannot
// serve it. Allowed only between UTF-16 (or UCS-2) and a single-byte or
// ASCII-based double-byte code page.
void* getIconvTable(unsigned long sourceCcsid, unsigned long targetCcsid);
int freeIconvTable(void* descriptor);
}  // namespace tqz
