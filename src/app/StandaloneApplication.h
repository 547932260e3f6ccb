#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "base/AppInstanceLock.h"

class AudioModel;
class MainAppWindow;
class Splash;

/** The application object: shows the splash, builds the audio model and the
    main window a second later, answers quit requests, runs the shut-down work
    and reports exceptions that reach it. The command line is not read.

    The component base is never shown; it anchors the safe pointer that the
    alert callbacks hold.
*/
class standaloneApplication : public juce::JUCEApplication,
                              public juce::Component,
                              public juce::Timer
{
public:
    standaloneApplication();
    ~standaloneApplication() override;

    const juce::String getApplicationName() override    { return KV_APP_NAME; }
    const juce::String getApplicationVersion() override { return KV_APP_VERSION; }

    /** JUCE's own instance check is not used; the main window has the rule. */
    bool moreThanOneInstanceAllowed() override          { return true; }

    void initialise (const juce::String& commandLine) override;
    void anotherInstanceStarted (const juce::String&) override {}
    void systemRequestedQuit() override;
    void shutdown() override;
    void unhandledException (const std::exception*, const juce::String& sourceFilename, int lineNumber) override;

    void timerCallback() override;

    /** Shared by the unsaved-patch question and the exception alert. */
    static void handleAlertResult (int result, standaloneApplication* app);

    AudioModel* getAudioModel() const noexcept      { return audioModel.get(); }
    MainAppWindow* getMainWindow() const noexcept   { return mainWindow.get(); }
    Splash* getSplash() const noexcept              { return splash.get(); }
    juce::ToggleButton* getDontShowAgainBox() const noexcept { return dontShowAgain.get(); }

    /** The text of the exception alert. */
    static juce::String describeException (const std::exception*);

protected:
    /** Ends the message loop. */
    virtual void quitApplication()                  { quit(); }

    /** The unsaved-patch question; its answer goes to handleAlertResult. */
    void askUnsavedPatchQuestion();

private:
    // Taken first and let go last: whether this copy is the only one decides,
    // before any settings file is read, whether it may write them.
    AppInstanceLock instanceLock { "Korvelline" };

    std::unique_ptr<AudioModel> audioModel;
    std::unique_ptr<MainAppWindow> mainWindow;
    std::unique_ptr<Splash> splash;
    std::unique_ptr<juce::ToggleButton> dontShowAgain;

    friend class StandaloneApplicationTest;

    JUCE_DECLARE_NON_COPYABLE (standaloneApplication)
};
