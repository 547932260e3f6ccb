// The unsaved-patch question over the real processor and play model: the
// refresh asks it through the attached view, and its answer applies or
// gives up the queued patch change.
#include "support/KVTestFixture.h"
#include "support/ScopedVirtualMidiDevices.h"

#include "base/AppSettings.h"
#include "base/SettingsFile.h"
#include "engine/KVAudioProcessor.h"
#include "patches/record/Patch.h"
#include "patches/store/PatchPersistence.h"
#include "play/PlayModel.h"
#include "ui/host/dialogs/UnsavedAlertWindow.h"
#include "base/KVUIController.h"

namespace
{
    // Plays the part of the user interface for the processor: when the refresh needs an answer,
    // this factory supplies the real window over the same context.
    struct AskingView : KVUIController
    {
        explicit AskingView (KVContext* c) : context (c) {}
        UnsavedAlertWindow* createUnsavedAlertWindow() override   { return new UnsavedAlertWindow (context); }
        KVContext* context;
    };

    // Null both when nothing is modal and when the modal component is of another type, so the
    // tests use it to check for the question's absence as well.
    UnsavedAlertWindow* openQuestion()
    {
        return dynamic_cast<UnsavedAlertWindow*> (juce::Component::getCurrentlyModalComponent());
    }

    // Looks at direct children only and compares the whole text. A toggle is a button too, so the
    // "Don't show this warning again." box is found the same way.
    juce::Button* buttonOf (juce::Component& window, const juce::String& text)
    {
        for (auto* child : window.getChildren())
            if (auto* button = dynamic_cast<juce::Button*> (child); button != nullptr && button->getButtonText() == text)
                return button;

        return nullptr;
    }
}

class UnsavedAlertWindowTest : public KVTestFixture
{
protected:
    void SetUp() override
    {
        KVTestFixture::SetUp();
        processor = std::make_unique<KVAudioProcessor> (nullptr);
        processor->prepareToPlay (44100.0, 512);
        view = std::make_unique<AskingView> (processor.get());
        // The view has to be attached before the first refresh, because the question is created
        // through it.
        processor->setListener (view.get());
        model = processor->getPlayModel();

        store().getRk4List().clearSlot (239);
        // Puts the model's store client at entry 0, so that one applied step to the next patch
        // shows as entry 1.
        store().setClientData (model->getStoreClient(), { factoryListType, -1, 0 });
        model->setCurrentPatch (0);
    }

    void TearDown() override
    {
        // A test may end with the question still open. It holds a pointer to the processor as its
        // context, so it goes before the processor does.
        if (auto* question = openQuestion())
            delete question;

        // The view is detached first and outlives the processor; the store is deleted last, once
        // the processor and its model no longer use it.
        processor->setListener (nullptr);
        processor = nullptr;
        PatchPersistence::deleteInstance();
        KVTestFixture::TearDown();
    }

    static PatchPersistence& store()    { return *PatchPersistence::getInstance(); }
    int entry()                         { return store().getClientValue (model->getStoreClient()); }

    /** An edit to the current patch, a step to the next one, and the refresh that asks. */
    UnsavedAlertWindow* stepWithUnsavedChanges()
    {
        // The order matters: the edit marks the patch, the step only queues a change, and the
        // refresh then finds both and asks. Null means that no question was opened.
        model->getCurrentPatch()->markModified();
        model->selectNextPatch();
        model->handleTimedRefresh();
        return openQuestion();
    }

    void answer (UnsavedAlertWindow& question, const juce::String& button, bool dontShowAgain)
    {
        // The toggle is set without notifying listeners, so a stored setting can come only from
        // the answer itself, not from the toggling.
        for (auto* child : question.getChildren())
            if (auto* toggle = dynamic_cast<juce::ToggleButton*> (child))
                toggle->setToggleState (dontShowAgain, juce::dontSendNotification);

        auto* b = buttonOf (question, button);
        ASSERT_NE (b, nullptr) << button;
        // triggerClick posts the click as a message, so the loop has to run before the window can
        // close. The caller's pointer should not be used after this.
        b->triggerClick();
        ASSERT_TRUE (pumpUntil ([] { return openQuestion() == nullptr; }));
    }

    juce::String storedHideSetting()
    {
        // An absent key reads as an empty string, which is how a setting that was never written
        // differs from a stored "1".
        return AppSettings::getInstance()->getUserSettings()->getValue ("hideUnsavedOnPatchChangeWarning");
    }

    // Declared first, so the virtual ports exist before the processor is made and outlast it.
    ScopedVirtualMidiDevices devices;
    std::unique_ptr<KVAudioProcessor> processor;
    std::unique_ptr<AskingView> view;
    PlayModel* model = nullptr;
};

TEST_F (UnsavedAlertWindowTest, TheQuestionShowsItsTextsAndButtons)
{
    auto* question = stepWithUnsavedChanges();
    ASSERT_NE (question, nullptr);

    EXPECT_EQ (question->getName(), "Unsaved Patch");
    EXPECT_NE (buttonOf (*question, "Yes"), nullptr);
    EXPECT_NE (buttonOf (*question, "Cancel"), nullptr);
    EXPECT_NE (buttonOf (*question, "Don't show this warning again."), nullptr);
    EXPECT_EQ (entry(), 0) << "nothing switches while the question waits";
}

TEST_F (UnsavedAlertWindowTest, YesAppliesTheQueuedChangeAndCancelKeepsThePatch)
{
    // Kept from before the step, so that later comparisons tell whether the model still holds the
    // very same patch object.
    auto* edited = model->getCurrentPatch();

    auto* question = stepWithUnsavedChanges();
    ASSERT_NE (question, nullptr);
    answer (*question, "Cancel", false);
    EXPECT_EQ (model->getCurrentPatch(), edited);
    EXPECT_TRUE (edited->isModified());
    EXPECT_TRUE (model->getQueuedChanges().isEmpty());
    EXPECT_EQ (storedHideSetting(), "") << "left alone without the toggle";

    // The cancelled patch is still modified and the queue is empty, so the same step asks a second
    // time.
    question = stepWithUnsavedChanges();
    ASSERT_NE (question, nullptr);
    answer (*question, "Yes", false);
    EXPECT_EQ (entry(), 1);
    EXPECT_NE (model->getCurrentPatch(), edited);
    EXPECT_FALSE (model->isApplyingChanges());
}

TEST_F (UnsavedAlertWindowTest, TheToggleSwitchesTheQuestionOffEvenOnCancel)
{
    auto* question = stepWithUnsavedChanges();
    ASSERT_NE (question, nullptr);
    answer (*question, "Cancel", true);

    EXPECT_EQ (storedHideSetting(), "1");
    EXPECT_EQ (entry(), 0);

    // The next change with unsaved edits goes ahead unasked.
    EXPECT_EQ (stepWithUnsavedChanges(), nullptr);
    // Entry 1 proves that the change was applied, and not merely that no window appeared.
    EXPECT_EQ (entry(), 1);
}
