/*
 * Shows one list but plays and tracks another: the play model translates a row here into a factory
 * list row for a click, and back again for the selection. A negative result means that the entry
 * has no counterpart.
 */
#include "FactoryHardwarePatchListBox.h"

using namespace juce;

FactoryHardwarePatchListBox::FactoryHardwarePatchListBox (KVContext* c, const String& name)
    : FactoryPatchListBox (c, name, factoryHardwareListType)
{
}

void FactoryHardwarePatchListBox::listBoxItemClicked (int row, const MouseEvent&)
{
    auto* model = getPlayModel();

    if (model == nullptr)
        return;

    const int factoryRow = model->toPrimaryListIndex (row);

    if (factoryRow < 0)
        return;

    // The store keeps no entry of its own for this list, so the test is
    // against the current factory entry.
    if (model->getClientListType() == factoryListType && model->getClientValue() == factoryRow)
        return;

    selectEntry (factoryRow, factoryListType);
}

void FactoryHardwarePatchListBox::syncSelection()
{
    auto* model = getPlayModel();

    if (model == nullptr || model->getClientListType() != factoryListType)
    {
        deselectAllRows();
        return;
    }

    const int row = model->toSecondaryListIndex (model->getClientValue());

    // A current factory patch without a counterpart here leaves no row selected, instead of
    // keeping the former one.
    if (row < 0)
        deselectAllRows();
    else
        selectAndKeepInView (row, 2);
}
