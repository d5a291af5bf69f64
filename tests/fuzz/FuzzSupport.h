// What the fuzz targets share: a quiet standard output (the record-route
// dump would flood the terminal) and a byte reader over the input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace fuzz {

inline void QuietStdout() {
  if (std::freopen("/dev/null", "w", stdout) == nullptr) std::abort();
}

// Reads the input front to back; past its end every read gives 0.
class Reader {
 public:
  Reader(const std::uint8_t* data, std::size_t size) : m_p(data), m_n(size) {}
  bool Empty() const { return m_n == 0; }
  std::size_t Left() const { return m_n; }
  std::uint8_t Byte() {
    if (m_n == 0) return 0;
    --m_n;
    return *m_p++;
  }
  std::uint16_t Word() { return static_cast<std::uint16_t>(Byte() | (Byte() << 8)); }
  std::uint32_t Dword() { return static_cast<std::uint32_t>(Word()) | (static_cast<std::uint32_t>(Word()) << 16); }
  const std::uint8_t* Take(std::size_t n, std::size_t& got) {
    got = n < m_n ? n : m_n;
    const std::uint8_t* p = m_p;
    m_p += got;
    m_n -= got;
    return p;
  }

 private:
  const std::uint8_t* m_p;
  std::size_t m_n;
};

// A broken invariant is a finding: stop so that libFuzzer keeps the input.
#define FUZZ_CHECK(cond)                                                        \
  do {                                                                          \
    if (!(cond)) {                                                              \
      std::fprintf(stderr, "invariant broken: %s (%s:%d)\n", #cond, __FILE__, __LINE__); \
      std::abort();                                                             \
    }                                                                           \
  } while (0)

}  // namespace fuzz
