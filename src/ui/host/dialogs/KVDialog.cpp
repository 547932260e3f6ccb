/*
 * Shows a title, a message, an optional log, a progress bar and up to three buttons, and posts a
 * button's command word to the context's listener when it is clicked. Setters for plain values
 * store them under the lock and trigger an asynchronous update; setters that touch components
 * first move to the message thread. handleAsyncUpdate then copies the stored state into the
 * components and lays them out again. The height follows from what is visible, so resized sets the
 * dialog's own size too.
 */
#include "KVDialog.h"

#include "base/KVContext.h"
#include "base/KVUIController.h"

namespace
{
    std::unique_ptr<juce::Label> makeLabel (const juce::String& text, float height, bool bold)
    {
        auto label = std::make_unique<juce::Label> ("new label", text);
        label->setFont (juce::Font (height, bold ? juce::Font::bold : juce::Font::plain));
        label->setJustificationType (juce::Justification::centred);
        label->setEditable (false, false, false);
        label->setColour (juce::Label::textColourId, juce::Colour (0xffffffff));
        // Lets clicks on the text fall through to the dialog, whose mouse handlers hand them to
        // the parent.
        label->setInterceptsMouseClicks (false, false);
        return label;
    }
}

KVDialog::KVDialog (KVContext* contextToUse, const juce::String& titleText, const juce::String& messageText)
    : context (contextToUse),
      message (messageText),
      title (titleText),
      alive (std::make_shared<std::atomic<bool>> (true))
{
    titleLabel = makeLabel (title, 20.0f, true);
    addAndMakeVisible (*titleLabel);

    messageLabel = makeLabel (message, 16.0f, false);
    messageLabel->setColour (juce::Label::backgroundColourId, juce::Colour (0xff010101));
    addAndMakeVisible (*messageLabel);

    logList = std::make_unique<AlertLogListBox> (context);
    addAndMakeVisible (*logList);

    // The bar keeps a reference to progressFraction and reads it by itself, so writing that field
    // is all it takes to move the bar.
    progressBar = std::make_unique<juce::ProgressBar> (progressFraction);
    progressBar->setLookAndFeel (&ownLookAndFeel);
    progressBar->setInterceptsMouseClicks (false, false);
    addChildComponent (*progressBar);

    leftButton = std::make_unique<juce::TextButton> ("new button");
    middleButton = std::make_unique<juce::TextButton> ("new button");
    rightButton = std::make_unique<juce::TextButton> ("new button");

    leftButton->setButtonText ("Left");
    middleButton->setButtonText ("Middle");
    rightButton->setButtonText ("Right");

    // Buttons start hidden; setButton shows one once it is given a text.
    for (auto* button : { leftButton.get(), middleButton.get(), rightButton.get() })
    {
        button->addListener (this);
        addChildComponent (*button);
    }

    resized();
    triggerAsyncUpdate();
}

KVDialog::~KVDialog()
{
    // Changes still queued by onMessageThread hold a raw this, so the flag is cleared first; they
    // find it false and do nothing.
    alive->store (false);
    cancelPendingUpdate();

    progressBar->setLookAndFeel (nullptr);
    post ("kvDialogClosed");
}

//==============================================================================
void KVDialog::setTitle (const juce::String& text)
{
    {
        const juce::ScopedLock sl (lock);
        title = text;
    }
    triggerAsyncUpdate();
}

// The log restarts with this one line, and since it shows only from two lines on, the list
// disappears until addMessage adds another.
void KVDialog::setMessage (const juce::String& text)
{
    onMessageThread ([this, text]
    {
        const juce::ScopedLock sl (lock);
        message = text;
        logList->clear();
        logList->addLine (text);
        triggerAsyncUpdate();
    });
}

// After setMessage ("A") and addMessage ("B") the label reads "B" and the list appears, holding
// both lines.
void KVDialog::addMessage (const juce::String& text)
{
    onMessageThread ([this, text]
    {
        const juce::ScopedLock sl (lock);
        message = text;
        logList->addLine (text);
        triggerAsyncUpdate();
    });
}

void KVDialog::setLeftButton (const juce::String& text, const juce::String& commandWord)
{
    onMessageThread ([this, text, commandWord] { setButton (*leftButton, leftWord, text, commandWord); });
}

void KVDialog::setMiddleButton (const juce::String& text, const juce::String& commandWord)
{
    onMessageThread ([this, text, commandWord] { setButton (*middleButton, middleWord, text, commandWord); });
}

void KVDialog::setRightButton (const juce::String& text, const juce::String& commandWord)
{
    onMessageThread ([this, text, commandWord] { setButton (*rightButton, rightWord, text, commandWord); });
}

// An empty text hides the button and leaves its old caption in place; the command word is replaced
// either way.
void KVDialog::setButton (juce::TextButton& button, juce::String& word,
                          const juce::String& text, const juce::String& commandWord)
{
    if (text.isNotEmpty())
        button.setButtonText (text);

    button.setVisible (text.isNotEmpty());

    {
        const juce::ScopedLock sl (lock);
        word = commandWord;
    }
    triggerAsyncUpdate();
}

void KVDialog::setProgressMaximum (int maximum)
{
    {
        const juce::ScopedLock sl (lock);
        progressMaximum = maximum;
    }
    triggerAsyncUpdate();
}

