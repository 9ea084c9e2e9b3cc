#pragma once

#include "Plan.h"
#include "PhraseDetector.h"
#include "Settings.h"
#include "Transcript.h"
#include "VoicePans.h"

#include <array>
#include <atomic>
#include <cstdint>

namespace wnd::dsp
{

// What starting an answer decides before the voices play: one plan, number and pan per voice.
struct AnswerStart
{
    static constexpr int kMaxVoices = 3;

    int voices = 1;          // voices asked for, 1 to 3
    float voiceGain = 1.0f;  // common gain, 1 / sqrt(voices)
    int started = 0;         // voices that got a plan; the rest stay silent
    std::array<Plan, kMaxVoices> plans{};
    std::array<PanGains, kMaxVoices> gains{};
};

// Plans the answer to a phrase for each voice in turn, each with its own number and seed, and
// writes each plan into the transcript before publishing answerCount. Stops at the first empty
// plan: that voice and the following ones do not start, and no number is used for them.
// Audio thread; no allocation.
AnswerStart planAnswer(const PhraseDetector& detector, const PhraseDetector::Phrase& phrase, int64_t lowest,
                       double sampleRate, const Settings& settings, uint64_t diceSeed, int voices,
                       int64_t& answerSerial, Transcript& transcript, std::atomic<int64_t>& answerCount) noexcept;

// A stretched segment the worker should render ahead of an answer: when it will be needed
// (samples from now) and how many output frames it lasts (the voice adds its crossfade).
struct SpeculatedJob
{
    Segment segment;
    int64_t due = 0;
    int64_t length = 0;
};

// The jobs worth rendering ahead for a plan that starts `delay` samples from now: the
// transposed or stretched ones among its first four segments. Returns how many were written.
int speculatedJobs(const Plan& plan, int64_t delay, std::array<SpeculatedJob, 4>& jobs) noexcept;

// The output length of a segment, (end - start) / rate rounded to the nearest frame.
int64_t outputLength(const Segment& segment) noexcept;

} // namespace wnd::dsp
