#include "pellonar/engine/CatmullRom.h"
#include "pellonar/engine/DirectivityTable.h"
#include "pellonar/engine/DopplerLine.h"

#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace
{

// The four-sample read against the plain ring read it replaces: a ring of the nominal length,
// written one sample at a time and read right after each write. Delays drift slowly (the fast
// path), jump about (lanes that round up differently) and fall under 3 samples (slots the block's
// own pushes have refilled), and the ring wraps many times.
TEST(DopplerLine, ReadsExactlyWhatARingReadSampleBySampleGives)
{
    constexpr int kNominal = 256;
    constexpr int kBlock = 32;
    tvq::DopplerLine line;
    line.allocate(kNominal, kBlock);
    std::vector<float> ring(kNominal, 0.0f);
    int ringWrite = 0;

    std::mt19937 random(3u);
    std::uniform_real_distribution<float> anywhere(1.0f, static_cast<float>(kNominal) - 4.0f);
    const std::vector<float> input = cskl::test::noise(kBlock * 400, 5u);
    float drift = 40.0f;
    for (int block = 0; block < 400; ++block)
    {
        const float* x = input.data() + block * kBlock;
        std::vector<float> delays(kBlock), expected(kBlock);
        for (int n = 0; n < kBlock; ++n)
        {
            const int kind = block % 4;
            drift += 0.021f;
            if (drift > 200.0f)
                drift = 5.0f;
            delays[static_cast<std::size_t>(n)] = kind == 0 ? drift : (kind == 1 ? anywhere(random) : (kind == 2 ? 1.0f + 2.5f * (n % 5) / 4.0f : std::floor(drift)));
            ring[static_cast<std::size_t>(ringWrite)] = x[n];
            ringWrite = (ringWrite + 1) % kNominal;
            expected[static_cast<std::size_t>(n)] = pln::readCatmullRom(ring.data(), kNominal - 1, ringWrite, delays[static_cast<std::size_t>(n)]);
        }
        const int write = line.writeIndex();
        line.push(x, kBlock);
        for (int n = 0; n < kBlock; n += tvq::kLanes)
        {
            const tvq::Lanes got = line.read(write + n + 1, tvq::loadLanes(delays.data() + n));
            for (int k = 0; k < tvq::kLanes; ++k)
                ASSERT_EQ(got[k], expected[static_cast<std::size_t>(n + k)]) << block << " " << n + k << " delay " << delays[static_cast<std::size_t>(n + k)];
        }
    }
}

TEST(DirectivityTable, FourCosinesReadAsOneAtATime)
{
    tvq::DirectivityTable table;
    for (int i = 0; i <= tvq::DirectivityTable::kSteps; ++i)
        table.entries[static_cast<std::size_t>(i)] = static_cast<float>(0.6 + 0.4 * std::pow(i / 256.0, 1.3));
    table.seal();
    for (double c = -1.2; c <= 1.2; c += 1e-4)
    {
        const float cf = static_cast<float>(c);
        const tvq::Lanes cosines{cf, -cf, 0.5f * cf, std::nanf("")};
        const tvq::Lanes got = table.at(tvq::DirectivityTable::place(cosines));
        for (int k = 0; k < tvq::kLanes; ++k)
            ASSERT_EQ(got[k], table.at(cosines[k])) << cosines[k];
    }
}

} // namespace
