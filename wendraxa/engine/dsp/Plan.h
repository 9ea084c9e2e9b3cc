#pragma once

#include <array>
#include <cstdint>

namespace wnd::dsp
{

// One snippet of an answer as the voices play it. Positions are absolute memory positions.
struct Segment
{
    int64_t start = 0;      // first memory position of the snippet
    int64_t end = 0;        // memory position after the snippet
    bool reversed = false;  // play from end - 1 down to start
    bool displaced = false; // out of the phrase's order next to a neighbour, or a repeat
    int source = 0;         // index of the snippet within the phrase (0 = first)
    int pieces = 1;         // how many snippets were merged into this segment
    float semitones = 0.0f; // pitch shift
    float rate = 1.0f;      // playback speed: lasts (end - start) / rate output samples
    int filter = 0;         // 0 none, 1 low-pass, 2 high-pass
    float cutoff = 1000.0f; // filter frequency in Hz
    bool swell = false;     // the snippet swells in
    bool repeat = false;    // the second copy of a snippet played twice
};

// One answer: a plain value, copied into the voices and the transcript, never changed after.
struct Plan
{
    static constexpr int maxSegments = 16;

    std::array<Segment, maxSegments> segments {};
    int count = 0;             // segments in use; 0 means there is no answer
    int snippets = 0;          // how many snippets the phrase was cut into
    bool shuffled = false;     // the snippets were reordered
    bool phraseReversed = false;
    uint32_t dropped = 0;      // bit k: snippet k was left out
    uint32_t repeated = 0;     // bit k: snippet k plays twice
    int64_t answer = 0;        // the answer's number
};

} // namespace wnd::dsp
