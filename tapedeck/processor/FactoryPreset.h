#pragma once

#include <utility>
#include <vector>

// One factory preset: a name and the values (parameter ID, value in real
// units) that differ from the parameter defaults, applied in list order.
struct Preset
{
    const char* name;
    std::vector<std::pair<const char*, float>> values;
};
