#pragma once

#include "base/SoundSlotObj.h"

#include <juce_audio_processors/juce_audio_processors.h>

class EncoderParamsComponent;
class KVContext;
class Patch;
class PlayModel;

/** The window that shows a hosted plug-in's editor for one sound slot of a
    patch: for the pedal slot and the four splits with the slot's controller
    settings (EncoderParamsComponent) to its left, for the effect slot alone.

    The context owns the one open window (KVContext::openPluginWindow, which
    comes here through open). When
    the window goes, the plug-in's state is stored into the patch's sound
    slot and the patch is marked as having unsaved plug-in data; the close
    button warns about that first.
*/
class PluginWindow : public juce::DocumentWindow,
                     public SoundSlotObj
{
public:
    /** The window takes the editor. */
    PluginWindow (KVContext* context, const juce::String& name, juce::AudioProcessorEditor* editor,
                  int slot, Patch* patch);
    ~PluginWindow() override;

    /** The context's plug-in window opener (KVContext::setPluginWindowOpener),
        called once the open window is closed: shows the editor of the
        plug-in in that slot of the patch's own graph in a new window, which
        becomes the context's one window. False when the context has no play
        model, there is no patch, the patch has no graph in the cache or the
        slot no plug-in; true without a window when the plug-in has no editor.
    */
    static bool open (KVContext& context, int slot, Patch* patch);

    void setPatchName (const juce::String& name)            { patchName = name; }
    const juce::String& getPatchName() const noexcept       { return patchName; }
    juce::String getWindowPatchName() const override        { return patchName; }

    int getSlot() const noexcept                            { return slot; }
    EncoderParamsComponent* getParameters() const noexcept  { return parameters.get(); }
    juce::AudioProcessorEditor* getEditor() const noexcept  { return editor; }

    /** The close warning is showing. */
    bool isWarningShowing() const noexcept                  { return asked; }

    void childBoundsChanged (juce::Component* child) override;
    void closeButtonPressed() override;

    /** The content for the instrument slots: the parameters and the editor side by side. */
    class uiContainer : public juce::Component
    {
    public:
        explicit uiContainer (PluginWindow& w) : window (w) {}

        /** The editor changed its size: the window follows. */
        void childBoundsChanged (juce::Component* child) override    { window.childBoundsChanged (child); }

    private:
        PluginWindow& window;
    };

private:
    void warningDismissed();
    void fitContainer();

    int slot;
    uiContainer* container = nullptr;
    KVContext* context;
    std::unique_ptr<EncoderParamsComponent> parameters;
    bool asked = false;

    // Owned here for the instrument slots; for the effect slot the window's
    // content, owned by the window.
    juce::AudioProcessorEditor* editor = nullptr;
    Patch* patch;
    juce::String patchName;
    PlayModel* playModel;
    std::unique_ptr<juce::ToggleButton> dontShowAgain;
    juce::Component::SafePointer<juce::AlertWindow> warning;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginWindow)
};
