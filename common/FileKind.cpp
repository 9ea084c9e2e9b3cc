/*
 * Answers questions about paths with a fresh lstat or stat per call, where a failed call counts as
 * "no".
 */
#include "common/FileKind.h"

#include <sys/stat.h>

namespace cskl
{
bool isRegularFile (const juce::File& file)
{
    struct stat info {};
    return ::lstat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
}

bool isRegularFileOfAtMost (const juce::File& file, size_t maxBytes)
{
    struct stat info {};
    // The type is tested before the size, and a file of exactly maxBytes passes.
    return ::lstat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode) && (size_t) info.st_size <= maxBytes;
}

bool isPresent (const juce::File& file)
{
    struct stat info {};
    return ::lstat (file.getFullPathName().toRawUTF8(), &info) == 0;
}

bool isSameFile (const juce::File& a, const juce::File& b)
{
    struct stat infoA {}, infoB {};
    // stat follows links, unlike the lstat above, so a link and its target count as one file.
    return ::stat (a.getFullPathName().toRawUTF8(), &infoA) == 0 && ::stat (b.getFullPathName().toRawUTF8(), &infoB) == 0
        && infoA.st_dev == infoB.st_dev && infoA.st_ino == infoB.st_ino;
}
} // namespace cskl
