#pragma once

#include <string>
#include <utility>
#include <vector>

namespace wnd::presets
{

// A factory sound: its name, its character and the material it suits, and the values it sets
// (plain units; a switch 1 or 0, a choice its index). Sound parameters it does not list take
// their defaults when it is applied.
struct Factory
{
    std::string name;
    const char* character = "";
    const char* category = "";
    std::vector<std::pair<const char*, float>> values;
};

// The 29 factory sounds; their indices are the host's program numbers.
const std::vector<Factory>& factory();

// The characters ("mild", "lively", "wild") and categories, in the order menus list them.
const std::vector<const char*>& moods();
const std::vector<const char*>& instruments();

} // namespace wnd::presets
