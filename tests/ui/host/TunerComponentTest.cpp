// The tuner readout following the controller's tuner reports through the
// real processor: the needle's glide and where it settles, the arrows, the
// dimmed dial and the timer that runs only while the needle moves.
#include "ReadoutTestFixture.h"

#include "KorvellineData.h"
#include "ui/host/readouts/TunerComponent.h"

namespace
{
    /** The middle of a picture's opaque part: where an arrow sits. */
    juce::Point<int> centreOfPicture (const void* data, int size)
    {
        auto image = juce::ImageCache::getFromMemory (data, size);
        juce::int64 sx = 0, sy = 0, n = 0;

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y).getAlpha() == 255)
                {
                    sx += x;
                    sy += y;
                    ++n;
                }

        // The pictures fill the readout less a 4-pixel border, unscaled.
        return n == 0 ? juce::Point<int>() : juce::Point<int> ((int) (sx / n) + 4, (int) (sy / n) + 4);
    }

    enum class Arrow { none, plain, green };

    Arrow arrowAt (const juce::Image& shot, juce::Point<int> p)
    {
        const auto c = shot.getPixelAt (p.x, p.y);

        if (c.getAlpha() < 200)
            return Arrow::none;

        if (c.getGreen() > 180 && c.getRed() < 100)
            return Arrow::green;

        return c.getRed() > 200 && c.getBlue() < 100 ? Arrow::plain : Arrow::none;
    }

    /** Pixels in the accent blue below the number and the note name: the needle. */
    int needlePixels (const juce::Image& shot)
    {
        int n = 0;
        for (int y = 90; y < shot.getHeight(); ++y)
            for (int x = 0; x < shot.getWidth(); ++x)
                if (auto c = shot.getPixelAt (x, y); c.getAlpha() > 100 && c.getBlue() > 200 && c.getRed() < 60)
                    ++n;
        return n;
    }
}

class TunerComponentTest : public ReadoutTest
{
protected:
    void SetUp() override
    {
        ReadoutTest::SetUp();
        bringUpController();
        tuner = std::make_unique<TunerComponent> (p());
        tuner->setSize (384, 170);
        tuner->setVisible (true);
    }

    void TearDown() override
    {
        tuner = nullptr;
        ReadoutTest::TearDown();
    }

    /** Runs the needle's timer steps until it stops itself; the number of steps. */
    int glide()
    {
        int steps = 0;
        while (tuner->isTimerRunning() && steps < 500)
        {
            tuner->timerCallback();
            ++steps;
        }
        return steps;
    }

    const juce::Point<int> leftArrow = centreOfPicture (KorvellineData::TunerLeftIndicator_png, KorvellineData::TunerLeftIndicator_pngSize);
    const juce::Point<int> rightArrow = centreOfPicture (KorvellineData::TunerRightIndicator_png, KorvellineData::TunerRightIndicator_pngSize);
    std::unique_ptr<TunerComponent> tuner;
};

TEST_F (TunerComponentTest, TheNeedleGlidesToTheDeviationAndTheArrowsShowTheSide)
{
    struct Case { int deviationReport; float target; Arrow left, right; };
    const Case cases[] =
    {
        { 0,   -50.0f,      Arrow::none,  Arrow::none },    // far flat: beyond the arrows
        { 64,  0.0f,        Arrow::green, Arrow::green },   // in tune
        { 61,  -2.34375f,   Arrow::plain, Arrow::none },
        { 67,  2.34375f,    Arrow::none,  Arrow::plain },
        { 127, 49.21875f,   Arrow::none,  Arrow::none },
    };

    report (29, 69);    // the controller hears a D
    ASSERT_TRUE (status().isTunerNoteValid());
    glide();            // each case starts from a needle at rest

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.deviationReport);
        const float before = tuner->getNeedle();

        report (61, c.deviationReport);

        // The notification starts the timer and takes the first step at once.
        ASSERT_TRUE (tuner->isTimerRunning());
        EXPECT_NE (tuner->getNeedle(), before);

        const int steps = glide();
        EXPECT_GT (steps, 3) << "glides rather than jumps";
        EXPECT_LT (steps, 200);
        EXPECT_FALSE (tuner->isTimerRunning());
        EXPECT_NEAR (tuner->getNeedle(), c.target, 0.01f);

        const auto shot = render (*tuner);
        EXPECT_EQ (arrowAt (shot, leftArrow), c.left);
        EXPECT_EQ (arrowAt (shot, rightArrow), c.right);
        EXPECT_GT (needlePixels (shot), 100);
    }
}

