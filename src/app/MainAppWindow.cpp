/*
 * Fills the top-level window with either live controls or a notice, and starts the shutdown. The
 * audio model's processor doubles as the KVContext that the content and the close handler work
 * through. Closing flags that context, cleans up the play model and only then asks the application
 * to quit.
 */
#include "MainAppWindow.h"

#include "engine/AudioModel.h"
#include "play/PlayModel.h"
#include "ui/main/MainComponent.h"

namespace
{
    juce::String applicationName()
    {
        if (auto* app = juce::JUCEApplicationBase::getInstance())
            return app->getApplicationName();

        return KV_APP_NAME;
    }
}

MainAppWindow::MainAppWindow (AudioModel& model)
    : juce::DocumentWindow (applicationName(), juce::Colour (0xff555555),
                            juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton, true),
      audioModel (model)
{
    auto* processor = audioModel.getProcessor();

    // The processor entered the same lock object when it was built; entering
    // it again succeeds only in the process that holds it.
    if (processor != nullptr && processor->tryEnterInstanceLock())
    {
        setUsingNativeTitleBar (true);
        // The window deletes this content and takes its size from it, so the centring and aspect
        // ratio below must come after.
        setContentOwned (new MainComponent (*static_cast<KVContext*> (processor)), true);
        setResizable (true, true);
        centreWithSize (getWidth(), getHeight());
        getConstrainer()->setFixedAspectRatio (juce::jmax (0.0, (double) getWidth() / (double) getHeight()));
        setResizeLimits (220, 400, 1760, 3288);
        setVisible (true);
    }
    else
    {
        // A missing processor ends up here too, not just a held lock.
        notice = std::make_unique<configAlert> ("Korvelline In Use", "Another Korvelline software app is already running");
        centreWithSize (notice->getWidth(), notice->getHeight() + 24);
        setVisible (true);
        // Not owned, because the unique_ptr already deletes the notice; a second owner would free
        // it twice.
        setContentNonOwned (notice.get(), false);
    }
}

MainAppWindow::~MainAppWindow()
{
    notice = nullptr;
}

KVContext* MainAppWindow::getContext() const
{
    return audioModel.getProcessor();
}

bool MainAppWindow::hasUnsavedChanges() const
{
    return false;
}

void MainAppWindow::closeButtonPressed()
{
    // Stops the channels' normal sending before anything is torn down.
    if (auto* context = getContext())
    {
        context->isQuitting = true;

        if (auto* playModel = context->getPlayModel())
            playModel->cleanupBeforeQuit();
    }

    if (auto* app = juce::JUCEApplicationBase::getInstance())
        app->systemRequestedQuit();
}
