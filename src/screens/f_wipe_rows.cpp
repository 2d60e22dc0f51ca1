// Row kernels of the true-colour wipes (see f_wipe_rows.h): the plain loops
// and their wider forms.  Single lookups (256 entries) fit in registers with
// AVX-512 and are done with permutes; pair lookups (65536 entries) gather
// with AVX2 from the captured pixels, and are plain loads from a plane of
// index pairs (gathers lose to them there).

#include "screens/f_wipe_rows.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define KV_WIPE_ROWS_X86 1
#endif

namespace
{

inline unsigned Index(pixel32_t pixel)
{
    return pixel >> 24;
}

void PairsPlain(pixel32_t *out, const pixel32_t *high, const pixel32_t *low, size_t n, const pixel32_t *table)
{
    for (size_t i = 0; i < n; i++)
    {
        out[i] = table[(Index(high[i]) << 8) | Index(low[i])];
    }
}

void SinglesPlain(pixel32_t *out, const pixel32_t *in, size_t n, const pixel32_t *table)
{
    for (size_t i = 0; i < n; i++)
    {
        out[i] = table[Index(in[i])];
    }
}

void Pairs16Plain(pixel32_t *out, const uint16_t *pairs, size_t n, const pixel32_t *table)
{
#pragma GCC unroll 8
    for (size_t i = 0; i < n; i++)
    {
        out[i] = table[pairs[i]];
    }
}

#ifdef KV_WIPE_ROWS_X86

// Eight pixels a step: both top bytes shifted into a 16-bit index, gathered.
[[gnu::target("avx2")]] void PairsAvx2(pixel32_t *out, const pixel32_t *high, const pixel32_t *low, size_t n,
                                       const pixel32_t *table)
{
    const int *base = reinterpret_cast<const int *>(table);
    const __m256i high_byte = _mm256_set1_epi32(0xFF00);
    size_t i = 0;
    for (; i + 8 <= n; i += 8)
    {
        const __m256i h = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(high + i));
        const __m256i l = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(low + i));
        const __m256i at = _mm256_or_si256(_mm256_and_si256(_mm256_srli_epi32(h, 16), high_byte),
                                           _mm256_srli_epi32(l, 24));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + i), _mm256_i32gather_epi32(base, at, 4));
    }
    PairsPlain(out + i, high + i, low + i, n - i, table);
}

constexpr wipe_rows_t rows_avx2 = {PairsAvx2, SinglesPlain, Pairs16Plain};

// A 256-entry table held in sixteen registers, and sixteen lookups in it:
// each permute picks from 32 entries by the index's low five bits, and its
// three high bits choose among the eight picks.
struct table16_t
{
    __m512i t[16];
};

[[gnu::target("avx512f")]] inline table16_t LoadTable(const pixel32_t *table)
{
    table16_t r;
    for (int k = 0; k < 16; k++)
    {
        r.t[k] = _mm512_loadu_si512(table + 16 * k);
    }
    return r;
}

[[gnu::target("avx512f")]] inline __m512i Lookup16(const table16_t &table, __m512i at)
{
    const __m512i *t = table.t;
    const __mmask16 m5 = _mm512_test_epi32_mask(at, _mm512_set1_epi32(32));
    const __mmask16 m6 = _mm512_test_epi32_mask(at, _mm512_set1_epi32(64));
    const __mmask16 m7 = _mm512_test_epi32_mask(at, _mm512_set1_epi32(128));
    __m512i pick[4];
    for (int q = 0; q < 4; q++)
    {
        pick[q] = _mm512_mask_blend_epi32(m5, _mm512_permutex2var_epi32(t[4 * q], at, t[4 * q + 1]),
                                          _mm512_permutex2var_epi32(t[4 * q + 2], at, t[4 * q + 3]));
    }
    const __m512i low = _mm512_mask_blend_epi32(m6, pick[0], pick[1]);
    const __m512i high = _mm512_mask_blend_epi32(m6, pick[2], pick[3]);
    return _mm512_mask_blend_epi32(m7, low, high);
}

[[gnu::target("avx512f")]] void SinglesAvx512(pixel32_t *out, const pixel32_t *in, size_t n,
                                              const pixel32_t *table)
{
    const table16_t t = LoadTable(table);
    size_t i = 0;
    for (; i + 16 <= n; i += 16)
    {
        const __m512i at = _mm512_maskz_srli_epi32(__mmask16(0xFFFF), _mm512_loadu_si512(in + i), 24);
        _mm512_storeu_si512(out + i, Lookup16(t, at));
    }
    SinglesPlain(out + i, in + i, n - i, table);
}

constexpr wipe_rows_t rows_avx512 = {PairsAvx2, SinglesAvx512, Pairs16Plain};

#endif

} // namespace

const wipe_rows_t wipe_rows_plain = {PairsPlain, SinglesPlain, Pairs16Plain};

void wipe_IndexPairs(uint16_t *to, const pixel32_t *high, const pixel32_t *low, size_t n)
{
    for (size_t i = 0; i < n; i++)
    {
        to[i] = uint16_t((Index(high[i]) << 8) | Index(low[i]));
    }
}

const wipe_rows_t *wipe_RowsAvx2(void)
{
#ifdef KV_WIPE_ROWS_X86
    if (__builtin_cpu_supports("avx2"))
    {
        return &rows_avx2;
    }
#endif
    return nullptr;
}

const wipe_rows_t *wipe_RowsAvx512(void)
{
#ifdef KV_WIPE_ROWS_X86
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("avx512f"))
    {
        return &rows_avx512;
    }
#endif
    return nullptr;
}

const wipe_rows_t *wipe_Rows(void)
{
    static const wipe_rows_t *const rows =
        wipe_RowsAvx512() ? wipe_RowsAvx512() : wipe_RowsAvx2() ? wipe_RowsAvx2() : &wipe_rows_plain;
    return rows;
}
