#pragma once

#include <algorithm>

namespace pln
{

// What the host's play head says about one block. The processor fills it from the play head
// (leaving the "known" flags false for anything the host does not mark valid) and hands it to
// the engine with the block.
struct HostTime
{
    bool tempoKnown = false;
    double bpm = 120.0;
    bool signatureKnown = false;
    int numerator = 4;
    int denominator = 4;
    bool ppqKnown = false;     // the host reports a song position
    double ppq = 0.0;          // song position in quarter notes at the start of the block
    bool barStartKnown = false;
    double barStartPpq = 0.0;  // start of the last bar in quarter notes
    bool playing = false;

    // The tempo used for everything: the host's when it gives one above 1, else 120.
    double tempo() const { return tempoKnown && bpm > 1.0 ? bpm : 120.0; }

    // Quarter notes per bar: max(1, numerator) * 4 / max(1, denominator), 4 without a signature.
    double barQuarters() const
    {
        return signatureKnown ? std::max(1, numerator) * 4.0 / std::max(1, denominator) : 4.0;
    }

    // The transport rolls: a known position and playing.
    bool rolling() const { return ppqKnown && playing; }
};

} // namespace pln
