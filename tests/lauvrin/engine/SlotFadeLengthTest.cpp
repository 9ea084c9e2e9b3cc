// A slot muted or unmuted through a value change blends between its input and its output with a
// gain that moves by 1 / (0.02 × rate) per sample: the blend ends after exactly 20 ms of samples.

#include "UnitRig.h"

#include "lauvrin/engine/Engine.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
// The blend per sample while the gain walks from `from` to `to` in steps of 1 / (0.02 × rate),
// never past it: dry + (wet − dry) × gain, the gain moved first.
std::vector<float> blend(float from, float to, float dry, float wet, double rate, int samples)
{
    const auto step = static_cast<float>(1.0 / (0.02 * rate));
    std::vector<float> out;
    for (float g = from; static_cast<int>(out.size()) < samples;)
    {
        g = to > g ? std::min(g + step, to) : std::max(g - step, to);
        out.push_back(dry + (wet - dry) * g);
    }
    return out;
}

TEST(SlotFadeLength, MutingAndUnmutingBlendOverExactlyTwentyMilliseconds)
{
    for (const double rate : { 44100.0, 96000.0 })
    {
        auto engine = std::make_unique<mqe::Engine>();
        engine->sampleRate = rate;
        for (auto& chain : engine->chains)
            chain.prepare(rate);
        // A crusher at four bits taking every sample, fully wet: a steady 0.3 comes out as 0.25.
        mqe::Patch patch;
        patch.count = 1;
        patch.slots[0] = { 1, 0, { 0.0f, 0.0f, 1.0f, 0.0f }, false };
        engine->switchTo(patch, 0.0f, 0.0f);
        const mqe::FxContext context = lvtest::context(120.0, false, 0.0, rate);
        const float in[32] = { 0.3f, 0.3f, 0.3f, 0.3f, 0.3f, 0.3f, 0.3f, 0.3f, 0.3f, 0.3f, 0.3f, 0.3f, 0.3f, 0.3f, 0.3f, 0.3f,
                               0.3f, 0.3f, 0.3f, 0.3f, 0.3f, 0.3f, 0.3f, 0.3f, 0.3f, 0.3f, 0.3f, 0.3f, 0.3f, 0.3f, 0.3f, 0.3f };
        const auto render = [&](int samples) {
            std::vector<float> out;
            for (int done = 0; done < samples; done += 32)
            {
                float l[32] {}, r[32] {};
                for (auto& chain : engine->chains)
                    chain.process(in, in, l, r, 32, context);
                out.insert(out.end(), l, l + 32);
            }
            return out;
        };
        ASSERT_EQ(render(64).back(), 0.25f);

        const int length = static_cast<int>(rate * 0.02) + 64;
        for (const bool silent : { true, false })
        {
            patch.slots[0].silent = silent;
            engine->applyMutation(patch, 0.1f);
            const auto out = render(length);
            const auto expected = blend(silent ? 1.0f : 0.0f, silent ? 0.0f : 1.0f, 0.3f, 0.25f, rate, length);
            const float settled = silent ? 0.3f : 0.25f;
            int heard = 0;
            for (int i = 0; i < length; ++i)
            {
                const auto k = static_cast<std::size_t>(i);
                ASSERT_NEAR(out[k], expected[k], 1e-7f) << (silent ? "muting" : "unmuting") << " at " << rate << " Hz, sample " << i;
                heard += expected[k] != settled ? 1 : 0;
            }
            // 20 ms of samples, give or take the last step of the float walk.
            EXPECT_NEAR(heard, rate * 0.02, 1.0);
        }
    }
}
} // namespace
