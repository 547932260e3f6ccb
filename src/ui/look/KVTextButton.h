#pragma once

#include "KVGlowyLookAndFeel.h"

/** The standard text button of the host views. It owns its look-and-feel
    (dark metal unless another style is asked for) and shows its "on" text in
    the accent colour.
*/
class KVTextButton : public juce::TextButton
{
public:
    KVTextButton();
    KVTextButton (const juce::String& text, int style);
    ~KVTextButton() override;

private:
    KVGlowyLookAndFeel ownLookAndFeel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KVTextButton)
};
