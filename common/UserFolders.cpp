/*
 * Works out per-user paths for presets, settings and temporary copies, and writes files so that a
 * reader sees either the old or the new content. Off macOS the paths start from an XDG variable or
 * its fallback under home; on macOS they start from the Library folder or JUCE's own locations.
 * Working out a path touches nothing on disk; privateTemporaryFolder and writeFileAtomically do,
 * and both report failure through their result, so callers must check it.
 */
#include "common/UserFolders.h"

#include "common/FileKind.h"
#include "common/SafeXml.h"

#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cskl
{
namespace
{
juce::File home() { return juce::File::getSpecialLocation (juce::File::userHomeDirectory); }

// An XDG base folder: the variable when it holds an absolute path, else the fallback under home.
juce::File xdgFolder (const char* variable, const char* fallback)
{
    if (const char* value = std::getenv (variable))
    {
        const juce::String path { juce::CharPointer_UTF8 (value) };
        if (juce::File::isAbsolutePath (path))
            return juce::File (path);
    }
    return home().getChildFile (fallback);
}

#if ! JUCE_MAC
juce::File userDataFolder() { return xdgFolder ("XDG_DATA_HOME", ".local/share"); }
#endif
} // namespace

juce::File presetFolder (const juce::String& product)
{
#if JUCE_MAC
    return home().getChildFile ("Library/Audio/Presets/Caskerel").getChildFile (product);
#else
    return userDataFolder().getChildFile ("Caskerel/Presets").getChildFile (product);
#endif
}

juce::File legacyUserFolder (const juce::String& relativeToLibrary)
{
#if JUCE_MAC
    return home().getChildFile ("Library").getChildFile (relativeToLibrary);
#else
    return userDataFolder().getChildFile (relativeToLibrary);
#endif
}

juce::File settingsFile (const juce::PropertiesFile::Options& options)
{
#if JUCE_MAC
    return options.getDefaultFile();
#else
    auto name = options.applicationName;
    // The suffix may come with or without its dot: "settings" and ".settings" both turn "Dravenne"
    // into "Dravenne.settings".
    if (options.filenameSuffix.isNotEmpty())
        name << "." << options.filenameSuffix.trimCharactersAtStart (".");
    return xdgFolder ("XDG_CONFIG_HOME", ".config").getChildFile (options.folderName).getChildFile (name);
#endif
}

std::unique_ptr<juce::PropertiesFile> openSettings (const juce::PropertiesFile::Options& options)
{
    // Read only what a preset file may be: anything else at the path (a named pipe, which would
    // block the reader and so the host loading the plug-in, a device, a link, an oversized file)
    // counts as absent, and nothing is written over it.
    const auto file = settingsFile (options);
    // A path with nothing at it takes the normal branch below, so a first start gets settings that
    // can be saved.
    if (isPresent (file) && ! isRegularFileOfAtMost (file, maxXmlBytes))
    {
        auto readOnly = options;
        // With no file and saving off, changes live in memory for this session only.
        readOnly.doNotSave = true;
        return std::make_unique<juce::PropertiesFile> (juce::File(), readOnly);
    }
    return std::make_unique<juce::PropertiesFile> (file, options);
}

juce::File privateTemporaryFolder()
{
#if JUCE_MAC
    return juce::File::getSpecialLocation (juce::File::tempDirectory);
#else
    juce::File base;
    // The runtime folder is used only if it already exists; otherwise the cache folder serves as
    // base and is created below when needed.
    if (const char* runtime = std::getenv ("XDG_RUNTIME_DIR"); runtime != nullptr && juce::File::isAbsolutePath (runtime)
                                                                && juce::File (runtime).isDirectory())
        base = juce::File (runtime);
    else
        base = xdgFolder ("XDG_CACHE_HOME", ".cache");

    const auto folder = base.getChildFile ("Caskerel");
    const auto path = folder.getFullPathName();
    if (! base.createDirectory())
        return {};
    ::mkdir (path.toRawUTF8(), 0700);

    // Only a real folder of ours with no access for others will do.
    struct stat info {};
    // The result of mkdir is not looked at, since the folder may be there from an earlier run;
    // this check decides instead. lstat does not follow a link, so a link to a folder fails
    // S_ISDIR.
    if (::lstat (path.toRawUTF8(), &info) != 0 || ! S_ISDIR (info.st_mode) || info.st_uid != ::getuid())
        return {};
    // The mask picks the group and other bits: 0755 leaves 0055 and needs the chmod, 0700 leaves 0
    // and passes.
    if ((info.st_mode & 0077) != 0 && ::chmod (path.toRawUTF8(), 0700) != 0)
        return {};
    return folder;
#endif
}

bool writeFileAtomically (const juce::File& folder, const juce::String& name, const void* data, size_t size)
{
    // The name must be a single path component, so that the target cannot land outside the folder.
    if (! folder.isDirectory() || name.isEmpty() || name.containsAnyOf ("/\\") || name == "." || name == "..")
        return false;

    const auto target = folder.getChildFile (name);
    // The temporary file sits beside the target because rename works only within one file system.
    const auto temporary = folder.getNonexistentChildFile ("." + name + ".part", "", false);
    // O_EXCL fails the open if something took the name after it was picked, so an existing file is
    // never overwritten here. Mode 0600 has no execute bit, and the rename carries the mode over
    // to the target.
    const int fd = ::open (temporary.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
    if (fd < 0)
        return false;

    const auto* bytes = static_cast<const char*> (data);
    size_t written = 0;
    // One write may take fewer bytes than asked, so each round goes on from where the last one
    // stopped. A size of 0 skips the loop and yields an empty file.
    while (written < size)
    {
        const auto n = ::write (fd, bytes + written, size - written);
        if (n <= 0)
            break;
        written += (size_t) n;
    }
    // The data is flushed before the rename, so the final name is not given to content that has
    // yet to reach the disk.
    const bool ok = written == size && ::fsync (fd) == 0;
    ::close (fd);

    // rename() replaces a symlink at the destination instead of writing through it.
    if (! ok || ::rename (temporary.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) != 0)
    {
        ::unlink (temporary.getFullPathName().toRawUTF8());
        return false;
    }
    return true;
}
juce::PropertiesFile::Options settingsOptions (const juce::String& product)
{
    juce::PropertiesFile::Options options;
    options.applicationName = product;
    options.filenameSuffix = "settings";
    options.folderName = "Caskerel";
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    options.millisecondsBeforeSaving = 3000;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.processLock = nullptr;
    return options;
}
} // namespace cskl
