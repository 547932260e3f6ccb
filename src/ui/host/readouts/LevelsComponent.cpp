/*
 * Draws six string rows with level meters and sensitivities, and lets the pointer pick a row whose
 * sensitivity two buttons then step. The status and settings models announce changes through one
 * callback, which refreshes the buttons and repaints; values are read from the models when needed
 * rather than kept here. The shared state is hoveredRow, the selector and the row rectangles,
 * which paint computes and mouseMove tests against, so hovering works only after a first paint.
 */
#include "LevelsComponent.h"
#include "SelectorComponent.h"

#include "device/models/GlobalSettings.h"
#include "device/models/GuitarStatus.h"
#include "base/KVContext.h"
#include "ui/look/KVGlowyLookAndFeel.h"

namespace
{
    // The open strings of standard tuning, high E first, as the status model numbers them.
    const int openStringNotes[6] = { 64, 59, 55, 50, 45, 40 };
    const char* const flatNoteNames[12] = { "C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "Bb", "B" };

    juce::Font levelsFont (float height)     { return juce::Font ("Arial", height, juce::Font::plain); }
}

LevelsComponent::LevelsComponent (KVContext& c)
    : context (&c)
{
    // Green through the soft third, yellow through the normal one, red when strong.
    for (int k = 0; k < numSegments; ++k)
        segmentColours[(size_t) k] = k < 10 ? juce::Colour (0xff00c040)
                                            : k < 20 ? juce::Colour (0xffe0d000) : juce::Colour (0xffff3020);

    if (auto* globals = context->getGlobalSettings())
    {
        // The high E setting supplies the range for all six strings. Without a settings model the
        // member defaults, 1 to 16, stand.
        auto& sensitivity = globals->getGlobal (GlobalSettings::sensitivityHighE);
        minimumSensitivity = sensitivity.getMin();
        maximumSensitivity = sensitivity.getMax();
        globals->addChangeListener (this);
    }

    if (auto* status = context->getGuitarStatus())
        status->stringLevelsBroadcaster.addChangeListener (this);

    setSize (384, 250);
}

LevelsComponent::~LevelsComponent()
{
    // The context has to return the same models as it did in the constructor, or this object would
    // stay registered as a listener after its destruction.
    if (auto* status = context->getGuitarStatus())
        status->stringLevelsBroadcaster.removeChangeListener (this);

    if (auto* globals = context->getGlobalSettings())
        globals->removeChangeListener (this);

    selector = nullptr;
}

bool LevelsComponent::isHardwareConnected() const
{
    auto* status = context->getGuitarStatus();
    return status != nullptr && status->isControllerAndReceiverConnected();
}

int LevelsComponent::readSensitivity (int row) const
{
    // The -1 remains when there is no settings model to ask.
    int v = -1;

    if (auto* globals = context->getGlobalSettings())
        globals->getStringSensitivity (v, row);

    return v;
}

void LevelsComponent::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // Both broadcasters end up here and the source is not told apart, since either change may
    // alter what a row shows.
    if (! isHardwareConnected() || ! isVisible())
        return;

    updateSelectorButtons();
    repaint();
}

void LevelsComponent::updateSelectorButtons()
{
    if (hoveredRow == -1 || selector == nullptr)
        return;

    // With the default range, 16 disables the up button and 1 disables the down button. These
    // limits are what keeps a step in range, because buttonClicked does not check them again.
    const int v = readSensitivity (hoveredRow);
    selector->upButton.setEnabled (v < maximumSensitivity);
    selector->downButton.setEnabled (minimumSensitivity < v);
    // The selector's own frame takes its colour from the state of both buttons, so it is repainted
    // along with them.
    selector->repaint();
}

void LevelsComponent::buttonClicked (juce::Button* button)
{
    if (! juce::isPositiveAndBelow (hoveredRow, 6) || selector == nullptr)
        return;

    // The step starts from the model's present value, not from the number last painted, so a
    // change made elsewhere is not overwritten with an old one.
    const int v = readSensitivity (hoveredRow);

    if (auto* globals = context->getGlobalSettings())
    {
        if (button == &selector->upButton)
            globals->setStringSensitivity (hoveredRow, v + 1);
        else if (button == &selector->downButton)
            globals->setStringSensitivity (hoveredRow, v - 1);
    }
}

void LevelsComponent::removeSelector()
{
    // Resetting the row together with the selector matters: mouseMove returns early for the row
    // already hovered, so a row left set here would not get its selector back.
    hoveredRow = -1;
    selector = nullptr;
    repaint();
}

