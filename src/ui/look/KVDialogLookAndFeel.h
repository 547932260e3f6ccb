#pragma once

#include "KVGlowyLookAndFeel.h"

/** The look of the program's message box: dark metal buttons, a coloured
    three-pixel window border that the dialog sets, and a flat progress bar
    that shows nothing moving when the progress is unknown.
*/
class KVDialogLookAndFeel : public KVGlowyLookAndFeel
{
public:
    KVDialogLookAndFeel();
    ~KVDialogLookAndFeel() override;

    void drawResizableWindowBorder (juce::Graphics&, int w, int h, const juce::BorderSize<int>&,
                                    juce::ResizableWindow&) override;
    void drawProgressBar (juce::Graphics&, juce::ProgressBar&, int width, int height,
                          double progress, const juce::String& textToShow) override;

    /** The window border's colour; green until the dialog changes it. */
    juce::Colour borderColour { 0xff008000 };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KVDialogLookAndFeel)
};
