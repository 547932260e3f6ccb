#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <functional>

class AppSettings;
class KVMessage;

/** The communication log ("COM log"): text lines recording the MIDI traffic
    with the hardware, the queued device messages, status texts and the steps
    of patch and firmware transfers, for support and debugging. It is off at
    start; while on, each entry starts with the time in milliseconds since
    1970 (from the replaceable clock) unless time stamps are switched off.

    The log can be appended to from the audio thread (received MIDI) as well
    as from the message thread; every access to the entries holds the log's
    lock, while the two switches are atomic flags read without it. Nothing is
    formatted while the log is off.

    The log shows nothing itself: its switches report their status texts
    through onStatusText, which the owner routes to the context (which in turn
    appends each status text to the log while it is on).
*/
class CommunicationLog
{
public:
    CommunicationLog() = default;

    /** Receives the status texts of the switches; may be empty. */
    std::function<void (const juce::String&)> onStatusText;

    /** Builds the report appended as one entry whenever the log is switched on; may be empty. */
    std::function<juce::String()> systemInfoReport;

    bool isOn() const noexcept                  { return on.load(); }
    bool hasTimestamps() const noexcept         { return timestamps.load(); }

    //==============================================================================
    /** Appends one entry whether or not the log is on; callers that log only
        while it is on check isOn first, or use addIfOn.
    */
    void add (const juce::String& text);

    /** Appends the text when the log is on. */
    void addIfOn (const juce::String& text);

    /** When the log is on: the prefix, a blank and every byte of the message
        as two lower-case hex digits, one blank between bytes.
    */
    void logBytes (const juce::MidiMessage& message, const juce::String& prefix);

    /** When the log is on and a message is given: the prefix, a blank and the
        message's own text form.
    */
    void logMessage (const KVMessage* message, const juce::String& prefix);

    //==============================================================================
    /** Switches the log; "COM log ON" or "COM log OFF"; switching on appends
        the system-information report, even when the log was on already.
    */
    void setEnabled (bool shouldBeOn);
    void toggle()                               { setEnabled (! isOn()); }

    /** Flips the time stamps; "Timestamp in COM log:  ON" or "...OFF". */
    void toggleTimestamps();

    /** Removes every entry, then "COM log cleared". */
    void clear();

    /** The entries joined by CR LF go to the system clipboard; "COM log
        copied to clipboard" in every case.
    */
    void copyToClipboard();

    /** Writes the joined entries as name + ".txt" in the settings folder;
        false when the file could not be written. The entries stay.
    */
    bool save (AppSettings& settings, const juce::String& name) const;

    /** save with the name "log": "log.txt" in the settings folder. */
    bool saveToFile (AppSettings& settings) const  { return save (settings, "log"); }

    //==============================================================================
    /** "EnableComLog" set to "True" switches the log on for this run only:
        the setting is written back as "False" at once.
    */
    void applyStartSetting (AppSettings& settings);

    /** Sets "EnableComLog" to "True"; "COM log will be enabled on next restart". */
    void enableOnNextRestart (AppSettings& settings);

    //==============================================================================
    juce::StringArray getEntries() const;

    /** The entries in order, joined by CR LF. */
    juce::String getJoinedText() const;

private:
    void showStatus (const juce::String& text);

    juce::StringArray entries;
    std::atomic<bool> on { false }, timestamps { true };
    juce::CriticalSection lock;

    JUCE_DECLARE_NON_COPYABLE (CommunicationLog)
};
