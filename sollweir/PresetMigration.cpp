#include "sollweir/Presets.h"

#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace slw
{
namespace
{
bool exists (const char* path)
{
    struct stat info {};
    return ::lstat (path, &info) == 0;
}

// Renames without ever replacing an existing entry; a link is moved as the link itself.
bool moveWithoutReplacing (const juce::File& from, const juce::File& to)
{
    const auto source = from.getFullPathName().toStdString();
    const auto target = to.getFullPathName().toStdString();
#if defined(__linux__) && defined(RENAME_NOREPLACE)
    if (::renameat2 (AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
#endif
    // A file system without the no-replace flag: check, then rename.
    return ! exists (target.c_str()) && ::rename (source.c_str(), target.c_str()) == 0;
}
} // namespace

void movePresetsFromOlderFolder (const juce::File& olderFolder, const juce::File& folder)
{
    struct stat info {};
    const auto olderPath = olderFolder.getFullPathName().toStdString();
    if (::lstat (olderPath.c_str(), &info) != 0 || ! S_ISDIR (info.st_mode))
        return;
    if (! folder.createDirectory())
        return;

    // The folder's own listing, so that links are seen as themselves.
    juce::StringArray names;
    if (auto* listing = ::opendir (olderPath.c_str()))
    {
        while (const auto* entry = ::readdir (listing))
            names.add (juce::String (juce::CharPointer_UTF8 (entry->d_name)));
        ::closedir (listing);
    }

    for (const auto& name : names)
    {
        if (! name.endsWithIgnoreCase (Presets::extension))
            continue;
        const auto file = olderFolder.getChildFile (name);
        struct stat entryInfo {};
        if (::lstat (file.getFullPathName().toRawUTF8(), &entryInfo) != 0
            || ! (S_ISREG (entryInfo.st_mode) || S_ISLNK (entryInfo.st_mode)))
            continue;
        moveWithoutReplacing (file, folder.getChildFile (file.getFileName()));
    }

    // Only an empty folder goes: rmdir refuses anything else.
    ::rmdir (olderPath.c_str());
}
} // namespace slw
