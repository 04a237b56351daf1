#pragma once
// The cursor attributes and numeric limits of a statement. A connection keeps
// one record as the default for its new statements; each statement its own.
#include <cstdint>

class ERROR_LIST_INFO;

struct STATEMENT_ATTRIBUTES {
  std::uint32_t concurrency = 1;        // 1 read-only, 2 lock
  std::uint32_t cursorScrollable = 0;   // 0 or 1
  std::uint32_t cursorSensitivity = 0;  // 0 unspecified, 1 insensitive, 2 sensitive
  std::uint32_t cursorType = 0;         // 0 forward-only, 2 dynamic, 3 static
  std::uint64_t keysetSize = 0;
  std::uint64_t maxLength = 0;
  std::uint64_t maxRows = 0;
  std::uint32_t queryTimeout = 0;
  std::uint32_t noScan = 0;
  std::uint64_t rowsetSize = 1;
  std::uint64_t previousRowsetSize = 1;

  // Cursor attributes -2, -1, 6 and 7 (others do nothing). allowStatic is
  // false when the connection's DEBUG has bit 0x20; state is the statement's
  // (0 for a connection's defaults). 0, a stored 30022 / 30033, or the
  // id of the stored warning 30005 (warning bit set: the call succeeds).
  unsigned int setCursorAttr(bool allowStatic, unsigned int state, int attribute, std::uint64_t value,
                             ERROR_LIST_INFO& errors);
  // Attributes 0, 1, 2, 3, 8 and 9: 0 or the id of the stored warning 30005.
  unsigned int setAttr(int attribute, std::uint64_t value, ERROR_LIST_INFO& errors);
};
