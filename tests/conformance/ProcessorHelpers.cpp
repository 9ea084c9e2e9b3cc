/*
 * Puts processors into known conditions and measures what comes back: parameter values, saved
 * state and blocks of samples. Parameter lists are matched by index with the golden identity's
 * list, so they must be in that order, and null marks a parameter that was not found. A program is
 * checked by taking its values from a reference instance with programValues() and waiting in
 * RunningProcessor::awaitValues() until the running one holds them. As values can land late, the
 * waiting functions alternate blocks with runs of the message loop, and all of them give up after
 * a fixed number of rounds.
 */
#include "conformance/ProcessorHelpers.h"

#include "conformance/MessagePump.h"

#include "support/Signals.h"

#include <algorithm>
#include <cmath>

namespace cskl::conformance
{
const std::vector<double>& sampleRates()
{
    static const std::vector<double> rates { 22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 192000.0 };
    return rates;
}

const std::vector<int>& blockSizes()
{
    // 1 and 17 are there beside the powers of two to catch code that assumes a minimum or an even
    // block length.
    static const std::vector<int> sizes { 1, 17, 32, 64, 128, 256, 512, 1024, 4096 };
    return sizes;
}

Values valuesOf (const std::vector<juce::AudioProcessorParameter*>& parameters)
{
    Values values;
    // A missing parameter still takes a place, as 0, so that every later value keeps its index.
    for (auto* p : parameters)
        values.push_back (p != nullptr ? p->getValue() : 0.0f);
    return values;
}

void randomise (const std::vector<juce::AudioProcessorParameter*>& parameters, juce::Random& random)
{
    for (auto* p : parameters)
        if (p != nullptr)
            p->setValueNotifyingHost (random.nextFloat());
}

::testing::AssertionResult sameValues (const std::vector<juce::AudioProcessorParameter*>& parameters, const Values& expected,
                                       const std::vector<juce::String>& ignoring)
{
    const auto& golden = goldenIdentity().parameters;
    // Parameters are looked up by index in the golden list. For a switch, 0.7 against 1.0 is
    // equal, as both are on; for any other kind it is a difference. Past the end of the golden
    // list the comparison is exact.
    auto same = [&golden, &ignoring] (size_t i, float a, float b)
    {
        if (i < golden.size() && std::find (ignoring.begin(), ignoring.end(), golden[i].id) != ignoring.end())
            return true;
        return i < golden.size() && golden[i].kind == "bool" ? (a >= 0.5f) == (b >= 0.5f) : a == b;
    };
    juce::StringArray differences;
    // Stops at the shorter list, so a difference in length is not reported. Nine decimals keep
    // neighbouring floats near 1, about 0.00000006 apart, from printing alike.
    for (size_t i = 0; i < parameters.size() && i < expected.size(); ++i)
        if (parameters[i] != nullptr && ! same (i, parameters[i]->getValue(), expected[i]))
            differences.add (parameters[i]->getName (64) + " is " + juce::String (parameters[i]->getValue(), 9)
                             + " instead of " + juce::String (expected[i], 9));
    if (differences.isEmpty())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << differences.joinIntoString ("; ");
}

namespace
{
bool contains (const std::vector<juce::String>& ids, const juce::String& id)
{
    return std::find (ids.begin(), ids.end(), id) != ids.end();
}
} // namespace

std::vector<juce::String> notSetByProgram (const Product& product, const std::vector<juce::AudioProcessorParameter*>& loaded)
{
    const auto& golden = goldenIdentity().parameters;
    std::vector<juce::String> ids;
    for (size_t i = 0; i < golden.size(); ++i)
    {
        const auto& id = golden[i].id;
        // A list that is too short, or a null entry, counts as out of reach, so a mirror that
        // cannot be read is ignored and not compared.
        const bool mirrorInReach = contains (product.mirrorParameters, id) && i < loaded.size() && loaded[i] != nullptr
                                   && loaded[i]->getCurrentValueAsText() != "-";
        // Only parameters that programs keep are candidates. One that is also a mirror showing "-"
        // is returned; one showing a value is not, and gets compared.
        if (contains (product.keptByPrograms, id) && ! mirrorInReach)
            ids.push_back (id);
    }
    return ids;
}

void scramble (const Product& product, const std::vector<juce::AudioProcessorParameter*>& parameters, juce::Random& random)
{
    const auto& golden = goldenIdentity().parameters;
    // Triggers and null entries draw no random number, so the values for a given seed depend on
    // which parameters those are.
    for (size_t i = 0; i < parameters.size() && i < golden.size(); ++i)
        if (parameters[i] != nullptr)
            parameters[i]->setValueNotifyingHost (contains (product.randomTriggers, golden[i].id) ? 0.0f : random.nextFloat());
}

ProgramValues programValues (const Product& product, juce::AudioProcessor& reference,
                             const std::vector<juce::AudioProcessorParameter*>& referenceParameters, int index)
{
    // Changes the reference instance, which stays on this program afterwards.
    reference.setCurrentProgram (index);
    // Must come before the values are read: mirrors are updated through the message loop and would
    // still show the previous program.
    if (! product.mirrorParameters.empty())
        pumpMessages (200);
    return { valuesOf (referenceParameters), notSetByProgram (product, referenceParameters) };
}

juce::MemoryBlock stateOf (juce::AudioProcessor& processor)
{
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    return state;
}

void restore (juce::AudioProcessor& processor, const juce::MemoryBlock& state)
{
    processor.setStateInformation (state.getData(), (int) state.getSize());
}

Channels noise (int numChannels, int numSamples, std::uint32_t seed)
{
    Channels channels;
    // Channel 0 uses the seed itself, channel 1 the seed plus 7919, and so on: the channels
    // differ, yet the same arguments give the same noise.
    for (int c = 0; c < numChannels; ++c)
        channels.push_back (cskl::test::noise (numSamples, seed + 7919u * (std::uint32_t) c));
    return channels;
}

Channels silence (int numChannels, int numSamples)
{
    return Channels ((size_t) numChannels, std::vector<float> ((size_t) numSamples, 0.0f));
}

Channels concatenated (const Channels& first, const Channels& second)
{
    // The first signal decides the number of channels: extra ones in the second are dropped, and a
    // channel the second lacks keeps its old length.
    Channels joined = first;
    for (size_t c = 0; c < joined.size() && c < second.size(); ++c)
        joined[c].insert (joined[c].end(), second[c].begin(), second[c].end());
    return joined;
}

Channels slice (const Channels& channels, int start, int length)
{
    Channels sliced;
    for (auto& channel : channels)
    {
        // Both ends are clamped to the channel. Of 100 samples, start 90 and length 20 give the
        // last 10. A negative start becomes 0 without shortening the length: start -5 and length
        // 10 give samples 0 to 9.
        const auto from = std::min (channel.size(), (size_t) std::max (0, start));
        const auto to = std::min (channel.size(), from + (size_t) std::max (0, length));
        sliced.emplace_back (channel.begin() + (std::ptrdiff_t) from, channel.begin() + (std::ptrdiff_t) to);
    }
    return sliced;
}

::testing::AssertionResult clean (const Channels& channels)
{
    for (size_t c = 0; c < channels.size(); ++c)
        for (size_t i = 0; i < channels[c].size(); ++i)
        {
            const float x = channels[c][i];
            if (! std::isfinite (x))
                return ::testing::AssertionFailure() << "channel " << c << " sample " << i << " is " << x;
            if (std::fpclassify (x) == FP_SUBNORMAL)
                return ::testing::AssertionFailure() << "channel " << c << " sample " << i << " is subnormal (" << x << ")";
        }
    return ::testing::AssertionSuccess();
}

double rmsOf (const Channels& channels)
{
    // All channels are pooled into one figure: one at a constant 1 beside a silent one of equal
    // length gives the root of 0.5, about 0.707. No samples at all give 0, not a division by zero.
    double sum = 0.0;
    size_t count = 0;
    for (auto& channel : channels)
    {
        for (float x : channel)
            sum += (double) x * x;
        count += channel.size();
    }
    return count > 0 ? std::sqrt (sum / (double) count) : 0.0;
}

std::string printSubjectAndRate (const ::testing::TestParamInfo<std::tuple<Subject, double>>& info)
{
    const auto& [subject, rate] = info.param;
    // The rate loses its fraction, as googletest allows no dot in a name: 44100.0 becomes
    // "44100Hz".
    return printSubject ({ subject, info.index }) + "_" + std::to_string ((int) rate) + "Hz";
}

std::string printSubjectRateAndBlock (const ::testing::TestParamInfo<std::tuple<Subject, double, int>>& info)
{
    const auto& [subject, rate, block] = info.param;
    return printSubject ({ subject, info.index }) + "_" + std::to_string ((int) rate) + "Hz_" + std::to_string (block);
}

int firstDifference (const std::vector<float>& actual, const std::vector<float>& expected, int from)
{
    // Runs to the end of the longer signal, so a missing sample counts as a difference: 10 samples
    // against the same 10 and two more give 10. NaN differs from everything, itself included.
    const int length = (int) std::max (actual.size(), expected.size());
    for (int i = std::max (0, from); i < length; ++i)
    {
        const bool bothHaveIt = i < (int) actual.size() && i < (int) expected.size();
        if (! bothHaveIt || actual[(size_t) i] != expected[(size_t) i])
            return i;
    }
    return -1;
}

RunningProcessor::RunningProcessor (const Subject& subject) : processor (createChecked (subject))
{
    if (processor == nullptr)
        return;
    productParameterList = productParameters (subject, *processor);
    // prepareToPlay() does not itself record the rate and block size that a processor's getters
    // return. A hosted plug-in instance takes care of that; a processor created directly has to be
    // told first.
    if (dynamic_cast<juce::AudioPluginInstance*> (processor.get()) == nullptr)
        processor->setRateAndBufferSizeDetails (48000.0, 256);
    processor->prepareToPlay (48000.0, 256);
    // processBlock() works in place, so the buffer needs room for the inputs or the outputs,
    // whichever are more.
    buffer.setSize (std::max (processor->getTotalNumInputChannels(), processor->getTotalNumOutputChannels()), 256);
    tick();
}

RunningProcessor::~RunningProcessor()
{
    if (processor != nullptr)
        processor->releaseResources();
}

void RunningProcessor::tick()
{
    // The buffer still holds the last block's output, which would otherwise be fed back in as
    // input. Needs a loaded processor.
    buffer.clear();
    processor->processBlock (buffer, midi);
}

void RunningProcessor::scramble (const Product& product, juce::Random& random)
{
    // The qualified name reaches the free function, which this method hides. The block before the
    // message loop hands the new values over, and the one after it picks up what the loop passed
    // back.
    cskl::conformance::scramble (product, productParameterList, random);
    tick();
    pumpMessages (50);
    tick();
}

bool RunningProcessor::awaitValues (const ProgramValues& program)
{
    // 200 rounds of 10 ms make the two seconds. Values are compared before each round, so a match
    // costs no block, and once more at the end for what landed in the last round.
    for (int wait = 0; wait < 200; ++wait)
    {
        if (sameValues (productParameterList, program.values, program.ignoring))
            return true;
        tick();
        pumpMessages (10);
    }
    return static_cast<bool> (sameValues (productParameterList, program.values, program.ignoring));
}

void awaitSteadyState (RunningProcessor& processor, const juce::MemoryBlock& before)
{
    // `before` must be a state saved ahead of the change being awaited. If the change leaves the
    // state as it was, this runs its full 100 rounds of 10 ms.
    for (int wait = 0; wait < 100 && processor.state() == before; ++wait)
    {
        processor.tick();
        pumpMessages (10);
    }
    auto last = processor.state();
    // Ten equal states in a row, about 100 ms, count as settled; any change starts the count
    // again. A state that keeps changing ends the loop after 100 rounds, and the caller is not
    // told.
    for (int steady = 0, wait = 0; steady < 10 && wait < 100; ++wait)
    {
        processor.tick();
        pumpMessages (10);
        auto now = processor.state();
        steady = now == last ? steady + 1 : 0;
        last = std::move (now);
    }
}

std::unique_ptr<juce::AudioProcessor> createChecked (const Subject& subject)
{
    auto processor = subject.create();
    // Does not stop the test, so callers have to check for null themselves, as RunningProcessor
    // does.
    EXPECT_NE (processor, nullptr);
    return processor;
}
} // namespace cskl::conformance
