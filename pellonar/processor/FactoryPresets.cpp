/*
 * Builds the program list once, on the first call, from two hand-written tables: plain sounds with
 * an A side only, and recipes that derive an A and a B side from those sounds by name. buildTable
 * copies the plain sounds first, then runs through the recipes, looking up each one's bases with
 * findSingle and laying its changes over them with applyChanges. The position in the result is the
 * index, so the order of both tables and the rule that plain sounds come first fix every number.
 * Each table and the finished list are function-local statics that stay unchanged after they are
 * built.
 */
#include "FactoryPresets.h"

#include <cstring>

// Pellonar's factory sounds. Indices are the host's program numbers and names are keys (the
// preset store finds the current preset by name), so neither may change. Module indices in the
// chain orders: 0 tape, 1 squash, 2 phase, 3 filter, 4 echo, 5 space, 6 pan, 7 rotor.
//
// Choice indices used below: echoTime 0 "1/16", 1 "1/8T", 2 "1/8", 3 "1/8.", 4 "1/4T", 5 "1/4",
// 6 "1/4.", 7 "1/2", 8 "1/2.", 9 "1/1"; rates 0 "1/4 bar" .. 7 "32 bars"; tapeAge New/Old/Worn;
// squashType Opto/FET/Tube; phaseType Phaser/Flanger; filterType Low/Band/High pass;
// echoStereo Ping-Pong/Autopan/Mono; spaceType Box/Chamber/Plate; panShape Sine/Square/Random;
// rotorSpeed Slow/Stop/Fast; accidents Never/Rare/Often. filterFreq c is 200 * 20^c Hz;
// filterMove below 0 follows the playing, above 0 sweeps.
namespace pln
{

namespace factory
{

namespace
{
// Both tables take their category labels from these constants, so a plain sound and a recipe of
// one category carry exactly the same text. Each of the eight labels has five plain sounds and
// five recipes. As the recipes follow all the plain sounds, a category is not one run of indices:
// Guitar is 0 to 4 and again 41 to 45.
constexpr const char* kGuitar = "Guitar";
constexpr const char* kBass = "Bass";
constexpr const char* kDrums = "Drums";
constexpr const char* kKeys = "Keys";
constexpr const char* kVocals = "Vocals";
constexpr const char* kBus = "Bus";
constexpr const char* kWild = "Wild";
// The five plain sounds under this label all give a chain order of their own, and in its five
// recipes the A and B orders differ. Other categories may hold reordered chains too, as "Phase
// Everything" under Guitar does.
constexpr const char* kOutOfOrder = "Out of Order";

// Fills the A side of a preset and nothing else; the B side, the glide and the morph flag stay as
// FactoryPreset initialises them. An order lists module indices from the first in the chain to the
// last, so {0, 1, 2, 3, 7, 4, 5, 6} runs tape, squash, phase, filter, rotor, echo, space, pan.
// Left out, it is stored as an empty vector, not as 0 to 7. Neither the parameter names nor the
// order are checked here.
FactoryPreset single(const char* category, const char* name, std::vector<PresetPair> pairs,
                     std::vector<int> order = {})
{
    FactoryPreset preset;
    preset.category = category;
    preset.name = name;
    // Both vectors came in by value, so they can be moved into the preset without a second copy.
    preset.aPairs = std::move(pairs);
    preset.aOrder = std::move(order);
    return preset;
}

// Linear search by exact, case-sensitive name, giving the first match or null. The pointer leads
// into the caller's vector, so it holds only as long as that vector is neither changed nor
// destroyed. The name must not be null, because strcmp has no defined result for it; buildTable
// tests the optional B base before it calls.
const FactoryPreset* findSingle(const std::vector<FactoryPreset>& ordinary, const char* name)
{
    // The loop variable has to be a reference: with a copy, the address returned below would point
    // at an object that is gone when the function returns.
    for (const auto& preset : ordinary)
        if (std::strcmp(preset.name, name) == 0)
            return &preset;
    return nullptr;
}
} // namespace

// The plain sounds, which are also the only bases a recipe can name. A renamed sound must be
// renamed in each recipe that names it, and a change to its pairs or order carries over to the
// recipes built on it. "Lucid Morning", for one, is the A base of six recipes.
const std::vector<FactoryPreset>& singlePresets()
{
    // The place in this list is the final index, 0 to 40, which is what the numbers in the group
    // comments count. An entry put in or taken out shifts all that follow, the recipes included:
    // even one added after "Empty Bench" would take 41 and push the first recipe to 42. An entry
    // lists only the parameters it sets, down to the empty list of "Lucid Morning". Each order
    // written out here names all eight modules exactly once, and a new one should do the same.
    static const std::vector<FactoryPreset> ordinary = {
        // 0-4 Guitar
        single(kGuitar, "Lucid Morning", {}),
        single(kGuitar, "Phase Everything",
               {{"phaseDepth", 0.85f}, {"phaseRate", 5}, {"echoOn", 0}, {"panOn", 0}, {"spaceSize", 0.44f},
                {"spaceMix", 0.2f}, {"tapeDrive", 0.3f}, {"squashType", 0}},
               {0, 1, 2, 3, 7, 4, 5, 6}),
        single(kGuitar, "Slow Flange Sky",
               {{"phaseType", 1}, {"phaseDepth", 0.7f}, {"phaseRate", 6}, {"tapeWear", 0.5f}, {"spaceType", 2},
                {"spaceSize", 0.9f}, {"spaceMix", 0.35f}, {"panWidth", 0.6f}, {"panRate", 5}, {"echoRepeats", 0.25f}}),
        single(kGuitar, "Garage Fuzz Echo",
               {{"tapeDrive", 0.85f}, {"squashAmount", 0.5f}, {"echoTime", 5}, {"echoRepeats", 0.3f}, {"spaceType", 0},
                {"spaceSize", 0.35f}, {"spaceMix", 0.25f}, {"phaseOn", 0}, {"panOn", 0}, {"kaputt", 0.25f}}),
        // A fast rotary speaker on chords, a little horn-heavy, in a medium room.
        single(kGuitar, "Whirling Chords",
               {{"rotorOn", 1}, {"rotorSpeed", 2}, {"rotorDrive", 0.4f}, {"rotorBalance", -0.2f}, {"phaseOn", 0},
                {"panOn", 0}, {"echoRepeats", 0.25f}, {"spaceSize", 0.6f}}),

        // 5-9 Bass
        // Round, driven tape with a slow optical squash and nothing else.
        single(kBass, "Fat Tape Bass",
               {{"tapeDrive", 0.6f}, {"tapeWear", 0.1f}, {"squashType", 0}, {"squashAmount", 0.55f},
                {"squashPump", 0.2f}, {"phaseOn", 0}, {"echoOn", 0}, {"spaceOn", 0}, {"panOn", 0}}),
        // Worn tape driven flat out into a tube squash, a still low pass taking the fizz off.
        single(kBass, "Seventies Fuzz Bass",
               {{"tapeDrive", 1.0f}, {"tapeAge", 2}, {"squashType", 2}, {"squashAmount", 0.7f}, {"filterOn", 1},
                {"filterType", 0}, {"filterFreq", 0.45f}, {"filterMove", 0.0f}, {"phaseOn", 0}, {"echoOn", 0},
                {"spaceOn", 0}, {"panOn", 0}, {"kaputt", 0.2f}}),
        // A band pass that follows the playing after a pumping squash: an envelope wah.
        single(kBass, "Envelope Funk",
               {{"filterOn", 1}, {"filterType", 1}, {"filterFreq", 0.35f}, {"filterMove", -0.8f},
                {"squashAmount", 0.5f}, {"squashPump", 0.7f}, {"phaseOn", 0}, {"echoOn", 0}, {"panOn", 0},
                {"spaceMix", 0.15f}},
               {0, 1, 3, 2, 7, 4, 5, 6}),
        // Dotted eighths into a slowly sweeping low pass, so the repeats sink away.
        single(kBass, "Dub Bass",
               {{"echoTime", 3}, {"echoRepeats", 0.6f}, {"filterOn", 1}, {"filterType", 0}, {"filterFreq", 0.4f},
                {"filterMove", 0.6f}, {"filterRate", 5}, {"tapeDrive", 0.5f}, {"spaceOn", 0}, {"phaseOn", 0},
                {"panOn", 0}},
               {0, 1, 4, 3, 2, 7, 5, 6}),
        single(kBass, "Flanged Bass",
               {{"phaseType", 1}, {"phaseDepth", 0.6f}, {"phaseRate", 4}, {"squashAmount", 0.5f}, {"tapeDrive", 0.45f},
                {"echoOn", 0}, {"spaceOn", 0}, {"panOn", 0}}),

        // 10-14 Drums
        single(kDrums, "Pumping Drums",
               {{"squashType", 1}, {"squashAmount", 0.85f}, {"squashPump", 0.9f}, {"tapeDrive", 0.5f}, {"phaseOn", 0},
                {"echoOn", 0}, {"panOn", 0}, {"spaceType", 0}, {"spaceSize", 0.3f}, {"spaceMix", 0.2f}}),
        single(kDrums, "Tape Room Drums",
               {{"tapeDrive", 0.65f}, {"tapeAge", 2}, {"tapeWear", 0.15f}, {"squashType", 2}, {"squashAmount", 0.5f},
                {"spaceType", 0}, {"spaceSize", 0.4f}, {"spaceMix", 0.35f}, {"phaseOn", 0}, {"echoOn", 0},
                {"panOn", 0}}),
        // A deep one-bar flanger over a squashed break.
        single(kDrums, "Jet Breakbeat",
               {{"phaseType", 1}, {"phaseDepth", 0.9f}, {"phaseRate", 2}, {"squashAmount", 0.6f}, {"squashPump", 0.6f},
                {"tapeDrive", 0.5f}, {"echoOn", 0}, {"panOn", 0}, {"spaceMix", 0.2f}}),
        // Worn, wobbly tape through a narrow band pass, with the odd dropout.
        single(kDrums, "Lo-Fi Loop",
               {{"tapeAge", 2}, {"tapeWear", 0.7f}, {"tapeDrive", 0.55f}, {"filterOn", 1}, {"filterType", 1},
                {"filterFreq", 0.45f}, {"filterMove", 0.0f}, {"kaputt", 0.4f}, {"echoOn", 0}, {"phaseOn", 0},
                {"spaceMix", 0.15f}, {"panOn", 0}}),
        // Cymbals circling the head: wide sine pan, slow phaser, a plate.
        single(kDrums, "Overheads in Orbit",
               {{"panShape", 0}, {"panWidth", 0.9f}, {"panRate", 3}, {"phaseDepth", 0.4f}, {"phaseRate", 5},
                {"spaceType", 2}, {"spaceSize", 0.6f}, {"spaceMix", 0.3f}, {"echoOn", 0}, {"squashAmount", 0.3f}}),

        // 15-19 Keys
        // The rotary speaker after the room, so the room itself turns.
        single(kKeys, "Spinning Room",
               {{"rotorOn", 1}, {"rotorSpeed", 0}, {"rotorDrive", 0.35f}, {"spaceType", 1}, {"spaceSize", 0.65f},
                {"spaceMix", 0.4f}, {"phaseOn", 0}, {"panOn", 0}, {"echoRepeats", 0.2f}},
               {0, 1, 3, 2, 4, 5, 7, 6}),
        single(kKeys, "Stereo Wander",
               {{"panShape", 2}, {"panWidth", 0.8f}, {"panRate", 4}, {"echoStereo", 1}, {"echoRepeats", 0.3f},
                {"phaseDepth", 0.35f}, {"spaceMix", 0.3f}, {"squashAmount", 0.3f}}),
        // Soft electric piano: gentle wow, slow phaser, long dotted echo, a plate.
        single(kKeys, "Sleepy Tines",
               {{"tapeWear", 0.55f}, {"tapeAge", 1}, {"tapeDrive", 0.25f}, {"phaseDepth", 0.45f}, {"phaseRate", 5},
                {"squashAmount", 0.25f}, {"echoTime", 6}, {"echoRepeats", 0.25f}, {"spaceType", 2},
                {"spaceSize", 0.7f}, {"spaceMix", 0.35f}, {"panWidth", 0.4f}}),
        // An organ on a fast rotary speaker in a huge chamber.
        single(kKeys, "Church of Fast",
               {{"rotorOn", 1}, {"rotorSpeed", 2}, {"rotorDrive", 0.6f}, {"spaceType", 1}, {"spaceSize", 0.95f},
                {"spaceMix", 0.5f}, {"phaseOn", 0}, {"echoOn", 0}, {"panOn", 0}, {"tapeDrive", 0.45f}}),
        single(kKeys, "Wobbly Strings",
               {{"tapeWear", 0.8f}, {"tapeAge", 2}, {"phaseType", 0}, {"phaseDepth", 0.6f}, {"phaseRate", 4},
                {"spaceType", 2}, {"spaceSize", 0.8f}, {"spaceMix", 0.4f}, {"echoOn", 0}, {"panWidth", 0.7f},
                {"kaputt", 0.3f}}),

        // 20-24 Vocals
        // A dry, squashed, band-limited voice with a wah that follows the syllables.
        single(kVocals, "Telephone Wah",
               {{"filterOn", 1}, {"filterType", 1}, {"filterFreq", 0.55f}, {"filterMove", -0.7f}, {"tapeDrive", 0.7f},
                {"squashAmount", 0.7f}, {"phaseOn", 0}, {"echoOn", 0}, {"spaceOn", 0}, {"panOn", 0}}),
        // One short mono repeat behind an optical squash, a small box.
        single(kVocals, "Slapback Voice",
               {{"echoTime", 0}, {"echoRepeats", 0.1f}, {"echoStereo", 2}, {"tapeDrive", 0.4f}, {"squashType", 0},
                {"squashAmount", 0.45f}, {"phaseOn", 0}, {"panOn", 0}, {"spaceType", 0}, {"spaceMix", 0.15f}}),
        single(kVocals, "Dreamy Voice",
               {{"echoTime", 6}, {"echoRepeats", 0.45f}, {"echoStereo", 0}, {"phaseDepth", 0.35f}, {"phaseRate", 5},
                {"spaceType", 2}, {"spaceSize", 0.8f}, {"spaceMix", 0.45f}, {"squashType", 0},
                {"squashAmount", 0.35f}, {"panWidth", 0.4f}}),
        // A voice through a slow rotary cabinet in a small box.
        single(kVocals, "Voice in the Cabinet",
               {{"rotorOn", 1}, {"rotorSpeed", 0}, {"rotorDrive", 0.5f}, {"rotorBalance", 0.3f}, {"spaceType", 0},
                {"spaceSize", 0.25f}, {"spaceMix", 0.2f}, {"phaseOn", 0}, {"echoOn", 0}, {"panOn", 0}}),
        // Thin, drifting, breaking up: a sweeping high pass over worn tape and half-note echoes.
        single(kVocals, "Radio Ghost",
               {{"filterOn", 1}, {"filterType", 2}, {"filterFreq", 0.6f}, {"filterMove", 0.3f}, {"filterRate", 5},
                {"tapeAge", 2}, {"tapeWear", 0.6f}, {"kaputt", 0.45f}, {"echoTime", 7}, {"echoRepeats", 0.5f},
                {"spaceMix", 0.35f}, {"accidents", 1}}),

        // 25-29 Bus
        single(kBus, "Glue and Grain",
               {{"squashType", 0}, {"squashAmount", 0.3f}, {"squashPump", 0.2f}, {"tapeDrive", 0.45f},
                {"tapeWear", 0.1f}, {"phaseOn", 0}, {"echoOn", 0}, {"spaceOn", 0}, {"panOn", 0}, {"kaputt", 0.05f}}),
        single(kBus, "Vintage Master",
               {{"tapeDrive", 0.4f}, {"tapeAge", 0}, {"tapeWear", 0.08f}, {"squashType", 2}, {"squashAmount", 0.3f},
                {"squashPump", 0.25f}, {"phaseOn", 0}, {"echoOn", 0}, {"spaceOn", 0}, {"panOn", 0}, {"kaputt", 0}}),
        single(kBus, "Psych Haze",
               {{"phaseDepth", 0.7f}, {"phaseRate", 4}, {"tapeWear", 0.45f}, {"echoTime", 6}, {"echoRepeats", 0.4f},
                {"spaceType", 2}, {"spaceSize", 0.7f}, {"spaceMix", 0.3f}, {"panWidth", 0.7f}, {"mix", 0.7f},
                {"kaputt", 0.3f}}),
        // The mix breathes: a pumping squash and a slow, wide pan.
        single(kBus, "Stereo Breather",
               {{"panShape", 0}, {"panWidth", 0.6f}, {"panRate", 5}, {"squashAmount", 0.35f}, {"squashPump", 0.8f},
                {"phaseOn", 0}, {"echoOn", 0}, {"spaceMix", 0.15f}, {"tapeDrive", 0.3f}}),
        single(kBus, "Worn Record",
               {{"tapeAge", 2}, {"tapeWear", 0.75f}, {"tapeDrive", 0.5f}, {"filterOn", 1}, {"filterType", 0},
                {"filterFreq", 0.65f}, {"filterMove", 0.0f}, {"kaputt", 0.5f}, {"accidents", 1}, {"echoOn", 0},
                {"phaseOn", 0}, {"panOn", 0}}),

        // 30-34 Wild
        // Echo feeding back into a sweeping band pass: the repeats run away.
        single(kWild, "Runaway Echo",
               {{"echoTime", 3}, {"echoRepeats", 0.95f}, {"echoStereo", 0}, {"tapeDrive", 0.6f}, {"filterOn", 1},
                {"filterType", 1}, {"filterMove", 0.7f}, {"filterRate", 3}, {"spaceMix", 0.3f}, {"kaputt", 0.35f}},
               {0, 1, 4, 3, 2, 7, 5, 6}),
        single(kWild, "Broken Machine",
               {{"kaputt", 0.85f}, {"accidents", 2}, {"tapeAge", 2}, {"tapeWear", 0.9f}, {"tapeDrive", 0.8f},
                {"squashType", 1}, {"squashAmount", 0.7f}, {"echoTime", 1}, {"echoRepeats", 0.5f}, {"phaseType", 1},
                {"phaseRate", 0}}),
        single(kWild, "Shake Me Harder",
               {{"kaputt", 0.7f}, {"rotorOn", 1}, {"rotorSpeed", 2}, {"filterOn", 1}, {"filterType", 0},
                {"filterMove", 0.8f}, {"filterRate", 2}, {"echoTime", 3}, {"echoRepeats", 0.7f}, {"spaceType", 0},
                {"spaceSize", 0.8f}, {"panShape", 2}, {"panWidth", 1}, {"panRate", 2}}),
        // Time goes soft: full wow, a 32-bar flanger, long echoes in a plate. Leaves the drive alone.
        single(kWild, "Melting Clock",
               {{"tapeWear", 1.0f}, {"tapeAge", 2}, {"phaseType", 1}, {"phaseDepth", 0.8f}, {"phaseRate", 7},
                {"echoTime", 8}, {"echoRepeats", 0.65f}, {"spaceType", 2}, {"spaceSize", 0.85f}, {"spaceMix", 0.4f},
                {"kaputt", 0.55f}, {"panShape", 2}}),
        // A tiny band-passed source first, then a huge plate: a tin can in the universe.
        single(kWild, "Tin Can Universe",
               {{"filterOn", 1}, {"filterType", 1}, {"filterFreq", 0.6f}, {"filterMove", 0.0f}, {"tapeDrive", 0.7f},
                {"squashAmount", 0.8f}, {"spaceType", 2}, {"spaceSize", 1.0f}, {"spaceMix", 0.6f},
                {"echoRepeats", 0.45f}, {"panOn", 0}},
               {3, 0, 1, 2, 7, 4, 5, 6}),

        // 35-39 Out of Order
        single(kOutOfOrder, "Squashed Room",
               {{"spaceSize", 0.55f}, {"spaceMix", 0.45f}, {"squashAmount", 0.75f}, {"squashPump", 0.8f},
                {"phaseOn", 0}, {"echoOn", 0}, {"panOn", 0}},
               {0, 5, 1, 3, 2, 7, 4, 6}),
        // The echo before the filter, so the wah sweeps the repeats.
        single(kOutOfOrder, "Wah on the Repeats",
               {{"filterOn", 1}, {"filterType", 1}, {"filterFreq", 0.5f}, {"filterMove", 0.8f}, {"filterRate", 2},
                {"echoTime", 5}, {"echoRepeats", 0.6f}, {"phaseOn", 0}, {"panOn", 0}, {"spaceMix", 0.2f}},
               {1, 4, 3, 0, 2, 7, 5, 6}),
        // The tape last, printing the whole chain, echoes and room included.
        single(kOutOfOrder, "Printed to Tape",
               {{"tapeDrive", 0.7f}, {"tapeAge", 1}, {"tapeWear", 0.35f}, {"squashAmount", 0.5f}, {"echoTime", 6},
                {"echoRepeats", 0.35f}, {"spaceMix", 0.3f}, {"phaseDepth", 0.4f}, {"kaputt", 0.2f}},
               {1, 3, 2, 7, 4, 5, 6, 0}),
        // The plate before the flanger, so the reverb itself takes off.
        single(kOutOfOrder, "Jet Through the Plate",
               {{"phaseType", 1}, {"phaseDepth", 0.9f}, {"phaseRate", 4}, {"spaceType", 2}, {"spaceSize", 0.75f},
                {"spaceMix", 0.5f}, {"echoOn", 0}, {"panOn", 0}},
               {0, 1, 3, 5, 2, 7, 4, 6}),
        // The whole chain reversed: pan and room first, the tape prints it all at the end.
        single(kOutOfOrder, "Upside Down",
               {{"spaceMix", 0.45f}, {"spaceSize", 0.6f}, {"echoRepeats", 0.45f}, {"squashAmount", 0.65f},
                {"squashPump", 0.6f}, {"tapeDrive", 0.6f}, {"phaseDepth", 0.6f}, {"panWidth", 0.8f}},
               {6, 5, 4, 7, 2, 3, 1, 0}),

        // 40: no category
        single("", "Empty Bench",
               {{"tapeOn", 0}, {"squashOn", 0}, {"phaseOn", 0}, {"echoOn", 0}, {"spaceOn", 0}, {"panOn", 0},
                {"kaputt", 0}}),
    };
    // A const reference to a static vector, so the entries stay at the same addresses until the
    // program ends and the pointers findSingle hands to buildTable remain good throughout.
    return ordinary;
}

// The presets with two sides, written as differences from plain sounds. The fields run: category,
// name, A base, changes to A, B base or nullptr, changes to B, glideBars, autoMorph, B order. With
// a B base, B starts from that sound; with nullptr, the B changes stand alone. "Wah Changes Sides"
// has no changes at all and differs in order only: A has the echo before the filter (1, 4, 3,
// ...), B the filter before the echo (1, 3, 4, ...).
const std::vector<Made>& recipes()
{
    // Recipe n, counted from 0, lands at index 41 + n as long as each base name is found, so the
    // 40 here fill 41 to 80 and a new one goes at the end to leave the others in place. Some A
    // changes set up where B departs from: "Dive Under" gives A a filterFreq of 1.0, which is 4000
    // Hz by the formula above, without a filterOn pair, and B switches the filter on at 0.25,
    // about 423 Hz.
    static const std::vector<Made> made = {
        // Guitar
        {kGuitar, "Morning to Midnight", "Lucid Morning", {}, nullptr,
         {{"tapeAge", 2}, {"tapeWear", 0.55f}, {"spaceType", 2}, {"spaceSize", 0.85f}, {"spaceMix", 0.45f},
          {"echoRepeats", 0.5f}, {"phaseDepth", 0.7f}, {"kaputt", 0.3f}},
         5, true, {}},
        {kGuitar, "Fuzz Collapse", "Garage Fuzz Echo", {}, nullptr,
         {{"tapeDrive", 1.0f}, {"tapeAge", 2}, {"tapeWear", 0.7f}, {"squashType", 2}, {"squashAmount", 0.9f},
          {"squashPump", 0.8f}, {"echoRepeats", 0.8f}, {"echoTime", 3}, {"kaputt", 0.8f}, {"accidents", 2},
          {"filterOn", 1}, {"filterType", 0}, {"filterFreq", 0.3f}},
         4, false, {}},
        {kGuitar, "Garage to Cathedral", "Garage Fuzz Echo", {{"echoOn", 0}, {"spaceOn", 0}, {"kaputt", 0.1f}},
         "Slow Flange Sky",
         {{"phaseDepth", 0.9f}, {"spaceSize", 0.95f}, {"spaceMix", 0.6f}, {"panWidth", 1}, {"echoRepeats", 0.55f}},
         4, false, {}},
        {kGuitar, "Wah to Whirlwind", "Lucid Morning",
         {{"filterOn", 1}, {"filterType", 1}, {"filterFreq", 0.5f}, {"filterMove", -0.8f}, {"phaseOn", 0},
          {"echoOn", 0}, {"panOn", 0}, {"spaceMix", 0.15f}, {"squashAmount", 0.5f}, {"tapeDrive", 0.45f}},
         nullptr,
         {{"rotorOn", 1}, {"rotorSpeed", 2}, {"rotorDrive", 0.6f}, {"phaseOn", 1}, {"phaseType", 1},
          {"phaseDepth", 0.9f}, {"phaseRate", 1}, {"panOn", 1}, {"panShape", 2}, {"panWidth", 1.0f}, {"panRate", 1},
          {"echoOn", 1}, {"echoRepeats", 0.6f}, {"filterMove", 0.9f}},
         3, true, {}},
        {kGuitar, "Lucid to Meltdown", "Lucid Morning", {}, "Melting Clock",
         {{"tapeDrive", 0.8f}, {"kaputt", 0.7f}, {"echoRepeats", 0.8f}, {"accidents", 1}},
         5, true, {5, 4, 2, 7, 3, 1, 0, 6}},

        // Bass
        {kBass, "Clean to Fuzz", "Fat Tape Bass", {}, nullptr,
         {{"tapeDrive", 1.0f}, {"tapeAge", 2}, {"squashType", 2}, {"squashAmount", 0.8f}, {"kaputt", 0.3f}},
         2, false, {}},
        {kBass, "Funk to Dub", "Envelope Funk", {}, nullptr,
         {{"filterType", 0}, {"filterFreq", 0.3f}, {"filterMove", 0.5f}, {"filterRate", 5}, {"echoOn", 1},
          {"echoTime", 3}, {"echoRepeats", 0.65f}, {"echoStereo", 0}, {"spaceMix", 0.35f}, {"spaceType", 2},
          {"squashPump", 0.3f}},
         3, false, {}},
        {kBass, "Tight to Jet", "Fat Tape Bass", {}, nullptr,
         {{"phaseOn", 1}, {"phaseType", 1}, {"phaseDepth", 0.9f}, {"phaseRate", 3}, {"squashAmount", 0.7f},
          {"squashPump", 0.7f}, {"spaceOn", 1}, {"spaceType", 2}, {"spaceMix", 0.25f}, {"panOn", 1}},
         4, true, {}},
        {kBass, "Muffled to Monster", "Seventies Fuzz Bass",
         {{"filterFreq", 0.2f}, {"tapeDrive", 0.5f}, {"squashAmount", 0.4f}, {"kaputt", 0.05f}}, nullptr,
         {{"filterFreq", 0.75f}, {"filterMove", 0.8f}, {"filterRate", 2}, {"filterType", 1}, {"tapeDrive", 1.0f},
          {"squashAmount", 0.95f}, {"squashPump", 0.9f}, {"kaputt", 0.5f}, {"accidents", 1}, {"echoOn", 1},
          {"echoTime", 2}, {"echoRepeats", 0.4f}},
         3, false, {}},
        {kBass, "Dub Disaster", "Dub Bass", {}, nullptr,
         {{"echoRepeats", 0.95f}, {"echoTime", 4}, {"echoStereo", 0}, {"filterMove", 0.95f}, {"filterRate", 2},
          {"filterFreq", 0.6f}, {"tapeDrive", 0.9f}, {"tapeAge", 2}, {"tapeWear", 0.7f}, {"spaceOn", 1},
          {"spaceType", 2}, {"spaceSize", 0.9f}, {"spaceMix", 0.5f}, {"kaputt", 0.7f}, {"accidents", 2},
          {"phaseOn", 1}, {"phaseType", 1}, {"phaseDepth", 0.8f}, {"panOn", 1}},
         4, true, {}},

        // Drums
        {kDrums, "Room Grows", "Tape Room Drums", {}, nullptr,
         {{"spaceType", 1}, {"spaceSize", 0.85f}, {"spaceMix", 0.55f}, {"squashAmount", 0.7f}},
         4, true, {}},
        {kDrums, "Pump It Up", "Pumping Drums", {}, nullptr,
         {{"squashAmount", 1.0f}, {"squashPump", 1.0f}, {"tapeDrive", 0.8f}, {"spaceMix", 0.35f}, {"kaputt", 0.3f}},
         2, false, {}},
        {kDrums, "Break to Jet Engine", "Tape Room Drums",
         {{"tapeAge", 1}, {"spaceSize", 0.3f}, {"squashAmount", 0.55f}, {"kaputt", 0.1f}}, nullptr,
         {{"phaseOn", 1}, {"phaseType", 1}, {"phaseDepth", 1.0f}, {"phaseRate", 2}, {"filterOn", 1},
          {"filterType", 2}, {"filterFreq", 0.45f}, {"filterMove", 0.6f}, {"spaceType", 2}, {"spaceMix", 0.45f},
          {"tapeDrive", 0.85f}},
         3, false, {0, 3, 5, 2, 1, 7, 4, 6}},
        {kDrums, "Lo-Fi to Wide Screen", "Lo-Fi Loop", {{"kaputt", 0.45f}}, nullptr,
         {{"tapeAge", 0}, {"tapeWear", 0.1f}, {"tapeDrive", 0.35f}, {"filterOn", 0}, {"filterFreq", 0.5f},
          {"kaputt", 0.05f}, {"phaseOn", 1}, {"phaseDepth", 0.45f}, {"phaseRate", 5}, {"echoOn", 1},
          {"echoTime", 6}, {"echoRepeats", 0.35f}, {"echoStereo", 0}, {"spaceMix", 0.4f}, {"spaceType", 2},
          {"spaceSize", 0.8f}, {"panOn", 1}, {"panWidth", 0.9f}, {"panRate", 5}, {"squashAmount", 0.45f},
          {"squashPump", 0.35f}},
         4, true, {}},
        {kDrums, "Pump to Pandemonium", "Pumping Drums", {}, nullptr,
         {{"squashAmount", 1.0f}, {"squashPump", 1.0f}, {"kaputt", 0.9f}, {"accidents", 2}, {"echoOn", 1},
          {"echoTime", 1}, {"echoRepeats", 0.75f}, {"echoStereo", 0}, {"filterOn", 1}, {"filterType", 1},
          {"filterMove", 0.9f}, {"filterRate", 1}, {"phaseOn", 1}, {"phaseType", 1}, {"phaseDepth", 0.9f},
          {"phaseRate", 0}, {"rotorOn", 1}, {"rotorSpeed", 2}, {"panOn", 1}, {"panShape", 1}, {"panRate", 0},
          {"tapeDrive", 1.0f}},
         3, true, {0, 5, 4, 1, 3, 2, 7, 6}},

        // Keys
        {kKeys, "Tines Wake Up", "Sleepy Tines", {}, nullptr,
         {{"tapeWear", 0.2f}, {"tapeDrive", 0.5f}, {"phaseDepth", 0.7f}, {"phaseRate", 3}, {"echoTime", 5},
          {"spaceMix", 0.25f}},
         3, false, {}},
        {kKeys, "Room Starts Spinning", "Spinning Room", {}, nullptr,
         {{"rotorSpeed", 2}, {"rotorDrive", 0.55f}, {"spaceMix", 0.5f}, {"panOn", 1}},
         2, false, {}},
        {kKeys, "Centre to Edges", "Sleepy Tines", {{"panOn", 0}, {"echoStereo", 2}}, nullptr,
         {{"panOn", 1}, {"panWidth", 1.0f}, {"panRate", 4}, {"panShape", 0}, {"echoStereo", 0},
          {"echoRepeats", 0.45f}, {"spaceSize", 0.9f}, {"spaceMix", 0.5f}, {"phaseDepth", 0.7f}, {"rotorOn", 1},
          {"rotorSpeed", 0}, {"rotorBalance", 0.6f}, {"tapeWear", 0.35f}, {"squashAmount", 0.2f}, {"kaputt", 0.25f}},
         4, true, {}},
        {kKeys, "Church Dissolves", "Church of Fast", {}, nullptr,
         {{"rotorSpeed", 0}, {"rotorDrive", 0.3f}, {"rotorBalance", -0.5f}, {"spaceSize", 1.0f}, {"spaceMix", 0.75f},
          {"spaceType", 2}, {"phaseOn", 1}, {"phaseType", 1}, {"phaseDepth", 0.8f}, {"phaseRate", 6}, {"echoOn", 1},
          {"echoTime", 8}, {"echoRepeats", 0.7f}, {"echoStereo", 0}, {"panOn", 1}, {"panShape", 2},
          {"panWidth", 0.9f}, {"panRate", 6}, {"tapeWear", 0.6f}, {"kaputt", 0.45f}, {"accidents", 1}},
         5, true, {0, 1, 3, 7, 4, 5, 2, 6}},
        {kKeys, "Strings Short-Circuit", "Wobbly Strings", {}, nullptr,
         {{"kaputt", 0.9f}, {"accidents", 2}, {"tapeDrive", 0.9f}, {"tapeWear", 1.0f}, {"squashType", 1},
          {"squashAmount", 0.8f}, {"squashPump", 0.9f}, {"filterOn", 1}, {"filterType", 2}, {"filterFreq", 0.7f},
          {"filterMove", 0.9f}, {"filterRate", 0}, {"echoOn", 1}, {"echoTime", 0}, {"echoRepeats", 0.8f},
          {"echoStereo", 1}, {"phaseType", 1}, {"phaseRate", 0}, {"rotorOn", 1}, {"rotorSpeed", 2}},
         4, true, {4, 0, 3, 1, 2, 7, 5, 6}},

        // Vocals
        {kVocals, "Slap to Wash", "Slapback Voice", {}, nullptr,
         {{"echoTime", 6}, {"echoRepeats", 0.5f}, {"echoStereo", 0}, {"spaceType", 2}, {"spaceSize", 0.85f},
          {"spaceMix", 0.55f}},
         3, false, {}},
        {kVocals, "Phone to Room", "Telephone Wah", {}, nullptr,
         {{"filterOn", 0}, {"tapeDrive", 0.35f}, {"squashAmount", 0.4f}, {"spaceOn", 1}, {"spaceType", 1},
          {"spaceSize", 0.55f}, {"spaceMix", 0.35f}},
         3, false, {}},
        {kVocals, "Close to Cathedral", "Slapback Voice", {{"echoOn", 0}, {"spaceMix", 0.1f}}, nullptr,
         {{"echoOn", 1}, {"echoTime", 7}, {"echoRepeats", 0.5f}, {"echoStereo", 0}, {"spaceType", 1},
          {"spaceSize", 1.0f}, {"spaceMix", 0.6f}, {"phaseOn", 1}, {"phaseDepth", 0.35f}, {"phaseRate", 6},
          {"panOn", 1}, {"panWidth", 0.6f}, {"panRate", 6}, {"squashAmount", 0.3f}, {"tapeDrive", 0.3f}},
         4, false, {}},
        {kVocals, "Phone Box to Whirlwind", "Telephone Wah",
         {{"filterMove", -0.3f}, {"filterFreq", 0.5f}, {"tapeDrive", 0.8f}, {"squashAmount", 0.8f}}, nullptr,
         {{"rotorOn", 1}, {"rotorSpeed", 2}, {"rotorDrive", 0.7f}, {"filterMove", 0.9f}, {"filterRate", 1},
          {"phaseOn", 1}, {"phaseType", 1}, {"phaseDepth", 0.8f}, {"phaseRate", 1}, {"panOn", 1}, {"panShape", 2},
          {"panWidth", 1.0f}, {"panRate", 1}, {"echoOn", 1}, {"echoRepeats", 0.55f}},
         3, true, {}},
        {kVocals, "Voice Evaporates", "Dreamy Voice", {}, nullptr,
         {{"spaceSize", 1.0f}, {"spaceMix", 0.85f}, {"echoRepeats", 0.8f}, {"echoTime", 8}, {"phaseDepth", 0.8f},
          {"phaseRate", 7}, {"phaseType", 1}, {"filterOn", 1}, {"filterType", 2}, {"filterFreq", 0.7f},
          {"filterMove", 0.5f}, {"filterRate", 6}, {"tapeWear", 0.7f}, {"tapeAge", 2}, {"kaputt", 0.5f},
          {"panWidth", 0.9f}, {"panRate", 6}},
         5, true, {5, 4, 2, 3, 0, 1, 7, 6}},

        // Bus
        {kBus, "Glue Tightens", "Glue and Grain", {}, nullptr,
         {{"squashType", 1}, {"squashAmount", 0.65f}, {"squashPump", 0.55f}, {"tapeDrive", 0.6f}, {"tapeAge", 2},
          {"kaputt", 0.12f}},
         4, false, {}},
        {kBus, "Haze Thickens", "Psych Haze", {}, nullptr,
         {{"phaseDepth", 0.95f}, {"tapeWear", 0.7f}, {"echoRepeats", 0.65f}, {"spaceMix", 0.5f}, {"spaceSize", 0.9f},
          {"kaputt", 0.5f}, {"mix", 0.85f}},
         5, true, {}},
        {kBus, "Dive Under", "Vintage Master",
         {{"tapeDrive", 0.35f}, {"squashAmount", 0.25f}, {"filterType", 0}, {"filterFreq", 1.0f}}, nullptr,
         {{"filterOn", 1}, {"filterFreq", 0.25f}, {"filterMove", 0.0f}, {"spaceOn", 1}, {"spaceType", 2},
          {"spaceMix", 0.35f}, {"kaputt", 0.2f}},
         3, false, {}},
        {kBus, "Mix Takes Off", "Glue and Grain", {}, nullptr,
         {{"phaseOn", 1}, {"phaseType", 1}, {"phaseDepth", 0.8f}, {"phaseRate", 4}, {"echoOn", 1}, {"echoTime", 5},
          {"echoRepeats", 0.5f}, {"spaceOn", 1}, {"spaceType", 2}, {"spaceMix", 0.4f}, {"panOn", 1},
          {"panWidth", 0.8f}, {"filterOn", 1}, {"filterType", 2}},
         4, true, {}},
        {kBus, "Master Meltdown", "Vintage Master", {}, nullptr,
         {{"tapeDrive", 1.0f}, {"tapeAge", 2}, {"tapeWear", 0.9f}, {"squashType", 1}, {"squashAmount", 0.9f},
          {"squashPump", 0.9f}, {"phaseOn", 1}, {"phaseType", 1}, {"phaseDepth", 0.9f}, {"phaseRate", 3},
          {"filterOn", 1}, {"filterType", 0}, {"filterFreq", 0.35f}, {"filterMove", 0.7f}, {"echoOn", 1},
          {"echoTime", 6}, {"echoRepeats", 0.8f}, {"spaceOn", 1}, {"spaceType", 2}, {"spaceSize", 0.9f},
          {"spaceMix", 0.6f}, {"panOn", 1}, {"panShape", 2}, {"kaputt", 0.9f}, {"accidents", 2}},
         4, false, {5, 4, 0, 1, 3, 2, 7, 6}},

        // Wild
        {kWild, "Machine Repaired", "Broken Machine", {}, nullptr,
         {{"kaputt", 0.05f}, {"accidents", 0}, {"tapeWear", 0.15f}, {"tapeAge", 0}},
         5, true, {}},
        {kWild, "Echo Escapes", "Runaway Echo", {}, nullptr,
         {{"echoRepeats", 1.0f}, {"echoTime", 1}, {"filterMove", 0.95f}, {"spaceSize", 0.9f}, {"spaceMix", 0.5f},
          {"tapeDrive", 0.85f}, {"kaputt", 0.6f}},
         3, true, {}},
        {kWild, "Calm Before the Shake", "Lucid Morning",
         {{"kaputt", 0}, {"phaseOn", 0}, {"echoOn", 0}, {"panOn", 0}, {"spaceSize", 0.4f}, {"spaceMix", 0.15f}},
         "Shake Me Harder", {{"kaputt", 0.8f}},
         3, false, {}},
        {kWild, "Clock Melts", "Slapback Voice", {}, "Melting Clock",
         {{"echoRepeats", 0.55f}, {"spaceMix", 0.35f}},
         6, true, {}},
        {kWild, "Inside Out", "Tin Can Universe", {}, nullptr,
         {{"filterFreq", 0.3f}, {"filterType", 0}, {"filterMove", 0.6f}, {"tapeDrive", 0.4f}, {"squashAmount", 0.5f},
          {"squashPump", 0.8f}, {"spaceSize", 0.7f}, {"spaceMix", 0.45f}, {"echoRepeats", 0.6f}, {"echoTime", 7},
          {"panOn", 1}, {"panShape", 1}, {"panWidth", 1.0f}, {"panRate", 3}, {"rotorOn", 1}, {"rotorSpeed", 0},
          {"phaseDepth", 0.7f}},
         4, true, {6, 5, 4, 7, 2, 3, 1, 0}},

        // Out of Order
        {kOutOfOrder, "Room Breaks Free", "Squashed Room", {}, nullptr, {}, 3, false, {0, 1, 3, 2, 7, 4, 5, 6}},
        {kOutOfOrder, "Wah Changes Sides", "Wah on the Repeats", {}, nullptr, {}, 3, false, {1, 3, 4, 0, 2, 7, 5, 6}},
        {kOutOfOrder, "Printed to a Dying Tape", "Lucid Morning",
         {{"tapeDrive", 0.55f}, {"tapeAge", 0}, {"tapeWear", 0.1f}, {"echoRepeats", 0.3f}, {"kaputt", 0.05f}},
         "Printed to Tape",
         {{"tapeAge", 2}, {"tapeWear", 0.95f}, {"tapeDrive", 0.95f}, {"kaputt", 0.75f}, {"accidents", 2},
          {"filterOn", 1}, {"filterType", 0}, {"filterFreq", 0.45f}, {"filterMove", 0.0f}, {"echoRepeats", 0.5f}},
         4, true, {}},
        {kOutOfOrder, "Jet Swallows the Plate", "Jet Through the Plate",
         {{"phaseDepth", 0.5f}, {"spaceMix", 0.3f}, {"spaceSize", 0.55f}}, nullptr,
         {{"phaseDepth", 1.0f}, {"phaseRate", 3}, {"spaceMix", 0.7f}, {"spaceSize", 0.95f}, {"tapeDrive", 0.7f},
          {"squashAmount", 0.7f}, {"kaputt", 0.35f}},
         4, true, {0, 3, 5, 2, 1, 7, 4, 6}},
        {kOutOfOrder, "World Turns Over", "Lucid Morning", {}, "Upside Down",
         {{"spaceMix", 0.6f}, {"spaceSize", 0.8f}, {"echoRepeats", 0.6f}, {"squashAmount", 0.8f},
          {"squashPump", 0.8f}, {"tapeDrive", 0.8f}, {"phaseDepth", 0.8f}, {"panWidth", 1.0f}, {"panShape", 2},
          {"rotorOn", 1}, {"rotorSpeed", 2}, {"kaputt", 0.45f}, {"accidents", 1}},
         5, true, {}},
    };
    return made;
}

// Lays a list of changes over a list of pairs: a parameter already there gets the new value in its
// old place, a new one goes to the end. For the A side of "Garage to Cathedral", the ten pairs of
// "Garage Fuzz Echo" meet three changes: kaputt goes from 0.25 to 0.1, while echoOn and spaceOn
// are appended, which makes twelve. The base list comes in by value, so the plain sound itself is
// not altered. With no changes the result equals the base.
std::vector<PresetPair> applyChanges(std::vector<PresetPair> pairs, const std::vector<PresetPair>& changes)
{
    // The changes apply in the order written, so if a list named one parameter twice, the later
    // value would stand: the second change finds the pair that the first one set or appended.
    for (const auto& change : changes)
    {
        // Starts anew for each change, since it records whether this one parameter was already in
        // the list.
        bool replaced = false;
        // There is no break after a match, so if a list held the same parameter twice, both pairs
        // would get the new value and no old one could win later by its position.
        for (auto& pair : pairs)
        {
            // Compares the text, not the pointers: equal string literals in the two tables need
            // not share an address.
            if (std::strcmp(pair.first, change.first) == 0)
            {
                pair.second = change.second;
                replaced = true;
            }
        }
        // Appending may move the vector's storage, which is harmless only because the loop over
        // the pairs has ended by now; inside that loop it would invalidate the iteration.
        if (!replaced)
            pairs.push_back(change);
    }
    // Returning a by-value parameter moves it out, so the only copy of the base's pairs is the one
    // made when the function was called.
    return pairs;
}

// Joins both tables into the final list: the plain sounds unchanged at their own indices, then one
// preset for each recipe whose bases are found. It works only on its arguments and keeps no state.
// With the tables above all base names are found, which gives 41 + 40 = 81 presets.
std::vector<FactoryPreset> buildTable(const std::vector<FactoryPreset>& ordinary, const std::vector<Made>& made)
{
    // Works on a copy, so the push_back calls below can move the list's storage without touching
    // `ordinary`, into which the base pointers lead. Copying it first is also what keeps the plain
    // sounds at 0 to 40.
    std::vector<FactoryPreset> list(ordinary);
    for (const auto& recipe : made)
    {
        // The search covers the plain sounds and not the list being built, so a recipe cannot use
        // another recipe as its base, wherever it stands in the table.
        const auto* base = findSingle(ordinary, recipe.base);
        // A null name is a valid choice here, meaning that B has no base sound, and it must not
        // reach findSingle, which would pass it to strcmp.
        const auto* bBase = recipe.bBase != nullptr ? findSingle(ordinary, recipe.bBase) : nullptr;
        // Two cases leave bBase null: none was asked for, which is fine, or its name was not
        // found. Testing recipe.bBase as well tells them apart, and past this line a null bBase
        // can only mean the first. A recipe with an unknown base adds nothing and reports nothing,
        // and those after it move down one index: without the third guitar recipe, "Wah to
        // Whirlwind" would be 43 instead of 44.
        if (base == nullptr || (recipe.bBase != nullptr && bBase == nullptr))
            continue;

        // A new object for each recipe, so nothing carries over from the one before; this matters
        // for bFromDefaults, which is assigned in only one of the branches below.
        FactoryPreset preset;
        preset.category = recipe.category;
        preset.name = recipe.name;
        // Only the base's A side is read, which is all a plain sound has. An empty list of changes
        // gives A exactly the sound of its base, as "Morning to Midnight" starts from an unaltered
        // "Lucid Morning".
        preset.aPairs = applyChanges(base->aPairs, recipe.aChanges);
        // A recipe has no field for an A order, so a different order for A has to come from
        // choosing another base. If the base's order is empty, so is this one.
        preset.aOrder = base->aOrder;
        if (bBase != nullptr)
        {
            // Here bPairs is a complete list of its own, made from the B base and owing nothing to
            // A. In "Garage to Cathedral" all five changes hit parameters that "Slow Flange Sky"
            // already sets, so B keeps ten pairs, with phaseDepth going from 0.7 to 0.9 and
            // spaceMix from 0.35 to 0.6.
            preset.bPairs = applyChanges(bBase->aPairs, recipe.bChanges);
            // Set in this branch only, so it marks the presets whose bPairs were built from a
            // sound of their own. In the other branch bPairs holds bare changes, and the two kinds
            // of list look alike without this flag.
            preset.bFromDefaults = true;
            // The recipe's own order goes before that of the B base. "World Turns Over" gives none
            // and takes {6, 5, 4, 7, 2, 3, 1, 0} from "Upside Down"; "Lucid to Meltdown" gives its
            // own. Where both are empty, as in "Clock Melts", the result is empty too.
            preset.bOrder = recipe.bOrder.empty() ? bBase->aOrder : recipe.bOrder;
        }
        else
        {
            // The changes are stored as written and not merged with A. In "Clean to Fuzz" A sets
            // squashPump to 0.2 through its base, yet bPairs has no squashPump at all, so code
            // that reads this list alone does not see the whole of B.
            preset.bPairs = recipe.bChanges;
            // An empty order stays empty here and A's is not filled in: "Funk to Dub" has {0, 1,
            // 3, 2, 7, 4, 5, 6} for A and an empty vector for B. That differs from the branch
            // above, where the base's order steps in.
            preset.bOrder = recipe.bOrder;
        }
        // Copied without a range check; the recipes above use whole numbers from 2 to 6.
        preset.glideBars = recipe.glideBars;
        preset.autoMorph = recipe.autoMorph;
        // The move leaves `preset` emptied, so any further field has to be filled in before this
        // line.
        list.push_back(std::move(preset));
    }
    return list;
}

} // namespace factory

// The one list that joins plain sounds and recipes. Each call returns the same vector, so an index
// or a reference to an entry stays good for as long as the program runs.
const std::vector<FactoryPreset>& factoryPresets()
{
    // The first call does all the work, building both tables and the joined list with many
    // allocations; later calls only return the reference. C++ makes this initialisation run once
    // even if several threads arrive together, the others waiting until it is done. The list holds
    // copies of the plain sounds' vectors, so those presets exist twice in memory, here and in
    // singlePresets().
    static const std::vector<FactoryPreset> list = factory::buildTable(factory::singlePresets(), factory::recipes());
    return list;
}

} // namespace pln
