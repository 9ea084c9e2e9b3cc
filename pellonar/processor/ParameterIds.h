#pragma once

// Pellonar's parameter identifiers and the texts of its choice lists. The identifiers are the
// keys of the host, the saved state, the preset files and the editor, so they never change.
namespace pln::params
{

inline constexpr int kCount = 49;

// The order of the raw value handles that the audio thread reads (not the host order).
inline constexpr const char* kHandleOrder[kCount] = {
    "tapeOn",       "squashOn",     "phaseOn",    "filterOn",   "echoOn",      "spaceOn",   "panOn",
    "rotorOn",      "tapeDrive",    "tapeWear",   "squashAmount", "squashPump", "phaseDepth", "phaseRate",
    "phaseType",    "filterFreq",   "filterMove", "filterRate", "echoTime",    "echoRepeats", "echoStereo",
    "tapeAge",      "squashType",   "filterType", "spaceType",  "panShape",    "rotorBalance", "spaceSize",
    "spaceMix",     "panWidth",     "panRate",    "rotorSpeed", "rotorDrive",  "kaputt",    "kick",
    "accidents",    "order",        "mix",        "output",     "input",       "morph",     "morphSync",
    "morphBars",    "morphSeconds", "morphAuto",  "mixMorph",   "outLimit",    "outMatch",  "morphShape",
};

// Indices into kHandleOrder, for the code that reads the handles by position.
enum Handle : int
{
    hTapeOn, hSquashOn, hPhaseOn, hFilterOn, hEchoOn, hSpaceOn, hPanOn, hRotorOn,
    hTapeDrive, hTapeWear, hSquashAmount, hSquashPump, hPhaseDepth, hPhaseRate, hPhaseType,
    hFilterFreq, hFilterMove, hFilterRate, hEchoTime, hEchoRepeats, hEchoStereo, hTapeAge,
    hSquashType, hFilterType, hSpaceType, hPanShape, hRotorBalance, hSpaceSize, hSpaceMix,
    hPanWidth, hPanRate, hRotorSpeed, hRotorDrive, hKaputt, hKick, hAccidents, hOrder, hMix,
    hOutput, hInput, hMorph, hMorphSync, hMorphBars, hMorphSeconds, hMorphAuto, hMixMorph,
    hOutLimit, hOutMatch, hMorphShape,
};

// Module switch IDs and module names, by module index 0..7.
inline constexpr const char* kModuleSwitchIds[8] = {"tapeOn", "squashOn", "phaseOn", "filterOn",
                                                    "echoOn", "spaceOn", "panOn", "rotorOn"};
inline constexpr const char* kModuleNames[8] = {"Tape", "Squash", "Phase", "Filter",
                                                "Echo", "Space", "Pan", "Rotor"};

// The ten stored choice lists as one table of 42 texts, list after list.
inline constexpr const char* kChoiceTexts[42] = {
    "1/4 bar", "1/2 bar", "1 bar", "2 bars", "4 bars", "8 bars", "16 bars", "32 bars", // bar lengths
    "1/16", "1/8T", "1/8", "1/8.", "1/4T", "1/4", "1/4.", "1/2", "1/2.", "1/1",        // echo times
    "Slow", "Stop", "Fast",                                                            // rotor speeds
    "Ping-Pong", "Autopan", "Mono",                                                    // echo stereo modes
    "New", "Old", "Worn",                                                              // tape ages
    "Opto", "FET", "Tube",                                                             // squash kinds
    "Low pass", "Band pass", "High pass",                                              // filter kinds
    "Box", "Chamber", "Plate",                                                         // space kinds
    "Sine", "Square", "Random",                                                        // pan shapes
    "Never", "Rare", "Often",                                                          // accident rates
};

// Where each stored list starts in kChoiceTexts and how long it is.
struct ChoiceList
{
    int first;
    int size;
};

inline constexpr ChoiceList kBarLengths{0, 8};
inline constexpr ChoiceList kEchoTimes{8, 10};
inline constexpr ChoiceList kRotorSpeeds{18, 3};
inline constexpr ChoiceList kEchoStereoModes{21, 3};
inline constexpr ChoiceList kTapeAges{24, 3};
inline constexpr ChoiceList kSquashKinds{27, 3};
inline constexpr ChoiceList kFilterKinds{30, 3};
inline constexpr ChoiceList kSpaceKinds{33, 3};
inline constexpr ChoiceList kPanShapes{36, 3};
inline constexpr ChoiceList kAccidentRates{39, 3};

// The short lists that are not part of the table above.
inline constexpr const char* kPhaseTypes[2] = {"Phaser", "Flanger"};
inline constexpr const char* kGlideUnits[2] = {"Bars", "Seconds"};
inline constexpr const char* kAutoShapes[2] = {"Swing", "Ramp"};

} // namespace pln::params
