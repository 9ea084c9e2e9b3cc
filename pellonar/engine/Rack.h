#pragma once

#include "EchoModule.h"
#include "FilterModule.h"
#include "ModuleHead.h"
#include "PanModule.h"
#include "PhaseModule.h"
#include "RotorModule.h"
#include "SpaceModule.h"
#include "SquashModule.h"
#include "TapeModule.h"

namespace pln
{

struct Settings;
struct Moment;

// The complete running state of the eight effect modules of one chain. The two-rack engine keeps
// two and calls run once per module per sub-block in chain order. Plain class: no bases, no
// virtual operations, not copyable (it owns its delay lines).
class Rack
{
public:
    Rack();
    Rack(const Rack&) = delete;
    Rack& operator=(const Rack&) = delete;

    // Stores the rate in every module, sets the tape's U, sizes every delay line and clears the
    // running state; leaves `level`, `asleep` and the chain fields alone. Allocates.
    void prepare(double sampleRate);

    // Clears every module's running state (sizes and rate-dependent coefficients stay), puts every
    // module to sleep and sets fadeGain 1, holdCount 0, swapFade false, idle true. Levels stay.
    void reset();

    // Processes `count` samples of left and right in place with module `module` (0..7; any other
    // index does nothing). levelStart and levelEnd are the module's on-level at the first sample
    // and just after the last. Real-time safe: no allocation, no lock.
    void run(int module, const Settings& settings, float* left, float* right, int count, const Moment& moment,
             float levelStart, float levelEnd);

    // Samples by which the rack delays the signal whichever modules are on: the tape's U plus the
    // rotor's 4.
    int latency() const { return tape.baseDelay + RotorState::kLatency; }

    // Module records in module-index order.
    TapeState tape;
    SquashState squash;
    PhaseState phase;
    FilterState filter;
    EchoState echo;
    SpaceState space;
    PanState pan;
    RotorState rotor;

    // The records' heads by module index.
    ModuleHead* heads[kModuleCount] = {};

    // Chain fields: owned by the engine, only initialised here.
    int chain[kModuleCount] = {}; // module index at each chain position
    int orderCode = -1;           // the order code that `chain` plays
    float fadeGain = 1.0f;        // order-change gain 0..1
    int holdCount = 0;            // samples to stay silent after a new order was installed
    int baseOrder = -1;           // the sound's own order code before an accident swap
    bool swapFade = false;        // the running order change is an accident swap only
    bool idle = true;             // not running and holding no state

private:
    void fillHeads();
};

} // namespace pln
