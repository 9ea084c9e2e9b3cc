#include "support/TempHome.h"

#include <cstdlib>

namespace cskl::test
{
namespace
{
const char* const variables[] = { "HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR" };
}

TempHome::TempHome()
{
    folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                 .getNonexistentChildFile ("caskerel-home", "", false);
    folder.createDirectory();
    for (auto* name : variables)
    {
        if (const char* value = std::getenv (name))
            saved.set (name, value);
        ::unsetenv (name);
    }
    ::setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
}

TempHome::~TempHome()
{
    for (auto* name : variables)
    {
        if (saved.containsKey (name))
            ::setenv (name, saved[name].toRawUTF8(), 1);
        else
            ::unsetenv (name);
    }
    folder.deleteRecursively();
}
} // namespace cskl::test
