/*
 * Shows the user's songs as a tree with buttons to create, rename and delete them. The buttons and
 * the frame are children of the tree's parent, so addToParent has to run before they appear. What
 * counts as the current song is asked from the store each time, and the buttons are enabled by it.
 * Broadcasts of the play model drop an open rename, rebuild the rows and update the buttons.
 * Renaming writes to the store from the editor's Return key, while deletion runs with the tree
 * registered as the play model's upload controller.
 */
#include "SongsTreeView.h"

#include "LibraryTreeColours.h"
#include "SongsItem.h"
#include "base/KVContext.h"
#include "patches/store/PatchPersistence.h"
#include "patches/lists/RefPatchList.h"
#include "ui/look/DefaultDialogWindow.h"
#include "ui/look/KVGlowyLookAndFeel.h"
#include "ui/library/dialogs/SongSaveComponent.h"
#include "base/UserPresenter.h"

namespace
{
    // Given to the dialog at launch and compared with the command id in handleCommandMessage, so
    // both must use this constant.
    constexpr int songDialogNumber = 0;

    PatchPersistence& treeStore()   { return *PatchPersistence::getInstance(); }
}

SongsTreeView::SongsTreeView (KVContext* ctx, const juce::String& name)
    : juce::TreeView (name), context (ctx)
{
    playModel = context->getPlayModel();

    setSize (292, 480);
    setLibraryTreeColours (*this);

    frame.setSize (300, 520);

    rootItem = std::make_unique<SongsItem> (playModel, this);
    setRootItem (rootItem.get());
    setRootItemVisible (false);

    playModel->currentPatchBroadcaster.addChangeListener (this);
    playModel->userListsBroadcaster.addChangeListener (this);
}

SongsTreeView::~SongsTreeView()
{
    // The play model must not call back into a deleted tree.
    if (playModel->getUploadController() == this)
        playModel->setUploadController (nullptr);

    // The dialog was launched with this tree as an argument, so it goes before the tree does. The
    // pointer is null when no dialog is open, and deleting null does nothing.
    delete songDialog.getComponent();
    // The tree must drop its pointer to the root before the root is deleted.
    setRootItem (nullptr);
    rootItem.reset();
    renameEditor.reset();

    playModel->currentPatchBroadcaster.removeChangeListener (this);
    playModel->userListsBroadcaster.removeChangeListener (this);
}

void SongsTreeView::addToParent (juce::Component& parent)
{
    // The frame takes the tree's position and the tree then moves 4 pixels inwards. From (10, 20)
    // the frame covers y 20 to 540 and the tree 24 to 504, which leaves room for the buttons at
    // 508 to 532. The frame is added first so that it lies behind the tree. A second call would
    // shift everything by another 4 pixels.
    frame.setBounds (getX(), getY(), frame.getWidth(), frame.getHeight());
    parent.addAndMakeVisible (frame);
    setTopLeftPosition (frame.getX() + 4, frame.getY() + 4);
    parent.addAndMakeVisible (this);
    placeButtons();
}

void SongsTreeView::placeButtons()
{
    auto* parent = getParentComponent();

    if (parent == nullptr)
        return;

    const int y = getBottom() + 4;
    // With the tree at x 14 and 292 wide, the 88 pixel buttons start at 24, 116 and 208, with gaps
    // of 4.
    const std::pair<juce::Button*, int> placements[] = { { &createButton, getX() + 10 },
                                                         { &renameButton, getX() + 102 },
                                                         { &deleteButton, getRight() - 98 } };

    for (auto& placement : placements)
    {
        auto* button = placement.first;
        parent->addAndMakeVisible (button);
        button->setWantsKeyboardFocus (false);
        button->addListener (this);
        button->setBounds (placement.second, y, 88, 24);
    }

    updateButtons();
}

int SongsTreeView::getCurrentSongIndex() const
{
    // Only a client whose list is a song has a current song.
    auto* client = playModel->getStoreClient();

    if (treeStore().getClientListType (client) != songListType)
        return -1;

    const int index = treeStore().getClientSetIndex (client);
    // An index beyond the user lists also counts as no current song, so callers may use a result
    // of 0 or more directly.
    return juce::isPositiveAndBelow (index, treeStore().getUserLists().size()) ? index : -1;
}

void SongsTreeView::updateButtons()
{
    const bool hasSong = getCurrentSongIndex() >= 0;
    auto* client = playModel->getStoreClient();

    // Deleting asks for more than renaming: the store's count of clients on the same list must be
    // 0 as well.
    deleteButton.setEnabled (hasSong && treeStore().countClientsOnSameList (client) == 0);
    renameButton.setEnabled (hasSong);
    createButton.setEnabled (true);
}

