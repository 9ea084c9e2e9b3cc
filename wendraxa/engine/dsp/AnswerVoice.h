#pragma once

#include "Memory.h"
#include "Plan.h"
#include "StretchFarm.h"
#include "StretchRender.h"

#include <array>
#include <cstdint>
#include <memory>

namespace wnd::dsp
{

// Plays one answer plan out of the memory, a sample at a time: the segments one after the other
// with short equal-power crossfades, a 3 ms fade-in and a fade-out of up to 40 ms. A segment
// that is transposed or played at another speed comes from a job the stretch worker rendered
// ahead, or, when none could be reserved, from the voice's own stretcher.
class AnswerVoice
{
public:
    // Segment i plays on lane i mod 2, so a segment's crossfade tail and the next segment's
    // start sound together.
    struct Lane
    {
        StretchRender render;
        float outL[Stretcher::chunk] {}, outR[Stretcher::chunk] {};
        Segment segment;
        bool stretched = false;
        int job = -1;
        StretchFarm* farm = nullptr;
        float sampleRate = 48000.0f;
        float g = 0.0f, k = 1.414f, a1 = 0.0f, a2 = 0.0f, a3 = 0.0f;
        float s1L = 0.0f, s1R = 0.0f, s2L = 0.0f, s2R = 0.0f;
        int chunkPos = 0, chunkLen = 0;
        bool configured = false;

        // A job's frames are read `lateFade` frames ahead of the one played, so that when the
        // worker is late the lane sees it coming and fades out over those frames instead of
        // cutting to silence, and fades back in once frames arrive again.
        static constexpr int aheadFrames = 1024; // the look-ahead ring, a power of two
        int lateFade = 144;                      // 3 ms
        float aheadL[aheadFrames] {}, aheadR[aheadFrames] {};
        int64_t readNext = 0;  // the next job frame to read
        int64_t lastLate = -1; // the latest frame the worker did not deliver in time
        float lateGain = 1.0f;

        void start(const Segment& segment, int job, const Memory& memory, int64_t now) noexcept;
        // A stretched lane's frame `d` samples into its segment (an unstretched one is read straight
        // from the memory by the caller).
        void frameAt(int64_t d, const Memory& memory, int64_t now, float& left, float& right) noexcept;
        void jobFrameAt(int64_t d, float& left, float& right) noexcept;
        void filter(float& left, float& right) noexcept;
        void releaseJob() noexcept;
    };

    AnswerVoice();

    // Sizes the fades and the lanes' stretchers for the rate; allocates. The worker's jobs must
    // all be free already.
    void prepare(double sampleRate, StretchFarm* farm);

    void start(const Plan& plan, const Memory& memory, int64_t now) noexcept;

    // The next output frame (0 when idle), reading the memory as it is at position now.
    void next(const Memory& memory, int64_t now, float& left, float& right) noexcept;

    void releaseJobs() noexcept;

    // Whether a segment needs the stretcher: transposed or at another speed (NaN counts).
    static bool isStretched(const Segment& segment) noexcept { return !(segment.semitones == 0.0f) || !(segment.rate == 1.0f); }

    Plan plan;
    std::array<int64_t, Plan::maxSegments> segmentStart {};
    std::array<int64_t, Plan::maxSegments> segmentLength {};
    std::array<std::unique_ptr<Lane>, 2> lanes;
    std::array<int, Plan::maxSegments> jobs {};
    StretchFarm* farm = nullptr;
    int64_t position = 0;
    int64_t total = 0;
    int64_t crossfade = 288;
    float fadeIn = 144.0f;
    float fadeOut = 1920.0f;
    int current = 0;
    bool active = false;

private:
    void reserveAhead(int64_t now) noexcept;
    float gainOf(int i, int64_t d) const noexcept;
};

} // namespace wnd::dsp
