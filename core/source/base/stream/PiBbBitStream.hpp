#pragma once
// A byte buffer with a data length and a read/write position. The buffer is
// either the stream's own (allocated and freed here) or borrowed from the
// caller (never freed here). Every read and write names its offset and is
// refused when it does not fit in the buffer.
#include <cstdint>

#include "platform/export.hpp"

class TQZ_EXPORT PiBbBitStream {
 public:
  enum Ownership : std::uint32_t { kNoBuffer = 0, kBorrowed = 1, kOwned = 2 };

  PiBbBitStream() = default;
  // A source without size gives an empty stream; otherwise an owned copy of
  // the source's whole buffer with its data length and index.
  PiBbBitStream(const PiBbBitStream& other);
  PiBbBitStream& operator=(const PiBbBitStream& other);
  ~PiBbBitStream();

  std::uint8_t* buffer() const { return buffer_; }
  std::uint64_t size() const { return size_; }
  std::uint64_t dataLength() const { return dataLength_; }
  std::uint64_t index() const { return index_; }
  std::uint32_t ownership() const { return ownership_; }

  // Equal ownership, data length and data bytes.
  bool operator==(const PiBbBitStream& other) const;
  bool operator!=(const PiBbBitStream& other) const { return !(*this == other); }
  // Equal data length and data bytes, whoever owns the buffers.
  bool compareContents(const PiBbBitStream& other) const;

  bool copyContents(const PiBbBitStream& other);
  bool allocateBuffer(std::uint64_t size);
  void releaseBuffer();
  bool setBufferAddress(void* buffer, std::uint64_t size);

  bool writeData(const void* bytes, std::uint64_t count, std::uint64_t offset);
  bool readData(void* target, std::uint64_t count, std::uint64_t offset);
  bool resetIndex(std::uint64_t position);
  bool setDataLength(std::uint64_t length);

 private:
  bool fits(std::uint64_t count, std::uint64_t offset) const {
    return count <= size_ && offset <= size_ - count;
  }
  void freeOwned();

  // Invariant: a null buffer has size 0, so every check against the size
  // also keeps reads and writes off a missing buffer.
  std::uint8_t* buffer_ = nullptr;
  std::uint64_t size_ = 0;
  std::uint64_t dataLength_ = 0;
  std::uint64_t index_ = 0;
  std::uint32_t ownership_ = kNoBuffer;
};
