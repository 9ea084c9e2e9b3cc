// The compressor against its plain reference (CompressorReference.h): light, heavy and full
// amounts, and a mix below 1.
#include "StageComparison.h"

namespace dvn::reference
{

TEST(DravenneCompressorReference, FollowsTheReferenceOverAmountsAndMixes)
{
    auto compressor = [](float amount, float mix) {
        Settings s;
        s.compressor = amount;
        s.compressorMix = mix;
        return s;
    };
    expectChainFollowsReference({ { "comp 0.2", compressor(0.2f, 1.0f) }, { "comp 0.6", compressor(0.6f, 1.0f) },
                                  { "comp 1", compressor(1.0f, 1.0f) }, { "comp 0.85 mix 0.4", compressor(0.85f, 0.4f) },
                                  { "comp 0.5 mono", compressor(0.5f, 1.0f), 1 } },
                                2.0e-5f, 0.05f);
}

} // namespace dvn::reference

namespace dvn::reference
{

// The meter's reading, the deepest envelope of each sub-block, follows the reference too.
TEST(DravenneCompressorReference, GainReductionReadingsFollowTheReference)
{
    for (double rate : { 44100.0, 96000.0 })
        for (float amount : { 0.3f, 1.0f })
        {
            Settings s;
            s.compressor = amount;
            s.compressorMix = 0.0f; // the reading does not depend on the mix
            const Stereo input = testInput(rate);
            std::vector<float> product, reference;
            renderChain(input, rate, s, 2, &product);
            renderReference(input, rate, s, 2, &reference);
            ASSERT_EQ(product.size(), reference.size());
            float worst = 0.0f, deepest = 0.0f;
            for (std::size_t i = 0; i < product.size(); ++i)
            {
                worst = std::max(worst, std::abs(product[i] - reference[i]));
                deepest = std::min(deepest, reference[i]);
            }
            EXPECT_LE(worst, 1.0e-4f) << amount << " at " << rateText(rate); // dB
            EXPECT_LT(deepest, -3.0f) << amount << " at " << rateText(rate);
        }
}

} // namespace dvn::reference
