#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "tapedeck/processor/TapeProduct.h"

class TapeDoublerProcessor;

// The user's own sounds: one XML file per preset with the product's extension, directly
// inside the preset folder (TapeDoublerProcessor::getUserPresetFolder). A preset's display
// name is its file name without the extension. Everything here runs on the message thread.

// Typed text to a file-safe preset name: outer white space trimmed, path and wildcard
// characters turned into hyphens, runs of spaces reduced to one, then the framework's
// legal-file-name rule (which also caps the length at 128 characters). Empty when nothing
// usable is left, which means there is no valid name.
juce::String cleanPresetName (const juce::String& typed);

// The regular files directly inside the folder whose extension is the product's in any letter
// case, in natural order of their names ignoring case ("preset 2" before "Preset 10").
// Symbolic links, folders and other kinds of file are left out; a missing folder gives an
// empty list and is not created.
juce::Array<juce::File> listUserPresets (const TapeProduct& product, const juce::File& folder);

// Reads a preset file into the parameters: every parameter back to its default (without
// gestures), then each known "Param" in file order as its own change gesture, clamped to its
// range; a value that is not a finite number counts as the parameter's default. False, with
// nothing changed, when the file cannot be read or its root is not the product's preset tag.
bool applyUserPresetFile (const TapeProduct& product, juce::AudioProcessorValueTreeState& parameters, const juce::File& file);

// What the save action does on disk: writes the processor's current values as the preset named
// by the typed text (creating the preset folder when needed) and makes it the current sound:
// program -1, the cleaned name as preset name, no notice to the host. An existing preset whose
// name differs only in letter case is replaced. False, with nothing changed, when the name
// cleans to nothing, the folder cannot be made or the file cannot be written.
bool saveUserPreset (TapeDoublerProcessor& processor, const juce::String& typedName);

// Deletes a preset file, but only when it is an entry of the folder's current listing.
bool deleteUserPreset (const TapeProduct& product, const juce::File& folder, const juce::File& file);
