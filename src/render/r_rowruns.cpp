// Row kernels of the magnified texels (see r_rowruns.h): runs of one pixel
// written with the widest stores at hand.  A run at least one store wide is
// written by whole stores from its start and one last store ending at its
// end (overlapping the one before it); a shorter run by narrower stores the
// same way, down to single pixels.  (Masked AVX-512 stores, one per run,
// were slower than these on the machines measured.)

#include "render/r_rowruns.h"

#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#define KV_ROW_RUNS_X86 1
#endif

namespace
{

// n values from out on, n at least sizeof(V) / sizeof(P): whole stores of V,
// the last one ending at the run's end.  The vector is made here, not passed
// in: a vector wider than 16 bytes passed by value to a function compiled
// without AVX is passed differently from one compiled with it.
template <typename V, typename P>
inline void PutWide(P *out, int n, P value)
{
    constexpr int W = int(sizeof(V) / sizeof(P));
    const V v = V{} + value;
    int i = 0;
    for (; i + W < n; i += W)
    {
        std::memcpy(out + i, &v, sizeof(V));
    }
    std::memcpy(out + n - W, &v, sizeof(V));
}

// One run of n copies of value, in stores of at most Bytes bytes.
template <int Bytes, typename P>
inline void PutRun(P *out, int n, P value)
{
    if constexpr (Bytes > (int)sizeof(P))
    {
        typedef P vec __attribute__((vector_size(Bytes)));
        if (n >= Bytes / (int)sizeof(P))
        {
            PutWide<vec>(out, n, value);
            return;
        }
        PutRun<Bytes / 2>(out, n, value);
    }
    else
    {
        for (int i = 0; i < n; i++)
        {
            out[i] = value;
        }
    }
}

template <int Bytes, typename P>
inline void PutRuns(P *out, const P *values, const int *start, int runs)
{
    for (int r = 0; r < runs; r++)
    {
        PutRun<Bytes>(out + start[r], start[r + 1] - start[r], values[r]);
    }
}

// The plain forms: the 16-byte stores every x86-64 has (other targets
// lower the vectors to what they have).
void PutRuns32Plain(pixel32_t *out, const pixel32_t *values, const int *start, int runs)
{
    PutRuns<16>(out, values, start, runs);
}

void PutRuns8Plain(byte *out, const byte *values, const int *start, int runs)
{
    PutRuns<16>(out, values, start, runs);
}

#ifdef KV_ROW_RUNS_X86

[[gnu::target("avx2")]] void PutRuns32Avx2(pixel32_t *out, const pixel32_t *values, const int *start, int runs)
{
    PutRuns<32>(out, values, start, runs);
}

[[gnu::target("avx2")]] void PutRuns8Avx2(byte *out, const byte *values, const int *start, int runs)
{
    PutRuns<32>(out, values, start, runs);
}

constexpr row_runs_t runs_avx2 = {PutRuns32Avx2, PutRuns8Avx2};

#endif

} // namespace

const row_runs_t row_runs_plain = {PutRuns32Plain, PutRuns8Plain};

const row_runs_t *R_RowRunsAvx2(void)
{
#ifdef KV_ROW_RUNS_X86
    if (__builtin_cpu_supports("avx2"))
    {
        return &runs_avx2;
    }
#endif
    return nullptr;
}

const row_runs_t *R_RowRuns(void)
{
    static const row_runs_t *const runs = R_RowRunsAvx2() ? R_RowRunsAvx2() : &row_runs_plain;
    return runs;
}
