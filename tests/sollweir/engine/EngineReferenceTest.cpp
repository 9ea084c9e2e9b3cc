// The engine against its plain transcription (EngineReference.h): the same input, the same seed
// and the same settings must give the same samples and the same display frames, at a rate near
// 44.1 kHz and at 96 kHz, with the tide held at rest (depth 0) and moving.

#include "EngineReference.h"

#include "sollweir/engine/Engine.h"

#include "support/Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace
{
using Settings = slw::reference::Settings;

struct Case
{
    const char* what;
    Settings first, second; // the second half of the render runs on `second`
    bool stereo;
    double seconds = 1.5;
};

// Noise, a near-silent stretch (the gate closes, the hiss fades) and a sine sweep.
std::vector<float> input(double rate, double seconds, std::uint32_t seed, float scale)
{
    const double unit = seconds / 1.5 * rate;
    const int a = static_cast<int>(0.4 * unit), b = static_cast<int>(0.25 * unit), c = static_cast<int>(0.85 * unit);
    auto signal = cskl::test::noise(a, seed, 0.35f * scale);
    const auto quiet = cskl::test::noise(b, seed + 1, 0.003f);
    const auto sweep = cskl::test::sweep(c, 30.0, 18000.0, rate, 0.5f * scale);
    signal.insert(signal.end(), quiet.begin(), quiet.end());
    signal.insert(signal.end(), sweep.begin(), sweep.end());
    return signal;
}

slw::Engine::Settings toEngine(const Settings& s)
{
    slw::Engine::Settings e;
    e.rate = s.rate;
    e.damp = s.damp;
    e.depth = s.depth;
    e.lpg = s.lpg;
    e.mix = s.mix;
    e.volume = s.volume;
    return e;
}

// The largest difference between the engine and the reference, over samples and frames.
struct Comparison
{
    float samples = 0.0f, frames = 0.0f;
    std::size_t engineFrames = 0, referenceFrames = 0;
};

Comparison compare(const Case& c, double rate, std::uint32_t seed)
{
    std::vector<float> left = input(rate, c.seconds, 11u, 1.0f), right = input(rate, c.seconds, 29u, 0.7f);
    const int n = static_cast<int>(left.size());
    auto refLeft = left, refRight = right;

    slw::Engine engine;
    engine.seed = seed;
    engine.settings = toEngine(c.first);
    engine.prepare(rate);

    slw::reference::Engine reference;
    reference.seed = seed;
    reference.settings = c.first;
    reference.prepare(rate);

    std::vector<slw::Engine::Frame> frames;
    slw::Engine::Frame buffer[256];
    // Uneven blocks, so block edges fall everywhere in the tide's and the filters' rhythms.
    const int sizes[] = { 512, 97, 300, 1, 64 };
    for (int start = 0, k = 0; start < n; ++k)
    {
        const int count = std::min(sizes[k % 5], n - start);
        const Settings& s = start < n / 2 ? c.first : c.second;
        engine.settings = toEngine(s);
        reference.settings = s;
        float* channels[2] = { left.data() + start, right.data() + start };
        engine.process(channels, c.stereo ? 2 : 1, count, c.stereo ? 2 : 1);
        reference.process(refLeft.data() + start, c.stereo ? refRight.data() + start : nullptr, count);
        for (int got; (got = engine.readFrames(buffer, 256)) > 0;)
            frames.insert(frames.end(), buffer, buffer + got);
        start += count;
    }

    Comparison result;
    for (int i = 0; i < n; ++i)
    {
        result.samples = std::max(result.samples, std::abs(left[(size_t) i] - refLeft[(size_t) i]));
        if (c.stereo)
            result.samples = std::max(result.samples, std::abs(right[(size_t) i] - refRight[(size_t) i]));
    }
    result.engineFrames = frames.size();
    result.referenceFrames = reference.frames.size();
    for (std::size_t i = 0; i < std::min(frames.size(), reference.frames.size()); ++i)
    {
        const auto& e = frames[i];
        const auto& r = reference.frames[i];
        result.frames = std::max({ result.frames, std::abs(e.target - r.target), std::abs(e.tide - r.tide),
                                   std::abs(e.gate - r.gate) });
    }
    return result;
}

const Case cases[] = {
    { "tide at rest (depth 0)", { 0.22f, 0.18f, 0.0f, 0.5f, 1.0f, 0.5f }, { 0.22f, 0.18f, 0.0f, 0.5f, 1.0f, 0.5f }, true },
    { "defaults", {}, {}, true },
    { "fast and bare, then slow and damped", { 0.9f, 0.0f, 0.7f, 0.0f, 0.6f, 0.8f }, { 0.1f, 1.0f, 1.0f, 1.0f, 1.0f, 0.3f }, true },
    // Holds between their floor and their cap: first set by the drawn length, then by the damping.
    { "held events", { 0.55f, 0.0f, 1.0f, 0.6f, 1.0f, 0.5f }, { 0.55f, 0.35f, 1.0f, 0.6f, 1.0f, 0.5f }, true, 4.0 },
    { "mono, gate wide, half mix", { 0.6f, 0.4f, 1.0f, 1.0f, 0.5f, 0.5f }, { 0.6f, 0.4f, 0.3f, 0.2f, 0.0f, 0.65f }, false },
};
} // namespace

// The two models do the same single-precision operations in the same order, so they agree to the
// last bit in practice; the bound leaves room for a compiler's contraction of a multiply-add.
TEST(SollweirEngineReference, SamplesAndFramesFollowTheReference)
{
    constexpr float sampleTolerance = 1.0e-6f, frameTolerance = 1.0e-6f;
    for (double rate : { 44100.0, 96000.0 })
        for (const auto& c : cases)
        {
            const auto result = compare(c, rate, 0x2545F491u);
            const std::string where = std::string(c.what) + " at " + std::to_string(static_cast<int>(rate)) + " Hz";
            EXPECT_LE(result.samples, sampleTolerance) << where;
            EXPECT_LE(result.frames, frameTolerance) << where;
            EXPECT_EQ(result.engineFrames, result.referenceFrames) << where;
            EXPECT_GT(result.referenceFrames, 100u) << where;
        }
}
