#pragma once

#include <cmath>

// What a host's play head reports is outside input like any other: nothing in the plug-in formats
// keeps a host from reporting NaN, infinity or nonsense for a block. A fact that fails these checks
// counts as not reported for that block, so the code that schedules from it falls back to its
// defaults instead of converting a NaN or a huge position to an integer.
namespace cskl
{
// Far beyond any song (about 200 days at 300 bpm) yet small enough for every integer beat, bar
// and sample count derived from it.
constexpr double largestSongQuarters = 1.0e8;
constexpr double largestSongSeconds = 1.0e8;
constexpr double largestTempo = 10000.0;
constexpr int largestSignaturePart = 1024;

inline bool isUsableTempo (double bpm) noexcept
{
    return std::isfinite (bpm) && bpm > 0.0 && bpm <= largestTempo;
}

inline bool isUsableQuarters (double quarters) noexcept
{
    return std::isfinite (quarters) && std::abs (quarters) <= largestSongQuarters;
}

inline bool isUsableSeconds (double seconds) noexcept
{
    return std::isfinite (seconds) && std::abs (seconds) <= largestSongSeconds;
}

inline bool isUsableSignature (int numerator, int denominator) noexcept
{
    return numerator >= 1 && numerator <= largestSignaturePart && denominator >= 1
        && denominator <= largestSignaturePart;
}
} // namespace cskl
