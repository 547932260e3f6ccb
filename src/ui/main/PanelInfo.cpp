/*
 * Builds one overlay from SVG bytes and hides it again on a click. The factory looks the bytes up
 * by file name and hands them to the constructor, which draws them on a single button. A press
 * beside the button arrives in mouseDown, a click on it in buttonClicked, and both lead to the
 * same result.
 */
#include "PanelInfo.h"

#include "PanelArtwork.h"

PanelInfo::PanelInfo (KVContext*, const void* artwork, size_t sizeInBytes, float scale, bool shouldHideOnClick)
    : hideOnClick (shouldHideOnClick)
{
    auto drawable = PanelArtwork::createDrawable (artwork, sizeInBytes);

    // Every overlay's button carries the same name.
    button = std::make_unique<juce::DrawableButton> ("btnBendRangeInfo", juce::DrawableButton::ImageFitted);
    // The button keeps its own copies, so the local drawable may go out of scope afterwards.
    button->setImages (drawable.get(), drawable.get(), drawable.get(), drawable.get(),
                       drawable.get(), drawable.get(), drawable.get(), drawable.get());

    // Without a drawable the button keeps its empty bounds, so presses land on the overlay itself.
    if (drawable != nullptr)
    {
        const auto natural = PanelArtwork::naturalBounds (*drawable);
        button->setBounds (0, 0, (int) (natural.getWidth() * scale), (int) (natural.getHeight() * scale));
    }

    button->setClickingTogglesState (false);
    button->addListener (this);
    button->setToggleState (false, juce::dontSendNotification);
    button->setVisible (true);
    addAndMakeVisible (*button);
}

std::unique_ptr<PanelInfo> PanelInfo::create (KVContext* context, const juce::String& artwork, float scale, bool hideOnClick)
{
    auto art = PanelArtwork::named (artwork);
    return std::make_unique<PanelInfo> (context, art.data, (size_t) art.size, scale, hideOnClick);
}

PanelInfo::~PanelInfo()
{
    button->removeListener (this);
}

void PanelInfo::mouseDown (const juce::MouseEvent&)
{
    if (hideOnClick)
        setVisible (false);
}

void PanelInfo::buttonClicked (juce::Button*)
{
    if (hideOnClick)
        setVisible (false);
}
