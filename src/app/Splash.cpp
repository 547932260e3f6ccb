/*
 * Centres a window of 440 by 800 and covers it with a scaled-down SVG picture on a button that
 * serves purely as an image. The version line is painted on the window itself, so it shows where
 * the picture is transparent.
 */
#include "Splash.h"

#include "KorvellineData.h"
#include "ui/look/KVFonts.h"

Splash::Splash()
    : juce::AlertWindow ({}, {}, juce::MessageBoxIconType::NoIcon, nullptr)
{
    const int width = 440, height = 800;

    if (auto* parent = getParentComponent())
    {
        setBounds ((parent->getWidth() - width) / 2, (parent->getHeight() - height) / 2, width, height);
    }
    else
    {
        auto area = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
        setBounds ((area.getWidth() - width) / 2, (area.getHeight() - height) / 2, width, height);
    }

    auto artwork = juce::Drawable::createFromImageData (KorvellineData::splash_svg, KorvellineData::splash_svgSize);

    if (artwork != nullptr)
    {
        auto* d = artwork.get();
        // The same picture serves each button state, so hovering or pressing changes nothing. The
        // button keeps its own copies, so the artwork may go when the constructor ends.
        background.setImages (d, d, d, d, d, d, d, d);
        background.setBounds (0, 0, (int) ((float) artwork->getWidth() / 2.5f), (int) ((float) artwork->getHeight() / 2.5f));
    }

    background.setClickingTogglesState (false);
    background.setToggleState (false, juce::dontSendNotification);
    addAndMakeVisible (background);
}

Splash::~Splash() = default;

void Splash::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (0xffd3d3d3));
    g.setFont (makeMediumFont (16.0f));
    // The box starts 10 pixels left of the window, so the text ends at 430 of 440; its top is at
    // 800 / 2 - 15 = 385.
    g.drawText (juce::String ("Version ") + KV_APP_VERSION,
                -10, getHeight() / 2 - 15, getWidth(), getHeight(),
                juce::Justification::topRight, false);   // top: JUCE would centre vertically otherwise
}
