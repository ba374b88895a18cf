// A movable global block locked for the life of the object and read as an
// array of T; a null block, or one that cannot be locked, reads as null.
#pragma once

#include <windows.h>

#include <cstddef>

template <typename T>
class LockedBlock {
 public:
  explicit LockedBlock(HGLOBAL block) : block_(block), p_(block ? static_cast<T*>(GlobalLock(block)) : nullptr) {}
  ~LockedBlock() {
    if (p_) GlobalUnlock(block_);
  }
  LockedBlock(const LockedBlock&) = delete;
  LockedBlock& operator=(const LockedBlock&) = delete;

  T* get() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }
  T& operator[](std::ptrdiff_t i) const { return p_[i]; }
  // The block's size in bytes; 0 when it is not locked.
  size_t size() const { return p_ ? GlobalSize(block_) : 0; }
  template <typename U>
  U* as() const {
    return reinterpret_cast<U*>(p_);
  }

 private:
  HGLOBAL block_;
  T* p_;
};
