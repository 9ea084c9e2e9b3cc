// Where every component of the window sits, in window pixels, with the hood open and closed: one
// table for the whole tree (window, hood, rows and the rows' controls), and no component the
// table does not name.
#include "HoodRig.h"

#include <map>

namespace lvrtest
{
namespace
{
using R = juce::Rectangle<int>;

struct Placed
{
    juce::String name;
    juce::Component* component;
    R bounds; // window coordinates
    bool hoodChild; // hidden with the hood
};

struct BoundsTableTest : HoodTest
{
    // The whole table for a rack of four effects: rows 4 and 5 stay hidden.
    std::vector<Placed> table()
    {
        auto& h = hood();
        std::vector<Placed> t {
            { "eye", &editor->eye, R (50, 104, 420, 420), false },
            { "hood", &h, R (520, 0, 680, 640), false },
            { "menuButton", &editor->menuButton, R (434, 24, 32, 32), false },
            { "hoodButton", &editor->hoodButton, R (472, 24, 32, 32), false },
            { "undoButton", &h.undoButton, R (766, 24, 32, 32), true },
            { "redoButton", &h.redoButton, R (804, 24, 32, 32), true },
            { "manualButton", &h.manualButton, R (1136, 24, 32, 32), true },
            { "addButton", &h.addButton, R (552, 323, 616, 36), true },
            { "keepFxButton", &h.keepFxButton, R (552, 540, 148, 20), true },
            { "keepValuesButton", &h.keepValuesButton, R (552, 566, 148, 20), true },
            { "keepOrderButton", &h.keepOrderButton, R (552, 592, 148, 20), true },
            { "heat auto", h.heatButtons[0].get(), R (720, 540, 48, 30), true },
            { "heat soft", h.heatButtons[1].get(), R (768, 540, 48, 30), true },
            { "heat med", h.heatButtons[2].get(), R (816, 540, 48, 30), true },
            { "heat carnage", h.heatButtons[3].get(), R (864, 540, 48, 30), true },
            { "glideSlider", &h.glideSlider, R (720, 578, 90, 40), true },
            { "tailSlider", &h.tailSlider, R (822, 578, 90, 40), true },
            { "prevButton", &h.prevButton, R (932, 540, 30, 30), true },
            { "presetButton", &h.presetButton, R (968, 540, 164, 30), true },
            { "nextButton", &h.nextButton, R (1138, 540, 30, 30), true },
            { "copyButton", &h.copyButton, R (932, 578, 74, 30), true },
            { "pasteButton", &h.pasteButton, R (1012, 578, 74, 30), true },
            { "unlockButton", &h.unlockButton, R (1092, 578, 76, 30), true },
        };
        // Each row is 616 x 56 at x 552, y 99 + 56 i; its controls at fixed places in it.
        for (int i = 0; i < 6; ++i)
        {
            auto& r = row (i);
            const int y = 99 + 56 * i;
            const juce::String n = "row " + juce::String (i);
            t.push_back ({ n, &r, R (552, y, 616, 56), true });
            t.push_back ({ n + " removeButton", &r.removeButton, R (552 + 590, y + 17, 22, 22), true });
            t.push_back ({ n + " lockButton", &r.lockButton, R (552 + 558, y + 14, 28, 28), true });
            t.push_back ({ n + " muteButton", &r.muteButton, R (552 + 164, y + 10, 16, 16), true });
            t.push_back ({ n + " soloButton", &r.soloButton, R (552 + 164, y + 30, 16, 16), true });
            const int sliderXs[] = { 190, 282, 375, 468 };
            for (int p = 0; p < 4; ++p)
                t.push_back ({ n + " slider " + juce::String (p), r.sliders[static_cast<std::size_t> (p)].get(),
                               R (552 + sliderXs[p], y + 8, 80, 40), true });
        }
        return t;
    }

    // Shown: the component and every parent up to the window are visible.
    bool shown (juce::Component& c) const
    {
        for (auto* p = &c; p != nullptr && p != editor.get(); p = p->getParentComponent())
            if (! p->isVisible())
                return false;
        return true;
    }

    void collect (juce::Component& parent, std::vector<juce::Component*>& all)
    {
        for (auto* child : parent.getChildren())
        {
            all.push_back (child);
            collect (*child, all);
        }
    }
};

TEST_F (BoundsTableTest, EveryComponentSitsWhereTheLayoutPutsItWithTheHoodOpenAndClosed)
{
    use (rackOf ({ fx::drive, fx::delay, fx::reverb, fx::filter }));
    const auto expected = table();
    std::map<juce::Component*, const Placed*> byComponent;
    for (const auto& p : expected)
        byComponent[p.component] = &p;

    for (const bool open : { true, false })
    {
        editor->setHoodOpen (open);
        hood().refresh();
        EXPECT_EQ (editor->getLocalBounds(), R (0, 0, open ? 1200 : 520, 640));

        std::vector<juce::Component*> all;
        collect (*editor, all);
        EXPECT_EQ (all.size(), expected.size()) << "every component is in the table";
        for (auto* c : all)
        {
            const auto found = byComponent.find (c);
            if (found == byComponent.end())
            {
                ADD_FAILURE() << "a component the table does not name, at " << editor->getLocalArea (c, c->getLocalBounds()).toString();
                continue;
            }
            const auto& p = *found->second;
            EXPECT_EQ (editor->getLocalArea (c, c->getLocalBounds()), p.bounds) << p.name << (open ? " open" : " closed");

            // The hood and what is in it show only while it is open; rows only for the rack's slots.
            bool visible = open || ! p.hoodChild;
            for (int i = 4; i < 6; ++i)
                if (p.name.startsWith ("row " + juce::String (i)))
                    visible = false;
            if (p.name == "hood")
                visible = open;
            EXPECT_EQ (shown (*c), visible) << p.name << (open ? " open" : " closed");
            if (visible && ! open)
            {
                EXPECT_TRUE (R (0, 0, 520, 640).contains (p.bounds)) << p.name << " inside the narrow window";
            }
        }
    }
}
} // namespace
} // namespace lvrtest
