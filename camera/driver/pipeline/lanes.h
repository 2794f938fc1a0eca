#pragma once

// Sixteen 16-bit lanes in the compiler's vector extension, for the row
// loops of the conversions: the same arithmetic as the scalar formulas,
// sixteen pixels a step (one AVX2 register, or two SSE2 ones on x86-64's
// baseline, which every target of ours has).

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The row loops are built twice on x86-64 with GCC, for the x86-64-v3
// level (AVX2, LZCNT) and for the baseline, and the loader picks one for
// the machine: the same arithmetic, with the single instructions the newer
// level has for widening, absolute values, blends and bit counts. Not
// under ThreadSanitizer, whose run time is not up yet when the loader
// calls the pickers.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_THREAD__)
#define RVCAM_ROW_LOOP __attribute__((target_clones("arch=x86-64-v3", "default")))
#else
#define RVCAM_ROW_LOOP
#endif

namespace rvcam::pipeline::lanes {

using V16 = int16_t __attribute__((vector_size(32)));
using V32 = int32_t __attribute__((vector_size(64)));
using Bytes16 = uint8_t __attribute__((vector_size(16)));
// Half a step: what a single SSE2 instruction takes.
using Half = int16_t __attribute__((vector_size(16)));

constexpr int Lanes = 16;

inline V16 Load(const uint8_t *p)
{
    Bytes16 b;
    std::memcpy(&b, p, sizeof b);
    return __builtin_convertvector(b, V16);
}

inline V16 LoadWords(const int16_t *p)
{
    V16 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Lanes must hold 0 .. 255.
inline void Store(uint8_t *p, V16 v)
{
    const Bytes16 b = __builtin_convertvector(v, Bytes16);
    std::memcpy(p, &b, sizeof b);
}

inline void StoreWords(int16_t *p, V16 v) { std::memcpy(p, &v, sizeof v); }

inline V16 Splat(int v) { return V16{} + static_cast<int16_t>(v); }

// mask lanes are all ones or all zeros.
inline V16 Select(V16 mask, V16 yes, V16 no) { return (yes & mask) | (no & ~mask); }

inline V16 Abs(V16 v)
{
    const V16 sign = v >> 15;
    return (v ^ sign) - sign;
}

inline V16 Clamp255(V16 v)
{
    v = Select(v < 0, Splat(0), v);
    return Select(v > 255, Splat(255), v);
}

inline V16 Max0(V16 v) { return Select(v < 0, Splat(0), v); }

inline V32 Widen(V16 v) { return __builtin_convertvector(v, V32); }
inline V16 Narrow(V32 v) { return __builtin_convertvector(v, V16); }

inline Half Low(V16 v) { return __builtin_shufflevector(v, v, 0, 1, 2, 3, 4, 5, 6, 7); }
inline Half High(V16 v) { return __builtin_shufflevector(v, v, 8, 9, 10, 11, 12, 13, 14, 15); }
inline V16 Join(Half low, Half high)
{
    return __builtin_shufflevector(low, high, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
}

// (a * b) >> 16 per lane, the high half of the 32-bit product.
inline V16 MulHigh(V16 a, V16 b)
{
#if defined(__SSE2__)
    auto half = [](Half x, Half y) {
        return reinterpret_cast<Half>(_mm_mulhi_epi16(reinterpret_cast<__m128i>(x), reinterpret_cast<__m128i>(y)));
    };
    return Join(half(Low(a), Low(b)), half(High(a), High(b)));
#else
    return Narrow((Widen(a) * Widen(b)) >> 16);
#endif
}

// (ca a + cb b + cc c) >> shift per lane, summed in 32 bits; the result
// must fit 16 bits.
inline V16 Dot3(V16 a, V16 b, V16 c, int16_t ca, int16_t cb, int16_t cc, int shift)
{
#if defined(__SSE2__)
    const __m128i ab = _mm_set1_epi32(
        static_cast<int32_t>((static_cast<uint32_t>(static_cast<uint16_t>(cb)) << 16) | static_cast<uint16_t>(ca)));
    const __m128i c0 = _mm_set1_epi32(static_cast<uint16_t>(cc));
    const __m128i count = _mm_cvtsi32_si128(shift);
    auto half = [&](Half ha, Half hb, Half hc) {
        const __m128i va = reinterpret_cast<__m128i>(ha), vb = reinterpret_cast<__m128i>(hb),
                      vc = reinterpret_cast<__m128i>(hc), zero = _mm_setzero_si128();
        const __m128i lo = _mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(va, vb), ab),
                                         _mm_madd_epi16(_mm_unpacklo_epi16(vc, zero), c0));
        const __m128i hi = _mm_add_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(va, vb), ab),
                                         _mm_madd_epi16(_mm_unpackhi_epi16(vc, zero), c0));
        return reinterpret_cast<Half>(_mm_packs_epi32(_mm_sra_epi32(lo, count), _mm_sra_epi32(hi, count)));
    };
    return Join(half(Low(a), Low(b), Low(c)), half(High(a), High(b), High(c)));
#else
    return Narrow((ca * Widen(a) + cb * Widen(b) + cc * Widen(c)) >> shift);
#endif
}

// Lanes whose column x0 + i has the parity p: all ones.
inline V16 ParityMask(int x0, int p)
{
    const V16 index = V16{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15} + static_cast<int16_t>(x0);
    return (index & 1) == static_cast<int16_t>(p);
}

}
