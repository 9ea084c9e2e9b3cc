#pragma once

#include "pellonar/processor/PluginProcessor.h"

// What the editor's module displays show of the sound as heard: the blend of the current and the
// other A/B sound at the heard morph position, and the wobble of an accident. Message thread.
namespace pln::ui::heard
{
// The heard on-level of module m (0..7): its blended on-weight, turned over while an accident
// flips it.
float onLevel (const PellonarProcessor& processor, int module);

// The heard value of a parameter while the other sound is audible; NaN when the current sound
// alone is heard.
float value (const PellonarProcessor& processor, const juce::String& id);

// The heard value of the wobbled parameter with index k of law::crazy: the accident's wobble
// while it shows, else as `value`.
float wobbled (const PellonarProcessor& processor, int k);
} // namespace pln::ui::heard

namespace pln::law
{
// The index of `id` among the 13 wobbled parameters of law::crazy, -1 for any other.
int crazyIndex (const juce::String& id);
} // namespace pln::law
