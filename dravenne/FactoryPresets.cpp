/*
 * Holds the built-in sounds as compile-time constants and hands them out by reference, so a caller
 * may keep the reference for the life of the program.
 */
#include "dravenne/FactoryPresets.h"

namespace dvnpresets
{
namespace
{
// Row order is the program number, so inserting or moving a row changes what a stored program
// index selects. The size comes from count in the header: an extra row fails to compile, while a
// missing one leaves a trailing entry with null strings. Vocal Slapback, for instance, reads as
// tone 15, drive 10, comp 60, chorus and double 0, echo 40, space 20.
constexpr std::array<Preset, count> table { {
    { "", "Clean", { 0, 0, 0, 0, 0, 0, 0 } },
    { "Vocals", "Vocal Silk", { 10, 0, 30, 0, 0, 0, 30 } },
    { "Vocals", "Vocal Shine", { 20, 5, 45, 0, 0, 0, 55 } },
    { "Vocals", "Vocal Wide", { 10, 0, 50, 35, 50, 0, 45 } },
    { "Vocals", "Vocal Slapback", { 15, 10, 60, 0, 0, 40, 20 } },
    { "Vocals", "Vocal Megaphone", { -50, 50, 85, 0, 0, 30, 15 } },
    { "Guitar", "Guitar Polish", { 10, 5, 30, 0, 0, 0, 25 } },
    { "Guitar", "Guitar Sparkle", { 25, 0, 40, 30, 0, 0, 35 } },
    { "Guitar", "Guitar Wide Double", { 5, 5, 35, 0, 80, 0, 35 } },
    { "Guitar", "Guitar Crunch", { -10, 40, 35, 0, 0, 25, 30 } },
    { "Guitar", "Guitar Wrecked", { -35, 100, 70, 40, 0, 60, 70 } },
    { "Bass", "Bass Round", { 5, 5, 35, 0, 0, 0, 0 } },
    { "Bass", "Bass Punch", { 15, 10, 60, 0, 0, 0, 0 } },
    { "Bass", "Bass Growl", { 0, 25, 55, 0, 0, 0, 0 } },
    { "Bass", "Bass Chorus", { 0, 10, 45, 60, 0, 0, 10 } },
    { "Bass", "Bass Fuzz Box", { -20, 80, 80, 0, 0, 0, 8 } },
    { "Drums", "Drums Air", { 15, 0, 30, 0, 0, 0, 12 } },
    { "Drums", "Drums Punch", { 25, 5, 60, 0, 0, 0, 15 } },
    { "Drums", "Drums Room", { 20, 8, 70, 0, 0, 0, 30 } },
    { "Drums", "Drums Big Hall", { 15, 5, 55, 0, 0, 0, 70 } },
    { "Drums", "Drums Smashed", { 40, 50, 100, 0, 0, 0, 25 } },
    { "Keys", "Keys Gloss", { 15, 0, 25, 0, 0, 0, 35 } },
    { "Keys", "Keys Chorus", { 10, 5, 30, 60, 0, 0, 40 } },
    { "Keys", "Keys Tape Wide", { 0, 10, 35, 0, 70, 0, 45 } },
    { "Keys", "Keys Dreamy", { 20, 0, 30, 50, 30, 55, 90 } },
    { "Keys", "Keys Junkyard", { -40, 65, 75, 70, 0, 45, 60 } },
} };

// Spelled exactly as in the rows above; the first row's empty category matches none of these.
constexpr std::array<const char*, 5> categoryNames { "Vocals", "Guitar", "Bass", "Drums", "Keys" };
} // namespace

const std::array<Preset, count>& factory() noexcept
{
    return table;
}

const std::array<const char*, 5>& categories() noexcept
{
    return categoryNames;
}
} // namespace dvnpresets
