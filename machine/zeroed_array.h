// A fixed-size array of plain values on fresh pages of the system's: zero without being
// written, so that a large one costs its pages only as they are first touched (the
// system hands out fresh pages zeroed), not a fill of the whole at every start. Cleared
// (clear), it hands its whole pages back, so that a clear of an array nothing has
// touched touches nothing either.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>
#include <type_traits>

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <sys/mman.h>
#define A000_ZEROED_PAGES 1
#endif

namespace pc {

template <class T, size_t N>
class ZeroedArray {
  static_assert(std::is_trivial_v<T>, "zero bytes must be a zero value");

 public:
  ZeroedArray() : p_(allocate()) {}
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
  // fill(T{}), by handing the pages back where the system takes them: a private
  // anonymous mapping reads as zero pages after MADV_DONTNEED.
  void clear() {
#ifdef A000_ZEROED_PAGES
    if (madvise(p_.get(), kMappedBytes, MADV_DONTNEED) == 0) return;
#endif
    fill(T{});
  }
  friend bool operator==(const ZeroedArray& a, const ZeroedArray& b) {
    return std::equal(a.begin(), a.end(), b.begin());
  }

 private:
#ifdef A000_ZEROED_PAGES
  // The mapping and its clear in whole pages: mmap, madvise and munmap round a length up
  // to the system's page, of which 4096 is the smallest.
  static constexpr size_t kPage = 4096;
  static constexpr size_t kMappedBytes = (N * sizeof(T) + kPage - 1) / kPage * kPage;
  static T* allocate() {
    void* p =
        mmap(nullptr, kMappedBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
    return static_cast<T*>(p);
  }
  struct Free {
    void operator()(T* p) const { munmap(p, kMappedBytes); }
  };
#else
  static T* allocate() {
    T* p = static_cast<T*>(std::calloc(N, sizeof(T)));
    if (!p) throw std::bad_alloc();
    return p;
  }
  struct Free {
    void operator()(T* p) const { std::free(p); }
  };
#endif
  std::unique_ptr<T[], Free> p_;
};

}  // namespace pc
