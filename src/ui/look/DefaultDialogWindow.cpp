/*
 * Creates, draws and ends dialog windows that live on the heap and delete themselves.
 * launchDialogWindow gives the window its content, size and place before it becomes modal or
 * visible. Later the end of the modal state, the close button or Escape deletes it, and the
 * destructor then reports to the owner. The returned pointer can therefore go stale at any user
 * action, so code that keeps it needs a SafePointer. paint draws the picture, the border strips
 * and the title bar itself instead of calling the base class.
 */
#include "DefaultDialogWindow.h"

#include "KorvellineData.h"

DefaultDialogWindow::DefaultDialogWindow (const juce::String& title, juce::Colour backgroundColour,
                                          juce::Component* ownerToNotify, int number)
    : juce::DialogWindow (title, backgroundColour, true, true),
      backgroundPicture (getBackgroundPicture()),
      dialogNumber (number),
      owner (ownerToNotify)
{
    setTitleBarButtonsRequired (juce::DocumentWindow::closeButton, false);
}

DefaultDialogWindow::~DefaultDialogWindow()
{
    // Posted, so the owner hears of it after the window (and any content it
    // owns) is gone; a deleted owner hears nothing.
    if (auto* o = owner.getComponent())
        o->postCommandMessage (dialogNumber);

    backgroundPicture = {};
}

juce::Image DefaultDialogWindow::getBackgroundPicture()
{
    // The cache hands out a shared, reference-counted image, so several open dialogs need not
    // decode the picture again.
    return juce::ImageCache::getFromMemory (KorvellineData::DialogBackground_jpg,
                                            KorvellineData::DialogBackground_jpgSize);
}

juce::Array<juce::Rectangle<int>> DefaultDialogWindow::pictureCopies (juce::Rectangle<int> window, int pictureWidth, int pictureHeight)
{
    juce::Array<juce::Rectangle<int>> copies;

    // A step of zero would keep the loops below from ever ending, so a picture without a size
    // gives no copies.
    if (pictureWidth <= 0 || pictureHeight <= 0)
        return copies;

    // With a 1080 x 675 picture, a 400 x 300 window gets the single copy (0, 24, 400, 300), whose
    // last 24 rows fall below the window and are clipped. A window 1200 wide gets a second column
    // at x = 1080.
    for (int x = 0; x < window.getWidth(); x += pictureWidth)
        for (int y = 24; y < window.getHeight(); y += pictureHeight)
            copies.add ({ x, y, window.getWidth(), window.getHeight() });

    return copies;
}

void DefaultDialogWindow::paint (juce::Graphics& g)
{
    if (backgroundPicture.isValid())
        for (auto& r : pictureCopies (getLocalBounds(), backgroundPicture.getWidth(), backgroundPicture.getHeight()))
            g.drawImage (backgroundPicture, r.getX(), r.getY(), r.getWidth(), r.getHeight(),
                         0, 0, backgroundPicture.getWidth(), backgroundPicture.getHeight());

    if (resizableBorder == nullptr)
    {
        g.setColour (getBackgroundColour().overlaidWith (juce::Colour (0x80000000)));

        const auto border = getBorderThickness();
        const auto bounds = getLocalBounds();
        const auto inner = border.subtractedFrom (bounds);

        // The top and bottom strips span the full width and the side strips fit between them, so
        // no corner is painted twice.
        g.fillRect (bounds.withBottom (inner.getY()));
        g.fillRect (bounds.withTop (inner.getBottom()));
        g.fillRect (juce::Rectangle<int>::leftTopRightBottom (0, inner.getY(), inner.getX(), inner.getBottom()));
        g.fillRect (juce::Rectangle<int>::leftTopRightBottom (inner.getRight(), inner.getY(), bounds.getRight(), inner.getBottom()));
    }

    const auto titleBar = getTitleBarArea();
    // The clip and origin changes last until the end of paint. They let the look-and-feel draw the
    // title bar from (0, 0) without touching the content below.
    juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (titleBar);
    g.setOrigin (titleBar.getPosition());

    const int titleSpaceX = 6;
    // Leaves 6 pixels at either side, so a bar 300 wide has 288 for the title; a very narrow bar
    // still gets a width of 1.
    const int titleSpaceW = juce::jmax (1, titleBar.getWidth() - 12);
    getLookAndFeel().drawDocumentWindowTitleBar (*this, g, titleBar.getWidth(), titleBar.getHeight(),
                                                 titleSpaceX, titleSpaceW, nullptr, false);
}

void DefaultDialogWindow::inputAttemptWhenModal()
{
    // The framework would also beep; bringing the dialog forward is enough.
    juce::ModalComponentManager::getInstance()->bringModalComponentsToFront (true);
}

void DefaultDialogWindow::closeButtonPressed()
{
    // The window must have been created with new, and nothing may use its members after this line.
    delete this;
}

bool DefaultDialogWindow::escapeKeyPressed()
{
    // The argument false asks whether the window is modal at all, not just the frontmost modal
    // one. The base class then hides it, which ends the modal state and so deletes it. A window
    // that is not modal has no such path and is deleted below.
    if (isCurrentlyModal (false))
        return juce::DialogWindow::escapeKeyPressed();

    delete this;
    return true;
}

//==============================================================================
DefaultDialogWindow* launchDialogWindow (const juce::String& title, const juce::Colour& backgroundColour,
                                         juce::Component* owner, juce::Component* content,
                                         bool ownsContent, int dialogNumber, bool modal)
{
    auto* window = new DefaultDialogWindow (title, backgroundColour, owner, dialogNumber);

    window->setUsingNativeTitleBar (false);

    // Inside a plug-in host the dialog could otherwise slip behind the host's own windows.
    if (! juce::JUCEApplicationBase::isStandaloneApp())
        window->setAlwaysOnTop (true);

    // The argument true fits the window to the content, so this must come before the centring,
    // which reads the window's size. Content that is not owned stays the caller's to delete.
    if (ownsContent)
        window->setContentOwned (content, true);
    else
        window->setContentNonOwned (content, true);

    window->centreAroundComponent (owner, window->getWidth(), window->getHeight());
    window->setResizable (false, false);

    if (modal)
    {
        window->enterModalState (true, nullptr, true);
    }
    else
    {
        window->setVisible (true);
        window->toFront (true);
    }

    return window;
}
