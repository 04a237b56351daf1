#pragma once
// A vector of trivially copyable elements that keeps short contents inline and
// takes heap memory only beyond that; a failed allocation throws
// std::bad_alloc, which every entry point turns into Insufficient storage.
#include <stddef.h>
#include <stdlib.h>
#include <string.h>

#include <new>
#include <utility>

namespace tqz::dec {

// Test seam: allocations larger than this many bytes fail (0 = no limit).
// Thread-local, so tests that set it do not disturb other threads.
size_t& allocationLimitForTesting();

void* allocateBytes(size_t bytes);

template <class T, size_t N>
class SmallVec {
 public:
  SmallVec() : p_(inl_), n_(0), cap_(N) {}
  SmallVec(const SmallVec& o) : p_(inl_), n_(0), cap_(N) { assign(o.p_, o.n_); }
  SmallVec(SmallVec&& o) noexcept : p_(inl_), n_(0), cap_(N) { take(o); }
  SmallVec& operator=(const SmallVec& o) {
    if (this != &o) assign(o.p_, o.n_);
    return *this;
  }
  SmallVec& operator=(SmallVec&& o) noexcept {
    if (this != &o) {
      release();
      take(o);
    }
    return *this;
  }
  ~SmallVec() { release(); }

  void reserve(size_t c) {
    if (c <= cap_) return;
    if (c > (size_t)-1 / (2 * sizeof(T))) throw std::bad_alloc();
    T* q = static_cast<T*>(allocateBytes(c * sizeof(T)));
    if (n_) memcpy(q, p_, n_ * sizeof(T));
    if (p_ != inl_) free(p_);
    p_ = q;
    cap_ = c;
  }
  // New elements are zero.
  void resize(size_t n) {
    reserve(n);
    if (n > n_) memset(p_ + n_, 0, (n - n_) * sizeof(T));
    n_ = n;
  }
  void assign(const T* src, size_t n) {
    n_ = 0;
    reserve(n);
    if (n) memcpy(p_, src, n * sizeof(T));
    n_ = n;
  }
  void push_back(T v) {
    if (n_ == cap_) reserve(cap_ * 2 + 8);
    p_[n_++] = v;
  }
  void pop_back() { --n_; }
  void clear() { n_ = 0; }
  size_t size() const { return n_; }
  bool empty() const { return n_ == 0; }
  T* data() { return p_; }
  const T* data() const { return p_; }
  T& operator[](size_t i) { return p_[i]; }
  const T& operator[](size_t i) const { return p_[i]; }
  T& back() { return p_[n_ - 1]; }
  const T& back() const { return p_[n_ - 1]; }

 private:
  void release() {
    if (p_ != inl_) free(p_);
    p_ = inl_;
    n_ = 0;
    cap_ = N;
  }
  void take(SmallVec& o) {
    if (o.p_ == o.inl_) {
      memcpy(inl_, o.inl_, o.n_ * sizeof(T));
      n_ = o.n_;
    } else {
      p_ = o.p_;
      n_ = o.n_;
      cap_ = o.cap_;
      o.p_ = o.inl_;
      o.cap_ = N;
    }
    o.n_ = 0;
  }

  T* p_;
  size_t n_;
  size_t cap_;
  T inl_[N];
};

}  // namespace tqz::dec
