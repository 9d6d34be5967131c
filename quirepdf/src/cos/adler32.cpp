/*
 * Computes the Adler-32 checksum: a first sum of the bytes and a second sum of every running first
 * sum, both modulo 65521, packed as second << 16 | first. adler32_update cuts the input into runs
 * of at most 5552 bytes, takes whole 32-byte blocks with AVX2 when the processor has it, then
 * 16-byte blocks with SSE2, then single bytes, and reduces both sums at the end of each run. The
 * vector helpers get a run's whole share of both sums from three lane accumulators instead of
 * stepping byte by byte.
 */
#include "cos/adler32.hpp"

#include <algorithm>
#include <cstddef>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "cpu_features.hpp"

namespace quirepdf::cos {
namespace {

constexpr std::uint32_t kBase = 65521;
// The most bytes after which the second sum still fits in 32 bits (zlib's NMAX).
constexpr std::size_t kMaxRun = 5552;

#if defined(__SSE2__)
// Adds the four 32-bit lanes: 0x4E swaps the two halves and 0xB1 swaps neighbours, so lane 0 ends
// with the total.
std::uint32_t sum_lanes(__m128i lanes) {
  lanes = _mm_add_epi32(lanes, _mm_shuffle_epi32(lanes, 0x4E));
  lanes = _mm_add_epi32(lanes, _mm_shuffle_epi32(lanes, 0xB1));
  return static_cast<std::uint32_t>(_mm_cvtsi128_si32(lanes));
}

// Whole blocks of 16 bytes: a block adds its bytes to the first sum, and to the second the
// first sum before it 16 times and its bytes weighted 16 down to 1.
const unsigned char* add_blocks(const unsigned char* at, std::size_t blocks, std::uint32_t& first,
                                std::uint32_t& second) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i front_weights = _mm_setr_epi16(16, 15, 14, 13, 12, 11, 10, 9);
  const __m128i back_weights = _mm_setr_epi16(8, 7, 6, 5, 4, 3, 2, 1);
  __m128i byte_sums = zero;    // the bytes of this run so far
  __m128i before_sums = zero;  // byte_sums as each block began, added up
  __m128i weighted = zero;
  for (std::size_t i = 0; i < blocks; ++i, at += 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    before_sums = _mm_add_epi32(before_sums, byte_sums);
    byte_sums = _mm_add_epi32(byte_sums, _mm_sad_epu8(block, zero));
    weighted =
        _mm_add_epi32(weighted, _mm_madd_epi16(_mm_unpacklo_epi8(block, zero), front_weights));
    weighted =
        _mm_add_epi32(weighted, _mm_madd_epi16(_mm_unpackhi_epi8(block, zero), back_weights));
  }
  const std::uint64_t count = 16 * std::uint64_t{blocks};
  // Each byte counts in the second sum once for itself and once for each byte after it in the run:
  // 16 per later block through before_sums, 16 down to 1 within its own block through weighted,
  // and the first sum from before the run counts once per byte. With two blocks, the first byte
  // weighs 16 + 16 = 32.
  second = static_cast<std::uint32_t>(
      (second + count * first + 16 * std::uint64_t{sum_lanes(before_sums)} + sum_lanes(weighted)) %
      kBase);
  first = static_cast<std::uint32_t>((first + std::uint64_t{sum_lanes(byte_sums)}) % kBase);
  return at;
}
#endif

#if defined(__x86_64__)
__attribute__((target("avx2"))) std::uint32_t sum(__m256i lanes) {
  return sum_lanes(
      _mm_add_epi32(_mm256_castsi256_si128(lanes), _mm256_extracti128_si256(lanes, 1)));
}

// As add_blocks, 32 bytes a step, where the processor has AVX2 (the build does not assume it).
__attribute__((target("avx2"))) const unsigned char* add_blocks_avx2(const unsigned char* at,
                                                                     std::size_t blocks,
                                                                     std::uint32_t& first,
                                                                     std::uint32_t& second) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i weights = _mm256_setr_epi8(32, 31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20,
                                           19, 18, 17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5,
                                           4, 3, 2, 1);
  const __m256i ones = _mm256_set1_epi16(1);
  __m256i byte_sums = zero;
  __m256i before_sums = zero;
  __m256i weighted = zero;
  for (std::size_t i = 0; i < blocks; ++i, at += 32) {
    const __m256i block = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    before_sums = _mm256_add_epi32(before_sums, byte_sums);
    byte_sums = _mm256_add_epi32(byte_sums, _mm256_sad_epu8(block, zero));
    // maddubs multiplies bytes by the weights 32 down to 1 and adds neighbouring pairs into 16-bit
    // lanes, at most 255*32 + 255*31 = 16065, so its saturation never clips; madd with ones widens
    // the pairs to 32 bits.
    weighted = _mm256_add_epi32(weighted,
                                _mm256_madd_epi16(_mm256_maddubs_epi16(block, weights), ones));
  }
  const std::uint64_t count = 32 * std::uint64_t{blocks};
  second = static_cast<std::uint32_t>(
      (second + count * first + 32 * std::uint64_t{sum(before_sums)} + sum(weighted)) % kBase);
  first = static_cast<std::uint32_t>((first + std::uint64_t{sum(byte_sums)}) % kBase);
  return at;
}

#endif

}  // namespace

std::uint32_t adler32_update(std::uint32_t adler, std::span<const unsigned char> bytes) {
  std::uint32_t first = adler & 0xFFFF;
  std::uint32_t second = adler >> 16;
  const unsigned char* at = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    // Capping a run at 5552 bytes keeps the second sum, which starts below 65521, within 32 bits
    // through the byte loop until the reduction.
    const std::size_t run = std::min(left, kMaxRun);
    left -= run;
    const unsigned char* const end = at + run;
#if defined(__x86_64__)
    // AVX2 takes whole 32-byte blocks, SSE2 the remaining 16-byte blocks and the loop below the
    // last bytes; each helper returns where it stopped.
    if (has_avx2()) at = add_blocks_avx2(at, run / 32, first, second);
#endif
#if defined(__SSE2__)
    at = add_blocks(at, static_cast<std::size_t>(end - at) / 16, first, second);
#endif
    for (; at != end; ++at) {
      first += *at;
      second += first;
    }
    first %= kBase;
    second %= kBase;
  }
  return (second << 16) | first;
}

}  // namespace quirepdf::cos
