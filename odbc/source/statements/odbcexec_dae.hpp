#pragma once
// A parameter's value in a statement's data-at-execution dialogue, and the
// buffer SQLPutData appends its parts to. The value belongs to the
// statement, not to the parameter's application record: statements may
// share one parameter descriptor, and one statement's dialogue never reads,
// replaces or ends another's. The buffer is allocated with std::malloc and
// grown with std::realloc; the value frees it with itself.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "frame/odbcerr.hpp"

namespace odbcexec {

// A value sent in parts stops short of 2^31 bytes (22001 at that length).
constexpr std::uint64_t kMaxDataAtExecBytes = 0x80000000ull;
constexpr std::uint32_t kFirstCapacity = 1024;

struct DataAtExecValue {
  DataAtExecValue() = default;
  DataAtExecValue(DataAtExecValue&& other) noexcept;
  DataAtExecValue& operator=(DataAtExecValue&& other) noexcept;
  DataAtExecValue(const DataAtExecValue&) = delete;
  DataAtExecValue& operator=(const DataAtExecValue&) = delete;
  ~DataAtExecValue();

  bool atExec = false;          // the execute found the parameter asking for data
  bool partReceived = false;    // a part, or NULL, came for the value
  bool nullGiven = false;       // SQLPutData gave NULL
  // The gathered parts; text is followed by two zero bytes (a terminator of
  // narrow or wide text) that length does not count.
  void* buffer = nullptr;
  std::uint32_t capacity = 0;
  std::uint32_t length = 0;     // bytes received so far
  // Once a part of some length came, the value's octet length is its own
  // (sendLength: the gathered length, or the text up to its terminator when
  // the application's octet length says SQL_NTS), not the application
  // record's.
  bool lengthFromParts = false;
  std::int64_t sendLength = 0;
  // Host units SQLPutData wrote through the parameter's LOB locator so far,
  // and the bytes of a character the last part for it ended inside of, or
  // of its last characters where the host's code set may join them with
  // what follows into one character: they go with the next part, so the
  // value converts as it would whole.
  std::uint32_t lobWritten = 0;
  std::vector<unsigned char> lobCarry;
  // The last parts for the locator ended with blanks past the LOB's length:
  // they gave way, one held back ahead of lobCarry, so that the value is
  // refused as too long if anything but blanks follows them.
  bool lobBlankPast = false;
  // Mixed host text written so far ends inside a double-byte run whose
  // shift-in is held back: the run may go on in the next part.
  bool lobShiftOpen = false;
  // A part refused for its data (the value reaching 2^31 bytes, no memory
  // to keep it, or through a locator its conversion or its write): the
  // value can no longer be sent as the application sent it. Its message
  // and the records that told it, told again when SQLParamData ends the
  // dialogue without running the statement; later parts change nothing.
  unsigned int refused = 0;
  std::vector<ERROR_INFO> refusal;
};

// The capacity a buffer of `current` bytes grows to for `needed` bytes:
// 1 KB at first, doubled until it holds, never above 2^31 bytes; `current`
// when it holds already. 0 when `needed` exceeds 2^31.
std::uint64_t grownCapacity(std::uint64_t current, std::uint64_t needed);

// Appends a part at `length`, growing the buffer by doubling; character
// data is followed by two zero bytes, not counted. `length` grows by the
// part's. False, nothing changed, when memory runs out or the total would
// reach 2^31 bytes. `reallocations` (when given) counts each allocation made.
bool appendPart(DataAtExecValue& value, const unsigned char* part, std::uint32_t length, bool characterData,
                std::uint32_t* reallocations = nullptr);

}  // namespace odbcexec
