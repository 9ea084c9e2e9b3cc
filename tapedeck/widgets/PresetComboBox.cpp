/*
 * Shows the box's items in an asynchronous menu of its own making: the tick is set from the
 * current selection, and the result comes back through a callback that closes the popup state
 * before it acts on the choice.
 */
#include "tapedeck/widgets/PresetComboBox.h"

void PresetComboBox::showPopup()
{
    // A copy, so ticks and look-and-feel set below leave the box's own menu untouched.
    auto menu = *getRootMenu();

    // An empty menu would never report back, leaving the box marked as open for good.
    if (menu.getNumItems() == 0)
    {
        hidePopup();
        return;
    }

    const int selectedId = getSelectedId();
    for (juce::PopupMenu::MenuItemIterator iterator (menu, true); iterator.next();)
    {
        auto& item = iterator.getItem();
        if (item.itemID != 0)
            item.isTicked = item.itemID == selectedId;
    }

    menu.setLookAndFeel (&getLookAndFeel());

    const auto options = juce::PopupMenu::Options()
                             .withTargetComponent (this)
                             .withItemThatMustBeVisible (selectedId)
                             .withInitiallySelectedItem (selectedId)
                             .withMinimumWidth (getWidth())
                             .withMaximumNumColumns (1)
                             .withStandardItemHeight (getHeight());

    // The box may be deleted while the menu is open, hence the safe pointer.
    menu.showMenuAsync (options, [box = juce::Component::SafePointer<PresetComboBox> (this)] (int result)
    {
        if (box == nullptr)
            return;

        box->hidePopup();

        if (result == 0)
            return;

        // Setting the id it already has would notify nobody, so onChange is called directly.
        if (result != box->getSelectedId())
            box->setSelectedId (result, juce::sendNotificationAsync);
        else if (box->onChange)
            box->onChange();
    });
}
