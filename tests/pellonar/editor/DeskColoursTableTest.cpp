// The desk palette, the module lamps and the popup look's colours, every one written out here as
// the window shows it.
#include "pellonar/editor/PopupLook.h"
#include "pellonar/editor/Theme.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace
{
namespace desk = pln::theme::desk;

// A row pairs a palette colour, held by reference so that the theme's own object is read, with the
// value it must have.
struct Named
{
    const char* name;
    const juce::Colour& colour;
    std::uint32_t argb;
};

TEST (DeskColoursTable, EveryNamedColour)
{
    // The values are 0xAARRGGBB, and the leading FF makes these colours opaque. Changing a palette
    // colour means changing its row here as well, since nothing is derived from the theme.
    const Named table[] = {
        { "panel", desk::panel, 0xFFCFD4C8 },       { "band", desk::band, 0xFFC4CABD },
        { "hair", desk::hair, 0xFF9AA297 },         { "ink", desk::ink, 0xFF1A1F1C },
        { "ink2", desk::ink2, 0xFF3F4842 },         { "ink3", desk::ink3, 0xFF626B64 },
        { "faint", desk::faint, 0xFF8D958B },       { "cap", desk::cap, 0xFFF6F7F1 },
        { "edge", desk::edge, 0xFFA4AB9F },         { "lampOff", desk::lampOff, 0xFFB3BAB0 },
        { "glass", desk::glass, 0xFF151917 },       { "glassRim", desk::glassRim, 0xFF2C342F },
        { "glassLine", desk::glassLine, 0xFF2A322D }, { "glassText", desk::glassText, 0xFF8B958C },
        { "glassDim", desk::glassDim, 0xFF6D776F }, { "track", desk::track, 0xFF29302C },
        { "shade", desk::shade, 0xFF6F7D74 },       { "bone", desk::bone, 0xFFE9E2CD },
        { "amber", desk::amber, 0xFFD9A441 },       { "hot", desk::hot, 0xFFE2603F },
        { "red", desk::red, 0xFFC4472F },           { "housing", desk::housing, 0xFF17191A },
        { "dial", desk::dial, 0xFFF3EEDF },
    };
    // The name goes into the failure message, as the bare numbers would not tell which row failed.
    for (const Named& row : table)
        EXPECT_EQ (row.colour.getARGB(), row.argb) << row.name;
}

TEST (DeskColoursTable, ModuleLampsInModuleOrder)
{
    // The position in the array is the module number given to lamp(), so reordering modules means
    // reordering this list.
    const std::uint32_t lamps[8] = { 0xFFC08A2B, 0xFFB5652A, 0xFFA8338A, 0xFF7F9A2A,
                                     0xFF3AA98C, 0xFF8F7FC6, 0xFF4A6FA8, 0xFF6B7F86 };
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (desk::lamp (i).getARGB(), lamps[i]) << "module " << i;
}

TEST (DeskColoursTable, PopupMenuColours)
{
    // Declared before the look, which is built from it, so it is also destroyed after it.
    juce::SharedResourcePointer<pln::theme::Riso> riso;
    const pln::ui::Look look (*riso);
    const struct
    {
        // JUCE's popup menu colour ids, written as plain numbers.
        int id;
        std::uint32_t argb;
    } table[] = {
        { 0x1000700, 0xFFF6F7F1 }, // background: cap
        { 0x1000600, 0xFF1A1F1C }, // text: ink
        { 0x1000601, 0xFF626B64 }, // header text: ink3
        { 0x1000900, 0xFF1A1F1C }, // highlighted background: ink
        { 0x1000800, 0xFFF6F7F1 }, // highlighted text: cap
    };
    // Prints the id in hexadecimal, so a failure can be matched to its row above.
    for (const auto& row : table)
        EXPECT_EQ (look.findColour (row.id).getARGB(), row.argb) << std::hex << row.id;
}
} // namespace
