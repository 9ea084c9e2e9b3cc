// Every vector build of the engine this machine runs (Highway's targets: AVX-512, AVX2, SSE4, ...)
// gives the same samples, bit for bit, as the baseline build: each module alone with its controls
// moving, and the whole two-rack engine.
#include "ReferenceRendering.h"
#include "support/HighwayTargets.h"

#include "pellonar/engine/ChainOrder.h"
#include "pellonar/engine/Engine.h"
#include "pellonar/engine/HostTime.h"
#include "pellonar/engine/ModuleHead.h"
#include "pellonar/engine/Moment.h"
#include "pellonar/engine/Rack.h"
#include "pellonar/engine/Settings.h"

#include <gtest/gtest.h>

#include <hwy/targets.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{

using pln::reference::sameBits;
using pln::reference::Stereo;

// Noise and sines with a held level, silence and a loud burst: every branch of the saturators.
Stereo varied(int length)
{
    Stereo s = pln::reference::noiseAndSine(length, 48000.0, 0.3f, 0.4f, 77u);
    // With the 48000 samples the tests pass, a part is 8000 samples: the held level covers 8000 to
    // 11999, the silence 16000 to 19999 and the burst 24000 to 25999.
    const int part = length / 6;
    for (int n = part; n < part + part / 2; ++n)
        s.left[static_cast<std::size_t>(n)] = s.right[static_cast<std::size_t>(n)] = 0.6f;
    for (int n = 2 * part; n < 2 * part + part / 2; ++n)
        s.left[static_cast<std::size_t>(n)] = s.right[static_cast<std::size_t>(n)] = 0.0f;
    for (int n = 3 * part; n < 3 * part + part / 4; ++n)
    {
        // The channels get opposite signs here, so the burst is not the same on both sides.
        s.left[static_cast<std::size_t>(n)] *= 40.0f;
        s.right[static_cast<std::size_t>(n)] *= -40.0f;
    }
    return s;
}

// One module fully on in calls of 1 to 64 samples, its choices switching and kaputt moving.
Stereo renderModule(int module, const Stereo& input, std::vector<float>& displays)
{
    // A new rack for each render, so no state is carried over from one build to the next.
    auto rack = std::make_unique<pln::Rack>();
    rack->prepare(48000.0);
    Stereo out = input;
    pln::Settings settings;
    pln::Moment moment;
    moment.bpm = 120.0f;
    moment.seed = 4242;
    displays.clear();
    int call = 0;
    for (int start = 0; start < input.size(); ++call)
    {
        // Every fourth call has 32 samples, the others 1 to 64: calls 1, 2 and 3 take 30, 59 and
        // 25. The size depends on the call number alone, so every build gets the same cuts; the
        // minimum shortens the last call to what is left.
        const int n = std::min(call % 4 == 0 ? 32 : 1 + (call * 29) % 64, input.size() - start);
        // 48000 samples take roughly 1470 calls, enough for all three choices to come up and for 0
        // and 1 to come round again.
        const int choice = (call / 300) % 3;
        settings.tapeAge = choice;
        settings.tapeDrive = 0.9f;
        settings.squashType = choice;
        settings.squashAmount = 0.8f;
        settings.phaseType = choice % 2;
        settings.filterType = choice;
        settings.echoStereo = choice;
        settings.echoRepeats = 0.7f;
        settings.spaceType = choice;
        settings.spaceMix = 0.6f;
        settings.panShape = choice;
        settings.panWidth = 1.0f;
        settings.rotorSpeed = choice == 1 ? 2 : choice;
        settings.rotorDrive = 0.8f;
        // Kaputt flips every 100 calls and the choices every 300, so each choice is rendered both
        // with and without it.
        moment.kaputt = call % 200 < 100 ? 0.0f : 0.6f;
        const auto at = static_cast<std::size_t>(start);
        rack->run(module, settings, out.left.data() + at, out.right.data() + at, n, moment, 1.0f, 1.0f);
        moment.seconds += n / 48000.0;
        // Two quarters a second, which has to agree with the 120 bpm set above.
        moment.ppq += n / 48000.0 * 2.0;
        // One value per call, taken after the run, so the displays are compared over the whole
        // render and not just at its end.
        displays.push_back(rack->heads[module]->display);
        start += n;
    }
    return out;
}

