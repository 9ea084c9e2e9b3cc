#pragma once

// Small helpers shared by the tape deck tests: prepare a deck from settings and render
// whole signals through it in blocks, on any of its three paths.

#include "tapedeck/TapeDeck.h"

#include <memory>
#include <vector>

namespace bvx::test
{

inline constexpr double testSampleRate = 48000.0;
inline constexpr int fixedDelay = 23; // the deck's half-band alignment delay

enum class DeckPath { mono, monoToStereo, stereo };

struct StereoSignal
{
    std::vector<float> left, right;
};

inline std::unique_ptr<TapeDeck> preparedDeck (const TapeDeck::Settings& settings,
                                               unsigned int seed = 1,
                                               double sampleRate = testSampleRate)
{
    auto deck = std::make_unique<TapeDeck>();
    deck->settings = settings;
    deck->updateFilters();
    deck->prepare (sampleRate, seed);
    return deck;
}

// Renders [from, to) of the inputs into the (pre-sized) outputs, adding as the deck does.
inline void renderRange (TapeDeck& deck, DeckPath path, const std::vector<float>& inL, const std::vector<float>& inR,
                         StereoSignal& out, int from, int to, int blockSize)
{
    for (int start = from; start < to; start += blockSize)
    {
        const int n = std::min (blockSize, to - start);
        const float* l = inL.data() + start;
        const float* r = path == DeckPath::stereo ? inR.data() + start : nullptr;
        float* outR = path == DeckPath::mono ? nullptr : out.right.data() + start;
        deck.process (l, r, out.left.data() + start, outR, n);
    }
}

inline StereoSignal render (TapeDeck& deck, DeckPath path, const std::vector<float>& inL,
                            const std::vector<float>& inR, int blockSize = 512)
{
    StereoSignal out { std::vector<float> (inL.size(), 0.0f), std::vector<float> (inL.size(), 0.0f) };
    renderRange (deck, path, inL, inR, out, 0, static_cast<int> (inL.size()), blockSize);
    return out;
}

inline StereoSignal renderStereo (TapeDeck& deck, const std::vector<float>& inL, const std::vector<float>& inR,
                                  int blockSize = 512)
{
    return render (deck, DeckPath::stereo, inL, inR, blockSize);
}

inline std::vector<float> renderMono (TapeDeck& deck, const std::vector<float>& in, int blockSize = 512)
{
    return render (deck, DeckPath::mono, in, {}, blockSize).left;
}

inline int samplesForMs (double ms, double sampleRate = testSampleRate)
{
    return static_cast<int> (ms * 0.001 * sampleRate + 0.5);
}

} // namespace bvx::test
