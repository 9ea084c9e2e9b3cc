/*
 * Sends noise and sines through a loaded rack and the output stage, then checks the peak ceiling,
 * the limiter and loudness readings, the level with all slots muted, and the recovery after
 * non-finite samples. Each test builds a patch, gives it to a rig that prepares and loads the
 * engine, and renders two buffers in place, so the input is gone afterwards. The meters are read
 * from the rig's output stage once the last block is done.
 */
#include "UnitRig.h"

#include "lauvrin/engine/BlockRender.h"

#include <common/DenormalGuard.h>
#include <support/AllocationGuard.h>
#include <support/Signals.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace
{
using mqe::Patch;

// The engine and output stage as the block function drives them: the patch loaded at once on
// chain 0, then host blocks of 512 samples rendered in place.
struct BlockRig
{
    std::unique_ptr<mqe::Engine> engine = std::make_unique<mqe::Engine>();
    // One stage serves all blocks, so its state carries over block edges.
    mqe::OutputStage output;

    explicit BlockRig(const Patch& patch)
    {
        engine->sampleRate = lvtest::kRate;
        // All chains are prepared at the engine's rate before the patch is loaded into one of
        // them.
        for (auto& chain : engine->chains)
            chain.prepare(lvtest::kRate);
        engine->chains[0].load(patch, 0.0f);
        output.prepare(lvtest::kRate);
    }

    // The length comes from the left buffer, so the right one must be at least as long.
    void render(std::vector<float>& left, std::vector<float>& right, int block = 512)
    {
        const int length = static_cast<int>(left.size());
        for (int start = 0; start < length; start += block)
        {
            // The last block may be short: 96000 samples are 187 blocks of 512 and one of 256.
            const int n = std::min(block, length - start);
            // At 120 bpm and 48 kHz a beat lasts 24000 samples, so start / 24000 is the song
            // position in beats.
            mqe::renderBlock(*engine, output, left.data() + start, right.data() + start, left.data() + start,
                             right.data() + start, n, mqe::SongPosition { 120.0, start / 24000.0, true });
        }
    }
};

// The count doubles as the write index, so the slots keep the order of the list.
Patch patchOf(std::initializer_list<Patch::Slot> slots)
{
    Patch patch;
    for (const auto& slot : slots)
        patch.slots[patch.count++] = slot;
    return patch;
}

TEST(LauvrinOutput, NeverAboveTheCeilingAndNothingAllocates)
{
    cskl::ScopedDenormalGuard denormals;
    BlockRig rig(patchOf({ { 0, 0, { 1, 1, 1, 1 }, false }, { 12, 0, { 0.3f, 1, 1, 1 }, false }, { 6, 0, { 1, 0, 1, 1 }, false } }));
    const int length = 96000;
    auto left = cskl::test::noise(length, 1, 4.0f), right = cskl::test::noise(length, 2, 4.0f);
    // Created after the rig and the buffers, so that only allocations made while rendering count.
    cskl::test::AllocationGuard guard;
    rig.render(left, right);
    EXPECT_EQ(guard.allocations(), 0u);
    ASSERT_TRUE(cskl::test::allFinite(left.data(), length));
    EXPECT_LE(cskl::test::peak(left.data(), length), mqe::OutputStage::kCeiling);
    EXPECT_LE(cskl::test::peak(right.data(), length), mqe::OutputStage::kCeiling);
    EXPECT_LT(rig.output.limiterDb(), -1.0f) << "the limiter worked";
    EXPECT_GE(rig.output.limiterDb(), -60.0f);
}

TEST(LauvrinOutput, AnAllMutedRackKeepsTheInputLevel)
{
    BlockRig rig(patchOf({ { 0, 0, { 1, 1, 1, 1 }, true }, { 5, 4, { 1, 1, 1, 1 }, true }, { 6, 0, { 1, 0, 1, 1 }, true } }));
    const int length = 3 * 48000;
    auto left = cskl::test::sine(length, 1000.0, lvtest::kRate, 0.9f), right = left;
    rig.render(left, right);
    EXPECT_LE(cskl::test::peak(left.data(), length), mqe::OutputStage::kCeiling);
    // Measures the third second only, leaving the stage two seconds to settle.
    const double level = cskl::test::rms(left.data() + 2 * 48000, 48000);
    EXPECT_NEAR(20.0 * std::log10(level / (0.9 / std::sqrt(2.0))), 0.0, 0.2);
    EXPECT_NEAR(rig.output.loudnessDb(), 0.0f, 0.2f);
    EXPECT_NEAR(rig.output.rmsLevel(), level, 0.01);
}

TEST(LauvrinOutput, TheMatchPullsAQuietWetSignalUpByTwelveDecibelsAtMost)
{
    // A crusher at full mix and 4 bits on a quiet sine: most of it rounds to nothing.
    BlockRig rig(patchOf({ { 2, 0, { 0, 0, 0, 0 }, false }, { 4, 0, { 0, 1, 0, 0 }, false }, { 6, 0, { 0, 1, 0.5f, 0 }, false } }));
    const int length = 4 * 48000;
    auto left = cskl::test::sine(length, 8000.0, lvtest::kRate, 0.5f), right = left;
    rig.render(left, right);
    // The cap of 12 dB plus 0.05 dB of tolerance.
    EXPECT_LE(rig.output.loudnessDb(), 12.05f);
    EXPECT_GT(rig.output.loudnessDb(), 3.0f) << "a low pass at 250 Hz takes most of an 8 kHz sine away";
}

TEST(LauvrinOutput, AnInvalidSampleSilencesAndTheOutputRecovers)
{
    // Tremolo, ring modulator and a crusher taking a new hold every sample keep no signal state,
    // so only the output stage has to start over.
    BlockRig rig(patchOf({ { 4, 0, { 0.5f, 0.5f, 0.5f, 0.5f }, false }, { 8, 0, { 0.5f, 0, 0, 0 }, false }, { 1, 0, { 1, 0, 0, 0 }, false } }));
    const int length = 2 * 48000;
    auto left = cskl::test::sine(length, 440.0, lvtest::kRate, 0.5f), right = left;
    // Both bad samples fall in the host block that starts at 9728, one on each side.
    left[10000] = std::numeric_limits<float>::quiet_NaN();
    right[10001] = std::numeric_limits<float>::infinity();
    rig.render(left, right);
    ASSERT_TRUE(cskl::test::allFinite(left.data(), length));
    ASSERT_TRUE(cskl::test::allFinite(right.data(), length));
    EXPECT_EQ(left[10000], 0.0f);
    // The second half starts 38000 samples after the bad input, about 0.8 s.
    EXPECT_GT(cskl::test::rms(left.data() + 48000, 48000), 0.1) << "sound again after the stage started over";
}
} // namespace
