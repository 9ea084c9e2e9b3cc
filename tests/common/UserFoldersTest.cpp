/*
 * Checks where the preset, settings and temporary folders lie and how files there are opened and
 * written, all inside a temporary home. The early tests cover path lookup alone and show that
 * looking or opening creates nothing, while the later ones put pipes, links, folders and oversized
 * files where a plain file belongs. Settings are saved when the object that openSettings()
 * returned is destroyed, so the tests end its lifetime before they look at the disk.
 */
#include "common/UserFolders.h"

#include "common/SafeXml.h"

#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace
{
using UserFolders = cskl::test::TempHomeTest;

TEST_F (UserFolders, FollowTheXdgDefaultsUnderHome)
{
    const auto home = tempHome.home();
    EXPECT_EQ (cskl::presetFolder ("Trevassa"), home.getChildFile (".local/share/Caskerel/Presets/Trevassa"));

    juce::PropertiesFile::Options options;
    options.applicationName = "Trevassa";
    options.filenameSuffix = "settings";
    options.folderName = "Caskerel";
    // The file name is applicationName, a dot and filenameSuffix, here "Trevassa" and "settings",
    // inside folderName under the configuration folder.
    EXPECT_EQ (cskl::settingsFile (options), home.getChildFile (".config/Caskerel/Trevassa.settings"));
}

TEST_F (UserFolders, HonourAbsoluteXdgVariablesOnly)
{
    const auto data = tempHome.home().getChildFile ("data");
    ::setenv ("XDG_DATA_HOME", data.getFullPathName().toRawUTF8(), 1);
    EXPECT_EQ (cskl::presetFolder ("Pellonar"), data.getChildFile ("Caskerel/Presets/Pellonar"));
    ::setenv ("XDG_DATA_HOME", "relative/path", 1);
    // A relative value counts as unset, so the path falls back to the default under home instead
    // of depending on the current directory.
    EXPECT_EQ (cskl::presetFolder ("Pellonar"), tempHome.home().getChildFile (".local/share/Caskerel/Presets/Pellonar"));
}

TEST_F (UserFolders, NothingIsCreatedUntilAsked)
{
    (void) cskl::presetFolder ("Trevassa");
    // No value is set on these settings, so closing them at the end of the statement has nothing
    // to save and must leave no folder behind.
    juce::PropertiesFile::Options options;
    options.applicationName = "Trevassa";
    options.folderName = "Caskerel";
    (void) cskl::openSettings (options);
    // This count skips hidden entries, so the dot folders need the two checks of their own below.
    EXPECT_EQ (tempHome.home().getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*"), 0);
    EXPECT_FALSE (tempHome.home().getChildFile (".config").exists());
    EXPECT_FALSE (tempHome.home().getChildFile (".local").exists());
}

TEST_F (UserFolders, SettingsRoundTripThroughTheFile)
{
    juce::PropertiesFile::Options options;
    options.applicationName = "Trevassa";
    options.filenameSuffix = "settings";
    options.folderName = "Caskerel";
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    {
        // The end of this block destroys the settings, and a PropertiesFile writes its unsaved
        // changes in its destructor; without that the file might not exist yet at the check below.
        auto settings = cskl::openSettings (options);
        settings->setValue ("windowSize", 1.5);
    }
    EXPECT_TRUE (cskl::settingsFile (options).existsAsFile());
    // A second object is opened here, so 1.5 can only come from the file.
    EXPECT_DOUBLE_EQ (cskl::openSettings (options)->getDoubleValue ("windowSize"), 1.5);
}

juce::PropertiesFile::Options brevinoxSettings()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "Brevinox";
    options.filenameSuffix = "settings";
    options.folderName = "Caskerel";
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    return options;
}

// Opens the settings, writes a value and closes them on a thread of its own, waiting at most five
// seconds: a read that blocks fails the test instead of hanging it. A blocked reader of a named
// pipe is let go by opening the pipe for writing.
bool openWithinFiveSeconds (const juce::PropertiesFile::Options& options, double& windowSize)
{
    // Set by the reader as its very last step and polled by the calling thread, hence atomic.
    // windowSize needs no such care because callers read it only after the join.
    std::atomic<bool> done { false };
    std::thread reader ([&]
    {
        auto settings = cskl::openSettings (options);
        // The fallback of -1.0 tells "nothing was read" apart from the 1.5 that the test stores.
        windowSize = settings->getDoubleValue ("windowSize", -1.0);
        settings->setValue ("windowSize", 2.0);
        // Closing saves the value just set, and that write may block as well. It has to come
        // before done is set, or a blocked save would escape the time limit and hang the join.
        settings.reset();
        done = true;
    });
    // 500 waits of 10 ms make the five seconds; the loop ends early once the reader is done.
    for (int wait = 0; wait < 500 && ! done; ++wait)
        juce::Thread::sleep (10);
    // Taken before the loop below, which lets a blocked reader finish and would turn a late result
    // into a timely one.
    const bool inTime = done;
    while (! done)
    {
        // With O_NONBLOCK, opening a pipe that has no reader fails at once instead of blocking
        // this thread too. The loop tries again because the reader may not have reached its open
        // yet, or may open the pipe more than once.
        const int fd = ::open (cskl::settingsFile (options).getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0)
            ::close (fd);
        juce::Thread::sleep (10);
    }
    reader.join();
    return inTime;
}

// Anything but a regular file at the settings path counts as no file: the settings open at once,
// start empty, and what was at the path stays as it was.
TEST_F (UserFolders, ASettingsPathHoldingAnythingButARegularFileCountsAsNoFile)
{
    const auto options = brevinoxSettings();
    const auto path = cskl::settingsFile (options);
    const auto outside = tempHome.home().getChildFile ("elsewhere.settings");
    const juce::String stored = "<?xml version=\"1.0\"?><PROPERTIES><VALUE name=\"windowSize\" val=\"1.5\"/></PROPERTIES>";

    // One thing to find at the settings path: make puts it there, and unchanged tells afterwards
    // whether it is still what make left.
    struct Case
    {
        const char* name;
        std::function<void()> make;
        std::function<bool()> unchanged;
    };
    // The pipe is checked with lstat, which looks at the entry itself. The oversized file is a
    // regular one that begins with valid settings, so only its size can rule it out: the padding
    // alone is maxXmlBytes long, and the stored text takes it over the limit.
    const std::vector<Case> cases {
        { "a named pipe", [&] { ASSERT_EQ (::mkfifo (path.getFullPathName().toRawUTF8(), 0600), 0); },
          [&] { struct stat info {}; return ::lstat (path.getFullPathName().toRawUTF8(), &info) == 0 && S_ISFIFO (info.st_mode); } },
        { "a link to a settings file outside the folder",
          [&] { outside.replaceWithText (stored); ASSERT_TRUE (outside.createSymbolicLink (path, true)); },
          [&] { return path.isSymbolicLink() && outside.loadFileAsString() == stored; } },
        { "a folder", [&] { ASSERT_TRUE (path.createDirectory()); }, [&] { return path.isDirectory(); } },
        { "an oversized file",
          [&] { path.replaceWithText (stored + juce::String::repeatedString (" ", (int) cskl::maxXmlBytes)); },
          [&] { return path.getSize() > (juce::int64) cskl::maxXmlBytes; } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The pipe and the link can only be made in a folder that exists, and looking up the path
        // does not create it.
        ASSERT_TRUE (path.getParentDirectory().createDirectory());
        c.make();
        double windowSize = 0.0;
        EXPECT_TRUE (openWithinFiveSeconds (options, windowSize)) << "opening the settings blocked";
        EXPECT_EQ (windowSize, -1.0) << "the file was read";
        // The helper has also set a value and closed the settings, so this covers saving as well
        // as reading.
        EXPECT_TRUE (c.unchanged()) << "the settings were written over it";
        ::unlink (path.getFullPathName().toRawUTF8());
        // unlink removes a pipe, a link or a file but not a folder, which is left to this call.
        // The path is then free for the next case.
        path.deleteRecursively();
        outside.deleteFile();
    }

    // A regular file there is read and written as ever.
    path.replaceWithText (stored);
    double windowSize = 0.0;
    EXPECT_TRUE (openWithinFiveSeconds (options, windowSize));
    EXPECT_EQ (windowSize, 1.5);
    // The 2.0 is what the helper stored before it closed the settings.
    EXPECT_EQ (cskl::openSettings (options)->getDoubleValue ("windowSize"), 2.0);
}

TEST_F (UserFolders, PrivateTemporaryFolderIsOwnerOnly)
{
    const auto folder = cskl::privateTemporaryFolder();
    ASSERT_TRUE (folder.isDirectory());
    EXPECT_TRUE (folder.isAChildOf (tempHome.home()));
    struct stat info {};
    ASSERT_EQ (::lstat (folder.getFullPathName().toRawUTF8(), &info), 0);
    // The mask drops the file type bits: a folder's mode of 040700 becomes 0700, with nothing for
    // group or others.
    EXPECT_EQ (info.st_mode & 0777, 0700u);
}

TEST_F (UserFolders, PrivateTemporaryFolderRefusesASymlink)
{
    auto cache = tempHome.home().getChildFile (".cache");
    cache.createDirectory();
    auto elsewhere = tempHome.home().getChildFile ("elsewhere");
    elsewhere.createDirectory();
    ASSERT_TRUE (elsewhere.createSymbolicLink (cache.getChildFile ("Caskerel"), true));
    // An empty File is the refusal; callers have to check for it before they build paths on the
    // result.
    EXPECT_EQ (cskl::privateTemporaryFolder(), juce::File());
}

TEST_F (UserFolders, AtomicWriteReplacesSymlinkInsteadOfFollowingIt)
{
    auto folder = tempHome.home().getChildFile ("out");
    folder.createDirectory();
    auto victim = tempHome.home().getChildFile ("victim.txt");
    victim.replaceWithText ("keep");
    ASSERT_TRUE (victim.createSymbolicLink (folder.getChildFile ("manual.pdf"), true));

    const char data[] = "PDF";
    // The length of 3 leaves out the terminating zero that the array also holds.
    ASSERT_TRUE (cskl::writeFileAtomically (folder, "manual.pdf", data, 3));
    EXPECT_EQ (victim.loadFileAsString(), "keep");
    EXPECT_FALSE (folder.getChildFile ("manual.pdf").isSymbolicLink());
    EXPECT_EQ (folder.getChildFile ("manual.pdf").loadFileAsString(), "PDF");
    struct stat info {};
    ASSERT_EQ (::stat (folder.getChildFile ("manual.pdf").getFullPathName().toRawUTF8(), &info), 0);
    // 0111 covers the execute bits of owner, group and others, and none may be set.
    EXPECT_EQ (info.st_mode & 0111, 0u);
    // A name that climbs out of the given folder is refused, not resolved.
    EXPECT_FALSE (cskl::writeFileAtomically (folder, "../escape.pdf", data, 3));
}
} // namespace
