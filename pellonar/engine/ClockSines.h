#pragma once

#include <array>
#include <cstddef>
#include <cstring>

namespace pln
{

// Sines of the moment's clocks alone, which the modules of both racks take alike in one sub-block:
// the first module to need them works them out and keeps them here with what they are of (a time,
// or the angles), so the other rack's module reads them instead of working them out again. What
// they are of is compared bit for bit (so -0 is not +0) and anything else has them worked out
// anew: what a module reads is always what working them out would give it.
struct ClockSines
{
    // True when the `count` values are bit for bit those kept.
    static bool same(const double* values, const double* kept, int count)
    {
        return std::memcmp(values, kept, sizeof(double) * static_cast<std::size_t>(count)) == 0;
    }

    bool tapeKept = false; // the tape's wow and flutter, at tapeSeconds
    double tapeSeconds = 0.0;
    std::array<double, 4> tape{};
    bool spaceKept = false; // the space's eight line modulations and its wander, at spaceSeconds
    double spaceSeconds = 0.0;
    std::array<double, 9> space{};
    // The echo's wobble and autopan sines, of angles that follow the song position and tempo too:
    // kept with the angles themselves.
    bool echoKept = false;
    std::array<double, 8> echoAngles{};
    std::array<double, 8> echo{};
};

} // namespace pln
