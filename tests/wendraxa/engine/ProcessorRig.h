#pragma once

#include "WendraxaForTests.h"

#include "support/ProcessorRenderer.h"

#include <functional>

namespace wnd::test
{

// Drives a prepared processor block by block with a fake transport, keeping all output, so a
// test can act between blocks (requests, MIDI, parameters) and look at what happened.
struct ProcessorRig
{
    explicit ProcessorRig(double rate = 48000.0, int block = 512) : sampleRate(rate), blockSize(block)
    {
        processor = makeProcessor();
        processor->setNonRealtime(true);
        processor->setPlayHead(&playHead);
        playHead.sampleRate = rate;
        playHead.state.hasPosition = false;
        processor->prepareToPlay(rate, block);
    }

    // Renders the signal (both channels) from the current position; midiAt fills each block's MIDI.
    void play(const std::vector<float>& signal, std::function<void(juce::MidiBuffer&)> midiAt = {})
    {
        for (size_t done = 0; done < signal.size();)
        {
            const int n = static_cast<int>(std::min<size_t>(static_cast<size_t>(blockSize), signal.size() - done));
            juce::AudioBuffer<float> buffer(2, n);
            for (int c = 0; c < 2; ++c)
                buffer.copyFrom(c, 0, signal.data() + done, n);
            juce::MidiBuffer midi;
            if (midiAt)
                midiAt(midi);
            processor->processBlock(buffer, midi);
            for (int i = 0; i < n; ++i)
            {
                left.push_back(buffer.getSample(0, i));
                right.push_back(buffer.getSample(1, i));
            }
            if (playHead.state.playing)
                playHead.advance(n);
            done += static_cast<size_t>(n);
        }
    }

    void silence(int frames) { play(std::vector<float>(static_cast<size_t>(frames), 0.0f)); }

    void midi(const juce::MidiMessage& message)
    {
        juce::AudioBuffer<float> empty(2, 0);
        juce::MidiBuffer buffer;
        buffer.addEvent(message, 0);
        processor->processBlock(empty, buffer);
    }

    double sampleRate;
    int blockSize;
    cskl::test::FakePlayHead playHead;
    std::unique_ptr<WendraxaProcessor> processor;
    std::vector<float> left, right;
};

} // namespace wnd::test
