#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// User preset files: one sound per file (PresetXml), named by the file name without extension.
namespace wnd::presets
{

constexpr const char* kExtension = ".wendraxa";

// The user preset folder; only named here, never created or checked.
juce::File folder();

// The preset files directly inside folder(), hidden ones included, sorted by name in natural
// order (numbers by value, letters ignoring case). Symbolic links and anything that is not a
// regular file are left out, so a load never reads through a link placed among the presets.
juce::Array<juce::File> userPresets();

// The file a sound saved under this name goes to, in the preset folder unless another is given:
// the name made legal for a file name, without surrounding blanks, trailing dots or a trailing
// preset extension in any letter case, with the extension appended once (a name such as
// "v1.2 lead" keeps its dot). Invalid for a name that cleans to nothing or would give a file
// named ".", ".." or a hidden one (a name starting with a dot).
juce::File fileFor(const juce::String& name, const juce::File& directory = folder());

// The file a sound goes to when the save dialog answers `chosen`: its name cleaned as by fileFor,
// then given the extension in place of any other ("Lead.txt" becomes "Lead.wendraxa"); a name that
// already ends in the extension, in any letter case, keeps it as typed, once ("Lead.wendraxa."
// gives "Lead.wendraxa"). Invalid when the name is refused as by fileFor.
juce::File fileForChosen(const juce::File& chosen);

// Writes the tree's sound to fileFor(name, directory), creating the folder, through a temporary
// file and a rename. The file written, or an invalid File when nothing was written.
juce::File save(const juce::AudioProcessorValueTreeState& tree, const juce::String& name,
                const juce::File& directory = folder());

// Writes the tree's sound to exactly this file in the same way; false when nothing was written.
bool saveTo(const juce::AudioProcessorValueTreeState& tree, const juce::File& file);

} // namespace wnd::presets
