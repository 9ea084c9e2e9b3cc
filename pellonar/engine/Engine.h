#pragma once

#include "AutoMorph.h"
#include "ClockSines.h"
#include "GainRamp.h"
#include "HostTime.h"
#include "ModuleHead.h"
#include "Moment.h"
#include "Rack.h"
#include "Readout.h"
#include "Settings.h"
#include "Shakes.h"
#include "SignalHelpers.h"
#include "SpinLock.h"

#include <atomic>
#include <vector>

namespace pln
{

// Values that cross between threads without locks must not hide a lock inside the atomic.
static_assert(std::atomic<double>::is_always_lock_free && std::atomic<float>::is_always_lock_free &&
              std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

// The audio engine of Pellonar. Rack 0 always plays sound A and rack 1 sound B; a structural
// difference between the two sounds (chain order, a module kind or tempo choice) is heard as a
// crossfade between the racks, and a chain-order change inside one rack as a short fade out and
// in of that rack. The processor holds exactly one by value; it is large (two racks and the
// analysis rings), so it never lives on the stack.
//
// Threads: the members under "written by the message thread" are atomics (or guarded by
// `pendingLock`); everything else belongs to the audio thread, or to prepare and reset while the
// audio thread is not running.
class Engine
{
public:
    static constexpr int kSubBlock = 32;       // samples per sub-block at most
    static constexpr double kTailSeconds = 12.0; // what the host is told: the echo and space tails ring out
    static constexpr float kLimitCeiling = 0.966f;

    using Readout = pln::Readout;

    Engine();
    ~Engine() = default;
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // ---- Written by the message thread ------------------------------------------------------

    // How many loads are replacing the sound now (each adds one and takes it back, on whatever
    // thread it runs): while above 0 the block keeps the previous snapshot and leaves a pending
    // sound waiting. A count, so loads on two threads never strand it.
    std::atomic<int> hold{0};
    std::atomic<int> autoPin{-1};         // -1 none, 0 hold sound A, 1 (or above) hold sound B
    std::atomic<bool> autoPaused{false};  // stopped transport: true runs the cycle on a free clock
    std::atomic<double> autoOrigin{0.0};  // song position (quarter notes) where the cycle starts at A
    std::atomic<int> seed{1};             // the instance's stored random seed

    // The other sound, handed over under `pendingLock` (see offerOther).
    Settings pendingOther;
    int pendingSlot = 0;
    bool pendingHasOther = false;
    std::atomic<bool> pending{false};
    SpinLock pendingLock;

    // Message thread: publishes the sound that is not in the parameters, the heard slot
    // (0 = A, 1 = B) and whether there is such a sound. Spins on `pendingLock`.
    void offerOther(const Settings& otherSound, int heardSlot, bool otherPresent);

    // ---- Preparation and the block functions --------------------------------------------------

    // Prepares both racks for the rate (48000 when not above 0), sizes the dry delay and the
    // scratch channel for chunks of up to max(64, maximumBlockSize) samples, sets the analysis
    // ring step and the 50 ms gain ramps, takes `snapshot` as the present settings, resets and
    // marks the engine prepared. Allocates; not while the audio thread runs. The processor reports
    // `latency` to the host when it changed.
    void prepare(double rate, int maximumBlockSize, const Settings& snapshot);

    // Two running racks run their rotors as a pair (see renderRacks); a test calls this with false
    // before `prepare` to compare with the racks run one after the other. Not while the audio
    // thread runs.
    void setRotorsPaired(bool pair) { pairRotors = pair; }

    // The block driver. Processes `numSamples` samples of the buffer's channels in place:
    // `snapshot` is the parameter snapshot of this block (kept out while `hold` is set), `time`
    // the play head's facts; `inputChannels` and `outputChannels` are the processor's bus widths
    // (a mono input feeds both sides, a mono output gets the average of both). Before `prepare`
    // it clears the buffer. Audio thread: no allocation, no waiting, denormals flushed.
    void processBlock(float* const* channels, int numChannels, int numSamples, int inputChannels,
                      int outputChannels, const Settings& snapshot, const HostTime& time);

    // The bypassed block: the input delayed by exactly `latency` through the dry rings (so the
    // timing runs on seamlessly between bypassed and processed blocks). Channels beyond the second
    // are untouched; before `prepare` the buffer is left as it is.
    void processBlockBypassed(float* const* channels, int numChannels, int numSamples, int inputChannels);

    std::atomic<bool> prepared{false};

    // ---- Reset -------------------------------------------------------------------------------

    // Brings the engine to rest for the present `settings`: takes over a pending other sound
    // (whatever `hold` says), restarts the morph, blend, disturbance and output state, resets
    // both racks with their module levels and clears the dry delay.
    void reset();

    // Makes rack `index` ready to play: the module levels of the other rack, the order of its sound.
    void startRack(int index);

    // Tries once to take over a pending other sound; never waits. True when it was taken.
    bool takePending();

    // ---- One sub-block (audio thread) -------------------------------------------------------

    // The first steps of a sub-block of n <= 32 samples that starts `blockOffset` samples into the
    // host block (`host` holds the block's play-head facts): moves the morph and blends the two
    // sounds into `blendA`, `blendB`, `heard` and the on-weights.
    void moveMorphAndBlend(int n, int blockOffset);

    // The middle of the sub-block: runs the clocks, shakes, accidents and wobble, ramps the
    // module levels, crossfades and runs the racks on `in` (the input after the input gain) and
    // leaves their contribution relative to `dry` (the latency-aligned dry signal) in `wet`.
    void renderRacks(const float* inLeft, const float* inRight, const float* dryLeft, const float* dryRight, int n,
                     int blockOffset);

    // The output stage of one sub-block: mix of the racks' `wet` into `dry`, output gain, output
    // match, mono check, limiter, rings and meters; writes the result to `left` and `right`, then
    // moves the output match on for the next sub-block.
    void runOutputStage(float* left, float* right, const float* dryLeft, const float* dryRight, int n);
    // runOutputStage as built for one processor family (lanes/Targets.h).
    void runOutputStageBody(float* left, float* right, const float* dryLeft, const float* dryRight, int n);

    // Position toward the other sound: 0 without one, else the morph position seen from `slot`.
    float otherPosition() const;

    // `code` with the accident swap of two chain neighbours applied (unchanged without a swap).
    int swappedOrder(int code) const;

    // The rack heard more: rack 1 when rackMix is at least 0.5.
    const Rack& louderRack() const { return racks[rackMix >= 0.5f ? 1 : 0]; }

    // ---- Read by the editor without locks -------------------------------------------------------

    std::atomic<float> rings[3][kRingSize]{}; // dry mid, output left, output right
    std::atomic<int> ringWrite{0};            // frames written; index = ringWrite & (kRingSize - 1)
    std::atomic<int> ringStep{1};             // a frame every 1, 2 or 4 samples
    Readout readout;

    // ---- State (audio thread) ---------------------------------------------------------------

    Settings settings;            // the present parameter snapshot (the sound in the heard slot)
    double sampleRate = 48000.0;
    int maxBlock = 512;
    int latency = 0;              // samples: the tape's U + the rotor's 4
    HostTime host;                // the play-head facts of the present block
    Moment moment;                // time runs on from one sub-block to the next
    ClockSines clockSines;        // the moment's sines, worked out once for both racks

    Shakes shakes;                // shake, accident and wobble state
    AutoMorph morph;              // the heard morph position and its glide

    // Blend.
    Settings heard;               // the blend side that is heard more
    Settings blendA;              // laid out like `settings`
    Settings blendB;              // laid out like `other`
    bool split = false;           // both racks are needed
    float rackMix = 0.0f;         // weight of rack 1 (rack 0 has 1 - rackMix)
    float onWeights[kModuleCount] = {};
    Settings wobbledA;            // blendA after the wobble: what rack `slot` runs
    Settings wobbledB;            // the other rack's settings: blendB's layout, wobbled values
    float levelTargets[kModuleCount] = {};
    float levelRates[kModuleCount] = {};

    // Output stage.
    float dryPower = 0.0f;
    float slowDry = 0.0f;
    float slowWet = 0.0f;
    float matchGain = 1.0f;
    float matchGainStart = 1.0f;
    float monoWeight = 0.0f;
    float limitGain = 1.0f;
    float minGain = 1.0f;
    float limitEnvelope = 0.0f;

    // The other sound as taken over.
    Settings other;
    int slot = 0;                 // the heard slot: 0 = A, 1 = B
    bool hasOther = false;

    // Racks and buffers; destroyed in reverse order (scratch, dry rings, rack 1, rack 0).
    Rack racks[2];
    DelayLine dryDelay[2];        // left, right: the dry signal, delayed by `latency`
    std::vector<float> scratch;   // the second channel of a one-channel buffer
    GainRamp mixRamp;
    GainRamp outputRamp;
    GainRamp inputRamp;

    float blockPeaks[4] = {};     // input L, input R, output L, output R of the present block
    int ringCount = 0;            // samples since the last ring frame

    // Per sub-block: the latency-aligned dry signal, each rack's work buffers and the racks'
    // summed contribution.
    float dry[2][kSubBlock] = {};
    float work[2][2][kSubBlock] = {}; // [rack][left, right]

    float wet[2][kSubBlock] = {};

    // A rack's sub-block in three steps, so that the two racks' rotors can run as a pair between
    // them: the input and the order fade, the modules at chain positions from..to-1, then the new
    // order and the rack's share of the wet sum.
    struct RackPass
    {
        const Settings* settings = nullptr;
        float gainStart = 1.0f, gainEnd = 1.0f;
        int desired = 0, desiredCode = 0;
        bool fadedOut = false;
    };

    // runRack as built for one processor family (lanes/Targets.h).
    void runRackBody(int index, float weightStart, float weightEnd, const float* inLeft, const float* inRight,
                     const float* dryLeft, const float* dryRight, int n);

    // endRack as built for one processor family (lanes/Targets.h).
    void endRackBody(int index, const RackPass& pass, float weightStart, float weightEnd, const float* dryLeft,
                     const float* dryRight, int n);

    // The input stage's dry rings (the input in, the dry signal `latency` samples later out), inlined
    // into the input stage of each processor family (lanes/Targets.h).
    void runDryRingsBody(const float* left, const float* right, int n);

private:
    bool pairRotors = true;
    // Per-sample coefficients of the output stage, set by prepare.
    struct OutputCoefficients
    {
        float dryPower = 0.0f;   // 50 ms
        float slowPower = 0.0f;  // 1.5 s
        float monoStep = 0.0f;   // a full switch in 10 ms
        float attack = 0.0f;     // limiter envelope up, 30 ms
        float release = 0.0f;    // limiter envelope down, 0.3 s
        float recovery = 0.0f;   // limiter gain back up, 4 ms
        float matchStep = 0.0f;  // output match glide over a whole sub-block, 0.4 s
    };
    OutputCoefficients coefficients;

    void processChunk(float* left, float* right, int count, int chunkStart, int blockLength);
    void processSubBlock(float* left, float* right, int n, int blockOffset, bool lastInBlock, float& chunkPeak);
    void runInputStage(float* left, float* right, int n, float& chunkPeak);
    void publishHostFacts();
    void publishChunk(float chunkPeak);
    void publishBlock();
    void blendSounds();
    void runRack(int index, float weightStart, float weightEnd, const float* inLeft, const float* inRight,
                 const float* dryLeft, const float* dryRight, int n);

    RackPass beginRack(int index, const float* inLeft, const float* inRight, int n);
    void runModules(int index, int from, int to, int n, const RackPass& pass);
    void stepLevel(Rack& rack, int module);
    void endRack(int index, const RackPass& pass, float weightStart, float weightEnd, const float* dryLeft,
                 const float* dryRight, int n);
};

} // namespace pln
