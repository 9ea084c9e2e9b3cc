#pragma once

namespace pln
{

// One complete sound as plain values: the parameter snapshot that the processor takes every
// block and that the blend, the engine and the editor copy freely. Each field carries the value
// of the parameter with the same ID (choice and whole-number fields as the rounded index, bool
// fields true above 0.5). The field order is fixed; the defaults are the parameter defaults
// (`order` 138 is the usual chain, law::defaultOrder()).
struct Settings
{
    // Module switches, by module index 0..7, and the soloed module (-1 none).
    bool tapeOn = true;
    bool squashOn = true;
    bool phaseOn = true;
    bool filterOn = false;
    bool echoOn = true;
    bool spaceOn = true;
    bool panOn = true;
    bool rotorOn = false;
    int solo = -1;

    // Tape.
    float tapeDrive = 0.35f;
    float tapeWear = 0.3f; // wow amount
    int tapeAge = 1;       // New, Old, Worn

    // Squash.
    float squashAmount = 0.4f;
    float squashPump = 0.4f;
    int squashType = 1; // Opto, FET, Tube

    // Phase.
    float phaseDepth = 0.5f;
    int phaseRate = 3; // index into law::kRateBars
    int phaseType = 0; // Phaser, Flanger

    // Filter.
    float filterFreq = 0.5f;
    float filterMove = 0.5f; // -1..1
    int filterRate = 4;      // index into law::kRateBars
    int filterType = 1;      // Low pass, Band pass, High pass

    // Echo.
    int echoTime = 6;   // index into law::kEchoQuarters
    int echoStereo = 0; // Ping-Pong, Autopan, Mono
    float echoRepeats = 0.35f;

    // Space.
    float spaceSize = 0.5f;
    float spaceMix = 0.3f;
    int spaceType = 1; // Box, Chamber, Plate

    // Pan.
    float panWidth = 0.5f;
    int panRate = 4;  // index into law::kRateBars
    int panShape = 0; // Sine, Square, Random

    // Rotor.
    int rotorSpeed = 0; // Slow, Stop, Fast
    float rotorDrive = 0.3f;
    float rotorBalance = 0.0f; // -1..1

    // Performance and output.
    float kaputt = 0.15f;
    bool kick = false;  // the shake button
    int accidents = 0;  // Never, Rare, Often
    int order = 138;    // chain order code 0..40319
    float mix = 1.0f;
    float output = 0.0f; // dB
    float input = 0.0f;  // dB
    float morph = 0.0f;
    bool morphAuto = false;
    int morphShape = 0; // Swing, Ramp
    bool mixMorph = false;
    bool outLimit = true;
    bool outMatch = false;
    bool monoCheck = false;
    int morphSync = 0;  // Bars, Seconds
    int morphBars = 2;  // index into law::kMorphBars
    float morphSeconds = 2.0f;

    bool operator==(const Settings&) const = default;
};

// The switch field of a module, by module index 0..7 (the caller keeps the index in range).
inline constexpr bool Settings::* kModuleSwitch[8] = {
    &Settings::tapeOn, &Settings::squashOn, &Settings::phaseOn, &Settings::filterOn,
    &Settings::echoOn, &Settings::spaceOn,  &Settings::panOn,   &Settings::rotorOn,
};

} // namespace pln