// The engine with every module on in both sounds, two chain orders at morph 0.5, host blocks of
// 480 samples.
Stereo renderEngine(const Stereo& input)
{
    pln::Settings settings;
    for (const auto field : pln::kModuleSwitch)
        settings.*field = true;
    settings.morph = 0.5f;
    // Copied after the switches and the morph are set, so both sounds have every module on.
    pln::Settings other = settings;
    other.order = 40319;
    other.spaceType = 2;
    other.echoTime = 3;
    auto engine = std::make_unique<pln::Engine>();
    // Offered in slot 0, so the parameters are sound A and this one is B. At morph 0.5 the rack
    // weight is smoothstep(0.5) = 0.5, and both racks are heard equally.
    engine->offerOther(other, 0, true);
    engine->prepare(48000.0, 480, settings);
    pln::HostTime time;
    time.tempoKnown = true;
    time.bpm = 120.0;
    time.ppqKnown = true;
    time.playing = true;
    Stereo out = input;
    // Whole blocks only: 48000 samples make exactly 100. A shorter remainder would stay in the
    // output as unprocessed input.
    for (int start = 0; start + 480 <= input.size(); start += 480)
    {
        float* channels[2] = {out.left.data() + start, out.right.data() + start};
        engine->processBlock(channels, 2, 480, 2, 2, settings, time);
        time.ppq += 480 / 48000.0 * 2.0;
    }
    return out;
}

std::string targetName(std::int64_t target)
{
    return hwy::TargetName(target);
}

} // namespace

TEST(EveryTarget, EachModuleGivesTheBaselineSamplesInEveryBuild)
{
    const auto targets = cskl::test::runnableTargets();
    const Stereo input = varied(48000);
    for (int module = 0; module < pln::kModuleCount; ++module)
    {
        std::vector<float> baselineDisplays;
        Stereo baseline;
        {
            // The last target in the list serves as the baseline. The braces end this choice
            // before the loop below makes its own.
            const cskl::test::ScopedTarget choice(targets.back());
            baseline = renderModule(module, input, baselineDisplays);
        }
        // Checked first, because a baseline with NaNs could still match the other builds bit for
        // bit.
        ASSERT_TRUE(pln::reference::allFinite(baseline)) << "module " << module;
        // Stops before the last target, which is the baseline itself. With a single runnable
        // target nothing is compared and only the finite check counts.
        for (std::size_t t = 0; t + 1 < targets.size(); ++t)
        {
            const cskl::test::ScopedTarget choice(targets[t]);
            std::vector<float> displays;
            const Stereo out = renderModule(module, input, displays);
            EXPECT_TRUE(sameBits(out.left, baseline.left) && sameBits(out.right, baseline.right))
                << "module " << module << ", " << targetName(targets[t]) << " against " << targetName(targets.back());
            EXPECT_TRUE(sameBits(displays, baselineDisplays)) << "module " << module << ", " << targetName(targets[t]);
        }
    }
}

TEST(EveryTarget, TheTwoRackEngineGivesTheBaselineSamplesInEveryBuild)
{
    const auto targets = cskl::test::runnableTargets();
    const Stereo input = varied(48000);
    Stereo baseline;
    {
        const cskl::test::ScopedTarget choice(targets.back());
        // The engine is created and prepared inside this call, so its setup runs under the chosen
        // target as well as its rendering.
        baseline = renderEngine(input);
    }
    ASSERT_TRUE(pln::reference::allFinite(baseline));
    for (std::size_t t = 0; t + 1 < targets.size(); ++t)
    {
        const cskl::test::ScopedTarget choice(targets[t]);
        const Stereo out = renderEngine(input);
        EXPECT_TRUE(sameBits(out.left, baseline.left) && sameBits(out.right, baseline.right))
            << targetName(targets[t]) << " against " << targetName(targets.back());
    }
}
