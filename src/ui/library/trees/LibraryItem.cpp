/*
 * Shows one patch library as a tree row, with its patches as child rows built on opening and
 * dropped on closing. The row keeps an index, not a list pointer, and looks the library up again
 * for each operation. A plain left click selects the library through the tree; a right or ctrl
 * click leads through a menu and a question to the uninstall, which removes the library from the
 * store and then its file from the settings folder.
 */
#include "LibraryItem.h"

#include "LibraryPatchItem.h"
#include "LibraryTreeView.h"
#include "base/AppSettings.h"
#include "base/UserPresenter.h"
#include "base/KVContext.h"
#include "patches/store/PatchPersistence.h"
#include "patches/lists/RefPatchList.h"
#include "play/PlayModel.h"

namespace
{
    PatchPersistence& store()   { return *PatchPersistence::getInstance(); }

    const char* const factoryLibraryName = "Factory Patches";
    constexpr int uninstallItemId = 1;
}

LibraryItem::LibraryItem (int index, PlayModel* model, juce::OwnedArray<RefPatchList>& libraryLists, LibraryTreeView* owner)
    : libraryIndex (index), playModel (model), libraries (libraryLists), tree (owner)
{
}

RefPatchList* LibraryItem::getLibrary() const
{
    // OwnedArray returns null for an index out of range, so an item whose library has gone gets
    // null here, and the callers check for it.
    return libraries[libraryIndex];
}

bool LibraryItem::mightContainSubItems()
{
    auto* library = getLibrary();
    return library != nullptr && library->size() > 0;
}

juce::String LibraryItem::getUniqueName() const
{
    auto* library = getLibrary();
    return library != nullptr ? library->getListName() : juce::String();
}

int LibraryItem::getItemHeight() const
{
    return tree->getRowHeight();
}

void LibraryItem::itemOpennessChanged (bool isNowOpen)
{
    clearSubItems();

    auto* library = getLibrary();

    if (library == nullptr)
        return;

    // The open state is kept in the library itself, because LibrariesItem reads it to reopen this
    // row when it rebuilds the tree.
    library->setOpen (isNowOpen);

    if (isNowOpen)
        for (int i = 0; i < library->size(); ++i)
            addSubItem (new LibraryPatchItem (i, libraries, playModel, libraryIndex, tree));
}

void LibraryItem::paintItem (juce::Graphics& g, int width, int height)
{
    auto* library = getLibrary();
    auto* client = playModel->getStoreClient();
    // The index alone is not enough: a client playing set 2 of another list type would also match
    // library 2, so the list it uses must be this very object.
    const bool isCurrent = library != nullptr
                        && libraryIndex == store().getClientSetIndex (client)
                        && store().getList (store().getClientListType (client), client) == library;

    if (isCurrent)
    {
        g.setColour (juce::Colour (0xff00aeff));
        g.drawLine (0.0f, 0.0f, (float) width, 0.0f);
        g.drawLine (0.0f, (float) height - 1.0f, (float) width, (float) height - 1.0f);
    }
    else
    {
        g.setColour (juce::Colour (0xffd3d3d3));
    }

    g.setFont (juce::Font ("Arial", juce::jlimit (0.1f, 10000.0f, 0.7f * (float) height), juce::Font::plain));
    g.drawText (getUniqueName(), 4, 0, width - 4, height, juce::Justification::centredLeft, true);
}

void LibraryItem::itemClicked (const juce::MouseEvent& e)
{
    auto* library = getLibrary();

    if (library == nullptr)
        return;

    const auto& mods = e.mods;
    const auto name = library->getListName();   // a copy: an uninstall deletes the library

    if (mods.isLeftButtonDown() && ! mods.isCtrlDown())
    {
        tree->selectLibrary (libraryIndex);
        return;
    }

    // A left click with ctrl held arrives here too and counts as a context click. The factory
    // library gets no menu, so it cannot be uninstalled from this row.
    if ((mods.isRightButtonDown() || mods.isCtrlDown()) && name != factoryLibraryName)
        offerUninstall (name);
}

bool LibraryItem::isInterestedInDragSource (const juce::DragAndDropTarget::SourceDetails& details)
{
    return dynamic_cast<LibraryTreeView*> (details.sourceComponent.get()) != nullptr;
}

void LibraryItem::offerUninstall (const juce::String& libraryName)
{
    juce::PopupMenu menu;
    menu.addItem (uninstallItemId, "Uninstall Library");

    // Closing the menu without a choice also ends here, since only the item's own id goes on.
    if (UserPresenter::get().chooseFromMenu (menu, nullptr) != uninstallItemId)
        return;

    UserPresenter::Question question;
    question.title = "Uninstall Patch Library";
    question.message = "Are you sure you want to uninstall " + libraryName + "?";
    question.buttons = { "Uninstall", "Cancel" };
    question.outlineColour = juce::Colour (0xffff0000);
    question.backgroundColour = juce::Colour (0xff000000);
    question.textColour = juce::Colour (0xffd3d3d3);
    // These are positions in the buttons list: return answers 0, Uninstall, and escape answers 1,
    // Cancel.
    question.returnButton = 0;
    question.escapeButton = 1;

    if (UserPresenter::get().ask (question) == 0)
        uninstall (libraryName);
}

// Tries the name as given and then its legal form, first with .kvlib and then with .patches; the
// first existing file wins. A library called "A/B" gives "A/B.kvlib", whose parent is the
// subfolder A and not the folder, so it is passed over and "AB.kvlib" is tried. An empty File
// means that nothing matched.
juce::File LibraryItem::findLibraryFile (const juce::File& folder, const juce::String& libraryName)
{
    // The name comes from a file anyone may have handed over: one that would
    // climb out of the folder or into a subfolder is never used as it is.
    const juce::String names[] = { libraryName, juce::File::createLegalFileName (libraryName) };

    for (auto* extension : { ".kvlib", ".patches" })
    {
        for (auto& name : names)
        {
            const auto file = folder.getChildFile (name + extension);

            if (file.getParentDirectory() == folder && file.existsAsFile())
                return file;
        }
    }

    return {};
}

// Works from the name, not the index, because the file is looked up after the store has removed
// the library.
void LibraryItem::uninstall (const juce::String& libraryName)
{
    playModel->closePatchManager();
    store().removeLibrary (libraryName);

    auto* settings = tree->getContext()->getAppSettings();
    const auto folderPath = settings != nullptr ? settings->getSettingsFolder() : juce::String();

    // Without settings the path is empty, thus not absolute, and no file is touched. If no file
    // was found, deleteFile acts on an empty File and does nothing.
    if (juce::File::isAbsolutePath (folderPath))
        findLibraryFile (juce::File (folderPath), libraryName).deleteFile();
}
