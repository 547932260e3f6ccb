#pragma once

#include "LibraryViewFixture.h"

/** The library views' ground with hardware patches whose device versions
    differ from the stored ones; the opener records the words its views send.
*/
class PatchTableViewFixture : public LibraryViewFixture
{
protected:
    /** A stored patch "Mine" and a device version "Solo" of it that differs
        in twelve properties (the name and changeElevenValues).
    */
    Patch* storeTwelveDifferences (int slot)
    {
        auto* patch = HardwarePatchDifferences::storeInHardwareSlot ("Mine", slot);

        HardwarePatchDifferences::offerDeviceVersion (simulator, slot, "Solo", HardwarePatchDifferences::changeElevenValues);

        return patch;
    }

    /** A slot whose device version differs only in its name. */
    void storeRenamedOnDevice (const juce::String& name, int slot)
    {
        HardwarePatchDifferences::storeInHardwareSlot (name, slot);
        HardwarePatchDifferences::offerDeviceVersion (simulator, slot, name + " dev", nullptr);
    }

    /** A slot whose device version is the stored one. */
    void storeSameOnDevice (const juce::String& name, int slot)
    {
        HardwarePatchDifferences::storeInHardwareSlot (name, slot);
        HardwarePatchDifferences::offerDeviceVersion (simulator, slot, name, nullptr);
    }

    bool readBack (const juce::Array<int>& slots)
    {
        return HardwarePatchDifferences::readBack (*processor, slots, [this] { pumpMessages (2); block(); });
    }

    /** The colour a painted cell shows inside its margin, away from the text. */
    template <typename View>
    static juce::Colour cellColour (View& view, int row, int columnId)
    {
        juce::Image image (juce::Image::ARGB, 200, 30, true);
        juce::Graphics g (image);
        view.paintCell (g, row, columnId, 200, 30, false);
        return image.getPixelAt (3, 3);
    }

    /** The items of a popup menu as "id text" lines, disabled ones marked "(off)". */
    static juce::StringArray itemsOf (const juce::PopupMenu& menu)
    {
        juce::StringArray items;

        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            auto& item = it.getItem();

            if (! item.isSeparator)
                items.add (juce::String (item.itemID) + " " + item.text + (item.isEnabled ? "" : " (off)"));
        }

        return items;
    }

    /** A click on the view, for the table models' cell operations. */
    static juce::MouseEvent clickOn (juce::Component& view)
    {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                 &view, &view, now, {}, now, 1, false);
    }

    /** Clicks the view's "Ok" button and lets the click arrive. */
    static void clickOk (juce::Component& view)
    {
        for (auto* child : view.getChildren())
            if (auto* button = dynamic_cast<juce::TextButton*> (child); button != nullptr && button->getButtonText() == "Ok")
                button->triggerClick();

        pumpMessages (30);
    }

    static juce::KeyPress ctrl (char key)
    {
        return juce::KeyPress (key, juce::ModifierKeys::ctrlModifier, 0);
    }

};
