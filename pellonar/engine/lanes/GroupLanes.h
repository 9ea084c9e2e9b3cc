// Eight float lanes (and, where the processor has AVX-512, sixteen) for the rotary speaker's block
// kernels: its microphone paths, cabinet, preamp, room and Doppler lines. Compiled once per
// Highway build (see Targets.h): include it between HWY_BEFORE_NAMESPACE() and
// HWY_AFTER_NAMESPACE(), outside any namespace. It defines, in tvq::HWY_NAMESPACE:
//
//  - `eight`: `Wide` of eight floats and its helpers; one 256-bit register in the AVX2 and AVX-512
//    builds, two four-lane halves (the Lanes helpers) in the others.
//  - `sixteen` (AVX-512 builds only, PLN_SIXTEEN_LANES is 1 there): sixteen floats in one register.
//
// A kernel written once against `Wide` and its helpers (the *.inc files) is included in the
// namespace of each width it runs in; the includer includes lanes/FloatLanes.h and <cstring> first.
// Every operation rounds exactly like its scalar counterpart, and the engine is compiled without
// fused multiply-adds, so all builds give the same samples. They live in the rotary speaker's
// namespace (tvq), whose kernels are their only users.
#if defined(PLN_GROUP_LANES_TOGGLE) == defined(HWY_TARGET_TOGGLE)
#ifdef PLN_GROUP_LANES_TOGGLE
#undef PLN_GROUP_LANES_TOGGLE
#else
#define PLN_GROUP_LANES_TOGGLE
#endif

#undef PLN_EIGHT_IN_ONE
#undef PLN_SIXTEEN_LANES
#if HWY_ARCH_X86 && HWY_TARGET <= HWY_AVX2
#define PLN_EIGHT_IN_ONE 1
#else
#define PLN_EIGHT_IN_ONE 0
#endif
#if HWY_ARCH_X86 && HWY_TARGET <= HWY_AVX3
#define PLN_SIXTEEN_LANES 1
#else
#define PLN_SIXTEEN_LANES 0
#endif

