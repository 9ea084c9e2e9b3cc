#pragma once

#include "common/SoundLoader.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace slw
{
// The preset store: the factory presets, user presets as XML files in the user's preset folder,
// and the current preset's name, which travels with the plug-in state. The name lives here, behind
// its own lock, so a host's thread can load a program or a state and save it again at once; the
// parameter tree's "presetName" is the window's copy of it, written on the message thread only.
// The window's commands (loads, steps, saves, a new name) run on the message thread, each in a
// turn of the processor's loader, so a host's program or state never lands halfway through one.
class Presets
{
public:
    using Values = std::vector<std::pair<juce::String, double>>;

    static constexpr const char* extension = ".slwpreset";
    static constexpr const char* rootTag = "SollweirPreset";
    static constexpr const char* nameProperty = "presetName"; // in the plug-in state and the parameter tree

    // `loader` may still be under construction: it is used only once a command runs.
    Presets (juce::AudioProcessorValueTreeState& state, juce::File folder, const cskl::SoundLoader& loader);

    // After every name change the window's commands make (loads and saves); the processor tells
    // the host from here.
    std::function<void()> onChange;

    juce::AudioProcessorValueTreeState& state;
    const juce::File folder; // nothing here creates it but save()

    static juce::String getFactoryName (int index); // empty outside 0..9

    // Sets each (ID, value) in its own change gesture, in order; "volume" and unknown IDs are
    // passed over, values are clamped by the parameter and a non-finite one is ignored. Any thread
    // but the audio thread.
    void apply (const Values& values);
    // The values and the name of a factory preset, shown and told to nobody: the host's program
    // choice. Any thread but the audio thread; false outside 0..9.
    bool takeFactory (int index);
    void loadFactory (int index);

    // A window command's new name: stored, shown and told. Message thread.
    void setCurrentName (const juce::String& name);

    // The name the plug-in state carries: stored, or none (then the current name is the first
    // factory preset's and the state carries no name). Any thread; nothing is shown or told.
    void storeName (const juce::String& name);
    void forgetName();
    std::optional<juce::String> getStoredName() const;
    juce::String getCurrentName() const; // "Tape Stop" while none is stored

    // Message thread: the window's copy in the parameter tree takes the stored name.
    void showName();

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

private:
    void setWithGesture (juce::RangedAudioParameter& parameter, double value);
    void nameChanged(); // shown, then told

    const cskl::SoundLoader& loader;

    // Held only to copy the name in or out; never around a call to the host or the tree.
    mutable juce::SpinLock nameLock;
    std::optional<juce::String> storedName;
};

// Moves preset files out of the folder of the product's older name into `folder`: regular files
// only, never over an existing entry, links moved as links. The older folder goes when it is left
// empty. Does nothing when the older folder does not exist.
void movePresetsFromOlderFolder (const juce::File& olderFolder, const juce::File& folder);
} // namespace slw
