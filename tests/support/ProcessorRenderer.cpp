/*
 * Drives an audio processor through whole signals on the calling thread, as a host would, and
 * counts the heap calls made while it processes. The constructor settles the bus layout, then
 * attaches the play head and prepares the processor; rendering makes sense only if that layout was
 * accepted. Each render cuts its input by a block plan, and for each block runs the hook,
 * processes under the allocation guard, copies the output and moves the play head on. A render
 * resets the allocation count but not the play head, so a second render continues from where the
 * transport stopped.
 */
#include "support/ProcessorRenderer.h"

#include "support/AllocationGuard.h"

#include <algorithm>
#include <random>

namespace cskl::test
{
juce::Optional<juce::AudioPlayHead::PositionInfo> FakePlayHead::getPosition() const
{
    if (! state.hasPosition)
        return {};
    PositionInfo info;
    info.setBpm (state.bpm);
    info.setTimeSignature (TimeSignature { state.numerator, state.denominator });
    info.setPpqPosition (state.ppq);
    info.setIsPlaying (state.playing);
    info.setTimeInSamples (samplePosition);
    info.setTimeInSeconds ((double) samplePosition / sampleRate);
    return info;
}

void FakePlayHead::advance (int numSamples)
{
    if (! state.playing)
        return;
    samplePosition += numSamples;
    // The tempo in force now applies to the whole block: 512 samples at 48000 Hz and 120 bpm add
    // 512 / 48000 * 2, about 0.0213 quarter notes.
    state.ppq += numSamples / sampleRate * state.bpm / 60.0;
}

BlockPlan BlockPlan::cycling (std::vector<int> sizes)
{
    // These are iterators into sizes, so they must be read before the list is moved into the plan;
    // for an empty list they are not dereferenced.
    const auto [smallest, largest] = std::minmax_element (sizes.begin(), sizes.end());
    jassert (! sizes.empty() && *largest > 0); // otherwise a render never ends
    BlockPlan plan { sizes.empty() ? 0 : *smallest, sizes.empty() ? 0 : *largest, 1 };
    plan.sizes = std::move (sizes);
    return plan;
}

ProcessorRenderer::ProcessorRenderer (juce::AudioProcessor& p, double rate, int maxBlock, int inputs, int outputs)
    : processor (p), sampleRate (rate), maxBlockSize (maxBlock), numInputs (inputs), numOutputs (outputs)
{
    juce::AudioProcessor::BusesLayout layout;
    // With no inputs the layout has no input bus at all, rather than a bus of zero channels.
    if (inputs > 0)
        layout.inputBuses.add (juce::AudioChannelSet::canonicalChannelSet (inputs));
    layout.outputBuses.add (juce::AudioChannelSet::canonicalChannelSet (outputs));
    accepted = processor.setBusesLayout (layout);
    if (! accepted)
        return;
    playHead.sampleRate = rate;
    processor.setPlayHead (&playHead);
    // A format wrapper tells the plug-in its rate and block size before preparing it; a hosted
    // plug-in instance does that itself, and skips preparing when told beforehand.
    if (dynamic_cast<juce::AudioPluginInstance*> (&processor) == nullptr)
        processor.setRateAndBufferSizeDetails (rate, maxBlock);
    processor.prepareToPlay (rate, maxBlock);
}

std::vector<std::vector<float>> ProcessorRenderer::render (const std::vector<std::vector<float>>& input,
                                                           const BlockPlan& plan, bool bypassed)
{
    size_t length = 0;
    for (auto& ch : input)
        length = std::max (length, ch.size());

    // Processing is in place, so the buffer needs room for whichever side has more channels.
    const int channelCount = std::max (numInputs, numOutputs);
    const int scratchSize = std::max ({ maxBlockSize, plan.maxSize, 1 });
    juce::AudioBuffer<float> scratch (channelCount, scratchSize);
    juce::MidiBuffer midi;
    // Reserved before any guard exists, so this allocation is not counted against the processor.
    midi.ensureSize (1024);
    std::vector<std::vector<float>> output ((size_t) numOutputs, std::vector<float> (length, 0.0f));
    std::mt19937 random (plan.seed);
    std::uniform_int_distribution<int> sizes (std::max (0, plan.minSize), std::max (plan.minSize, plan.maxSize));

    allocations = 0;
    size_t position = 0, blockIndex = 0;
    while (position < length)
    {
        const int wanted = plan.sizes.empty() ? sizes (random) : plan.sizes[blockIndex++ % plan.sizes.size()];
        // The last block is cut to what is left: 1000 samples in blocks of 512 give 512 and then
        // 488. A wanted size of 0 gives an empty block and leaves the position where it is.
        const int block = (int) std::min<size_t> ((size_t) wanted, length - position);
        if (beforeBlock)
            beforeBlock ((std::int64_t) position, block);

        // The buffer still holds the previous block's output, and channels without input must
        // start silent.
        scratch.clear();
        for (int c = 0; c < numInputs && c < (int) input.size(); ++c)
            for (int i = 0; i < block; ++i)
                scratch.setSample (c, i, position + (size_t) i < input[(size_t) c].size() ? input[(size_t) c][position + (size_t) i] : 0.0f);

        juce::AudioBuffer<float> view (scratch.getArrayOfWritePointers(), channelCount, block);
        midi.clear();
        {
            // The guard covers the process call alone, so the hook and the copying around it do
            // not count.
            AllocationGuard guard;
            if (bypassed)
                processor.processBlockBypassed (view, midi);
            else
                processor.processBlock (view, midi);
            allocations += guard.allocations();
        }

        for (int c = 0; c < numOutputs; ++c)
            std::copy_n (view.getReadPointer (c), block, output[(size_t) c].begin() + (std::ptrdiff_t) position);
        // Moved only after processing, so that during a block the play head reports the position
        // of its first sample.
        playHead.advance (block);
        position += (size_t) block;
    }
    return output;
}

std::vector<std::vector<float>> channels (const std::vector<float>& left, const std::vector<float>& right)
{
    return { left, right };
}
} // namespace cskl::test
