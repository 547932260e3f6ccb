#pragma once

#include "FactoryPatchListBox.h"

/** The factory hardware patches. Each row stands for the factory patch of
    the same name: a click plays that factory patch, and the row of the
    current factory patch is selected.
*/
class FactoryHardwarePatchListBox : public FactoryPatchListBox
{
public:
    FactoryHardwarePatchListBox (KVContext* context, const juce::String& name);

    void listBoxItemClicked (int row, const juce::MouseEvent&) override;
    void syncSelection() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FactoryHardwarePatchListBox)
};
