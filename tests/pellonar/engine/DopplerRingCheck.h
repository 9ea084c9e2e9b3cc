#pragma once

#include "pellonar/engine/CatmullRom.h"
#include "pellonar/engine/DopplerLine.h"

#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace tvqtest
{

// The Doppler line's reads of `kWidth` samples at a time against the plain ring read they replace:
// a ring of the nominal length, written one sample at a time and read right after each write,
// against a line that takes 32 samples at a time. `read(line, writeAfterFirst, delays, out)` reads
// kWidth samples. By block, the delays drift slowly up or down (plain loads), jump about (lanes
// that round up differently), fall under 3 samples (slots the block's own pushes have refilled),
// sit on whole samples, or alternate across one whole sample; the ring wraps many times.
template <int kWidth, typename Read>
void checkRingReads(Read read, int blocks, unsigned seed)
{
    constexpr int kNominal = 256;
    constexpr int kBlock = 32;
    tvq::DopplerLine line;
    line.allocate(kNominal, kBlock);
    std::vector<float> ring(kNominal, 0.0f);
    int ringWrite = 0;

    std::mt19937 random(seed);
    std::uniform_real_distribution<float> anywhere(1.0f, static_cast<float>(kNominal) - 4.0f);
    const std::vector<float> input = cskl::test::noise(kBlock * blocks, seed + 2u);
    float drift = 40.0f;
    for (int block = 0; block < blocks; ++block)
    {
        const float* x = input.data() + block * kBlock;
        std::vector<float> delays(kBlock), expected(kBlock);
        const int kind = block % 6;
        for (int n = 0; n < kBlock; ++n)
        {
            drift += kind == 5 ? -0.07f : 0.021f;
            if (drift > 200.0f || drift < 4.5f)
                drift = drift > 200.0f ? 5.0f : 190.0f;
            const float jump = n % 8 == 3 ? drift + 1.0f : drift - 1.0f;
            delays[static_cast<std::size_t>(n)] =
                kind == 0 || kind == 5
                    ? drift
                    : (kind == 1 ? anywhere(random)
                                 : (kind == 2 ? 1.0f + 2.5f * (n % 5) / 4.0f : (kind == 3 ? std::floor(drift) : jump)));
            ring[static_cast<std::size_t>(ringWrite)] = x[n];
            ringWrite = (ringWrite + 1) % kNominal;
            expected[static_cast<std::size_t>(n)] =
                pln::readCatmullRom(ring.data(), kNominal - 1, ringWrite, delays[static_cast<std::size_t>(n)]);
        }
        const int write = line.writeIndex();
        line.push(x, kBlock);
        for (int n = 0; n < kBlock; n += kWidth)
        {
            float got[kWidth];
            read(line, write + n + 1, delays.data() + n, got);
            for (int k = 0; k < kWidth; ++k)
                ASSERT_EQ(got[k], expected[static_cast<std::size_t>(n + k)])
                    << kWidth << "-sample reads, block " << block << " sample " << n + k << " delay "
                    << delays[static_cast<std::size_t>(n + k)];
        }
    }
}

} // namespace tvqtest
