#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

class KVContext;
class SelectorComponent;

/** Per string: the open string's note, a 30-segment meter of the level the
    controller reports, and the string's pick sensitivity. Hovering a row
    while the hardware is connected puts an up/down selector beside it that
    steps that string's sensitivity on the hardware.

    Row 0 is the high E string, row 5 the low E string.
*/
class LevelsComponent : public juce::Component,
                        public juce::Button::Listener,
                        public juce::ChangeListener
{
public:
    explicit LevelsComponent (KVContext& context);
    ~LevelsComponent() override;

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void buttonClicked (juce::Button* button) override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    int getHoveredRow() const noexcept                  { return hoveredRow; }
    SelectorComponent* getSelector() const noexcept     { return selector.get(); }

    /** The rectangle of a string's row; empty until the first paint. */
    juce::Rectangle<int> getRow (int row) const         { return rows[(size_t) row]; }

    static constexpr int numSegments = 30;

private:
    bool isHardwareConnected() const;
    int readSensitivity (int row) const;
    void updateSelectorButtons();
    void removeSelector();

    KVContext* context;
    std::array<juce::Colour, numSegments> segmentColours;
    std::array<juce::Rectangle<int>, 6> rows;
    bool rowsComputed = false;
    int hoveredRow = -1;
    std::unique_ptr<SelectorComponent> selector;
    int maximumSensitivity = 16;
    int minimumSensitivity = 1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LevelsComponent)
};
