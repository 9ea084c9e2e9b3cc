#pragma once

#include <cmath>

namespace cskl
{
// A host can hand over NaN or infinite samples (a broken plug-in upstream). One such sample would
// circulate for ever in recursive filters and delay lines, so block functions clean their input:
// a non-finite sample is heard as silence.
inline float finiteOrZero (float sample) noexcept
{
    return std::isfinite (sample) ? sample : 0.0f;
}

inline void zeroNonFinite (float* samples, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
        samples[i] = finiteOrZero (samples[i]);
}
} // namespace cskl
