/*
 * Caches the tips setting in one process-wide atomic: the first enabled() fills it from the
 * settings file, and setEnabled() updates it before writing the file, so later reads skip the
 * disk.
 */
#include "wendraxa/editor/TipsSwitch.h"

#include "common/UserFolders.h"

#include <atomic>

namespace wnd::tips
{
namespace
{
std::atomic<int> state{-1}; // -1 not read yet, 0 off, 1 on

std::unique_ptr<juce::PropertiesFile> openFile()
{
    return cskl::openSettings(cskl::settingsOptions("Wendraxa"));
}
} // namespace

bool enabled()
{
    if (state.load() < 0)
    {
        const auto file = openFile();
        // A settings file that cannot be opened counts as on, like an absent key.
        const bool on = file == nullptr || file->getBoolValue("tips", true);
        state.exchange(on ? 1 : 0);
    }
    return state.load() == 1;
}

void setEnabled(bool on)
{
    state.exchange(on ? 1 : 0);
    if (auto file = openFile())
    {
        file->setValue("tips", on);
        if (file->needsToBeSaved())
            file->saveIfNeeded();
    }
}

void rereadSettingForTesting()
{
    state.exchange(-1);
}
} // namespace wnd::tips
