#pragma once

#include "ModuleHead.h"

namespace pln
{

struct Settings;
struct Moment;

// Module 2: a phaser and flanger swept in time with the song.
struct PhaseState : ModuleHead
{
    void prepare(double sampleRate);
    void reset();
    void run(const Settings& settings, float* left, float* right, int count, const Moment& moment,
             float levelStart, float levelEnd);

private:
    void clearRunningState();
};

} // namespace pln
