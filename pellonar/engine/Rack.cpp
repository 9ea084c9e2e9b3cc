/*
 * Owns one chain's eight module records and drives them in two ways. What the modules have in
 * common, such as `asleep`, is reached through `heads` by index, while preparing, resetting and
 * running call each record by name. The constructor fills `heads`, so indexed access works before
 * `prepare` has run.
 */
#include "Rack.h"

namespace pln
{

Rack::Rack()
{
    fillHeads();
}

// The pointers lead into this same object, so they stay valid as long as the rack lives; a
// member-wise copy would point into the source rack.
void Rack::fillHeads()
{
    heads[kTape] = &tape;
    heads[kSquash] = &squash;
    heads[kPhase] = &phase;
    heads[kFilter] = &filter;
    heads[kEcho] = &echo;
    heads[kSpace] = &space;
    heads[kPan] = &pan;
    heads[kRotor] = &rotor;
}

void Rack::prepare(double sampleRate)
{
    fillHeads();

    // Each module's prepare puts it to sleep; preparing changes neither level nor asleep.
    bool wasAsleep[kModuleCount];
    for (int m = 0; m < kModuleCount; ++m)
        wasAsleep[m] = heads[m]->asleep;

    tape.prepare(sampleRate);
    squash.prepare(sampleRate);
    phase.prepare(sampleRate);
    filter.prepare(sampleRate);
    echo.prepare(sampleRate);
    space.prepare(sampleRate);
    pan.prepare(sampleRate);
    rotor.prepare(sampleRate);

    for (int m = 0; m < kModuleCount; ++m)
        heads[m]->asleep = wasAsleep[m];
}

void Rack::reset()
{
    tape.reset();
    squash.reset();
    phase.reset();
    filter.reset();
    echo.reset();
    space.reset();
    pan.reset();
    rotor.reset();

    // `chain`, `orderCode` and `baseOrder` are not touched, so the installed order survives a
    // reset while a running order change is dropped.
    fadeGain = 1.0f;
    holdCount = 0;
    swapFade = false;
    idle = true;
}

void Rack::run(int module, const Settings& settings, float* left, float* right, int count, const Moment& moment,
               float levelStart, float levelEnd)
{
    // Each case names the concrete record, so the call needs no virtual dispatch. The case order
    // must not matter, but each index must match its entry in `fillHeads`.
    switch (module)
    {
    case kTape: tape.run(settings, left, right, count, moment, levelStart, levelEnd); break;
    case kSquash: squash.run(settings, left, right, count, moment, levelStart, levelEnd); break;
    case kPhase: phase.run(settings, left, right, count, moment, levelStart, levelEnd); break;
    case kFilter: filter.run(settings, left, right, count, moment, levelStart, levelEnd); break;
    case kEcho: echo.run(settings, left, right, count, moment, levelStart, levelEnd); break;
    case kSpace: space.run(settings, left, right, count, moment, levelStart, levelEnd); break;
    case kPan: pan.run(settings, left, right, count, moment, levelStart, levelEnd); break;
    case kRotor: rotor.run(settings, left, right, count, moment, levelStart, levelEnd); break;
    default: break; // not a module: the buffers stay as they are
    }
}

} // namespace pln
