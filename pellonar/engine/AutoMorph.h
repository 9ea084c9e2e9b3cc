#pragma once

#include <atomic>

namespace pln
{

struct Settings;

// Time facts the morph needs for one sub-block.
struct MorphTime
{
    double tempo = 120.0;      // bpm, already with the 120 fallback
    double barQuarters = 4.0;  // quarter notes per bar
    bool rolling = false;      // position known and playing
    bool ppqKnown = false;     // the host reports a position
    double hostPpq = 0.0;      // the host position at the start of the block
    int blockOffset = 0;       // samples from the start of the block to this sub-block
};

// The morph position the engine hears. Manual mode follows the `morph` parameter; auto mode runs
// a tempo-synced or free cycle between A and B (or holds a pinned side). A change of motion glides
// over 0.5 s with a smoothstep; within one motion the position follows its target with a short
// exponential.
class AutoMorph
{
public:
    // Motions, kept in `autoMode` and `glideMode`.
    static constexpr int kManual = 0;
    static constexpr int kRolling = 1;
    static constexpr int kFreeClock = 2;
    static constexpr int kHeldAtPosition = 3;
    static constexpr int kPinnedA = 10; // kPinnedA + 1 holds B

    static constexpr double kGlideSeconds = 0.5;

    struct Clock
    {
        double quarters = 0.0;
        double seconds = 0.0;
    };

    // Engine reset: the position restarts at the clamped parameter and the next auto target is
    // taken at once.
    void reset(float morph);

    // Moves `morphPos` for one sub-block of n samples. Reads the morph fields of `settings` and the
    // editor's controls; clears `autoPin` and `autoPaused` where the motion says so.
    void advance(const Settings& settings, const MorphTime& time, std::atomic<int>& autoPin,
                 std::atomic<bool>& autoPaused, double autoOrigin, int n, double sampleRate);

    // The cycle's target at cycle position c (in glide lengths). `shape` 1 is "Ramp", anything
    // else "Swing"; cycleSeconds is the length of one glide in seconds (Ramp only).
    static float cycleTarget(int shape, double c, double cycleSeconds);

    float morphPos = 0.0f;    // the heard position 0..1
    bool snapMorph = true;    // take the next auto target at once
    int autoMode = kManual;   // motion of the last sub-block
    int glideMode = kManual;  // motion the running glide belongs to
    int lastPin = -1;         // pin of the last sub-block
    Clock freeClock;          // where the cycle stands when the transport does not roll
    float glideStart = 0.0f;
    float glideProgress = 1.0f; // 1 = no glide running

private:
    // The follow step 1 - exp(-n / (tau * rate)) of the last sub-block and what it was worked out
    // for: the library exp runs again only when one of them changed.
    int followN = -1;
    double followTau = 0.0, followRate = 0.0;
    float followStep = 0.0f;
};

} // namespace pln
