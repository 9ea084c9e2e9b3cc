#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

class WendraxaProcessor;

// The hood's status line: how full the memory is, MIDI learn, sync, what the engine does now and
// the latest phrase, parts separated by " · ".
namespace wnd::ui
{
struct StatusInputs
{
    int64_t fill = 0;              // memory frames held
    double sampleRate = 48000.0;
    float memorySeconds = 30.0f;   // the "memory" setting
    juce::String learning;         // what MIDI learn waits for, empty when nothing
    float sync = 0.0f;             // the "sync" setting, on above 0.5
    double hostTempo = 0.0;        // tempo used for sync, 0 when none
    bool paused = false;
    bool frozen = false;
    bool answering = false;        // a voice is playing
    int64_t pendingAnswerSamples = -1;
    int64_t openPhraseStart = -1;
    int64_t phraseCount = 0;
    int64_t phraseStart = 0, phraseEnd = 0, phraseOnsets = 0; // the latest phrase
};

// The inputs as the processor publishes them now.
StatusInputs statusInputs(const WendraxaProcessor& processor);

juce::String statusLine(const StatusInputs& in);
} // namespace wnd::ui
