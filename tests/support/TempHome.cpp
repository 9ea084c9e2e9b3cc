#include "support/TempHome.h"

#include <cstdlib>
#include <string>

#include <unistd.h>

namespace cskl::test
{
namespace
{
const char* const variables[] = { "HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR" };
}

TempHome::TempHome()
{
    // mkdtemp picks and creates the folder in one step: test executables run side by side, and a
    // name that was free a moment ago may be another process's home by now.
    auto pattern = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("caskerel-home-XXXXXX").getFullPathName().toStdString();
    if (::mkdtemp (pattern.data()) != nullptr)
        folder = juce::File (pattern);
    else
        ADD_FAILURE() << "no temporary home folder could be made";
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
