#pragma once

#include "conformance/Subject.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <tuple>
#include <vector>

namespace cskl::conformance
{
using Channels = std::vector<std::vector<float>>;
using Values = std::vector<float>;

// The sample rates and block sizes every product must render at.
const std::vector<double>& sampleRates();
const std::vector<int>& blockSizes();

// Normalised values of parameters, as the host sees them.
Values valuesOf (const std::vector<juce::AudioProcessorParameter*>&);

// Every parameter to a random value, written as host automation.
void randomise (const std::vector<juce::AudioProcessorParameter*>&, juce::Random&);

// Which product parameters (in golden order) differ, by name, or success when all are equal: to
// the last bit, except that a switch compares by whether it is on (JUCE keeps whatever value a
// host sent to a switch).
// Parameters named in ignoring are not compared.
::testing::AssertionResult sameValues (const std::vector<juce::AudioProcessorParameter*>&, const Values& expected,
                                       const std::vector<juce::String>& ignoring = {});

// The parameters (by ID) whose values after a program say nothing about that program: those the
// program leaves as they were. A mirror parameter follows the loaded sound as far as the sound
// reaches (its text is "-" beyond it), so within that reach, as `loaded` shows it after the
// program and a run of its message thread, it counts as set.
std::vector<juce::String> notSetByProgram (const Product&, const std::vector<juce::AudioProcessorParameter*>& loaded);

// Every parameter but the random triggers to a random value, written as host automation; the
// triggers go to rest (a trigger held on goes on changing the sound). A program that reaches the
// host only partly shows against it, and sound or state comparisons stay meaningful.
void scramble (const Product&, const std::vector<juce::AudioProcessorParameter*>&, juce::Random&);

// What program `index` sets: the values of an instance that chose it on this, the message thread
// (after a run of the message loop where mirrors follow the loaded sound), and the parameters
// that say nothing about it.
struct ProgramValues
{
    Values values;
    std::vector<juce::String> ignoring;
};
ProgramValues programValues (const Product&, juce::AudioProcessor& reference,
                             const std::vector<juce::AudioProcessorParameter*>& referenceParameters, int index);

juce::MemoryBlock stateOf (juce::AudioProcessor&);
void restore (juce::AudioProcessor&, const juce::MemoryBlock&);

// A processor as a host keeps it while a project is open: loaded, prepared, and called with blocks
// now and then, which is when the format wrappers pass parameter changes between plug-in and host.
class RunningProcessor
{
public:
    explicit RunningProcessor (const Subject&);
    ~RunningProcessor();

    bool loaded() const noexcept { return processor != nullptr; }
    juce::AudioProcessor& operator*() const { return *processor; }
    juce::AudioProcessor* operator->() const { return processor.get(); }

    // The product's parameters in golden order.
    const std::vector<juce::AudioProcessorParameter*>& parameters() const { return productParameterList; }
    Values values() const { return valuesOf (productParameterList); }
    juce::MemoryBlock state() const { return stateOf (*processor); }

    // One block of silence.
    void tick();

    // Sets random values as a host does and lets them land: JUCE's VST3 host passes them back to
    // the plug-in at its next timer tick, and on a loaded machine that can come after whatever the
    // test does next.
    void scramble (const Product&, juce::Random&);

    // Blocks and the message loop until the parameters hold a program's values, as a host sees
    // them, or two seconds have passed; true when they do.
    bool awaitValues (const ProgramValues&);

private:
    std::unique_ptr<juce::AudioProcessor> processor;
    std::vector<juce::AudioProcessorParameter*> productParameterList;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
};

// Runs blocks and the message loop until the plug-in's state has left `before` (or a second has
// passed) and then held still for a while: a program or value that lands a moment later (from
// the plug-in's message thread, or passed back by the host) has landed.
void awaitSteadyState (RunningProcessor&, const juce::MemoryBlock& before);

// Full-scale noise on each channel, a different sequence per channel.
Channels noise (int numChannels, int numSamples, std::uint32_t seed);
Channels silence (int numChannels, int numSamples);
Channels concatenated (const Channels& first, const Channels& second);
Channels slice (const Channels&, int start, int length);

// No NaN, infinity or subnormal anywhere; the failure names the channel and sample.
::testing::AssertionResult clean (const Channels&);

double rmsOf (const Channels&);

// Null (with a recorded failure) when the subject cannot be created.
std::unique_ptr<juce::AudioProcessor> createChecked (const Subject&);

// The fixture of checks that run once per subject at every sample rate.
class SubjectAtRateTest : public ::testing::TestWithParam<std::tuple<Subject, double>>
{
protected:
    const Subject& subject() const { return std::get<0> (GetParam()); }
    const Product& product() const { return *std::get<0> (GetParam()).product; }
    double rate() const { return std::get<1> (GetParam()); }
};

// The fixture of checks that run once per subject, sample rate and block size.
class SubjectAtRateAndBlockTest : public ::testing::TestWithParam<std::tuple<Subject, double, int>>
{
protected:
    const Subject& subject() const { return std::get<0> (GetParam()); }
    double rate() const { return std::get<1> (GetParam()); }
    int block() const { return std::get<2> (GetParam()); }
};

std::string printSubjectRateAndBlock (const ::testing::TestParamInfo<std::tuple<Subject, double, int>>&);

std::string printSubjectAndRate (const ::testing::TestParamInfo<std::tuple<Subject, double>>&);

// Index of the first sample where two signals differ from the given index on, or -1.
int firstDifference (const std::vector<float>& actual, const std::vector<float>& expected, int from);

// The fixture of every check that runs once per subject.
class SubjectTest : public ::testing::TestWithParam<Subject>
{
protected:
    const Subject& subject() const { return GetParam(); }
    const Product& product() const { return *GetParam().product; }
};
} // namespace cskl::conformance
