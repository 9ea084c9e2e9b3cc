#pragma once

#include "lauvrin/engine/Engine.h"
#include "lauvrin/engine/OutputStage.h"

namespace mqe
{
// The song as the host reports it for one block.
struct SongPosition
{
    double bpm = 120.0;   // 120 when the host gives none
    double ppq = 0.0;     // quarter notes at the block's first sample
    bool playing = false; // playing and reporting a position
};

// Runs one host block through the three chains in sub-blocks of 32 samples and the output stage.
// The input may be the output (in place): each sub-block's input is copied before it is written.
void renderBlock(Engine& engine, OutputStage& output, const float* inL, const float* inR, float* outL, float* outR,
                 int numSamples, const SongPosition& song) noexcept;
} // namespace mqe