void KVDialog::setProgress (int value)
{
    {
        const juce::ScopedLock sl (lock);
        progressValue = value;
    }
    triggerAsyncUpdate();
}

void KVDialog::setBorderColour (juce::Colour colour)
{
    onMessageThread ([this, colour] { ownLookAndFeel.borderColour = colour; });
}

void KVDialog::refresh()
{
    triggerAsyncUpdate();
}

// Runs the change at once when already on the message thread, so its effect on the components is
// there on return. From another thread it is queued, and the caller must not count on it having
// happened yet.
void KVDialog::onMessageThread (std::function<void()> change)
{
    if (juce::MessageManager::getInstance()->isThisTheMessageThread())
    {
        change();
        return;
    }

    // The lambda holds its own share of the flag, which therefore outlives the dialog; reading the
    // member instead would go through a this that may be gone.
    juce::MessageManager::callAsync ([token = alive, change = std::move (change)]
    {
        if (token->load())
            change();
    });
}

//==============================================================================
void KVDialog::buttonClicked (juce::Button* button)
{
    juce::String word;
    {
        const juce::ScopedLock sl (lock);
        // Anything that is neither the left nor the middle button counts as the right one. The
        // word is copied so that posting happens outside the lock.
        word = button == leftButton.get()   ? leftWord
             : button == middleButton.get() ? middleWord
                                            : rightWord;
    }
    post (word);
}

void KVDialog::post (const juce::String& commandWord)
{
    // Without a context or a listener the word is dropped silently.
    if (context != nullptr)
        if (auto* controller = context->getListener())
            controller->postMessage (commandWord);
}

//==============================================================================
void KVDialog::handleAsyncUpdate()
{
    // Held for the whole update, so title, message and progress come from one consistent state.
    // The lock is re-entrant, so code called from here may take it again.
    const juce::ScopedLock sl (lock);

    // The bar is worth showing only for more than one step: a maximum of 10 shows it, 1 or 0 hides
    // it.
    if (progressMaximum != appliedMaximum)
    {
        appliedMaximum = progressMaximum;
        progressBar->setVisible (appliedMaximum > 1);
    }

    if (! progressBar->isVisible() && progressValue > 0)
        progressBar->setVisible (appliedMaximum > 1);

    messageLabel->setText (message, juce::dontSendNotification);
    titleLabel->setText (title, juce::dontSendNotification);

    logList->updateContent();

    if (! logList->getLines().isEmpty())
        logList->scrollToEnsureRowIsOnscreen (logList->getLines().size() - 1);

    // Must follow the changes to the bar and the list, because the layout is worked out from the
    // bar's visibility and the number of log lines.
    resized();
    repaint();

    // A visible bar implies a maximum above 1, so the division cannot be by zero. With a maximum
    // of 4, a value of 3 gives 0.75; a value of 5 gives 1.25, which is ignored, and the bar stays
    // where it was.
    if (progressBar->isVisible())
    {
        const double fraction = (double) progressValue / (double) appliedMaximum;

        if (fraction >= 0.0 && fraction <= 1.0)
            progressFraction = fraction;
    }
}

void KVDialog::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff000000));
}

void KVDialog::resized()
{
    logList->setVisible (logList->getLines().size() >= 2);

    // a is the height saved by a hidden list, b that saved in all once a hidden bar adds its 50.
    // With both shown b is 0 and the height 295; with the list only, 50 and 245; with the bar
    // only, 100 and 195; with neither, 150 and 145.
    const int a = logList->isVisible() ? 0 : 100;
    const int b = progressBar->isVisible() ? a : a + 50;

    titleLabel->setBounds (10, 10, 430, 35);
    messageLabel->setBounds (10, 55, 430, 50);
    logList->setBounds (10, 115, 430, 100);

    if (progressBar->isVisible())
        progressBar->setBounds (10, 225 - a, 430, 25);

    leftButton->setBounds (10, 260 - b, 100, 25);
    middleButton->setBounds (175, 260 - b, 100, 25);
    rightButton->setBounds (340, 260 - b, 100, 25);

    // A changed size calls resized once more; the same visibility then gives the same size, so the
    // recursion ends there.
    setSize (450, 295 - b);
}

//==============================================================================
void KVDialog::passToParent (const juce::MouseEvent& e, void (juce::Component::* handler) (const juce::MouseEvent&))
{
    // The position is converted to the parent's coordinates, so the parent can treat the event as
    // its own. Without a parent the event is dropped.
    if (auto* parent = getParentComponent())
        (parent->*handler) (e.getEventRelativeTo (parent));
}

void KVDialog::mouseMove (const juce::MouseEvent& e)   { passToParent (e, &juce::Component::mouseMove); }
void KVDialog::mouseEnter (const juce::MouseEvent& e)  { passToParent (e, &juce::Component::mouseEnter); }
void KVDialog::mouseExit (const juce::MouseEvent& e)   { passToParent (e, &juce::Component::mouseExit); }
void KVDialog::mouseDown (const juce::MouseEvent& e)   { passToParent (e, &juce::Component::mouseDown); }
void KVDialog::mouseDrag (const juce::MouseEvent& e)   { passToParent (e, &juce::Component::mouseDrag); }
void KVDialog::mouseUp (const juce::MouseEvent& e)     { passToParent (e, &juce::Component::mouseUp); }
