#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class KVContext;

/** A screen of one piece of artwork over a panel: the info pages behind the
    panels' info buttons and the status screens of the main window. The
    artwork is a button filling the overlay at the given scale; a click on it
    (or on the overlay) hides the overlay when it is made to hide on click.
*/
class PanelInfo : public juce::Component,
                  public juce::Button::Listener
{
public:
    /** The context is not used; every overlay is made the same way. */
    PanelInfo (KVContext* context, const void* artwork, size_t sizeInBytes, float scale, bool hideOnClick);
    ~PanelInfo() override;

    /** An overlay of one of the program's SVG files (by file name). */
    static std::unique_ptr<PanelInfo> create (KVContext* context, const juce::String& artwork, float scale, bool hideOnClick);

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override {}
    void buttonClicked (juce::Button*) override;

    juce::DrawableButton& getButton() noexcept   { return *button; }
    bool hidesOnClick() const noexcept           { return hideOnClick; }

private:
    std::unique_ptr<juce::DrawableButton> button;
    bool hideOnClick;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PanelInfo)
};
