#pragma once

#include <cmath>
#include <vector>

// What the Marquene Lauvrin benchmarks share: 48 kHz stereo, 512-sample host blocks, and one
// second of two sines as the music.
namespace lauvrin::bench
{
inline constexpr double kRate = 48000.0;
inline constexpr int kHostBlock = 512;
inline constexpr int kLength = 48000 / kHostBlock * kHostBlock;

struct Music
{
    std::vector<float> left, right;

    Music() : left(static_cast<std::size_t>(kLength)), right(left.size())
    {
        for (std::size_t n = 0; n < left.size(); ++n)
        {
            left[n] = 0.4f * std::sin(0.05f * static_cast<float>(n));
            right[n] = 0.4f * std::sin(0.031f * static_cast<float>(n));
        }
    }
};
} // namespace lauvrin::bench
