/*
 * Writes a choice into a difference row and can take it back. perform() saves the row's present
 * choice before writing the new one, and undo() writes the saved one through the same apply().
 */
#include "PatchDiffUndoableAction.h"

#include "PatchDiffComponent.h"
#include "patches/record/PatchEditState.h"

PatchDiffUndoableAction::PatchDiffUndoableAction (int rowIndex, PatchDiffComponent* diffView, bool keepNew)
    : row (rowIndex),
      viewComponent (diffView),
      view (diffView),
      differences (diffView != nullptr ? diffView->getDifferences() : nullptr),
      value (keepNew)
{
}

bool PatchDiffUndoableAction::perform()
{
    if (row > maxRow)
        return false;

    if (differences != nullptr)
        if (auto* change = differences->getPendingChange (row))
            previous = change->selected;

    return apply (value);
}

bool PatchDiffUndoableAction::undo()
{
    if (row > maxRow)
        return false;

    return apply (previous);
}

bool PatchDiffUndoableAction::apply (bool keepNew)
{
    if (differences != nullptr)
        if (auto* change = differences->getPendingChange (row))
            change->selected = keepNew;

    // The undo manager can keep this action longer than the view lives, so the raw pointer is used
    // only while the safe pointer is not null.
    if (viewComponent != nullptr)
        view->startTimer (PatchDiffComponent::repaintTimer, 10);

    return true;
}
