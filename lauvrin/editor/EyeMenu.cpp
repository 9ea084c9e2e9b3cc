// The eye's menu (look, hood, manual, title line), the manual and the eye's accessibility.
#include "lauvrin/editor/LauvrinEye.h"

#include "common/ManualDelivery.h"
#include "common/ProductVersion.h"
#include "lauvrin/processor/PluginProcessor.h"

#include "BinaryData.h"

juce::String LauvrinEye::manualFileName()
{
    return "Marquene Lauvrin Manual.pdf";
}

juce::PopupMenu LauvrinEye::createMenu()
{
    const int current = processor.look.load();
    const bool hood = processor.hoodOpen.load();
    juce::PopupMenu menu;
    menu.setLookAndFeel (&getLookAndFeel());
    menu.addSectionHeader ("Look");
    menu.addItem (inkItem, "Ink", true, current == 0);
    menu.addItem (glassItem, "Glass", true, current == 1);
    menu.addItem (signalItem, "Signal", true, current == 2);
    menu.addSeparator();
    menu.addItem (hoodItem, hood ? "Close the hood" : "Open the hood", true, false);
    menu.addItem (manualItem, "Manual", true, false);
    menu.addSeparator();
    menu.addItem (titleItem, "Marquene Lauvrin " + cskl::shownVersion() + juce::String::fromUTF8 (" \xc2\xb7 Caskerel"), false, false);
    return menu;
}

void LauvrinEye::showMenu (juce::Component* target)
{
    // A press in progress ends here: its release neither rolls nor mutates.
    menuOpen = true;
    pressed = false;
    auto options = juce::PopupMenu::Options().withParentComponent (getTopLevelComponent());
    options = target != nullptr ? options.withTargetComponent (target) : options.withMousePosition();
    createMenu().showMenuAsync (options, [safe = juce::Component::SafePointer<LauvrinEye> (this)] (int id)
    {
        if (safe != nullptr)
            safe->menuResult (id);
    });
}

void LauvrinEye::menuResult (int id)
{
    menuOpen = false;
    if (id >= inkItem && id <= signalItem)
        processor.look.store (id - inkItem); // the eye takes it at its next frame
    else if (id == hoodItem && onToggleHood)
        onToggleHood();
    else if (id == manualItem)
        openManual();
}

void LauvrinEye::openManual()
{
    int size = 0;
    const auto* data = BinaryData::getNamedResource ("MarqueneLauvrinManual_pdf", size);
    if (data != nullptr && size > 0)
        cskl::deliverManual (data, static_cast<size_t> (size), manualFileName(), "Save the Marquene Lauvrin manual", chooser);
}

std::unique_ptr<juce::AccessibilityHandler> LauvrinEye::createAccessibilityHandler()
{
    // A button: pressing it rolls like a tap (also during a hold); the show-menu action opens the menu.
    return std::make_unique<juce::AccessibilityHandler> (
        *this, juce::AccessibilityRole::button,
        juce::AccessibilityActions()
            .addAction (juce::AccessibilityActionType::press, [this] { processor.roll(); })
            .addAction (juce::AccessibilityActionType::showMenu, [this] { showMenu (nullptr); }));
}
