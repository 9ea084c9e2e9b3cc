#pragma once

#include "ModuleHead.h"

namespace pln
{

struct Settings;
struct Moment;

// Module 3: a resonant state-variable filter with a moving cutoff.
struct FilterState : ModuleHead
{
    void prepare(double sampleRate);
    void reset();
    void run(const Settings& settings, float* left, float* right, int count, const Moment& moment,
             float levelStart, float levelEnd);

private:
    void clearRunningState();
};

} // namespace pln
