/*
 * Checks the engine through its own calls, without the reference model: repeatable tides, delay
 * times, frame timing, channel routing, the dry path, finite output and absence of allocations.
 * Rig sets seed and settings before prepare() and then renders in place, so a test that needs the
 * input afterwards copies it first. drain() empties the frame ring, and correlationPeak() measures
 * the delay by matching output against that saved input. Where equality is asked for it is exact,
 * down to the last bit of the samples.
 */
#include "sollweir/engine/Engine.h"

#include "common/DenormalGuard.h"
#include "support/AllocationGuard.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace
{
using Channels = std::vector<std::vector<float>>;

struct Rig
{
    // The default seed 0 draws a fresh tide at every prepare(), so tests that need repeatable
    // output pass a nonzero seed.
    explicit Rig(double sampleRate, std::uint32_t seed = 0, slw::Engine::Settings settings = {})
        : engine(std::make_unique<slw::Engine>())
    {
        engine->seed = seed;
        engine->settings = settings;
        engine->prepare(sampleRate);
    }

    // Renders in place through the engine in blocks of blockSize (the last one may be shorter).
    void render(Channels& audio, int runningChannels, int blockSize = 512)
    {
        // Stays in force until render() returns, so it covers every block.
        const cskl::ScopedDenormalGuard denormals;
        // Needs at least one channel, and all channels as long as the first, whose length drives
        // the loop.
        const int length = (int) audio[0].size();
        std::vector<float*> pointers(audio.size());
        for (int start = 0; start < length; start += blockSize)
        {
            const int n = std::min(blockSize, length - start);
            for (size_t c = 0; c < audio.size(); ++c)
                pointers[c] = audio[c].data() + start;
            // The buffer count comes from audio and may exceed runningChannels, which is how the
            // mono and no-channel cases are made.
            engine->process(pointers.data(), (int) audio.size(), n, runningChannels);
        }
    }

    std::unique_ptr<slw::Engine> engine; // large: on the heap
};

// The second side gets its own seed, so left and right differ and swapped or copied channels would
// show.
Channels stereoNoise(int length, std::uint32_t seed, float amp = 0.5f)
{
    return { cskl::test::noise(length, seed, amp), cskl::test::noise(length, seed + 7, amp) };
}

// Reads until the ring is empty and so removes what it returns; a second call gives only frames
// published since.
std::vector<slw::Engine::Frame> drain(slw::Engine& engine)
{
    std::vector<slw::Engine::Frame> frames;
    slw::Engine::Frame buffer[256];
    while (const int n = engine.readFrames(buffer, 256))
        frames.insert(frames.end(), buffer, buffer + n);
    return frames;
}

bool sameFrame(const slw::Engine::Frame& a, const slw::Engine::Frame& b)
{
    return a.target == b.target && a.tide == b.tide && a.gate == b.gate;
}

// The caller keeps from - lag at 0 or above and from + length within both signals. The sum is not
// normalised, which is enough for comparing lags over the same output window.
double correlationAt(const std::vector<float>& input, const std::vector<float>& output, int from, int length, int lag)
{
    double sum = 0.0;
    for (int i = from; i < from + length; ++i)
        sum += (double) output[(size_t) i] * (double) input[(size_t) (i - lag)];
    return sum;
}

// The lag (0..maxLag, in samples with a parabola through the top three) at which output and input
// correlate most, over [from, from + length).
double correlationPeak(const std::vector<float>& input, const std::vector<float>& output, int from, int length, int maxLag)
{
    // The search covers 1 to maxLag - 1, so that best - 1 and best + 1 stay within 0 to maxLag for
    // the parabola. It follows that from must be at least maxLag.
    int best = 1;
    double bestValue = correlationAt(input, output, from, length, best);
    for (int lag = 2; lag < maxLag; ++lag)
        if (const double value = correlationAt(input, output, from, length, lag); value > bestValue)
        {
            best = lag;
            bestValue = value;
        }
    const double before = correlationAt(input, output, from, length, best - 1);
    const double top = correlationAt(input, output, from, length, best);
    const double after = correlationAt(input, output, from, length, best + 1);
    const double curvature = before - 2.0 * top + after;
    // With values 6, 10, 8 the curvature is -6 and the offset 0.5 * (6 - 8) / -6 = 0.17, towards
    // the larger neighbour. Without a true maximum the whole lag is returned, which also avoids
    // dividing by zero.
    return best + (curvature < 0.0 ? 0.5 * (before - after) / curvature : 0.0);
}

TEST(SollweirEngine, TheSameSeedGivesTheSameBitsAndAnotherSeedAnotherTide)
{
    const auto input = stereoNoise(96000, 11);
    auto render = [&input](std::uint32_t seed, int blockSize)
    {
        Rig rig(48000.0, seed);
        auto audio = input;
        rig.render(audio, 2, blockSize);
        // Two seconds make 200 frames, well below what the ring holds, so reading once at the end
        // loses none.
        return std::make_pair(audio, drain(*rig.engine));
    };

    const auto [first, firstFrames] = render(12345, 512);
    const auto [again, againFrames] = render(12345, 77); // block size plays no part
    const auto [other, otherFrames] = render(54321, 512);

    EXPECT_EQ(first, again);
    ASSERT_EQ(firstFrames.size(), againFrames.size());
    EXPECT_TRUE(std::equal(firstFrames.begin(), firstFrames.end(), againFrames.begin(), sameFrame));
    EXPECT_NE(first, other);
}

TEST(SollweirEngine, SeedZeroDrawsAFreshTideAtEveryPrepare)
{
    const auto input = stereoNoise(48000, 3);
    Rig rig(48000.0, 0);
    auto a = input;
    rig.render(a, 2);
    // Same engine, same input: only the call to prepare() lies between the two renders.
    rig.engine->prepare(48000.0);
    auto b = input;
    rig.render(b, 2);
    EXPECT_NE(a, b);
}

// At depth 0 the tide stays at rest, so the line delays by its rest delay of 10 ms plus the group
// delay of its band-limiting filters (about 0.1 ms), the same all the time.
TEST(SollweirEngine, DepthZeroHoldsTheRestDelayOfTenMilliseconds)
{
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
    {
        slw::Engine::Settings settings;
        settings.depth = 0.0f;
        settings.lpg = 1.0f;
        settings.rate = 1.0f; // many events: the tide would move if depth let it
        const int length = (int) (rate * 4.0);
        Rig rig(rate, 99, settings);
        auto audio = stereoNoise(length, 5);
        const auto input = audio;
        rig.render(audio, 2);

        // 441, 480 and 960 samples at the three rates.
        const int restDelay = (int) std::lround(0.01 * rate);
        // Allows 0.15 ms above the rest delay, or 7.2 samples at 48 kHz.
        const double filterDelay = 0.00015 * rate;
        const int window = (int) (rate * 0.25);
        // The window starts 200 samples beyond the longest lag searched, so every lag reads valid
        // input and the delay line has already filled.
        const double first = correlationPeak(input[0], audio[0], 2 * restDelay + 200, window, 2 * restDelay);
        EXPECT_GE(first, restDelay) << rate << " Hz";
        EXPECT_LE(first, restDelay + filterDelay) << rate << " Hz";
        // Later windows are held to the first measurement within a quarter of a sample, which
        // catches slow drift that the wider bounds above would let through.
        for (int from = 2 * restDelay + 200 + window; from + window < length; from += window)
            EXPECT_NEAR(correlationPeak(input[0], audio[0], from, window, 2 * restDelay), first, 0.25) << rate << " Hz at " << from;

        for (const auto& frame : drain(*rig.engine))
        {
            // Exact zero is right here: the depth weight is 0, so nothing but 0 ever enters the
            // tide's smoothing.
            ASSERT_EQ(frame.target, 0.0f);
            ASSERT_EQ(frame.tide, 0.0f);
        }
    }
}

TEST(SollweirEngine, FullDepthMovesTheDelay)
{
    slw::Engine::Settings settings;
    settings.rate = 0.6f;
    settings.damp = 0.0f;
    settings.lpg = 1.0f;
    Rig rig(48000.0, 4242, settings);
    const int length = 48000 * 8;
    auto audio = stereoNoise(length, 9);
    const auto input = audio;
    rig.render(audio, 2);

    double lowest = 1.0e9, highest = 0.0;
    // The windows are 50 ms long, short enough to follow a moving delay. They start at 6000
    // because lags up to 5000 are searched, just past the longest delay of 100 ms (4800 samples).
    for (int from = 6000; from + 2400 < length; from += 2400)
    {
        const double lag = correlationPeak(input[0], audio[0], from, 2400, 5000);
        lowest = std::min(lowest, lag);
        highest = std::max(highest, lag);
    }
    // The rest delay is 480 samples, so both bounds leave a margin around it and a line that
    // stands still fails.
    EXPECT_LT(lowest, 470);  // squeezed below the rest delay
    EXPECT_GT(highest, 600); // and stretched above it
}

TEST(SollweirEngine, PublishesAFrameEveryTenMilliseconds)
{
    struct Case
    {
        double rate;
        int interval;
    };
    for (const auto& c : { Case{ 48000.0, 480 }, Case{ 44100.0, 441 }, Case{ 8000.0, 80 }, Case{ 192000.0, 1920 } })
    {
        Rig rig(c.rate, 1);
        EXPECT_EQ(rig.engine->getFrameInterval(), c.interval);
        // Seeded anew for each rate, so the four rates see the same run of block lengths.
        std::mt19937 random(7);
        int rendered = 0;
        size_t frames = 0;
        for (int block = 0; block < 300; ++block)
        {
            // Zero is included on purpose of the count below: an empty block must not publish a
            // frame or shift the rhythm.
            const int n = std::uniform_int_distribution<int>(0, 700)(random);
            // Made one sample longer and then cut, so the noise generator is never asked for an
            // empty signal.
            auto audio = stereoNoise(n + 1, (std::uint32_t) block + 1);
            for (auto& channel : audio)
                channel.resize((size_t) n);
            if (n > 0)
                rig.render(audio, 2, n);
            rendered += n;
            // Totals are compared after every block, so a frame that comes early or late fails at
            // once. At 48 kHz, 480 samples give 479 / 480 + 1 = 1 frame and 481 give 2.
            frames += drain(*rig.engine).size();
            // The first sample publishes, then every interval-th one.
            ASSERT_EQ(frames, rendered == 0 ? 0u : (size_t) ((rendered - 1) / c.interval + 1)) << c.rate << " Hz";
        }
    }
}

// A reader that stops reading loses the newest frames, not the oldest: the ring keeps the 1023
// frames that were waiting first.
TEST(SollweirEngine, TheFrameRingKeepsTheOldest1023Frames)
{
    const auto input = stereoNoise(48000 * 25, 21); // 2500 frames
    // Equal seeds and equal input make both engines publish the same frames; only the reading
    // differs.
    Rig reading(48000.0, 77);
    Rig idle(48000.0, 77);

    std::vector<slw::Engine::Frame> everyFrame;
    auto a = input;
    std::vector<float*> pointers(2);
    // Each block brings 10 frames and is drained straight away, so this ring never fills and the
    // list is complete.
    for (int start = 0; start < (int) a[0].size(); start += 4800)
    {
        auto block = Channels{ std::vector<float>(a[0].begin() + start, a[0].begin() + start + 4800),
                               std::vector<float>(a[1].begin() + start, a[1].begin() + start + 4800) };
        reading.render(block, 2);
        const auto frames = drain(*reading.engine);
        everyFrame.insert(everyFrame.end(), frames.begin(), frames.end());
    }
    ASSERT_EQ(everyFrame.size(), 2500u);

    auto b = input;
    idle.render(b, 2);
    const auto kept = drain(*idle.engine);
    ASSERT_EQ(kept.size(), 1023u);
    EXPECT_TRUE(std::equal(kept.begin(), kept.end(), everyFrame.begin(), sameFrame));

    // Once read, the ring takes new frames again.
    auto more = stereoNoise(4800, 3);
    // The long render ended on a whole number of intervals, so 4800 more samples bring exactly 10
    // frames.
    idle.render(more, 2);
    EXPECT_EQ(drain(*idle.engine).size(), 10u);
}

TEST(SollweirEngine, MonoInputFeedingAStereoOutputGivesTheSameSignalOnBothSides)
{
    Rig rig(48000.0, 5);
    const int length = 48000 * 2;
    // The second buffer starts at a constant 0.25, so it can only match the first if the engine
    // overwrites it.
    Channels audio{ cskl::test::noise(length, 8, 0.5f), std::vector<float>((size_t) length, 0.25f) };
    rig.render(audio, 1);
    EXPECT_EQ(audio[0], audio[1]);
    // Two silent sides would be equal too, so the signal must also have some level.
    EXPECT_GT(cskl::test::rms(audio[0].data(), length), 0.01);
}

// Both lines of a stereo engine tick together; fed the same signal they give exactly what one line
// alone gives.
TEST(SollweirEngine, StereoLinesFedTheSameSignalMatchAMonoLineBitForBit)
{
    const auto signal = cskl::test::noise(48000 * 3, 17, 0.7f);
    // Same seed for both rigs, so tide and hiss agree and only the channel count differs.
    Rig stereo(48000.0, 23);
    Rig mono(48000.0, 23);
    Channels both{ signal, signal };
    Channels one{ signal, std::vector<float>(signal.size(), 0.0f) };
    stereo.render(both, 2, 300);
    mono.render(one, 1, 300);
    EXPECT_EQ(both[0], one[0]);
    EXPECT_EQ(both[1], one[0]);
}

TEST(SollweirEngine, NoRunningChannelClearsEveryOutput)
{
    Rig rig(48000.0, 5);
    // Starts from noise, so zeros at the end must have been written by the engine.
    auto audio = stereoNoise(512, 4);
    rig.render(audio, 0);
    EXPECT_EQ(cskl::test::peak(audio[0].data(), 512), 0.0f);
    EXPECT_EQ(cskl::test::peak(audio[1].data(), 512), 0.0f);
}

// With mix 0 only the dry signal is heard, scaled by the volume's gain 4 v^2.
TEST(SollweirEngine, MixZeroGivesTheDryInputTimesTheVolumeGain)
{
    for (const float volume : { 0.0f, 0.25f, 0.5f, 1.0f })
    {
        slw::Engine::Settings settings;
        settings.mix = 0.0f;
        settings.volume = volume;
        Rig rig(48000.0, 3, settings);
        auto audio = stereoNoise(9600, 12);
        const auto input = audio;
        rig.render(audio, 2);
        // These volumes give gains of 0, 0.25, 1 and 4. Scaling by them is exact in a float, so
        // the comparison can ask for equality.
        const float gain = 4.0f * volume * volume;
        for (size_t c = 0; c < 2; ++c)
            for (size_t i = 0; i < audio[c].size(); i += 97)
                ASSERT_EQ(audio[c][i], gain * input[c][i]) << "volume " << volume;
        EXPECT_FALSE(drain(*rig.engine).empty()); // the engine still runs
    }
}

// Sixty seconds of loud noise at every sample rate a host may use, with the settings moving every
// block, give only finite, non-subnormal output.
TEST(SollweirEngine, SixtySecondsOfNoiseStayFiniteFrom8To192kHz)
{
    for (const double rate : { 8000.0, 22050.0, 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        Rig rig(rate, 31);
        std::mt19937 random(13);
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        const int block = 1024;
        // A remainder shorter than a block is dropped: at 48 kHz 2812 blocks run, half a block
        // short of the minute.
        const int blocks = (int) (rate * 60.0) / block;
        // Only the shape matters; the loop refills the samples before each render.
        auto audio = stereoNoise(block, 1, 1.0f);
        for (int b = 0; b < blocks; ++b)
        {
            // New settings arrive on every 16th block, about every 0.34 s at 48 kHz. Braces
            // evaluate the six draws from left to right, so each member gets the same value on
            // every run.
            if (b % 16 == 0)
                rig.engine->settings = { unit(random), unit(random), unit(random), unit(random), unit(random), unit(random) };
            for (auto& channel : audio)
                for (auto& s : channel)
                    s = 2.0f * unit(random) - 1.0f;
            rig.render(audio, 2, block);
            for (const auto& channel : audio)
            {
                ASSERT_TRUE(cskl::test::allFinite(channel.data(), block)) << rate << " Hz, block " << b;
                ASSERT_FALSE(cskl::test::anySubnormal(channel.data(), block)) << rate << " Hz, block " << b;
            }
        }
    }
}

TEST(SollweirEngine, ProcessingAndReadingFramesNeverAllocate)
{
    // Engine, audio and pointers are allocated before the guard starts counting.
    Rig rig(48000.0, 8);
    auto audio = stereoNoise(48000, 2);
    std::vector<float*> pointers{ audio[0].data(), audio[1].data() };
    slw::Engine::Frame frames[256];

    const cskl::test::AllocationGuard guard;
    for (int start = 0; start + 480 <= 48000; start += 480)
    {
        float* block[2] = { pointers[0] + start, pointers[1] + start };
        rig.engine->settings.rate = (float) start / 48000.0f;
        // Calls process() directly because Rig::render() builds a vector of pointers, which would
        // count as an allocation. Blocks alternate between two running channels and one, so
        // switching is covered too, while the rate climbs from 0 to 0.99.
        rig.engine->process(block, 2, 480, start % 960 == 0 ? 2 : 1);
        // Reads into the fixed array instead of drain(), whose growing vector would allocate.
        rig.engine->readFrames(frames, 256);
    }
    rig.engine->reset();
    EXPECT_EQ(guard.allocations(), 0u);
}
} // namespace
