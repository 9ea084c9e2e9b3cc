#pragma once

namespace pln
{
struct ClockSines;

// What a module sees of time and disturbance in one sub-block of at most 32 samples. The block
// driver fills it once per sub-block (and `kickLevel` before each module call) and hands it by
// const reference to every Rack::run of that sub-block; the engine keeps one so that the time
// fields run on from one sub-block to the next.
struct Moment
{
    double ppq = 0.0;          // song position in quarter notes at the start of the sub-block
    double seconds = 0.0;      // seconds clock: ppq * 60 / bpm while rolling, else free-running
    float bpm = 120.0f;        // host tempo, 120 when the host gives none or one not above 1
    float barQuarters = 4.0f;  // quarter notes per bar
    float kaputt = 0.0f;       // kaputt of the heard blend, 0..1
    float kickLevel = 0.0f;    // this module's kick level (engine kick level x module share)
    bool kickStarts = false;   // a shake or accident event happened in this sub-block
    bool kickPressed = false;  // the shake button went down in this sub-block
    bool kickRepeated = false; // a held shake repeated in this sub-block
    int eventIndex = 0;        // key of the latest disturbance
    int seed = 0;              // the engine's seed
    float heat = 0.0f;         // shake heat 0..1
    float sinceKick = 0.0f;    // seconds since the last shake or accident
    int tapeKickKind = 0;      // 0 drags, 1 jolts, 2 warbles
    float kickAmount = 0.0f;   // strength of the last event
    ClockSines* clockSines = nullptr; // the engine's, shared by both racks; null: each module works them out
};

} // namespace pln
