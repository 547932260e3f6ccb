// The least a JUCE program with one window costs on this machine: an empty
// window of the main window's size and title, nothing else running.
// tools/measure-startup.sh starts it beside the program as the baseline of
// its start-up and idle figures.
#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
    class BaselineApplication final : public juce::JUCEApplication
    {
    public:
        const juce::String getApplicationName() override       { return "Korvelline Utility"; }
        const juce::String getApplicationVersion() override    { return "1.0"; }
        bool moreThanOneInstanceAllowed() override             { return true; }

        void initialise (const juce::String&) override
        {
            window = std::make_unique<juce::DocumentWindow> (getApplicationName(), juce::Colours::black,
                                                             juce::DocumentWindow::closeButton, true);
            window->setUsingNativeTitleBar (true);
            window->centreWithSize (440, 822);
            window->setVisible (true);
        }

        void shutdown() override                               { window = nullptr; }

    private:
        std::unique_ptr<juce::DocumentWindow> window;
    };
}

START_JUCE_APPLICATION (BaselineApplication)
