#include "common/UserFolders.h"

#include "support/TempHome.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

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
    EXPECT_EQ (cskl::settingsFile (options), home.getChildFile (".config/Caskerel/Trevassa.settings"));
}

TEST_F (UserFolders, HonourAbsoluteXdgVariablesOnly)
{
    const auto data = tempHome.home().getChildFile ("data");
    ::setenv ("XDG_DATA_HOME", data.getFullPathName().toRawUTF8(), 1);
    EXPECT_EQ (cskl::presetFolder ("Pellonar"), data.getChildFile ("Caskerel/Presets/Pellonar"));
    ::setenv ("XDG_DATA_HOME", "relative/path", 1);
    EXPECT_EQ (cskl::presetFolder ("Pellonar"), tempHome.home().getChildFile (".local/share/Caskerel/Presets/Pellonar"));
}

TEST_F (UserFolders, NothingIsCreatedUntilAsked)
{
    (void) cskl::presetFolder ("Trevassa");
    juce::PropertiesFile::Options options;
    options.applicationName = "Trevassa";
    options.folderName = "Caskerel";
    (void) cskl::openSettings (options);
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
        auto settings = cskl::openSettings (options);
        settings->setValue ("windowSize", 1.5);
    }
    EXPECT_TRUE (cskl::settingsFile (options).existsAsFile());
    EXPECT_DOUBLE_EQ (cskl::openSettings (options)->getDoubleValue ("windowSize"), 1.5);
}

TEST_F (UserFolders, PrivateTemporaryFolderIsOwnerOnly)
{
    const auto folder = cskl::privateTemporaryFolder();
    ASSERT_TRUE (folder.isDirectory());
    EXPECT_TRUE (folder.isAChildOf (tempHome.home()));
    struct stat info {};
    ASSERT_EQ (::lstat (folder.getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_EQ (info.st_mode & 0777, 0700u);
}

TEST_F (UserFolders, PrivateTemporaryFolderRefusesASymlink)
{
    auto cache = tempHome.home().getChildFile (".cache");
    cache.createDirectory();
    auto elsewhere = tempHome.home().getChildFile ("elsewhere");
    elsewhere.createDirectory();
    ASSERT_TRUE (elsewhere.createSymbolicLink (cache.getChildFile ("Caskerel"), true));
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
    ASSERT_TRUE (cskl::writeFileAtomically (folder, "manual.pdf", data, 3));
    EXPECT_EQ (victim.loadFileAsString(), "keep");
    EXPECT_FALSE (folder.getChildFile ("manual.pdf").isSymbolicLink());
    EXPECT_EQ (folder.getChildFile ("manual.pdf").loadFileAsString(), "PDF");
    struct stat info {};
    ASSERT_EQ (::stat (folder.getChildFile ("manual.pdf").getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_EQ (info.st_mode & 0111, 0u);
    EXPECT_FALSE (cskl::writeFileAtomically (folder, "../escape.pdf", data, 3));
}
} // namespace
