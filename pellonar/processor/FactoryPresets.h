#pragma once

#include <utility>
#include <vector>

namespace pln
{

// One (parameter ID, plain value) pair of a preset: a float in its range, a choice index, or a
// switch as 1 or 0.
using PresetPair = std::pair<const char*, float>;

// One entry of the factory table: a single sound, or a pair of sounds A and B for the morph fader.
struct FactoryPreset
{
    const char* category = "";
    const char* name = "";
    std::vector<PresetPair> aPairs;
    std::vector<int> aOrder; // empty, or the eight module indices, first module of the chain first
    std::vector<PresetPair> bPairs;
    bool bFromDefaults = false; // B is the defaults with bPairs on top; otherwise sound A with bPairs on top
    std::vector<int> bOrder;
    int glideBars = 2; // morphBars index
    bool autoMorph = false;

    // The one rule for "is a morph preset" that menus, loading and host programs share.
    bool isMorph() const { return !bPairs.empty() || !bOrder.empty() || bFromDefaults; }
};

// The finished table of 81 presets, built on first use (any thread) and read-only afterwards.
const std::vector<FactoryPreset>& factoryPresets();

namespace factory
{

// The recipe of one morph preset: sound A is a single preset with changes, sound B is sound A
// with changes, or another single preset with changes.
struct Made
{
    const char* category;
    const char* name;
    const char* base;
    std::vector<PresetPair> aChanges;
    const char* bBase; // nullptr: B is sound A with bChanges
    std::vector<PresetPair> bChanges;
    int glideBars;
    bool autoMorph;
    std::vector<int> bOrder;
};

// The 41 single presets and the 40 recipes as written.
const std::vector<FactoryPreset>& singlePresets();
const std::vector<Made>& recipes();

// Each change replaces the value of a pair with its ID in place, or is appended.
std::vector<PresetPair> applyChanges(std::vector<PresetPair> pairs, const std::vector<PresetPair>& changes);

// The table: the single presets, then one entry per recipe whose bases are single presets (a
// recipe naming anything else is passed over).
std::vector<FactoryPreset> buildTable(const std::vector<FactoryPreset>& ordinary, const std::vector<Made>& made);

} // namespace factory

} // namespace pln
