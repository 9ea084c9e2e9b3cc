#pragma once

#include <juce_core/juce_core.h>

// What a path is on disk, looked at without following a symbolic link at the path itself, so a
// listing or an overwrite never acts through a link someone placed among the user's files.
namespace cskl
{
bool isRegularFile (const juce::File& file);
// Anything at all at the path, a dangling link included.
bool isPresent (const juce::File& file);
// Two names for one file (a file system that ignores letter case, or a hard link).
bool isSameFile (const juce::File& a, const juce::File& b);
} // namespace cskl
