#pragma once

#if defined(__SSE__) || defined(__x86_64__) || defined(_M_X64)
 #include <xmmintrin.h>
 #define CASKEREL_DENORMALS_SSE 1
#elif defined(__aarch64__)
 #include <cstdint>
 #define CASKEREL_DENORMALS_ARM 1
#endif

namespace cskl
{
// Sets flush-to-zero and denormals-are-zero for the scope of a block function and restores the
// caller's mode on exit. Plain C++, so the JUCE-free engines and their tests can use it too.
class ScopedDenormalGuard
{
public:
    ScopedDenormalGuard() noexcept
    {
#if CASKEREL_DENORMALS_SSE
        saved = _mm_getcsr();
        _mm_setcsr (saved | flushToZero | denormalsAreZero);
#elif CASKEREL_DENORMALS_ARM
        asm volatile ("mrs %0, fpcr" : "=r"(saved));
        const std::uint64_t flushing = saved | (1ull << 24);
        asm volatile ("msr fpcr, %0" : : "r"(flushing));
#endif
    }

    ~ScopedDenormalGuard()
    {
#if CASKEREL_DENORMALS_SSE
        _mm_setcsr (saved);
#elif CASKEREL_DENORMALS_ARM
        asm volatile ("msr fpcr, %0" : : "r"(saved));
#endif
    }

    ScopedDenormalGuard (const ScopedDenormalGuard&) = delete;
    ScopedDenormalGuard& operator= (const ScopedDenormalGuard&) = delete;

#if CASKEREL_DENORMALS_SSE
    static constexpr unsigned int flushToZero = 0x8000;
    static constexpr unsigned int denormalsAreZero = 0x0040;

private:
    unsigned int saved = 0;
#elif CASKEREL_DENORMALS_ARM
private:
    std::uint64_t saved = 0;
#endif
};
} // namespace cskl
