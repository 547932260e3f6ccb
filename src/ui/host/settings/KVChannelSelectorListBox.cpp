/*
 * Shows the current device's channels as rows and turns them on or off. Only the row names are
 * stored, by refresh; the ticks are read from the device manager at each paint. A click on the
 * tick, a double click and the return key all lead to flipEnablement, which changes a copy of the
 * device setup and hands it to the audio model. After a change of device, refresh has to run
 * again, or the rows keep the old names.
 */
#include "KVChannelSelectorListBox.h"

#include "engine/AudioModel.h"

namespace
{
    // Turns one bit over within the limits. Switching off is ignored at the minimum; switching on
    // at the maximum clears another bit first, so the count stays the same. With bits 0 and 1 set
    // and a maximum of 2, flipping 3 clears 0 and leaves 1 and 3.
    void flipBit (juce::BigInteger& chans, int index, int minNumber, int maxNumber)
    {
        const auto numActive = chans.countNumberOfSetBits();

        if (chans[index])
        {
            if (numActive > minNumber)
                chans.setBit (index, false);
        }
        else
        {
            // At the limit, the channel farthest from the new one makes room.
            if (numActive >= maxNumber)
            {
                const auto firstActiveChan = chans.findNextSetBit (0);
                // A new channel above the lowest active one pushes that one out; a new channel
                // below it pushes out the highest.
                chans.clearBit (index > firstActiveChan ? firstActiveChan : chans.getHighestBit());
            }

            chans.setBit (index, true);
        }
    }
}

using ChannelList = AudioDeviceSettingsPanel::KVChannelSelectorListBox;

ChannelList::KVChannelSelectorListBox (const SetupDetails& s, BoxType t, const juce::String& message, AudioModel& model)
    : juce::ListBox ({}, nullptr), setup (s), type (t), noItemsMessage (message), audioModel (model)
{
    setModel (this);
    setLookAndFeel (&ownLookAndFeel);
    setColour (juce::ListBox::backgroundColourId, juce::Colour (0xff000000));
    setColour (juce::ListBox::textColourId, juce::Colour (0xffd3d3d3));
    setOutlineThickness (1);
    refresh();
}

ChannelList::~KVChannelSelectorListBox()
{
    // The list is its own model and the look is a member, which is destroyed before the ListBox
    // base. Both are detached first so that the base keeps no pointer to them.
    setModel (nullptr);
    setLookAndFeel (nullptr);
}

juce::String ChannelList::getNameForChannelPair (const juce::String& name1, const juce::String& name2)
{
    juce::String commonBit;

    // Keeps the longest shared beginning, ignoring case and leaving out the last letter of name1.
    // For "input 11" and "input 12" that is "input 1", which the next loop shortens to "input ",
    // giving "input 11 + 12".
    for (int j = 0; j < name1.length(); ++j)
        if (name1.substring (0, j).equalsIgnoreCase (name2.substring (0, j)))
            commonBit = name1.substring (0, j);

    // Split only at a blank, so "input 11" + "input 12" does not become "input 11 + 2".
    while (commonBit.isNotEmpty() && ! juce::CharacterFunctions::isWhitespace (commonBit.getLastCharacter()))
        commonBit = commonBit.dropLastCharacters (1);

    return name1.trim() + " + " + name2.substring (commonBit.length()).trim();
}

void ChannelList::refresh()
{
    items.clear();

    if (auto* device = setup.manager->getCurrentAudioDevice())
    {
        const auto names = type == audioInputType ? device->getInputChannelNames() : device->getOutputChannelNames();

        if (setup.useStereoPairs)
        {
            // With an odd number of channels the last one gets a row of its own: three names make
            // two rows.
            for (int i = 0; i < names.size(); i += 2)
                items.add (i + 1 < names.size() ? getNameForChannelPair (names[i], names[i + 1]) : names[i].trim());
        }
        else
        {
            items = names;
        }
    }

    updateContent();
    repaint();
}

int ChannelList::getBestHeight (int maxHeight)
{
    const auto rowHeight = getRowHeight();
    // Shows at least two rows, even if maxHeight has room for fewer. With rows of 22, a maxHeight
    // of 100 and six items, four rows fit, and the outline of 1 on both sides makes 90.
    const auto rows = juce::jlimit (2, juce::jmax (2, maxHeight / rowHeight), getNumRows());
    return rowHeight * rows + getOutlineThickness() * 2;
}

