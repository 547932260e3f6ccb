#pragma once

#include "ui/look/KVMenuBarLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>
#include <vector>

class AudioModel;
class GlobalSettings;
class KVContext;
class PlayModel;

/** The content of the "Preferences" dialog: the audio device settings, the
    MIDI ports of an outboard synth and of a foot pedal, the guitar's bend
    range, tune base, hand-position monitoring and open-string tuning, three
    mixing switches kept in the user settings file and the patch-cache size.

    Every change takes effect when it is made; nothing is stored on close.
    The guitar's values are written to the hardware through the global
    settings and show what the hardware reports back.

    When Ctrl is held while the panel is made (as the user presenter tells),
    a "Debug" menu of developer commands sits on top and the panel is 18
    pixels taller.
*/
class PrefsComponent : public juce::Component,
                       public juce::Button::Listener,
                       public juce::ComboBox::Listener,
                       public juce::MenuBarModel,
                       public juce::Slider::Listener
{
public:
    PrefsComponent (KVContext* context, AudioModel& audioModel);
    ~PrefsComponent() override;

    void paint (juce::Graphics&) override;

    void buttonClicked (juce::Button*) override;
    void comboBoxChanged (juce::ComboBox*) override;

    juce::StringArray getMenuBarNames() override;
    juce::PopupMenu getMenuForIndex (int menuIndex, const juce::String& menuName) override;
    void menuItemSelected (int itemId, int menuIndex) override;

    void sliderValueChanged (juce::Slider*) override {}
    void sliderDragEnded (juce::Slider*) override;

    /** The Debug menu's commands. */
    enum DebugItem
    {
        increasePacketDelay = 1, decreasePacketDelay, toggleFirmwareDetection, clearPatchesChecksum,
        toggleComLog, clearComLog, copyComLog, toggleComLogTimestamp, saveComLog, enableComLogOnRestart,
        resendPatchName, increasePatchCaches, decreasePatchCaches, openControllerDebugger,
        bootloaderOnReceiver, bootloaderOnController, bootloaderOnFootController,
        toggleFirmwareLogging = 19
    };

    enum OpenString { lowE, stringA, stringD, stringG, stringB, highE, numStrings };

    //==============================================================================
    bool isDebugMenuShown() const noexcept                      { return debugMenuShown; }
    juce::MenuBarComponent* getMenuBar() const noexcept         { return menuBar; }
    juce::ComboBox* getHardwareSynthBox() const noexcept        { return hardwareSynthBox; }
    juce::ComboBox* getFootPedalBox() const noexcept            { return footPedalBox; }
    juce::Slider* getBendRangeSlider() const noexcept           { return bendRangeSlider; }
    juce::Label* getBendRangeLabel() const noexcept             { return bendRangeLabel; }
    juce::Slider* getTuneBaseSlider() const noexcept            { return tuneBaseSlider; }
    juce::ComboBox* getOpenStringBox (int string) const         { return openStringBoxes[(size_t) string]; }
    juce::ToggleButton* getGuitarBypassToggle() const noexcept  { return guitarBypassToggle; }
    juce::ToggleButton* getFinalVolumeToggle() const noexcept   { return finalVolumeToggle; }
    juce::ToggleButton* getMuteWithTunerToggle() const noexcept { return muteWithTunerToggle; }
    juce::ToggleButton* getEnhancedCacheToggle() const noexcept { return enhancedCacheToggle; }
    juce::ToggleButton* getHandPositionToggle() const noexcept  { return handPositionToggle; }
    juce::ToggleButton* getPatchBendRangeToggle() const noexcept { return patchBendRangeToggle; }

private:
    template <typename ComponentType, typename... Args>
    ComponentType* addChild (Args&&... args);

    juce::Label* addLabel (const juce::String& text, int x, int y, int width);
    juce::ToggleButton* addToggle (const juce::String& text, juce::Rectangle<int> bounds, bool state);
    juce::ComboBox* addBox (juce::Rectangle<int> bounds);
    juce::Slider* addSlider (juce::Rectangle<int> bounds, int minimum, int maximum, int value);

    void fillHardwareSynthBox();
    void fillFootPedalBox();
    void fillOpenStringBoxes();
    void resetOpenStringsToStandard();
    void showPatchBendRangeState (bool patchRangeInUse);

    void storeSwitch (const char* key, bool state);
    void changeCacheSize();
    void toggleFirmwareUpdateLogging();
    void tellPatchStoreClients();

    GlobalSettings* getGlobalSettings() const;
    PlayModel* getPlayModel() const;

    juce::ToggleButton* guitarBypassToggle = nullptr;
    juce::ToggleButton* enhancedCacheToggle = nullptr;
    juce::ToggleButton* finalVolumeToggle = nullptr;
    juce::ToggleButton* muteWithTunerToggle = nullptr;
    juce::ToggleButton* handPositionToggle = nullptr;
    juce::ToggleButton* patchBendRangeToggle = nullptr;
    KVContext* context = nullptr;
    juce::ComboBox* hardwareSynthBox = nullptr;
    juce::Label* bendRangeLabel = nullptr;
    juce::Slider* bendRangeSlider = nullptr;
    juce::Slider* tuneBaseSlider = nullptr;
    std::array<juce::ComboBox*, numStrings> openStringBoxes {};
    bool debugMenuShown = false;
    juce::MenuBarComponent* menuBar = nullptr;
    KVMenuBarLookAndFeel menuBarLookAndFeel;

    juce::ComboBox* footPedalBox = nullptr;

    // Every child, in the order added; deleted last first.
    std::vector<std::unique_ptr<juce::Component>> children;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PrefsComponent)
};
