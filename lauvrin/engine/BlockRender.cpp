/*
 * Cuts a block into short pieces, each passing through all chains and then the output stage,
 * between one beginBlock and one endBlock.
 */
#include "lauvrin/engine/BlockRender.h"

#include <algorithm>

namespace mqe
{
void renderBlock(Engine& engine, OutputStage& output, const float* inL, const float* inR, float* outL, float* outR,
                 int numSamples, const SongPosition& song) noexcept
{
    constexpr int kSub = Chain::kMaxBlock;
    const double beat = beatSamples(engine.sampleRate, song.bpm);
    output.beginBlock();
    for (int start = 0; start < numSamples; start += kSub)
    {
        const int n = std::min(kSub, numSamples - start);
        // The wet buffers start at zero for each piece and are shared by the chains.
        float dryL[kSub], dryR[kSub], wetL[kSub] {}, wetR[kSub] {};
        std::copy(inL + start, inL + start + n, dryL);
        std::copy(inR + start, inR + start + n, dryR);
        // Moves the position to the piece's start: with 24000 samples per beat, sample 2400 adds
        // 0.1. A negative position counts as not playing.
        const FxContext context { engine.sampleRate, song.bpm, song.ppq + start / beat, song.playing && song.ppq >= 0.0 };
        for (Chain& chain : engine.chains)
            chain.process(dryL, dryR, wetL, wetR, n, context);
        output.process(dryL, dryR, wetL, wetR, outL + start, outR + start, n);
    }
    output.endBlock(numSamples);
}
} // namespace mqe
