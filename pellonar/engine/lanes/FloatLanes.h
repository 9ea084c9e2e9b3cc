#pragma once

#include <cmath>
#include <cstring>

// PLN_PORTABLE_LANES keeps to the plain vector extensions (for checking that path on x86).
#if defined(PLN_PORTABLE_LANES)
#elif defined(__SSE2__) || defined(__x86_64__) || defined(_M_X64)
 #include <emmintrin.h>
 #define PLN_LANES_SSE2 1
#elif defined(__ARM_NEON) || defined(__aarch64__)
 #include <arm_neon.h>
 #define PLN_LANES_NEON 1
#endif

// pln::lanes holds the engine's vector helpers. Here: four float lanes handled by one instruction,
// for four consecutive samples (or four lines, or four sub-samples) that do not depend on each
// other. Built on
// the GCC/Clang vector extensions, which both compilers the plug-ins are built with provide on
// x86 and ARM; every operation rounds exactly like its scalar counterpart.
namespace pln::lanes
{

using Lanes = float __attribute__((vector_size(16)));
using IntLanes = int __attribute__((vector_size(16)));

inline constexpr int kLanes = 4;

// Samples of one group in the rotary's eight-lane kernels (see lanes/GroupLanes.h).
inline constexpr int kWide = 8;

// For the small lane helpers of the hot loops, which the compiler would otherwise keep as calls.
// Lambdas in a loop built once per processor family take the second form: a lambda left as a call
// would be compiled without the loop's processor options.
#define PLN_LANES_INLINE inline __attribute__((always_inline))
#define PLN_LANES_LAMBDA __attribute__((always_inline))

inline Lanes splat(float x) { return Lanes{x, x, x, x}; }
inline IntLanes splatInt(int x) { return IntLanes{x, x, x, x}; }

inline Lanes loadLanes(const float* p)
{
    Lanes v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline void storeLanes(float* p, Lanes v) { std::memcpy(p, &v, sizeof v); }

// std::min and std::max lane by lane, with their handling of NaN (the first argument wins). On
// x86 that is exactly minps and maxps with the arguments swapped.
inline Lanes minLanes(Lanes a, Lanes b)
{
#if PLN_LANES_SSE2
    return reinterpret_cast<Lanes>(_mm_min_ps(reinterpret_cast<__m128>(b), reinterpret_cast<__m128>(a)));
#else
    return b < a ? b : a;
#endif
}

inline Lanes maxLanes(Lanes a, Lanes b)
{
#if PLN_LANES_SSE2
    return reinterpret_cast<Lanes>(_mm_max_ps(reinterpret_cast<__m128>(b), reinterpret_cast<__m128>(a)));
#else
    return a < b ? b : a;
#endif
}
inline Lanes clampLanes(Lanes x, Lanes lo, Lanes hi) { return minLanes(maxLanes(x, lo), hi); }
inline Lanes absLanes(Lanes x)
{
    return reinterpret_cast<Lanes>(reinterpret_cast<IntLanes>(x) & splatInt(0x7fffffff));
}

// Lane by lane choice: `mask` comes from a lane comparison (all bits set where it holds).
inline Lanes select(IntLanes mask, Lanes yes, Lanes no)
{
    return reinterpret_cast<Lanes>((mask & reinterpret_cast<IntLanes>(yes)) | (~mask & reinterpret_cast<IntLanes>(no)));
}

inline Lanes sqrtLanes(Lanes x)
{
#if PLN_LANES_SSE2
    return reinterpret_cast<Lanes>(_mm_sqrt_ps(reinterpret_cast<__m128>(x)));
#elif PLN_LANES_NEON && defined(__aarch64__)
    return reinterpret_cast<Lanes>(vsqrtq_f32(reinterpret_cast<float32x4_t>(x)));
#else
    return Lanes{std::sqrt(x[0]), std::sqrt(x[1]), std::sqrt(x[2]), std::sqrt(x[3])};
#endif
}

// Truncation toward zero, as a scalar cast does.
inline IntLanes truncateLanes(Lanes x) { return __builtin_convertvector(x, IntLanes); }
inline Lanes toLanes(IntLanes x) { return __builtin_convertvector(x, Lanes); }

// Four pairs of neighbouring floats, pair k at base + 2*index[k]: the first of each pair into
// `first`, the second into `second`.
inline void gatherPairs(const float* base, IntLanes index, Lanes& first, Lanes& second)
{
#if PLN_LANES_SSE2
    // Through memory: four plain loads of the doubled indices beat taking the vector apart.
    alignas(16) int at[4];
    std::memcpy(at, &index, sizeof at);
    const auto pair = [base](int i) {
        double two = 0.0;
        std::memcpy(&two, base + 2 * static_cast<long>(i), sizeof two);
        return _mm_castpd_ps(_mm_set_sd(two));
    };
    const __m128 low = _mm_unpacklo_ps(pair(at[0]), pair(at[1]));  // a0 a1 b0 b1
    const __m128 high = _mm_unpacklo_ps(pair(at[2]), pair(at[3])); // a2 a3 b2 b3
    first = reinterpret_cast<Lanes>(_mm_movelh_ps(low, high));
    second = reinterpret_cast<Lanes>(_mm_movehl_ps(high, low));
#else
    for (int k = 0; k < 4; ++k)
    {
        first[k] = base[2 * index[k]];
        second[k] = base[2 * index[k] + 1];
    }
#endif
}

// Runs `next(n)` for n = 0..count-1 in order and stores the results four at a time: a vector load
// right after four single-lane stores stalls the processor, a vector store does not.
template <typename Next>
PLN_LANES_INLINE void fillInFours(float* out, int count, Next&& next)
{
    int n = 0;
    for (; n + kLanes <= count; n += kLanes)
    {
        const float a = next(n);
        const float b = next(n + 1);
        const float c = next(n + 2);
        const float d = next(n + 3);
        storeLanes(out + n, Lanes{a, b, c, d});
    }
    for (; n < count; ++n)
        out[n] = next(n);
}

inline bool allLanes(IntLanes mask)
{
#if PLN_LANES_SSE2
    return _mm_movemask_ps(reinterpret_cast<__m128>(mask)) == 0xf;
#else
    return (mask[0] & mask[1] & mask[2] & mask[3]) != 0;
#endif
}

} // namespace pln::lanes

// The rotary speaker's code uses the lanes as its own.
namespace tvq
{
using namespace pln::lanes;
} // namespace tvq
