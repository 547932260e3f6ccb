/*
 * Turns the mouse events of a patch row into a selection or a drop, and paints the row from the
 * play model's present state. The press stores its point, dragging stores the description, and the
 * release compares its own point with the press to choose between the two. The time and place of
 * the last accepted release are kept as well, to filter out repeats. Name and library are looked
 * up by index at each use.
 */
#include "LibraryPatchItemField.h"

#include "LibraryTreeView.h"
#include "base/KVClock.h"
#include "patches/record/Patch.h"
#include "patches/store/PatchPersistence.h"
#include "patches/lists/RefPatchList.h"
#include "play/PlayModel.h"
#include "ui/library/lists/KVListBox.h"

LibraryPatchItemField::LibraryPatchItemField (LibraryTreeView* owner, PlayModel* model,
                                              juce::OwnedArray<RefPatchList>& libraryLists, int library, int entry)
    : tree (owner), playModel (model), libraries (libraryLists), libraryIndex (library), entryIndex (entry)
{
    setWantsKeyboardFocus (true);
}

juce::String LibraryPatchItemField::getPatchName() const
{
    auto* library = libraries[libraryIndex];
    return library != nullptr ? library->getName (entryIndex) : juce::String();
}

void LibraryPatchItemField::paint (juce::Graphics& g)
{
    const int height = tree->getRowHeight();
    const int width = tree->getRowWidth();
    const auto name = getPatchName();
    auto* patch = playModel->findPatchByName (name);
    auto* current = playModel->getCurrentPatch();

    KVListBox::PatchRow row;
    // A patch the play model cannot find is still listed, under the name stored in the library.
    row.name = patch != nullptr ? patch->getDisplayedName() : name;
    row.soundsLoaded = playModel->arePatchSoundsLoaded (name);
    // Pressed shows only the lines; otherwise the current patch is filled and lined.
    row.selected = pressed;
    row.current = ! pressed && current != nullptr && name.isNotEmpty() && current->getName() == name;

    KVListBox::paintPatchRow (g, entryIndex, width, height, row);
}

juce::Point<int> LibraryPatchItemField::toTopLevel (const juce::MouseEvent& e) const
{
    // Press and release are compared in window coordinates, so the distance stays right even if
    // the row is scrolled between them. The drop target is searched from the window too.
    return getTopLevelComponent()->getLocalPoint (this, e.getPosition());
}

void LibraryPatchItemField::mouseDown (const juce::MouseEvent& e)
{
    pressed = true;
    pressPoint = toTopLevel (e);
    repaint();
}

void LibraryPatchItemField::mouseDrag (const juce::MouseEvent& e)
{
    // The search starts at the parent, so the row does not find itself although it is a container
    // too.
    auto* container = juce::DragAndDropContainer::findParentDragContainerFor (this);

    // Once the container runs the drag, later drag events must not start another or overwrite the
    // stored description and start point.
    if (container != nullptr && container->isDragAndDropActive())
        return;

    // Without a container nobody runs the drag, but the release still hands
    // the patch to the target under the pointer.
    dragDescription = getPatchName();
    dragStart = e.getPosition();

    if (container != nullptr)
        container->startDragging (dragDescription, this, juce::ScaledImage(), false);
}

void LibraryPatchItemField::mouseUp (const juce::MouseEvent& e)
{
    pressed = false;
    repaint();

    const auto position = toTopLevel (e);
    const auto now = KVClock::now();
    const auto fromLastRelease = position - lastReleasePoint;

    // An ignored release does not renew the time, so the two seconds count from the last accepted
    // one: after a release at 0 ms, one at 1500 ms is dropped and one at 2500 ms counts again.
    if (now - lastReleaseTime < repeatedReleaseMillis
         && std::abs (fromLastRelease.x) <= clickTolerance && std::abs (fromLastRelease.y) <= clickTolerance)
        return;

    lastReleaseTime = now;
    lastReleasePoint = position;

    // Both axes must stay below the tolerance: 7 across and 7 down is a click, 8 across alone is a
    // drop.
    const auto fromPress = position - pressPoint;

    if (std::abs (fromPress.x) < clickTolerance && std::abs (fromPress.y) < clickTolerance)
    {
        PatchPersistence::getInstance()->selectLibrary (libraryIndex, entryIndex, playModel->getStoreClient(),
                                                        playModel->getSelectionLocked() == 0);
        return;
    }

    const juce::DragAndDropTarget::SourceDetails details (dragDescription, this, dragStart);

    if (auto* target = findDropTarget (position, details))
        target->itemDropped (details);
}

juce::DragAndDropTarget* LibraryPatchItemField::findDropTarget (juce::Point<int> position,
                                                               const juce::DragAndDropTarget::SourceDetails& details)
{
    // The component under the pointer is often a child of the target, hence the walk up through
    // the parents. With nothing under the point the loop does not run.
    for (auto* c = getTopLevelComponent()->getComponentAt (position); c != nullptr; c = c->getParentComponent())
        if (auto* target = dynamic_cast<juce::DragAndDropTarget*> (c))
            if (target->isInterestedInDragSource (details))
                return target;

    return nullptr;
}

void LibraryPatchItemField::mouseDoubleClick (const juce::MouseEvent&)
{
    // The first click's release has already selected the patch, so closing is all that remains.
    playModel->closePatchManager();
}

bool LibraryPatchItemField::keyPressed (const juce::KeyPress& key)
{
    return LibraryTreeView::stepPatchForKey (*playModel, key);
}
