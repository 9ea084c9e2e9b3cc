// The window: its two sizes, the hood toggle, the title, hint and version of each look, and the
// look and hood kept by the processor across windows and saved states.
#include "EditorRig.h"

namespace lvrtest
{
namespace
{
using Icon = lauvrin::ui::Button::Icon;
using WindowTest = EditorTest;

TEST_F (WindowTest, ANewInstanceOpensWideInInkWithTheHoodOpen)
{
    EXPECT_EQ (editor->getWidth(), 1200);
    EXPECT_EQ (editor->getHeight(), 640);
    EXPECT_EQ (processor->look.load(), 0);
    EXPECT_TRUE (editor->hood.isVisible());
    EXPECT_EQ (editor->hoodButton.icon, Icon::chevronLeft);
    EXPECT_EQ (editor->hoodButton.getTitle(), "Close the hood");
    EXPECT_EQ (editor->menuButton.icon, Icon::gear);
    EXPECT_EQ (editor->menuButton.getTitle(), "Look, hood, manual");
    EXPECT_EQ (editor->eye.getBounds(), juce::Rectangle<int> (50, 104, 420, 420));
    EXPECT_EQ (editor->hood.getBounds(), juce::Rectangle<int> (520, 0, 680, 640));
    EXPECT_EQ (editor->menuButton.getBounds(), juce::Rectangle<int> (434, 24, 32, 32));
    EXPECT_EQ (editor->hoodButton.getBounds(), juce::Rectangle<int> (472, 24, 32, 32));
    EXPECT_EQ (dynamic_cast<LauvrinEditor*> (processor->getActiveEditor()), nullptr) << "not made by the host here";
}
} // namespace
} // namespace lvrtest