TEST_F (TunerComponentTest, ALostNoteClearsTheArrowsAtOnceAndTheNeedleGoesToRest)
{
    // Above the needle's tip only the number and the note name are drawn on the dial.
    const auto sameAboveTheNeedle = [] (const juce::Image& a, const juce::Image& b)
    {
        for (int y = 0; y < 56; ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;
        return true;
    };

    TunerComponent silent (p());
    silent.setSize (tuner->getWidth(), tuner->getHeight());
    const auto bareDial = render (silent);

    report (29, 69);
    report (61, 64);
    glide();
    const auto inTune = render (*tuner);
    ASSERT_EQ (arrowAt (inTune, leftArrow), Arrow::green);
    ASSERT_FALSE (sameAboveTheNeedle (inTune, bareDial)) << "the number and the note name show";

    report (29, 66);    // no note heard
    ASSERT_FALSE (status().isTunerNoteValid());

    // The texts and the arrows go at once; the needle has taken its first
    // step from 0 towards its rest and glides on from there.
    const auto shot = render (*tuner);
    EXPECT_EQ (arrowAt (shot, leftArrow), Arrow::none);
    EXPECT_EQ (arrowAt (shot, rightArrow), Arrow::none);
    EXPECT_TRUE (sameAboveTheNeedle (shot, bareDial));

    const float firstStep = tuner->getNeedle();
    EXPECT_LT (firstStep, -0.5f);
    EXPECT_GT (firstStep, -20.0f) << "glides rather than jumps";

    EXPECT_GT (glide(), 3);
    EXPECT_NEAR (tuner->getNeedle(), TunerComponent::restPosition, 0.01f);
}

TEST_F (TunerComponentTest, NoMovementStartsWhileHiddenOrWithoutTheController)
{
    tuner->setVisible (false);
    report (29, 69);
    report (61, 64);
    EXPECT_FALSE (tuner->isTimerRunning());
    EXPECT_EQ (tuner->getNeedle(), TunerComponent::restPosition);

    // Shown again, the next report moves it (far right, clear of the dial's centre mark).
    tuner->setVisible (true);
    report (61, 100);
    EXPECT_TRUE (tuner->isTimerRunning());
    glide();

    const auto dialPoint = [this]
    {
        // The green centre mark of the dial: the most opaque green pixel.
        auto shot = render (*tuner);
        juce::Point<int> best;
        int bestAlpha = 0;
        for (int y = 60; y < shot.getHeight(); ++y)
            for (int x = 150; x < 230; ++x)
                if (auto c = shot.getPixelAt (x, y); c.getGreen() > 150 && c.getRed() < 100 && c.getBlue() < 120
                                                     && c.getAlpha() > bestAlpha)
                {
                    best = { x, y };
                    bestAlpha = c.getAlpha();
                }
        return best;
    }();

    ASSERT_NE (dialPoint, juce::Point<int>());
    const int fullAlpha = render (*tuner).getPixelAt (dialPoint.x, dialPoint.y).getAlpha();

    // Another copy of the program owns the hardware (state 7): no needle, the
    // dial at half strength, and a glide that was running finishes anyway.
    report (61, 64);
    ASSERT_TRUE (tuner->isTimerRunning());

    status().setHardwareOwner (false);
    ASSERT_EQ (status().getConnectionState(), GuitarStatus::otherInstanceOwns);

    EXPECT_TRUE (tuner->isTimerRunning());
    glide();
    EXPECT_NEAR (tuner->getNeedle(), 0.0f, 0.01f);

    const auto dimmed = render (*tuner);
    EXPECT_NEAR (dimmed.getPixelAt (dialPoint.x, dialPoint.y).getAlpha(), fullAlpha / 2, 2);
    EXPECT_EQ (needlePixels (dimmed), 0);

    // Without the controller's version (the link dropped) no new glide starts.
    silenceTheHardware();
    report (29, 69);
    report (61, 80);
    EXPECT_FALSE (tuner->isTimerRunning());
}
