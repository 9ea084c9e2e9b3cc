/*
 * Feeds a processor bad host values and reports whether its output stays finite and what level it
 * ends at. The whole walk is first laid out as a list of steps, one per block, and then played in
 * a single render, where the beforeBlock hook runs each step's action just ahead of its block.
 * Afterwards the output is matched back to the steps by sample position, so a fault can be named
 * by the value that caused it.
 */
#include "support/BrokenHostValues.h"

#include "support/ExpectedAssertions.h"
#include "support/Signals.h"

#include <cmath>
#include <limits>

namespace cskl::test
{
BrokenHostValues BrokenHostValues::all()
{
    constexpr auto nan = std::numeric_limits<float>::quiet_NaN();
    constexpr auto inf = std::numeric_limits<float>::infinity();
    // 1.0e300 is finite, so it passes an isfinite check, yet it lies far beyond the range of a
    // float.
    return { { nan, inf, -inf, 2.0f, -1.0f },
             { std::numeric_limits<double>::quiet_NaN(), (double) inf, (double) -inf, 1.0e300 } };
}

namespace
{
// One block of the walk: what is sent before it, and whether its output is checked.
struct Step
{
    juce::String what;
    std::function<void()> send;
    bool checked = true;
};
} // namespace

BrokenHostValuesResult walkBrokenHostValues (ProcessorRenderer& host,
                                             const std::vector<juce::AudioProcessorParameter*>& parameters,
                                             int blockSize, const BrokenHostValues& values, bool checkBrokenBlocks)
{
    std::vector<Step> steps;
    auto& transport = host.playHead.state;
    transport.playing = true;
    transport.ppq = 3.0;
    double goodPpq = 0.0;
    float valueBefore = 0.0f;
    // For example, 512 samples at 48000 Hz last 0.01067 s, which is 0.0213 quarter notes at two
    // per second.
    const double quartersPerBlock = blockSize / host.playHead.sampleRate * 2.0; // at 120 bpm

    // Each broken value takes four blocks, so the 4 times of all(), tried as position and tempo,
    // take 32 blocks, and each parameter adds 5 * 4 = 20.
    auto addWalk = [&] (const juce::String& what, std::function<void()> breakIt, std::function<void()> mendIt)
    {
        steps.push_back ({ "the normal block before " + what, {}, true });
        steps.push_back ({ what, std::move (breakIt), checkBrokenBlocks });
        steps.push_back ({ "the first block after " + what, std::move (mendIt), true });
        steps.push_back ({ "the second block after " + what, {}, true });
    };

    for (double bad : values.times)
        for (bool tempo : { false, true })
            addWalk ((tempo ? "a play-head tempo of " : "a play-head position of ") + juce::String (bad),
                     [&transport, &goodPpq, bad, tempo]
                     {
                         // Saved when the step runs, not when the list is built, because the
                         // position changes during the render. One shared variable is enough,
                         // since each walk is mended before the next one breaks anything.
                         goodPpq = transport.ppq;
                         (tempo ? transport.bpm : transport.ppq) = bad;
                     },
                     [&transport, &goodPpq, quartersPerBlock]
                     {
                         // Puts the position where one normal block would have taken it. Both
                         // fields are set whichever was broken, as a bad tempo may have spoiled
                         // the position too.
                         transport.ppq = goodPpq + quartersPerBlock;
                         transport.bpm = 120.0;
                     });

    for (auto* parameter : parameters)
        for (float bad : values.parameterValues)
            addWalk (parameter->getName (64) + " set to " + juce::String (bad),
                     [parameter, bad, &valueBefore]
                     {
                         valueBefore = parameter->getValue();
                         parameter->setValueNotifyingHost (bad);
                     },
                     [parameter, &valueBefore] { parameter->setValueNotifyingHost (valueBefore); });

    host.beforeBlock = [&steps, blockSize] (std::int64_t start, int)
    {
        // Relies on the fixed block plan: with blocks of 512, start 1024 gives step 2. Steps
        // without an action hold an empty function, which must not be called.
        const auto index = (size_t) (start / blockSize);
        if (index < steps.size() && steps[index].send)
            steps[index].send();
    };

    const ExpectedAssertions rangeChecks { normalisedValueChecks() };
    const int length = (int) steps.size() * blockSize;
    const auto out = host.render ({ noise (length, 3, 0.5f), noise (length, 4, 0.5f) }, BlockPlan::fixed (blockSize));
    // The hook refers to the local steps, so it must not outlive this call.
    host.beforeBlock = nullptr;

    BrokenHostValuesResult result;
    for (size_t c = 0; c < out.size() && result.firstFault.empty(); ++c)
        for (int i = 0; i < length; ++i)
        {
            const auto& step = steps[(size_t) (i / blockSize)];
            if (step.checked && ! std::isfinite (out[c][(size_t) i]))
            {
                result.firstFault = "channel " + std::to_string (c) + " sample " + std::to_string (i)
                                  + " is not finite, in " + step.what.toStdString();
                break;
            }
        }
    // The last two blocks follow the final mend, so their level shows whether sound came back.
    if (! out.empty())
        result.lastBlocksRms = rms (out[0].data() + length - 2 * blockSize, 2 * blockSize);
    return result;
}
} // namespace cskl::test
