#pragma once

#include <juce_core/juce_core.h>

// What a path is on disk, looked at without following a symbolic link at the path itself, so a
// listing or an overwrite never acts through a link someone placed among the user's files.
namespace cskl
{
bool isRegularFile (const juce::File& file);
// A regular file (not a link) of at most maxBytes: what a file read from the user's folders must be.
// A named pipe, a device or a socket would block or never end a read; a link may lead anywhere.
bool isRegularFileOfAtMost (const juce::File& file, size_t maxBytes);
// Anything at all at the path, a dangling link included.
bool isPresent (const juce::File& file);
// Two names for one file (a file system that ignores letter case, or a hard link).
bool isSameFile (const juce::File& a, const juce::File& b);
} // namespace cskl
