#include "StandaloneApplication.h"
#include "AppSettings.h"

namespace
{
    class PlaceholderWindow final : public juce::DocumentWindow
    {
    public:
        PlaceholderWindow()
            : DocumentWindow (KV_APP_NAME, juce::Colours::black, DocumentWindow::closeButton)
        {
            setUsingNativeTitleBar (true);
            setSize (640, 400);
            centreWithSize (getWidth(), getHeight());
            setVisible (true);
        }

        void closeButtonPressed() override
        {
            juce::JUCEApplication::getInstance()->systemRequestedQuit();
        }
    };
}

void standaloneApplication::initialise (const juce::String&)
{
    AppSettings::getInstance();
    mainWindow = std::make_unique<PlaceholderWindow>();
}

void standaloneApplication::shutdown()
{
    mainWindow = nullptr;
}
