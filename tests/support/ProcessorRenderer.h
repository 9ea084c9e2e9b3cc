#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace cskl::test
{
// What the fake host transport reports.
struct TransportState
{
    bool hasPosition = true; // false: the play head answers with no position at all
    double bpm = 120.0;
    int numerator = 4;
    int denominator = 4;
    double ppq = 0.0;
    bool playing = false;
};

// A play head that a test drives: the renderer advances it after every block while playing.
class FakePlayHead final : public juce::AudioPlayHead
{
public:
    TransportState state;
    double sampleRate = 48000.0;
    std::int64_t samplePosition = 0;

    juce::Optional<PositionInfo> getPosition() const override;
    void advance (int numSamples);
};

// How a render is cut into blocks: a fixed size, random sizes in [minSize, maxSize], or a list of
// sizes used in turn (which may hold empty blocks).
struct BlockPlan
{
    int minSize = 512;
    int maxSize = 512;
    std::uint32_t seed = 1;
    std::vector<int> sizes {};

    static BlockPlan fixed (int size) { return { size, size, 1 }; }
    static BlockPlan random (int minSize, int maxSize, std::uint32_t seed) { return { minSize, maxSize, seed }; }
    static BlockPlan cycling (std::vector<int> sizes);
};

// Drives a processor the way a host does: sets the bus layout, prepares it and feeds it blocks.
class ProcessorRenderer
{
public:
    ProcessorRenderer (juce::AudioProcessor& processor, double sampleRate, int maxBlockSize,
                       int inputChannels = 2, int outputChannels = 2);

    // False when the processor refused the bus layout (then nothing was prepared).
    bool layoutAccepted() const noexcept { return accepted; }

    // Renders the given input channels (missing ones are silence) and returns every output channel.
    // beforeBlock runs before each block (e.g. to automate parameters) with the block's start and size.
    std::vector<std::vector<float>> render (const std::vector<std::vector<float>>& input, const BlockPlan& plan,
                                            bool bypassed = false);

    // Heap calls made on the rendering thread inside processBlock during the last render.
    std::size_t allocationsInLastRender() const noexcept { return allocations; }

    std::function<void (std::int64_t startSample, int blockSize)> beforeBlock;
    FakePlayHead playHead;

private:
    juce::AudioProcessor& processor;
    double sampleRate;
    int maxBlockSize, numInputs, numOutputs;
    bool accepted = false;
    std::size_t allocations = 0;
};

// Convenience: a stereo (or mono) signal as a list of channels.
std::vector<std::vector<float>> channels (const std::vector<float>& left, const std::vector<float>& right);
} // namespace cskl::test
