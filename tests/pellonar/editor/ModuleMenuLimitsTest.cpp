// The module menu's moves: "Move left" is off only for the first module of the chain and "Move
// right" only for the last, for every module and every place, judged by the order parameter even
// while an accident shows two plates swapped.
#include "EditorRig.h"

#include <array>

namespace
{
class ModuleMenuLimits : public plntest::EditorTest
{
protected:
    void expectLimits (const std::array<int, 8>& order)
    {
        for (int place = 0; place < 8; ++place)
        {
            const auto lines = plntest::menuLines (editor->createModuleMenu (order[(size_t) place]));
            SCOPED_TRACE ("module " + std::to_string (order[(size_t) place]) + " at place " + std::to_string (place + 1));
            EXPECT_TRUE (lines.contains (place == 0 ? "40 Move left in the chain (off)" : "40 Move left in the chain"));
            EXPECT_TRUE (lines.contains (place == 7 ? "41 Move right in the chain (off)" : "41 Move right in the chain"));
        }
    }
};
} // namespace

TEST_F (ModuleMenuLimits, OnlyTheChainsEndsStopAMove)
{
    for (const auto& order : { std::array<int, 8> { 0, 1, 3, 2, 7, 4, 5, 6 }, std::array<int, 8> { 6, 5, 4, 7, 2, 3, 1, 0 },
                               std::array<int, 8> { 3, 0, 1, 2, 7, 4, 5, 6 } })
    {
        set ("order", (float) pln::law::encodeOrder (order));
        expectLimits (order);

        // An accident swapping the first two and the last two plates on show changes nothing here.
        for (const int swap : { 0, 6 })
        {
            readout().swapIndex.store (swap);
            editor->refresh();
            expectLimits (order);
        }
        readout().swapIndex.store (-1);
    }
}
