#pragma once

#include "ModuleHead.h"

namespace pln
{

struct Settings;
struct Moment;

// Module 4: a tempo-synced tape echo. It works as a send: the on-level scales what enters the
// lines and the repeats are added to the signal, so they ring on after it is switched off.
struct EchoState : ModuleHead
{
    void prepare(double sampleRate);
    void reset();
    void run(const Settings& settings, float* left, float* right, int count, const Moment& moment,
             float levelStart, float levelEnd);

private:
    void clearRunningState();
};

} // namespace pln
