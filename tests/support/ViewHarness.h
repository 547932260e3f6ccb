#pragma once

#include "HardwareSimulator.h"
#include "ScopedVirtualMidiDevices.h"
#include "ScriptedPresenter.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <map>

class AudioModel;
class KVAudioProcessor;

/** Opens, by name, the views that the running program does not reach from
    its start-up path, over the real processor: a fresh data root, the
    virtual MIDI devices with the simulated receiver plugged in, and the
    scripted presenter. Tests and the view-harness program (screenshots)
    use it; it is no part of the program.
*/
class ViewHarness
{
public:
    ViewHarness();
    ~ViewHarness();

    /** The names of the views it can open, in the order they were added. */
    static juce::StringArray getViewNames();

    /** Opens the named view (closing one opened before); false for an unknown name. */
    bool open (const juce::String& name);

    /** Closes what open made. */
    void close();

    /** Every visible window on the desktop drawn where it stands, cropped to
        their union: the view as a screenshot would show it.
    */
    static juce::Image shootDesktop();

    static void pump (int milliseconds);

    KVAudioProcessor& getProcessor();

    /** Replaces the bare processor with an audio model (which owns one) on
        the test device type, for views that show or change the audio setup.
        Made once; kept until the harness goes.
    */
    AudioModel& useAudioModel();

    ScopedVirtualMidiDevices devices;
    HardwareSimulator simulator { devices };
    ScriptedPresenter presenter;

    /** What a view's opener returns: the windows to delete on close (they may
        delete themselves first).
    */
    using Windows = juce::Array<juce::Component::SafePointer<juce::Component>>;
    using Opener = std::function<Windows (ViewHarness&)>;

private:
    static std::vector<std::pair<juce::String, Opener>>& views();

    juce::File root;
    std::unique_ptr<KVAudioProcessor> processor;
    std::unique_ptr<AudioModel> audioModel;
    Windows openWindows;
};
