/*
 * Keeps log lines in a string array and draws them as rows, with the list box acting as its own
 * model. addLine only stores text, while clear also refreshes the view. Copying and saving both
 * join that one array with CR LF, so neither depends on what is scrolled into view. The asking
 * saveToFile only picks the target and leaves writing and reporting to the other overload.
 */
#include "AlertLogListBox.h"

#include "base/UserPresenter.h"
#include "base/KVContext.h"

AlertLogListBox::AlertLogListBox (KVContext* contextToUse)
    : juce::ListBox ({}, nullptr), context (contextToUse)
{
    setModel (this);

    setColour (juce::ListBox::backgroundColourId, juce::Colour (0xff111111));
    setColour (juce::ListBox::outlineColourId, juce::Colour (0xff333333));
    setOutlineThickness (1);

    auto& scrollBar = getVerticalScrollBar();
    scrollBar.setColour (juce::ScrollBar::backgroundColourId, juce::Colour (0xff303030));
    scrollBar.setColour (juce::ScrollBar::trackColourId, juce::Colour (0xff000000));
}

AlertLogListBox::~AlertLogListBox()
{
    // The private ListBoxModel base is destroyed before the ListBox base, so the list must drop
    // its pointer to it here.
    setModel (nullptr);
}

void AlertLogListBox::addLine (const juce::String& text)
{
    lines.add (text);
}

void AlertLogListBox::clear()
{
    lines.clear();
    updateContent();
    repaint();
}

void AlertLogListBox::copyToClipboard() const
{
    juce::SystemClipboard::copyTextToClipboard (lines.joinIntoString ("\r\n"));
}

bool AlertLogListBox::saveToFile()
{
    UserPresenter::FileQuestion question;
    question.title = "Please select or enter a file name";
    question.patterns = "*.txt";
    question.forSaving = true;
    question.warnAboutOverwriting = true;

    auto target = UserPresenter::get().chooseFile (question);

    // A default-constructed File means nothing was chosen; that ends quietly, with no log line and
    // no message.
    if (target == juce::File())
        return false;

    return saveToFile (target);
}

bool AlertLogListBox::saveToFile (const juce::File& target)
{
    // Written beside the target and moved over it only when complete, so a
    // failed write never costs the user the file that was there.
    bool written = false;
    {
        juce::TemporaryFile temp (target, juce::TemporaryFile::useHiddenFile);

        {
            // The inner scope closes the stream before the move below, because Windows can refuse
            // to move a file that is still open.
            juce::FileOutputStream out (temp.getFile(), 16384);

            // writeString puts the terminating zero byte after the text, as
            // readers of these logs expect.
            written = out.openedOk()
                       && out.writeString (lines.joinIntoString ("\r\n"))
                       && (out.flush(), out.getStatus().wasOk());
        }

        written = written && temp.overwriteTargetFileWithTemporary();
    }

    const auto path = target.getFullPathName();

    if (written)
    {
        if (context != nullptr)
            context->log ("Wrote " + path);

        return true;
    }

    if (context != nullptr)
        context->log ("Could not write " + path);

    UserPresenter::get().tell ("Save Log", "Could not write " + path, "OK", juce::MessageBoxIconType::WarningIcon);
    return false;
}

int AlertLogListBox::getNumRows()
{
    return lines.size();
}

void AlertLogListBox::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool)
{
    g.setColour (juce::Colour (0xffd3d3d3));
    // Text scales with the row: a height of 20 gives a 14 pixel font with its baseline at 16. The
    // lower limit keeps the font height above zero.
    g.setFont (juce::Font ("Arial", juce::jlimit (0.1f, 10000.0f, (float) height * 0.7f), juce::Font::plain));
    g.drawMultiLineText (lines[row], 10, juce::roundToInt ((float) height * 0.8f), width - 12,
                         juce::Justification::left);
}