void SongsTreeView::rebuild()
{
    if (rootItem->isOpen())
        rootItem->setOpen (false);

    rootItem->setOpen (true);
}

void SongsTreeView::deleteSong (int songIndex)
{
    playModel->setUploadController (this);
    context->showProgressAlert ("Please wait..", "Deleting set.", "Close", "closeAlert", juce::Colour (0xff008000), 1);
    treeStore().removeUserList (songIndex, playModel->getStoreClient());
    context->closeAlert();

    // Nothing else clears the registration, and the play model must not call a deleted tree.
    if (playModel->getUploadController() == this)
        playModel->setUploadController (nullptr);
}

void SongsTreeView::buttonClicked (juce::Button* button)
{
    if (button == &createButton)
    {
        const auto name = playModel->makeUniqueSongName ("New Song");
        songDialog = launchDialogWindow ("New Song", juce::Colour (0xff555555), this,
                                         new SongSaveComponent (playModel, name), true, songDialogNumber, true);
    }
    else if (button == &deleteButton)
    {
        // The index is not checked here; this relies on updateButtons, which enables the button
        // only when there is a current song.
        const int index = treeStore().getClientSetIndex (playModel->getStoreClient());

        // The patch rows hold references to their songs, so they are deleted before the store
        // removes the song. The next rebuild opens the root again.
        if (rootItem->isOpen())
            rootItem->setOpen (false);

        deleteSong (index);
    }
    else if (button == &renameButton)
    {
        const int index = getCurrentSongIndex();

        if (index < 0)
            return;

        // Made at the first rename and then reused, so the restrictions and the listener are set
        // once.
        if (renameEditor == nullptr)
        {
            renameEditor = std::make_unique<juce::TextEditor> ("new editor");
            renameEditor->setInputRestrictions (36, "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ '+,.#");
            renameEditor->addListener (this);
        }

        renameEditor->setBounds (20, 20, 264, 24);
        renameEditor->setText (treeStore().getUserLists()[index]->getListName(), true);
        addAndMakeVisible (*renameEditor);
        renameEditor->setWantsKeyboardFocus (true);
        // With new lines off, Return reaches textEditorReturnKeyPressed, which does the renaming.
        renameEditor->setReturnKeyStartsNewLine (false);
        renameEditor->setEscapeAndReturnKeysConsumed (true);
    }
}

void SongsTreeView::hideRenameEditor()
{
    // The editor is shrunk to nothing instead of deleted, because this also runs inside the
    // editor's own Return callback, where deleting it would pull it away in mid-call.
    if (renameEditor != nullptr)
        renameEditor->setBounds (20, 20, 0, 0);
}

void SongsTreeView::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // The Return handler asks for the current song only when the key comes, so a rename left open
    // across a change could hit a different song.
    hideRenameEditor();
    rebuild();
    updateButtons();
}

void SongsTreeView::handleCommandMessage (int commandId)
{
    if (commandId == songDialogNumber)
        songDialog = nullptr;
}

void SongsTreeView::textEditorReturnKeyPressed (juce::TextEditor& editor)
{
    const auto newName = editor.getText();
    const int index = getCurrentSongIndex();

    if (index >= 0)
    {
        auto& songs = treeStore().getUserLists();
        bool taken = false;

        // The song's own name is left out of the comparison, so "rock" may become "Rock", but not
        // while another song is called "ROCK".
        for (int i = 0; i < songs.size(); ++i)
            if (i != index && songs[i]->getListName().equalsIgnoreCase (newName))
                taken = true;

        if (taken)
        {
            UserPresenter::Question question;
            question.title = "New Song Name Must Be Unique";
            question.message = "New name is the same as some other Song name.";
            question.buttons = { "Okay" };
            question.icon = juce::MessageBoxIconType::WarningIcon;
            question.associatedComponent = this;
            question.lookAndFeel = std::make_shared<KVGlowyLookAndFeel> (0);
            question.outlineColour = juce::Colour (0xffff0000);
            question.backgroundColour = juce::Colour (0xff000000);
            question.textColour = juce::Colour (0xffd3d3d3);
            question.returnButton = 0;
            question.escapeButton = -1;
            UserPresenter::get().ask (question);
        }
        else
        {
            // The new name is set before the save so that the saved lists contain it. A taken name
            // changes nothing, and the editor is hidden in both cases.
            songs[index]->setListName (newName);
            treeStore().saveUserLists();
        }
    }

    hideRenameEditor();
    repaint();
}
