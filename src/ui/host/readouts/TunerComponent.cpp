/*
 * Draws the tuner and moves its needle with a filter that a timer steps. A change message from the
 * status model starts the timer if the hardware is connected and the component visible. Each tick
 * takes the current deviation as target, advances the filter and repaints, until the needle is
 * within 0.01 of the target. The filter's state survives between runs, so a new note moves the
 * needle from where it stands.
 */
#include "TunerComponent.h"

#include "KorvellineData.h"
#include "device/models/GuitarStatus.h"
#include "base/KVContext.h"
#include "ui/look/KVFonts.h"
#include "ui/look/KVGlowyLookAndFeel.h"

namespace
{
    constexpr double pole = 0.6;     // both poles; settles within 0.01 in about a second

    juce::Image picture (const void* data, int size)
    {
        return juce::ImageCache::getFromMemory (data, size);
    }
}

// With the pole at 0.6, b0 is 0.16, a1 is -1.2 and a2 is 0.36, which gives the gain at rest of
// 0.16 / (1 - 1.2 + 0.36) = 1. The four delays start at the rest position, so the needle has no
// jump to make at the first step.
TunerComponent::TunerComponent (KVContext& c)
    : background (picture (KorvellineData::TunerBG_png, KorvellineData::TunerBG_pngSize)),
      context (&c),
      statusModel (c.getGuitarStatus()),
      leftIndicator (picture (KorvellineData::TunerLeftIndicator_png, KorvellineData::TunerLeftIndicator_pngSize)),
      leftIndicatorGreen (picture (KorvellineData::TunerLeftIndicatorGreen_png, KorvellineData::TunerLeftIndicatorGreen_pngSize)),
      rightIndicator (picture (KorvellineData::TunerRightIndicator_png, KorvellineData::TunerRightIndicator_pngSize)),
      rightIndicatorGreen (picture (KorvellineData::TunerRightIndicatorGreen_png, KorvellineData::TunerRightIndicatorGreen_pngSize)),
      b0 ((1.0 - pole) * (1.0 - pole)), b1 (0.0), b2 (0.0), a1 (-2.0 * pole), a2 (pole * pole),
      x1 (restPosition), x2 (restPosition), y1 (restPosition), y2 (restPosition)
{
    if (statusModel != nullptr)
        statusModel->tunerBroadcaster.addChangeListener (this);
}

TunerComponent::~TunerComponent()
{
    if (statusModel != nullptr)
        statusModel->tunerBroadcaster.removeChangeListener (this);

    stopTimer();
}

void TunerComponent::changeListenerCallback (juce::ChangeBroadcaster*)
{
    auto* status = context->getGuitarStatus();

    if (status == nullptr || ! status->isControllerAndReceiverConnected())
        return;

    // The component's own flag: a readout hidden behind the levels starts nothing.
    if (! isVisible() || isTimerRunning())
        return;

    startTimer (timerPeriodMs);
    // The first step is taken at once instead of 40 ms later. It may already reach the target and
    // stop the timer, so the start has to come before it.
    timerCallback();
}

void TunerComponent::timerCallback()
{
    // The deviation -64..63 as -50..49.2, in single precision.
    const double d = statusModel != nullptr && statusModel->isTunerNoteValid() ? (double) statusModel->getTunerCents()
                                                                               : (double) restPosition;

    // From rest at -45 towards a target of 0, the first step gives 1.2 * -45 + 0.36 * 45 = -37.8
    // and the second -29.16.
    const double y = b0 * d + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
    x2 = x1;
    x1 = d;
    y2 = y1;
    y1 = y;
    needle = (float) y;

    if (std::abs (d - (double) needle) < 0.01)
        stopTimer();

    repaint();
}

void TunerComponent::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    const int state = statusModel != nullptr ? statusModel->getConnectionState() : 0;
    const int e = w / 18, dw = w - 2 * e;
    const float f = state == GuitarStatus::linkUpWithController ? 1.0f : 0.5f;

    // Images share their pixels when copied by value, and this one comes from the image cache.
    // Fading it directly would dim it further at each paint.
    auto dial = background.createCopy();
    dial.multiplyAllAlphas (f);
    g.drawImage (dial, 4, 4, w - 8, h - 8, 0, 0, dial.getWidth(), dial.getHeight());

    g.setColour (juce::Colour (KVGlowyLookAndFeel::accent).withAlpha ((juce::uint8) (int) (f * 255.996f)));

    if (statusModel != nullptr && statusModel->isTunerNoteValid())
    {
        g.setFont (makeMediumFont ((float) dw / 6.0f));
        g.drawText (statusModel->getTunerNoteName(),
                    w - (int) ((float) dw / 4.8f) - e, e, dw / 4, dw / 7,
                    juce::Justification::left, true);

        g.setFont (makeMediumFont (28.0f));
        g.drawFittedText (juce::String ((int) needle), 0, 0, w, 56, juce::Justification::centred, 1, 0.0f);

        // The two ranges overlap between -1 and 1, where both arrows show in green. At -3 only the
        // left arrow lights, at 3 only the right one, and from 6 outwards neither does.
        const float c = needle;
        const bool flat = -6.0f < c && c < 1.0f;
        const bool sharp = -1.0f < c && c < 6.0f;

        if (flat)
            g.drawImage (sharp ? leftIndicatorGreen : leftIndicator, 4, 4, w - 8, h - 8,
                         0, 0, leftIndicator.getWidth(), leftIndicator.getHeight());

        if (sharp)
            g.drawImage (flat ? rightIndicatorGreen : rightIndicator, 4, 4, w - 8, h - 8,
                         0, 0, rightIndicator.getWidth(), rightIndicator.getHeight());
    }

    // State 5 is the view's own "audio output missing"; the needle shows there too.
    if (state == 5 || state == GuitarStatus::linkUpWithController)
    {
        const float c = needle;
        const juce::Point<float> pivot (0.5f * (float) w, 2.0f * (float) h);
        // Each unit turns the needle by half a degree: -45 gives 23.5 degrees, which leans left
        // because along() is subtracted from the pivot.
        const float a = juce::degreesToRadians (1.0f - 0.5f * c);
        const auto along = [] (float angle) { return juce::Point<float> (std::sin (angle), std::cos (angle)); };

        // The blade is about 7 pixels wide at the tip, all of it to the right, and ends in a point
        // 20 pixels further out. The extra degree in the angle brings that point back close to the
        // middle at 0.
        const auto tip = pivot - along (a) * 250.0f;
        const auto q1 = tip - along (a - juce::degreesToRadians (10.0f)) * 20.0f;
        const auto q2 = q1 - along (a - juce::degreesToRadians (170.0f)) * 20.0f;

        juce::Path shape;
        shape.startNewSubPath (pivot);
        shape.lineTo (tip);
        shape.lineTo (q1);
        shape.lineTo (q2);
        shape.closeSubPath();
        g.fillPath (shape);
    }
}
