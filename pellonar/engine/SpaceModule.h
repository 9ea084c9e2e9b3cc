#pragma once

#include "ModuleHead.h"

namespace pln
{

struct Settings;
struct Moment;

// Module 5: the reverb. It works as a send: the on-level scales what enters the reverb and its
// output is added to the signal, so the tail rings on after it is switched off.
struct SpaceState : ModuleHead
{
    void prepare(double sampleRate);
    void reset();
    void run(const Settings& settings, float* left, float* right, int count, const Moment& moment,
             float levelStart, float levelEnd);

private:
    void clearRunningState();
};

} // namespace pln