void LevelsComponent::mouseMove (const juce::MouseEvent& e)
{
    if (! isHardwareConnected())
    {
        removeSelector();
        return;
    }

    const auto pointer = e.getPosition();

    for (int i = 0; i < 6; ++i)
    {
        const auto& row = rows[(size_t) i];

        if (! row.contains (pointer))
            continue;

        // Moving within the same row changes nothing, which spares a repaint for each mouse
        // movement.
        if (i == hoveredRow)
            return;

        hoveredRow = i;

        // One selector serves all the rows. It is created on the first hover and afterwards only
        // moved, so the listeners are added once per selector.
        if (selector == nullptr)
        {
            selector = std::make_unique<SelectorComponent> (juce::String(), juce::String(), juce::String(), juce::String());
            addAndMakeVisible (*selector);
            selector->upButton.addListener (this);
            selector->downButton.addListener (this);
        }

        // The row's right edge lies past the component by the margin. At the initial width of 384
        // it is 21 + 384 = 405, which puts the selector's left edge at 349.
        selector->setTopLeftPosition (row.getRight() - 56, row.getY() - 5);
        updateSelectorButtons();
        repaint();
        return;
    }
}

void LevelsComponent::mouseExit (const juce::MouseEvent& e)
{
    // Moving onto the selector leaves this component but keeps the selector.
    if (selector != nullptr && selector->getBounds().contains (e.getEventRelativeTo (this).getPosition()))
        return;

    // A row between the pointer's last position and the edge is not kept: leaving for anywhere but
    // the selector ends the hover.
    removeSelector();
}

void LevelsComponent::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    // The margin m is an eighteenth of the width and c is what remains between the margins: a
    // width of 384 gives m = 21 and c = 342. The other horizontal measures derive from these two.
    const int m = w / 18, c = w - 2 * m;
    auto* status = context->getGuitarStatus();
    const bool connected = status != nullptr && status->getConnectionState() == GuitarStatus::linkUpWithController;
    const float opacity = connected ? 1.0f : 0.5f;
    const juce::Colour text (KVGlowyLookAndFeel::lightGrey);

    g.setColour (text);
    g.setOpacity (opacity);
    g.setFont (levelsFont ((float) (c / 13)));

    const float fm = (float) m, fc = (float) c;
    const float underlineY = fm + fc / 10.0f;
    const struct { const char* text; float x, width; } headings[] =
    {
        { "Soft",   fm,                          fc / 4.0f },
        { "Normal", fm + fc / 4.0f,              fc / 2.0f },
        { "Strong", fm + fc / 4.0f + fc / 2.0f,  fc / 4.0f },
    };

    for (auto& heading : headings)
    {
        g.drawText (heading.text, juce::Rectangle<float> (heading.x, fm, heading.width, fc / 12.0f),
                    juce::Justification::centred, true);
        g.drawHorizontalLine ((int) underlineY, heading.x, heading.x + heading.width - 3.0f);
    }

    if (! rowsComputed)
    {
        // At 384 by 250 the row height is (250 - 42) / 7 = 29 and row 0 starts at 21 + 22 + 34 =
        // 77, below the headings. Until this has run the rectangles are empty and contain no
        // point, so mouseMove finds no row.
        const int r = (h - 2 * m) / 7;

        for (int i = 0; i < 6; ++i)
            rows[(size_t) i] = { m, m + c / 15 + c / 10 + i * r, w, r };

        rowsComputed = true;
    }

    // The segment pitch: c = 342 gives (22 - 1) / 2 = 10, so segments are 9 wide with a gap of 1,
    // and the thirtieth ends at 42 + 290 + 9 = 341.
    const int s = (c / 15 - 1) / 2;

    for (int i = 0; i < 6; ++i)
    {
        const auto& row = rows[(size_t) i];
        const int x = row.getX(), y = row.getY(), r = row.getHeight();

        g.setColour (text.withAlpha (opacity));

        // The remainder by 12 picks the name: 64 % 12 = 4 is E, 59 % 12 = 11 is B. The octave is
        // dropped, so both E strings read "e".
        const int note = openStringNotes[i];
        const juce::String name = juce::isPositiveAndBelow (note, 128) ? juce::String (flatNoteNames[note % 12]).toLowerCase() : juce::String();
        g.drawText (name, juce::Rectangle<float> ((float) x, (float) (y + 1), fc / 3.0f, fc / 18.0f),
                    juce::Justification::left, true);

        int level = -1;     // stays -1 (no segment lit) while the level is not valid
        if (status != nullptr)
            status->getStringLevel (i, level);

        for (int k = 1; k <= numSegments; ++k)
        {
            const auto colour = segmentColours[(size_t) k - 1];
            // A level counts two segments: level 5 lights the ten green ones and level 15 all
            // thirty. Lit segments keep full strength even without a connection; only the unlit
            // ones fade further.
            g.setColour (k <= 2 * level ? colour.withAlpha (1.0f) : colour.withAlpha (connected ? 0.2f : 0.1f));
            g.fillRect (2 * m + (k - 1) * s, y, s - 1, s + 8);
        }

        // Without the controller the sensitivity and the hover box are left out, while the note
        // name and meter are still drawn.
        if (! connected)
            continue;

        const int sx = row.getWidth() - c / 12 - m;
        g.setColour (juce::Colour (KVGlowyLookAndFeel::accent));
        g.drawText (juce::String (readSensitivity (i)), sx, y + 1, c / 9, c / 18, juce::Justification::right, true);

        if (i == hoveredRow)
            g.drawRect (sx + 4, y - 3, r + 2, r, 2);
    }
}
