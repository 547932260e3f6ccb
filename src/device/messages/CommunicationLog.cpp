/*
 * Collects text lines in memory under one lock and hands them out as a copied list or as one
 * joined text for the clipboard or a settings file. The logging calls test the on flag before they
 * format anything and end in add, which does not test it itself. The switches change their state
 * first and then report it through onStatusText, without holding the lock.
 */
#include "CommunicationLog.h"

#include "base/AppSettings.h"
#include "base/KVClock.h"
#include "KVMessage.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
    const juce::String lineBreak ("\r\n");
}

void CommunicationLog::add (const juce::String& text)
{
    const juce::ScopedLock sl (lock);

    // The clock is read inside the lock, so entries from different threads stand in the order in
    // which their times were taken.
    if (timestamps.load())
        entries.add (juce::String (KVClock::now()) + ": " + text);
    else
        entries.add (text);
}

void CommunicationLog::addIfOn (const juce::String& text)
{
    if (isOn())
        add (text);
}

void CommunicationLog::logBytes (const juce::MidiMessage& message, const juce::String& prefix)
{
    if (! isOn())
        return;

    static constexpr char digits[] = "0123456789abcdef";

    const auto* data = message.getRawData();
    const int size = message.getRawDataSize();

    juce::String text;
    // Three characters per byte, two digits and a blank, cover the whole line in one allocation:
    // prefix "in" and 3 bytes reserve 2 + 1 + 9 = 12, and the text needs 11.
    text.preallocateBytes ((size_t) (prefix.getNumBytesAsUTF8() + 1 + (size_t) size * 3));
    text << prefix << ' ';

    for (int i = 0; i < size; ++i)
    {
        if (i > 0)
            text << ' ';

        // The high nibble picks the first digit and the low nibble the second, so 0xB7 becomes
        // "b7"; the final 0 ends the C string.
        const char pair[] = { digits[data[i] >> 4], digits[data[i] & 0x0f], 0 };
        text << pair;
    }

    add (text);
}

void CommunicationLog::logMessage (const KVMessage* message, const juce::String& prefix)
{
    if (message != nullptr && isOn())
        add (prefix + " " + message->toString());
}

//==============================================================================
void CommunicationLog::setEnabled (bool shouldBeOn)
{
    // Set before the status text goes out, so an owner that logs status texts while the log is on
    // records "ON" but not "OFF".
    on = shouldBeOn;
    showStatus (juce::String ("COM log ") + (shouldBeOn ? "ON" : "OFF"));

    if (shouldBeOn && systemInfoReport)
        add (systemInfoReport());
}

void CommunicationLog::toggleTimestamps()
{
    const bool nowOn = ! timestamps.load();
    timestamps = nowOn;
    showStatus (juce::String ("Timestamp in COM log:  ") + (nowOn ? "ON" : "OFF"));
}

void CommunicationLog::clear()
{
    {
        // The inner scope releases the lock before the status callback, so threads adding entries
        // need not wait for it, and a status text the owner logs is added after the clearing.
        const juce::ScopedLock sl (lock);
        entries.clear();
    }

    showStatus ("COM log cleared");
}

void CommunicationLog::copyToClipboard()
{
    juce::SystemClipboard::copyTextToClipboard (getJoinedText());
    showStatus ("COM log copied to clipboard");
}

bool CommunicationLog::save (AppSettings& settings, const juce::String& name) const
{
    return settings.writeTextFile (name, getJoinedText());
}

//==============================================================================
void CommunicationLog::applyStartSetting (AppSettings& settings)
{
    if (settings.getValue ("EnableComLog", "False") == "True")
    {
        // Sets the flag directly rather than through setEnabled, so neither a status text nor the
        // system report is produced here.
        on = true;
        settings.setValue ("EnableComLog", "False");
    }
}

void CommunicationLog::enableOnNextRestart (AppSettings& settings)
{
    settings.setValue ("EnableComLog", "True");
    showStatus ("COM log will be enabled on next restart");
}

//==============================================================================
juce::StringArray CommunicationLog::getEntries() const
{
    const juce::ScopedLock sl (lock);
    // The copy is made before the guard releases the lock, so the caller can read it while other
    // threads go on adding.
    return entries;
}

juce::String CommunicationLog::getJoinedText() const
{
    const juce::ScopedLock sl (lock);
    return entries.joinIntoString (lineBreak);
}

void CommunicationLog::showStatus (const juce::String& text)
{
    if (onStatusText)
        onStatusText (text);
}