namespace tvq::HWY_NAMESPACE
{
#if !PLN_EIGHT_IN_ONE
namespace eight
{
inline constexpr int kWide = pln::lanes::kWide;
struct Wide
{
    Lanes lo, hi;
};

struct WideInt
{
    IntLanes lo, hi;
};

PLN_LANES_INLINE Wide splat(float x) { return {pln::lanes::splat(x), pln::lanes::splat(x)}; }
PLN_LANES_INLINE WideInt splatInt(int x) { return {pln::lanes::splatInt(x), pln::lanes::splatInt(x)}; }
PLN_LANES_INLINE Wide load(const float* p) { return {loadLanes(p), loadLanes(p + 4)}; }
PLN_LANES_INLINE void store(float* p, Wide v)
{
    storeLanes(p, v.lo);
    storeLanes(p + 4, v.hi);
}
PLN_LANES_INLINE WideInt loadInt(const int* p)
{
    WideInt v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

PLN_LANES_INLINE Wide operator+(Wide a, Wide b) { return {a.lo + b.lo, a.hi + b.hi}; }
PLN_LANES_INLINE Wide operator-(Wide a, Wide b) { return {a.lo - b.lo, a.hi - b.hi}; }
PLN_LANES_INLINE Wide operator*(Wide a, Wide b) { return {a.lo * b.lo, a.hi * b.hi}; }
PLN_LANES_INLINE Wide operator/(Wide a, Wide b) { return {a.lo / b.lo, a.hi / b.hi}; }
PLN_LANES_INLINE Wide operator+(Wide a, float b) { return {a.lo + b, a.hi + b}; }
PLN_LANES_INLINE Wide operator-(Wide a, float b) { return {a.lo - b, a.hi - b}; }
PLN_LANES_INLINE Wide operator*(Wide a, float b) { return {a.lo * b, a.hi * b}; }
PLN_LANES_INLINE Wide operator/(Wide a, float b) { return {a.lo / b, a.hi / b}; }
PLN_LANES_INLINE Wide operator+(float a, Wide b) { return {a + b.lo, a + b.hi}; }
PLN_LANES_INLINE Wide operator-(float a, Wide b) { return {a - b.lo, a - b.hi}; }
PLN_LANES_INLINE Wide operator*(float a, Wide b) { return {a * b.lo, a * b.hi}; }
PLN_LANES_INLINE Wide operator/(float a, Wide b) { return {a / b.lo, a / b.hi}; }
PLN_LANES_INLINE Wide operator-(Wide a) { return {-a.lo, -a.hi}; }
PLN_LANES_INLINE Wide& operator+=(Wide& a, Wide b) { return a = a + b; }
PLN_LANES_INLINE WideInt operator<(Wide a, Wide b) { return {a.lo < b.lo, a.hi < b.hi}; }
PLN_LANES_INLINE WideInt operator<=(Wide a, Wide b) { return {a.lo <= b.lo, a.hi <= b.hi}; }

PLN_LANES_INLINE WideInt operator+(WideInt a, WideInt b) { return {a.lo + b.lo, a.hi + b.hi}; }
PLN_LANES_INLINE WideInt operator-(WideInt a, WideInt b) { return {a.lo - b.lo, a.hi - b.hi}; }
PLN_LANES_INLINE WideInt operator+(WideInt a, int b) { return {a.lo + b, a.hi + b}; }
PLN_LANES_INLINE WideInt operator+(int a, WideInt b) { return {a + b.lo, a + b.hi}; }
PLN_LANES_INLINE WideInt operator-(int a, WideInt b) { return {a - b.lo, a - b.hi}; }
PLN_LANES_INLINE WideInt operator&(WideInt a, int b) { return {a.lo & b, a.hi & b}; }
PLN_LANES_INLINE WideInt operator&(WideInt a, WideInt b) { return {a.lo & b.lo, a.hi & b.hi}; }
PLN_LANES_INLINE WideInt operator|(WideInt a, WideInt b) { return {a.lo | b.lo, a.hi | b.hi}; }
PLN_LANES_INLINE WideInt operator==(WideInt a, WideInt b) { return {a.lo == b.lo, a.hi == b.hi}; }
PLN_LANES_INLINE WideInt operator<(WideInt a, int b) { return {a.lo < b, a.hi < b}; }
PLN_LANES_INLINE WideInt operator<(WideInt a, WideInt b) { return {a.lo < b.lo, a.hi < b.hi}; }
PLN_LANES_INLINE WideInt operator>=(WideInt a, WideInt b) { return {a.lo >= b.lo, a.hi >= b.hi}; }

// std::min and std::max lane by lane (the first argument wins over NaN).
PLN_LANES_INLINE Wide minOf(Wide a, Wide b) { return {minLanes(a.lo, b.lo), minLanes(a.hi, b.hi)}; }
PLN_LANES_INLINE Wide maxOf(Wide a, Wide b) { return {maxLanes(a.lo, b.lo), maxLanes(a.hi, b.hi)}; }
PLN_LANES_INLINE Wide sqrtOf(Wide a) { return {sqrtLanes(a.lo), sqrtLanes(a.hi)}; }
PLN_LANES_INLINE Wide absOf(Wide a) { return {absLanes(a.lo), absLanes(a.hi)}; }
PLN_LANES_INLINE Wide select(WideInt mask, Wide yes, Wide no)
{
    return {pln::lanes::select(mask.lo, yes.lo, no.lo), pln::lanes::select(mask.hi, yes.hi, no.hi)};
}
PLN_LANES_INLINE WideInt truncateToInt(Wide x) { return {truncateLanes(x.lo), truncateLanes(x.hi)}; }
PLN_LANES_INLINE Wide toFloat(WideInt x) { return {toLanes(x.lo), toLanes(x.hi)}; }
PLN_LANES_INLINE bool allOf(WideInt mask) { return allLanes(mask.lo) && allLanes(mask.hi); }
PLN_LANES_INLINE bool noneOf(WideInt mask)
{
#if PLN_LANES_SSE2
    return (_mm_movemask_ps(reinterpret_cast<__m128>(mask.lo)) | _mm_movemask_ps(reinterpret_cast<__m128>(mask.hi))) == 0;
#else
    return ((mask.lo[0] | mask.lo[1] | mask.lo[2] | mask.lo[3]) | (mask.hi[0] | mask.hi[1] | mask.hi[2] | mask.hi[3])) == 0;
#endif
}
PLN_LANES_INLINE int lane0(WideInt x) { return x.lo[0]; }
PLN_LANES_INLINE int lane7(WideInt x) { return x.hi[3]; }
PLN_LANES_INLINE WideInt laneNumbers() { return {IntLanes{0, 1, 2, 3}, IntLanes{4, 5, 6, 7}}; }
PLN_LANES_INLINE float laneOf(Wide x, int k) { return k < 4 ? x.lo[k] : x.hi[k - 4]; }
PLN_LANES_INLINE Lanes lowHalf(Wide x) { return x.lo; }
PLN_LANES_INLINE Lanes highHalf(Wide x) { return x.hi; }
PLN_LANES_INLINE Wide joinHalves(Lanes lo, Lanes hi) { return {lo, hi}; }

// Lane k is base[index[k]].
PLN_LANES_INLINE Wide gather(const float* base, WideInt index)
{
    int at[kWide];
    std::memcpy(at, &index, sizeof at);
    return {Lanes{base[at[0]], base[at[1]], base[at[2]], base[at[3]]}, Lanes{base[at[4]], base[at[5]], base[at[6]], base[at[7]]}};
}

// Pair k at base + 2*index[k]: the first of each pair into `first`, the second into `second`.
PLN_LANES_INLINE void gatherPairs(const float* base, WideInt index, Wide& first, Wide& second)
{
    pln::lanes::gatherPairs(base, index.lo, first.lo, second.lo);
    pln::lanes::gatherPairs(base, index.hi, first.hi, second.hi);
}

// The same two values per lane from a table kept both ways: as pairs (first, second side by side)
// and as two arrays padded by three slots before and five after (value i at firsts[i + 3]). This
// build reads the pairs.
PLN_LANES_INLINE void gatherTwo(const float* pairs, const float*, const float*, WideInt index, Wide& first, Wide& second)
{
    gatherPairs(pairs, index, first, second);
}
// `count` floats (a few dozen at most) from `from` to `to`, eight at a time.
PLN_LANES_INLINE void copyFloats(float* to, const float* from, int count)
{
    // Written out in eights, so the compiler keeps it here rather than calling the library.
    int n = 0;
    for (; n + 2 * kWide <= count; n += 2 * kWide)
    {
        const auto a = load(from + n), b = load(from + n + kWide);
        store(to + n, a);
        store(to + n + kWide, b);
    }
    if (n + kWide <= count)
    {
        store(to + n, load(from + n));
        n += kWide;
    }
    for (; n < count; ++n)
        to[n] = from[n];
}

// The rotary's cabinet rounds (see CabinetFilters): the first vector's next input takes 0.708
// times lane 7 of `last` in lanes 0..2, `x` in lane 3 and lanes 0..3 of `first` in lanes 4..7; the
// second's takes lanes 4..7 of `first` and lanes 0..3 of `last`.
PLN_LANES_INLINE Wide cabinetFeed(Wide first, Wide last, float x)
{
    const float voiced = 0.708f * last.hi[3];
    return {Lanes{voiced, voiced, voiced, x}, first.lo};
}
PLN_LANES_INLINE Wide cabinetPass(Wide first, Wide last) { return {first.hi, last.lo}; }
// The same as cabinetFeed for a voicing chain whose last section does the scaling: lanes 0..2
// take lane 7 of `last` as it is.
PLN_LANES_INLINE Wide cabinetShift(Wide first, Wide last, float x)
{
    const float voiced = last.hi[3];
    return {Lanes{voiced, voiced, voiced, x}, first.lo};
}
} // namespace eight
#else
namespace eight
{
inline constexpr int kWide = pln::lanes::kWide;
using Wide = float __attribute__((vector_size(32)));
using WideInt = int __attribute__((vector_size(32)));

PLN_LANES_INLINE Wide splat(float x) { return Wide{} + x; }
PLN_LANES_INLINE WideInt splatInt(int x) { return WideInt{} + x; }
PLN_LANES_INLINE Wide load(const float* p)
{
    Wide v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
PLN_LANES_INLINE void store(float* p, Wide v) { std::memcpy(p, &v, sizeof v); }
PLN_LANES_INLINE WideInt loadInt(const int* p)
{
    WideInt v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

PLN_LANES_INLINE Wide minOf(Wide a, Wide b) { return reinterpret_cast<Wide>(_mm256_min_ps(reinterpret_cast<__m256>(b), reinterpret_cast<__m256>(a))); }
PLN_LANES_INLINE Wide maxOf(Wide a, Wide b) { return reinterpret_cast<Wide>(_mm256_max_ps(reinterpret_cast<__m256>(b), reinterpret_cast<__m256>(a))); }
PLN_LANES_INLINE Wide sqrtOf(Wide a) { return reinterpret_cast<Wide>(_mm256_sqrt_ps(reinterpret_cast<__m256>(a))); }
PLN_LANES_INLINE Wide absOf(Wide a) { return reinterpret_cast<Wide>(reinterpret_cast<WideInt>(a) & splatInt(0x7fffffff)); }
PLN_LANES_INLINE Wide select(WideInt mask, Wide yes, Wide no)
{
    return reinterpret_cast<Wide>(_mm256_blendv_ps(reinterpret_cast<__m256>(no), reinterpret_cast<__m256>(yes),
                                                   reinterpret_cast<__m256>(mask)));
}
PLN_LANES_INLINE WideInt truncateToInt(Wide x) { return __builtin_convertvector(x, WideInt); }
PLN_LANES_INLINE Wide toFloat(WideInt x) { return __builtin_convertvector(x, Wide); }
PLN_LANES_INLINE bool allOf(WideInt mask) { return _mm256_movemask_ps(reinterpret_cast<__m256>(mask)) == 0xff; }
PLN_LANES_INLINE bool noneOf(WideInt mask) { return _mm256_movemask_ps(reinterpret_cast<__m256>(mask)) == 0; }
PLN_LANES_INLINE int lane0(WideInt x) { return x[0]; }
PLN_LANES_INLINE int lane7(WideInt x) { return x[7]; }
PLN_LANES_INLINE WideInt laneNumbers() { return WideInt{0, 1, 2, 3, 4, 5, 6, 7}; }
PLN_LANES_INLINE float laneOf(Wide x, int k) { return x[k]; }
PLN_LANES_INLINE Lanes lowHalf(Wide x) { return __builtin_shufflevector(x, x, 0, 1, 2, 3); }
PLN_LANES_INLINE Lanes highHalf(Wide x) { return __builtin_shufflevector(x, x, 4, 5, 6, 7); }
PLN_LANES_INLINE Wide joinHalves(Lanes lo, Lanes hi) { return __builtin_shufflevector(lo, hi, 0, 1, 2, 3, 4, 5, 6, 7); }

PLN_LANES_INLINE Wide gather(const float* base, WideInt index)
{
    return reinterpret_cast<Wide>(_mm256_i32gather_ps(base, reinterpret_cast<__m256i>(index), 4));
}

// This build reads eight neighbouring values of each array at once and picks each lane's from
// them, when all lanes' indices lie within three below and four above lane 0's (as for the
// cosines of eight neighbouring samples, which move by a fraction of a table step per sample);
// else the pairs.
PLN_LANES_INLINE void gatherPairs(const float* base, WideInt index, Wide& first, Wide& second);
PLN_LANES_INLINE void gatherTwo(const float* pairs, const float* firsts, const float* seconds, WideInt index, Wide& first,
                          Wide& second)
{
    const int lowest = index[0] - 3;
    const __m256i offset = reinterpret_cast<__m256i>(index - lowest);
    if (_mm256_testz_si256(offset, _mm256_set1_epi32(~7))) [[likely]]
    {
        // firsts + lowest + 3 is the value at `lowest`.
        first = reinterpret_cast<Wide>(_mm256_permutevar8x32_ps(_mm256_loadu_ps(firsts + lowest + 3), offset));
        second = reinterpret_cast<Wide>(_mm256_permutevar8x32_ps(_mm256_loadu_ps(seconds + lowest + 3), offset));
        return;
    }
    gatherPairs(pairs, index, first, second);
}

PLN_LANES_INLINE void gatherPairs(const float* base, WideInt index, Wide& first, Wide& second)
{
    // Through memory: eight 64-bit loads and two shuffles.
    alignas(32) int at[kWide];
    std::memcpy(at, &index, sizeof at);
    const auto pair = [base](int i) { return _mm_load_sd(reinterpret_cast<const double*>(base + 2 * static_cast<long>(i))); };
    const auto two = [base, &pair](int i, int j) {
        return _mm_loadh_pd(pair(i), reinterpret_cast<const double*>(base + 2 * static_cast<long>(j)));
    };
    const __m256 evenPairs = _mm256_castpd_ps(_mm256_set_m128d(two(at[4], at[5]), two(at[0], at[1])));
    const __m256 oddPairs = _mm256_castpd_ps(_mm256_set_m128d(two(at[6], at[7]), two(at[2], at[3])));
    first = reinterpret_cast<Wide>(_mm256_shuffle_ps(evenPairs, oddPairs, 0x88));
    second = reinterpret_cast<Wide>(_mm256_shuffle_ps(evenPairs, oddPairs, 0xdd));
}
PLN_LANES_INLINE void copyFloats(float* to, const float* from, int count)
{
    // Written out in eights, so the compiler keeps it here rather than calling the library.
    int n = 0;
    for (; n + 2 * kWide <= count; n += 2 * kWide)
    {
        const auto a = load(from + n), b = load(from + n + kWide);
        store(to + n, a);
        store(to + n + kWide, b);
    }
    if (n + kWide <= count)
    {
        store(to + n, load(from + n));
        n += kWide;
    }
    for (; n < count; ++n)
        to[n] = from[n];
}

PLN_LANES_INLINE Wide cabinetFeed(Wide first, Wide last, float x)
{
    const __m256 voiced = _mm256_mul_ps(_mm256_permutevar8x32_ps(reinterpret_cast<__m256>(last), _mm256_set1_epi32(7)),
                                        _mm256_set1_ps(0.708f));
    const __m256 low = _mm256_blend_ps(voiced, _mm256_set1_ps(x), 0x08);
    return reinterpret_cast<Wide>(_mm256_permute2f128_ps(low, reinterpret_cast<__m256>(first), 0x20));
}
PLN_LANES_INLINE Wide cabinetPass(Wide first, Wide last)
{
    return reinterpret_cast<Wide>(_mm256_permute2f128_ps(reinterpret_cast<__m256>(first), reinterpret_cast<__m256>(last), 0x21));
}
PLN_LANES_INLINE Wide cabinetShift(Wide first, Wide last, float x)
{
    // Lanes 4..7 of `last` and 0..3 of `first`, then lane 3 of that spread over 0..2 and x into 3:
    // one lane-crossing step, the others within the halves.
    const __m256 joined = _mm256_permute2f128_ps(reinterpret_cast<__m256>(last), reinterpret_cast<__m256>(first), 0x21);
    const __m256 spread = _mm256_permutevar_ps(joined, _mm256_setr_epi32(3, 3, 3, 3, 0, 1, 2, 3));
    return reinterpret_cast<Wide>(_mm256_blend_ps(spread, _mm256_set1_ps(x), 0x08));
}
} // namespace eight
#endif

#if PLN_SIXTEEN_LANES
namespace sixteen
{
inline constexpr int kWide = 16;

using Wide = float __attribute__((vector_size(64)));
using WideInt = int __attribute__((vector_size(64)));

PLN_LANES_INLINE Wide splat(float x) { return Wide{} + x; }
PLN_LANES_INLINE WideInt splatInt(int x) { return WideInt{} + x; }
PLN_LANES_INLINE Wide load(const float* p)
{
    Wide v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
PLN_LANES_INLINE void store(float* p, Wide v) { std::memcpy(p, &v, sizeof v); }

// As in the other builds: the first argument wins over NaN, as with std::min and std::max.
PLN_LANES_INLINE Wide minOf(Wide a, Wide b) { return reinterpret_cast<Wide>(_mm512_min_ps(reinterpret_cast<__m512>(b), reinterpret_cast<__m512>(a))); }
PLN_LANES_INLINE Wide maxOf(Wide a, Wide b) { return reinterpret_cast<Wide>(_mm512_max_ps(reinterpret_cast<__m512>(b), reinterpret_cast<__m512>(a))); }
PLN_LANES_INLINE Wide sqrtOf(Wide a) { return reinterpret_cast<Wide>(_mm512_sqrt_ps(reinterpret_cast<__m512>(a))); }
PLN_LANES_INLINE Wide select(WideInt mask, Wide yes, Wide no) { return mask != 0 ? yes : no; }
PLN_LANES_INLINE WideInt truncateToInt(Wide x) { return __builtin_convertvector(x, WideInt); }
PLN_LANES_INLINE Wide toFloat(WideInt x) { return __builtin_convertvector(x, Wide); }

PLN_LANES_INLINE int lane0(WideInt x) { return x[0]; }
PLN_LANES_INLINE bool allOf(WideInt mask) { return _mm512_movepi32_mask(reinterpret_cast<__m512i>(mask)) == 0xffff; }
PLN_LANES_INLINE WideInt laneNumbers() { return WideInt{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}; }

// Lane k is base[index[k]].
PLN_LANES_INLINE Wide gather(const float* base, WideInt index)
{
    return reinterpret_cast<Wide>(_mm512_i32gather_ps(reinterpret_cast<__m512i>(index), base, 4));
}

// `count` floats (a few dozen at most) from `from` to `to`.
PLN_LANES_INLINE void copyFloats(float* to, const float* from, int count)
{
    // Written out in sixteens and eights, so the compiler keeps it here rather than calling the
    // library.
    int n = 0;
    for (; n + kWide <= count; n += kWide)
        store(to + n, load(from + n));
    if (n + eight::kWide <= count)
    {
        eight::store(to + n, eight::load(from + n));
        n += eight::kWide;
    }
    for (; n < count; ++n)
        to[n] = from[n];
}

// Lanes 0..7 and 8..15 as the wide build's vectors.
PLN_LANES_INLINE eight::Wide lowHalf(Wide x) { return __builtin_shufflevector(x, x, 0, 1, 2, 3, 4, 5, 6, 7); }
PLN_LANES_INLINE eight::Wide highHalf(Wide x) { return __builtin_shufflevector(x, x, 8, 9, 10, 11, 12, 13, 14, 15); }
PLN_LANES_INLINE eight::WideInt lowHalf(WideInt x) { return __builtin_shufflevector(x, x, 0, 1, 2, 3, 4, 5, 6, 7); }
PLN_LANES_INLINE eight::WideInt highHalf(WideInt x) { return __builtin_shufflevector(x, x, 8, 9, 10, 11, 12, 13, 14, 15); }
PLN_LANES_INLINE Wide joinHalves(eight::Wide lo, eight::Wide hi)
{
    return __builtin_shufflevector(lo, hi, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
}

// As the wide build's gatherTwo, sixteen at once: sixteen neighbouring values of each array are
// read and each lane picks its own, when all lanes' indices lie within three below and twelve
// above lane 0's (the arrays are padded for that); else the wide build's reading, half by half.
PLN_LANES_INLINE void gatherTwo(const float* pairs, const float* firsts, const float* seconds, WideInt index, Wide& first,
                          Wide& second)
{
    const int lowest = index[0] - 3;
    const __m512i offset = reinterpret_cast<__m512i>(index - lowest);
    if (_mm512_test_epi32_mask(offset, _mm512_set1_epi32(~15)) == 0) [[likely]]
    {
        first = reinterpret_cast<Wide>(_mm512_permutexvar_ps(offset, _mm512_loadu_ps(firsts + lowest + 3)));
        second = reinterpret_cast<Wide>(_mm512_permutexvar_ps(offset, _mm512_loadu_ps(seconds + lowest + 3)));
        return;
    }
    eight::Wide firstLow, secondLow, firstHigh, secondHigh;
    eight::gatherTwo(pairs, firsts, seconds, lowHalf(index), firstLow, secondLow);
    eight::gatherTwo(pairs, firsts, seconds, highHalf(index), firstHigh, secondHigh);
    first = joinHalves(firstLow, firstHigh);
    second = joinHalves(secondLow, secondHigh);
}
} // namespace sixteen
#endif
} // namespace tvq::HWY_NAMESPACE

#endif // PLN_GROUP_LANES_TOGGLE