int ChannelList::getNumRows()
{
    return items.size();
}

int ChannelList::getTickX() const
{
    return getRowHeight() + 5;
}

bool ChannelList::isRowEnabled (int row) const
{
    const auto config = setup.manager->getAudioDeviceSetup();
    const auto& channels = type == audioInputType ? config.inputChannels : config.outputChannels;

    // A pair counts as on when either channel is active: row 1 stands for channels 2 and 3.
    if (setup.useStereoPairs)
        return channels[row * 2] || channels[row * 2 + 1];

    return channels[row];
}

void ChannelList::paint (juce::Graphics& g)
{
    juce::ListBox::paint (g);

    if (items.isEmpty())
    {
        g.setColour (juce::Colour (0xff808080));
        g.setFont (juce::Font ("Arial", 13.0f, juce::Font::plain));
        g.drawText (noItemsMessage, 0, 0, getWidth(), getHeight() / 2, juce::Justification::centred, true);
    }
}

void ChannelList::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool rowIsSelected)
{
    if (! juce::isPositiveAndBelow (row, items.size()))
        return;

    const juce::Colour accent (0xff00aeff);

    if (rowIsSelected)
    {
        g.fillAll (accent.withAlpha ((juce::uint8) 0x7f));
        g.setColour (accent);
        g.drawHorizontalLine (0, 0.0f, (float) width);
        g.drawHorizontalLine (height - 1, 0.0f, (float) width);
    }

    const bool enabled = isRowEnabled (row);
    const auto x = getTickX();
    const auto tickW = (float) height * 0.75f;

    // The box ends at x, where the text begins, so a click left of the text is a click on the
    // tick. At a height of 24, x is 29 and the box runs from 11 to 29.
    getLookAndFeel().drawTickBox (g, *this, (float) x - tickW, ((float) height - tickW) * 0.5f, tickW, tickW,
                                  enabled, true, true, false);

    g.setFont (juce::Font ("Arial", juce::jlimit (0.1f, 10000.0f, (float) height * 0.6f), juce::Font::plain));
    const auto text = findColour (juce::ListBox::textColourId);
    g.setColour (text.withMultipliedAlpha (enabled ? 1.0f : 0.6f));
    g.drawText (items[row], x, 0, width - x - 2, height, juce::Justification::centredLeft, true);
}

void ChannelList::listBoxItemClicked (int row, const juce::MouseEvent& e)
{
    selectRow (row);

    if (e.x < getTickX())
        flipEnablement (row);
}

void ChannelList::listBoxItemDoubleClicked (int row, const juce::MouseEvent&)
{
    flipEnablement (row);
}

void ChannelList::returnKeyPressed (int row)
{
    flipEnablement (row);
}

void ChannelList::flipEnablement (int row)
{
    if (! juce::isPositiveAndBelow (row, items.size()))
        return;

    auto config = setup.manager->getAudioDeviceSetup();
    const bool isInput = type == audioInputType;
    auto& original = isInput ? config.inputChannels : config.outputChannels;
    const auto minNumber = isInput ? setup.minNumInputChannels : setup.minNumOutputChannels;
    const auto maxNumber = isInput ? setup.maxNumInputChannels : setup.maxNumOutputChannels;

    // While this flag is set, the device manager picks the channels itself and ignores the set
    // chosen here.
    if (isInput)
        config.useDefaultInputChannels = false;
    else
        config.useDefaultOutputChannels = false;

    if (setup.useStereoPairs)
    {
        juce::BigInteger bits;

        // Folds the channels into one bit per pair, so that flipBit can count in pairs with halved
        // limits.
        for (int i = 0; i < 256; i += 2)
            bits.setBit (i / 2, original[i] || original[i + 1]);

        flipBit (bits, row, minNumber / 2, maxNumber / 2);

        // Both channels of a pair get the pair's bit. A pair with only one active channel
        // therefore comes back fully on, or fully off if it was the one flipped.
        for (int i = 0; i < 256; ++i)
            original.setBit (i, bits[i / 2]);
    }
    else
    {
        flipBit (original, row, minNumber, maxNumber);
    }

    audioModel.applyAudioDeviceSetup (config);
    // The rows take their ticks from the manager, not from config, so this shows the setup the
    // manager now holds.
    repaint();
}
