#pragma once

#include "ModuleHead.h"

namespace pln
{

struct Settings;
struct Moment;

// Module 1: a stereo-linked compressor with a saturator and a level match.
struct SquashState : ModuleHead
{
    void prepare(double sampleRate);
    void reset();
    void run(const Settings& settings, float* left, float* right, int count, const Moment& moment,
             float levelStart, float levelEnd);

private:
    void clearRunningState();
};

} // namespace pln
