/*
 * Keeps bytes in a zero-filled buffer of its own or in one lent by the caller, and copies data in
 * and out at offsets the caller gives. The index records where the last transfer ended or where it
 * was set; no transfer starts from it. Replacing a buffer goes through freeOwned or the swaps in
 * assignment, which delete an owned block and merely let go of a borrowed one.
 */
#include "base/stream/PiBbBitStream.hpp"

#include <cstring>
#include <new>
#include <utility>

namespace {
std::uint8_t* newBuffer(std::uint64_t size) {
  if (size > SIZE_MAX) return nullptr;
  // Zeroed, so bytes between the data length and the size read as 0.
  return new (std::nothrow) std::uint8_t[static_cast<std::size_t>(size)]();
}
}  // namespace

PiBbBitStream::PiBbBitStream(const PiBbBitStream& other) {
  if (other.size_ == 0) return;
  buffer_ = newBuffer(other.size_);
  if (buffer_ == nullptr) throw std::bad_alloc();
  std::memcpy(buffer_, other.buffer_, static_cast<std::size_t>(other.size_));
  size_ = other.size_;
  dataLength_ = other.dataLength_;
  index_ = other.index_;
  // The copy owns its buffer even when the source borrowed one; such a pair differs under
  // operator== although compareContents finds them equal.
  ownership_ = kOwned;
}

PiBbBitStream& PiBbBitStream::operator=(const PiBbBitStream& other) {
  if (this != &other) {
    // Copying first means a bad_alloc leaves this stream unchanged. After the swaps, the
    // destructor of copy frees the old buffer if it was owned.
    PiBbBitStream copy(other);
    std::swap(buffer_, copy.buffer_);
    std::swap(size_, copy.size_);
    std::swap(dataLength_, copy.dataLength_);
    std::swap(index_, copy.index_);
    std::swap(ownership_, copy.ownership_);
  }
  return *this;
}

PiBbBitStream::~PiBbBitStream() { freeOwned(); }

void PiBbBitStream::freeOwned() {
  if (ownership_ == kOwned) delete[] buffer_;
  buffer_ = nullptr;
  size_ = dataLength_ = index_ = 0;
  ownership_ = kNoBuffer;
}

bool PiBbBitStream::operator==(const PiBbBitStream& other) const {
  return ownership_ == other.ownership_ && compareContents(other);
}

bool PiBbBitStream::compareContents(const PiBbBitStream& other) const {
  if (dataLength_ != other.dataLength_) return false;
  if (dataLength_ == 0 || buffer_ == other.buffer_) return true;
  return std::memcmp(buffer_, other.buffer_, static_cast<std::size_t>(dataLength_)) == 0;
}

bool PiBbBitStream::copyContents(const PiBbBitStream& other) {
  if (&other == this || other.dataLength_ == 0 || buffer_ == other.buffer_) return false;
  if (other.dataLength_ > size_) {
    if (ownership_ == kBorrowed || other.size_ == 0) return false;
    std::uint8_t* fresh = newBuffer(other.size_);
    if (fresh == nullptr) return false;
    // The old buffer goes only once the new one exists, so a failed allocation changes nothing.
    freeOwned();
    buffer_ = fresh;
    size_ = other.size_;
    ownership_ = kOwned;
  }
  index_ = other.index_;
  dataLength_ = other.dataLength_;
  // Two borrowed streams may overlap in one caller's buffer.
  std::memmove(buffer_, other.buffer_, static_cast<std::size_t>(dataLength_));
  return true;
}

bool PiBbBitStream::allocateBuffer(std::uint64_t size) {
  if (size == 0 || ownership_ == kBorrowed) return false;
  // Here the old buffer goes first, so a failed allocation leaves the stream empty. A borrowed
  // stream needs releaseBuffer before it can allocate.
  freeOwned();
  buffer_ = newBuffer(size);
  if (buffer_ == nullptr) return false;
  size_ = size;
  ownership_ = kOwned;
  return true;
}

void PiBbBitStream::releaseBuffer() { freeOwned(); }

bool PiBbBitStream::setBufferAddress(void* buffer, std::uint64_t size) {
  freeOwned();
  buffer_ = static_cast<std::uint8_t*>(buffer);
  size_ = buffer ? size : 0;
  ownership_ = kBorrowed;
  return true;
}

bool PiBbBitStream::writeData(const void* bytes, std::uint64_t count, std::uint64_t offset) {
  if (ownership_ == kNoBuffer || buffer_ == nullptr || !fits(count, offset)) return false;
  if (count != 0) {
    if (bytes == nullptr) return false;
    std::memmove(buffer_ + offset, bytes, static_cast<std::size_t>(count));
  }
  index_ = offset + count;
  // The data length grows but never shrinks here: with 20 bytes of data, writing 4 at offset 8
  // gives index 12 and length 20, while writing 4 at 30 raises both to 34.
  if (index_ > dataLength_) dataLength_ = index_;
  return true;
}

bool PiBbBitStream::readData(void* target, std::uint64_t count, std::uint64_t offset) {
  // The limit is the buffer size, not the data length, so bytes beyond the data can be read.
  if (ownership_ == kNoBuffer || buffer_ == nullptr || !fits(count, offset)) return false;
  if (count != 0) {
    if (target == nullptr) return false;
    std::memmove(target, buffer_ + offset, static_cast<std::size_t>(count));
  }
  index_ = offset + count;
  return true;
}

bool PiBbBitStream::resetIndex(std::uint64_t position) {
  if (buffer_ == nullptr || position > size_) return false;
  index_ = position;
  return true;
}

bool PiBbBitStream::setDataLength(std::uint64_t length) {
  if (length > size_) return false;
  dataLength_ = length;
  return true;
}
