#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Menu bars of the host and patch windows, and the popup menus they open:
    black menus with light grey text, the item under the mouse on dark grey.
    Set it on a juce::MenuBarComponent; the bar's menus inherit it.
*/
class KVMenuBarLookAndFeel : public juce::LookAndFeel_V1
{
public:
    KVMenuBarLookAndFeel();

    juce::Font getPopupMenuFont() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KVMenuBarLookAndFeel)
};
