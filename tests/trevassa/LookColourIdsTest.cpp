// The colours Trevassa's look gives the framework's controls, by colour id, written out here as
// opaque or translucent ARGB; the palette colours they come from are named beside them.
#include "trevassa/TrevassaLookAndFeel.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace
{
TEST (LookColourIds, EveryColourTheLookSets)
{
    constexpr std::uint32_t ink = 0xff2b2621, cream = 0xfff3ecdb, header = 0xff26231f, accentL = 0xffb5652a;
    constexpr std::uint32_t accentLTint = 0x4cb5652a; // accentL at alpha 0x4c
    constexpr std::uint32_t clear = 0x00000000;

    const struct
    {
        const char* name;
        int id;
        std::uint32_t argb;
    } table[] = {
        { "Slider text box text", 0x1001400, ink },
        { "Slider text box outline", 0x1001700, clear },
        { "Slider text box background", 0x1001500, clear },
        { "Slider text box highlight", 0x1001600, accentLTint },
        { "Label text", 0x1000281, ink },
        { "Label text when editing", 0x1000284, ink },
        { "TextEditor text", 0x1000201, ink },
        { "TextEditor background", 0x1000200, cream },
        { "TextEditor highlight", 0x1000202, accentLTint },
        { "Caret", 0x1000204, ink },
        { "ComboBox text", 0x1000a00, cream },
        { "ComboBox arrow", 0x1000e00, cream },
        { "PopupMenu background", 0x1000700, header },
        { "PopupMenu text", 0x1000600, cream },
        { "PopupMenu highlighted background", 0x1000900, accentL },
        { "PopupMenu highlighted text", 0x1000800, cream },
    };

    const TrevassaLookAndFeel look;
    for (const auto& row : table)
        EXPECT_EQ (look.findColour (row.id).getARGB(), row.argb) << row.name;
}
} // namespace
