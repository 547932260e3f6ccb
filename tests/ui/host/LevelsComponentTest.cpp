// The levels readout over the real processor: the string levels lighting the
// meters, the dimming while the controller is away, and the hover selector
// that steps a string's sensitivity through the global settings to the
// simulated hardware.
#include "ReadoutTestFixture.h"

#include "ui/host/readouts/LevelsComponent.h"
#include "ui/host/readouts/SelectorComponent.h"

namespace
{
    juce::MouseEvent mouseAt (juce::Component& c, juce::Point<int> p)
    {
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p.toFloat(), {}, 1.0f,
                                 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, juce::Time(), p.toFloat(), juce::Time(), 0, false);
    }

    /** The packed sensitivity report: string in the high nibble, value - 1 in the low one. */
    int packedSensitivity (int string, int value)   { return string * 16 + value - 1; }
}

class LevelsComponentTest : public ReadoutTest
{
protected:
    void SetUp() override
    {
        ReadoutTest::SetUp();
        levels = std::make_unique<LevelsComponent> (p());
        levels->setSize (384, 250);
        levels->setVisible (true);
        render (*levels);   // the rows are laid out on the first paint
    }

    void TearDown() override
    {
        levels = nullptr;
        ReadoutTest::TearDown();
    }

    /** How many of a row's 30 segments are drawn at full strength; the
        alpha of the unlit ones goes to unlitAlpha.
    */
    int litSegments (int row, int* unlitAlpha = nullptr)
    {
        const auto shot = render (*levels);
        const int m = levels->getWidth() / 18, c = levels->getWidth() - 2 * m, s = (c / 15 - 1) / 2;
        const int y = levels->getRow (row).getY() + (s + 8) / 2;
        int lit = 0;

        for (int k = 0; k < LevelsComponent::numSegments; ++k)
        {
            const int alpha = shot.getPixelAt (2 * m + k * s + (s - 1) / 2, y).getAlpha();

            if (alpha == 255)
                ++lit;
            else if (unlitAlpha != nullptr)
                *unlitAlpha = alpha;
        }

        return lit;
    }

    void hoverRow (int row)
    {
        levels->mouseMove (mouseAt (*levels, levels->getRow (row).getCentre().withX (100)));
    }

    std::unique_ptr<LevelsComponent> levels;
};

TEST_F (LevelsComponentTest, LevelsLightTwoSegmentsPerStep)
{
    bringUpController();

    struct Case { int string, level, lit; };
    const Case cases[] = { { 0, 15, 30 }, { 0, 0, 0 }, { 5, 7, 14 }, { 3, 1, 2 } };

    for (auto& c : cases)
    {
        report (30, c.string * 16 + c.level);
        int unlit = -1;
        EXPECT_EQ (litSegments (c.string, &unlit), c.lit) << c.string << " " << c.level;

        if (c.lit < 30)
        {
            EXPECT_NEAR (unlit, 51, 1) << "unlit segments at 0.2 while connected";
        }
    }

    // A level that is not valid (the link went) lights nothing.
    report (30, 0 * 16 + 15);
    silenceTheHardware();
    EXPECT_EQ (litSegments (0), 0);
}

TEST_F (LevelsComponentTest, WithoutTheControllerTheMetersAreDimAndHoveringShowsNoSelector)
{
    ASSERT_NE (status().getConnectionState(), GuitarStatus::linkUpWithController);

    int unlit = -1;
    EXPECT_EQ (litSegments (2, &unlit), 0);
    EXPECT_NEAR (unlit, 25, 1) << "unlit segments at 0.1 while not connected";

    hoverRow (2);
    EXPECT_EQ (levels->getSelector(), nullptr);
    EXPECT_EQ (levels->getHoveredRow(), -1);
}

