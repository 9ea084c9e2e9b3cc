#pragma once

#include "Settings.h"

// Constant tables of the Pellonar engine. The three-entry tables are indexed by a gliding choice
// through pln::lerp3 (entries in choice order).
namespace pln::law
{

// Bar lengths of the tempo-synced rate choices "1/4 bar" .. "32 bars" (phase, filter, pan).
inline constexpr float kRateBars[8] = {0.25f, 0.5f, 1.0f, 2.0f, 4.0f, 8.0f, 16.0f, 32.0f};

// Morph glide lengths in bars, by `morphBars` index.
inline constexpr float kMorphBars[7] = {0.25f, 0.5f, 1.0f, 2.0f, 4.0f, 8.0f, 16.0f};

// Echo time of each `echoTime` choice in quarter notes:
// "1/16", "1/8T", "1/8", "1/8.", "1/4T", "1/4", "1/4.", "1/2", "1/2.", "1/1".
inline constexpr float kEchoQuarters[10] = {0.25f, 1.0f / 3.0f, 0.5f, 0.75f, 2.0f / 3.0f,
                                            1.0f,  1.5f,        2.0f, 3.0f,  4.0f};

// Tape, by age "New", "Old", "Worn".
inline constexpr float kAgeDull[3] = {0.0f, 0.55f, 0.9f};      // tone filter dullness
inline constexpr float kAgeDriveDb[3] = {-3.0f, 0.0f, 4.0f};   // drive offset, dB
inline constexpr float kAgeLowHz[3] = {8.0f, 25.0f, 70.0f};    // low cut, Hz
inline constexpr float kBumpHz[3] = {55.0f, 80.0f, 110.0f};    // head bump frequency, Hz
inline constexpr float kBumpDb[3] = {1.5f, 2.5f, 3.0f};        // head bump gain, dB
inline constexpr float kAgeHissDb[3] = {-84.0f, -80.0f, -69.0f}; // hiss level, dB

// Squash, by kind "Opto", "FET", "Tube".
inline constexpr float kSquashRatio[3] = {2.0f, 2.0f, 1.5f};       // base ratio
inline constexpr float kSquashRatioRange[3] = {5.0f, 18.0f, 7.0f}; // ratio added at full amount
inline constexpr float kSquashKnee[3] = {12.0f, 4.0f, 18.0f};      // knee width, dB
inline constexpr float kAttackSlowMs[3] = {12.0f, 3.0f, 18.0f};    // attack at pump 0
inline constexpr float kAttackFastMs[3] = {4.0f, 0.08f, 6.0f};     // attack at pump 1
inline constexpr float kReleaseSlowMs[3] = {500.0f, 300.0f, 450.0f}; // release at pump 0
inline constexpr float kReleaseFastMs[3] = {90.0f, 35.0f, 120.0f};   // release at pump 1
inline constexpr float kSquashDriveDb[3] = {0.0f, 6.0f, 9.0f};     // saturator drive at full amount
inline constexpr float kSquashBias[3] = {0.0f, 0.0f, 0.3f};        // saturator bias

// One continuous parameter that the shake wobble moves: its ID, its snapshot field and the
// bottom of its range (the top is 1).
struct CrazyEntry
{
    const char* id;
    float Settings::* field;
    float minimum;
};

// The 13 wobbled parameters, in the order the engine and the editor index them.
inline constexpr CrazyEntry crazy[13] = {
    {"tapeDrive", &Settings::tapeDrive, 0.0f},
    {"tapeWear", &Settings::tapeWear, 0.0f},
    {"squashAmount", &Settings::squashAmount, 0.0f},
    {"squashPump", &Settings::squashPump, 0.0f},
    {"phaseDepth", &Settings::phaseDepth, 0.0f},
    {"filterFreq", &Settings::filterFreq, 0.0f},
    {"filterMove", &Settings::filterMove, -1.0f},
    {"echoRepeats", &Settings::echoRepeats, 0.0f},
    {"spaceSize", &Settings::spaceSize, 0.0f},
    {"spaceMix", &Settings::spaceMix, 0.0f},
    {"panWidth", &Settings::panWidth, 0.0f},
    {"rotorDrive", &Settings::rotorDrive, 0.0f},
    {"rotorBalance", &Settings::rotorBalance, -1.0f},
};

} // namespace pln::law
