#pragma once

#include <juce_data_structures/juce_data_structures.h>

// Where the plug-ins keep their user files. Nothing here creates a folder except the functions
// that say so: constructors and host scans must never touch the disk.
namespace cskl
{
// The user preset folder of a product (macOS: ~/Library/Audio/Presets/Caskerel/<product>;
// Linux: $XDG_DATA_HOME/Caskerel/Presets/<product>, default ~/.local/share/...).
juce::File presetFolder (const juce::String& product);

// An older preset folder to migrate from, given relative to the macOS Library folder
// (e.g. "Audio/Presets/Old/Name"); on Linux the same relative place under the user data folder.
juce::File legacyUserFolder (const juce::String& relativeToLibrary);

// The settings file described by the options (macOS: JUCE's own location; Linux:
// $XDG_CONFIG_HOME/<folderName>/<applicationName>.<suffix>, default ~/.config/...).
juce::File settingsFile (const juce::PropertiesFile::Options& options);

// Opens the settings file on those options (not created until something is written). Anything but
// a regular file of at most maxXmlBytes at the path (a link, a named pipe, a device) counts as no
// file: the settings start empty and are not saved over it.
std::unique_ptr<juce::PropertiesFile> openSettings (const juce::PropertiesFile::Options& options);

// The settings file of one product, "Caskerel/<product>.settings" as XML, saved 3 s after a change.
juce::PropertiesFile::Options settingsOptions (const juce::String& product);

// A private per-user folder for temporary copies such as the manual (mode 0700), created on
// demand; an invalid File when it cannot be made private.
juce::File privateTemporaryFolder();

// Writes data to folder/name through a temporary file and a rename, never following a symlink
// at the destination and never leaving the file executable. False on any failure.
bool writeFileAtomically (const juce::File& folder, const juce::String& name, const void* data, size_t size);
} // namespace cskl
