#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <utility>
#include <vector>

namespace slw
{
// The preset store: the factory presets, user presets as XML files in the user's preset folder,
// and the current preset's name, kept in the parameter tree as "presetName" so that it travels
// with the plug-in state. Message thread, or the host's thread for its program calls.
class Presets
{
public:
    using Values = std::vector<std::pair<juce::String, double>>;

    static constexpr const char* extension = ".slwpreset";
    static constexpr const char* rootTag = "SollweirPreset";

    Presets (juce::AudioProcessorValueTreeState& state, juce::File folder);

    // After every name change (loads and saves); the processor tells the host from here.
    std::function<void()> onChange;

    juce::AudioProcessorValueTreeState& state;
    const juce::File folder; // nothing here creates it but save()

    static juce::String getFactoryName (int index); // empty outside 0..9

    // Sets each (ID, value) in its own change gesture, in order; "volume" and unknown IDs are
    // passed over, values are clamped by the parameter and a non-finite one is ignored.
    void apply (const Values& values);
    void loadFactory (int index);

    void setCurrentName (const juce::String& name);
    juce::String getCurrentName() const; // "Tape Stop" while none is stored

    // The user preset file a name has (trimmed and made legal as a file name), existing or not.
    juce::File fileFor (const juce::String& name) const;
    bool isUserPreset (const juce::String& name) const; // fileFor(name) is a regular file
    juce::StringArray getUserNames() const;             // natural order, letter case ignored
    void loadUser (const juce::String& name);
    void step (int delta);

    // Writes the current sound as a user preset. The name is cleaned by fileFor's rule, so the
    // preset loads again by the name it gets; that name becomes the current one. Returns the name,
    // or an empty text when nothing was written.
    juce::String save (const juce::String& requestedName);
    // The same into another folder (created when missing): the file is folder/<cleaned name>.slwpreset.
    juce::String saveTo (const juce::File& targetFolder, const juce::String& requestedName);
    // The preset file's XML for the current sound under a name.
    std::unique_ptr<juce::XmlElement> createXml (const juce::String& name) const;

    // Guards the name property against the host's threads; hold it around replacing the tree.
    juce::CriticalSection nameLock;

private:
    void setWithGesture (juce::RangedAudioParameter& parameter, double value);
};

// Moves preset files out of the folder of the product's older name into `folder`: regular files
// only, never over an existing entry, links moved as links. The older folder goes when it is left
// empty. Does nothing when the older folder does not exist.
void movePresetsFromOlderFolder (const juce::File& olderFolder, const juce::File& folder);
} // namespace slw