TEST_F (LevelsComponentTest, TheSelectorStepsTheSensitivityOnTheHardwareWithinItsRange)
{
    bringUpController();

    // The hardware reports high E at the top of its range and G at the bottom.
    reply (HardwareParameter::EDG_SENS, packedSensitivity (0, 16));
    reply (HardwareParameter::EDG_SENS, packedSensitivity (2, 1));
    settle();

    int v = -1;
    settings().getStringSensitivity (v, 0);
    ASSERT_EQ (v, 16);

    hoverRow (0);
    auto* selector = levels->getSelector();
    ASSERT_NE (selector, nullptr);
    EXPECT_EQ (levels->getHoveredRow(), 0);
    EXPECT_FALSE (selector->upButton.isEnabled()) << "at the maximum";
    EXPECT_TRUE (selector->downButton.isEnabled());
    EXPECT_EQ (selector->getPosition(), juce::Point<int> (levels->getRow (0).getRight() - 56, levels->getRow (0).getY() - 5));

    // A step down goes to the hardware as the sensitivity write; its answer
    // comes back through the settings and frees the up button.
    simulator.receiver.clearReceived();
    selector->downButton.triggerClick();
    settle();
    EXPECT_EQ (simulator.receiver.getParameter (HardwareParameter::EDG_SENS), packedSensitivity (0, 15));
    settings().getStringSensitivity (v, 0);
    EXPECT_EQ (v, 15);
    EXPECT_TRUE (selector->upButton.isEnabled());

    // The same selector follows the pointer to the G string, at its minimum.
    hoverRow (2);
    EXPECT_EQ (levels->getSelector(), selector);
    EXPECT_EQ (levels->getHoveredRow(), 2);
    EXPECT_TRUE (selector->upButton.isEnabled());
    EXPECT_FALSE (selector->downButton.isEnabled()) << "at the minimum";

    selector->upButton.triggerClick();
    settle();
    EXPECT_EQ (simulator.receiver.getParameter (HardwareParameter::EDG_SENS), packedSensitivity (2, 2));

    // Leaving onto the selector keeps it; leaving anywhere else removes it.
    levels->mouseExit (mouseAt (*levels, selector->getBounds().getCentre()));
    EXPECT_EQ (levels->getSelector(), selector);
    levels->mouseExit (mouseAt (*levels, { 5, 5 }));
    EXPECT_EQ (levels->getSelector(), nullptr);
    EXPECT_EQ (levels->getHoveredRow(), -1);
}

TEST_F (LevelsComponentTest, SelectorFrameAndChevronsTakeTheirColourFromTheButtonsState)
{
    SelectorComponent selector ({}, {}, {}, {});
    selector.setVisible (true);

    // The frame's left edge; a pixel inside the up chevron's right arm.
    const auto frameColour = [&] { return render (selector).getPixelAt (1, 12); };
    const auto chevronColour = [&] { return render (selector).getPixelAt (9, 5).withAlpha (1.0f); };

    EXPECT_EQ (frameColour(), juce::Colour (0xff00aeff));

    selector.upButton.setEnabled (false);
    selector.downButton.setEnabled (false);
    EXPECT_EQ (frameColour(), juce::Colour (0xff555555));
    EXPECT_EQ (chevronColour(), juce::Colour (0xff555555));

    selector.downButton.setEnabled (true);
    EXPECT_EQ (frameColour(), juce::Colour (0xff00aeff));
    EXPECT_EQ (chevronColour(), juce::Colour (0xff555555)) << "the disabled button stays grey";

    selector.upButton.setEnabled (true);
    EXPECT_EQ (chevronColour(), juce::Colour (0xff00aeff));

    // Tooltips only from texts that were given.
    SelectorComponent named ("dB", "Volume", "up", "down");
    EXPECT_EQ (named.upButton.getTooltip(), "Volume up dB");
    EXPECT_EQ (named.downButton.getTooltip(), "Volume down dB");
    EXPECT_TRUE (selector.upButton.getTooltip().isEmpty());
}
