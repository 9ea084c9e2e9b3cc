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
