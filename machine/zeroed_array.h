// A fixed-size array of plain values on memory from calloc: zero without being written,
// so that a large one costs its pages only as they are first touched (the system hands
// out fresh pages zeroed), not a fill of the whole at every start.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>
#include <type_traits>

namespace pc {

template <class T, size_t N>
class ZeroedArray {
  static_assert(std::is_trivial_v<T>, "zero bytes must be a zero value");

 public:
  ZeroedArray() : p_(static_cast<T*>(std::calloc(N, sizeof(T)))) {
    if (!p_) throw std::bad_alloc();
  }
  ZeroedArray(const ZeroedArray& o) : ZeroedArray() { std::copy(o.begin(), o.end(), begin()); }
  ZeroedArray& operator=(const ZeroedArray& o) {
    std::copy(o.begin(), o.end(), begin());
    return *this;
  }
  // Moved from, it holds nothing until assigned to.
  ZeroedArray(ZeroedArray&&) noexcept = default;
  ZeroedArray& operator=(ZeroedArray&&) noexcept = default;

  T& operator[](size_t i) { return p_[i]; }
  const T& operator[](size_t i) const { return p_[i]; }
  T* data() { return p_.get(); }
  const T* data() const { return p_.get(); }
  static constexpr size_t size() { return N; }
  T* begin() { return data(); }
  T* end() { return data() + N; }
  const T* begin() const { return data(); }
  const T* end() const { return data() + N; }
  void fill(const T& v) { std::fill(begin(), end(), v); }
  friend bool operator==(const ZeroedArray& a, const ZeroedArray& b) {
    return std::equal(a.begin(), a.end(), b.begin());
  }

 private:
  struct Free {
    void operator()(T* p) const { std::free(p); }
  };
  std::unique_ptr<T[], Free> p_;
};

}  // namespace pc
