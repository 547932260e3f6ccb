#pragma once

#include "KVDragCopyListBox.h"

/** The hardware's 240 patch slots as a drag-and-copy list, 524 pixels high.
    It takes only patches whose sounds are hardware synths, only while the
    controller and the receiver are connected, and hands comma-separated
    files dropped on it to its owner.
*/
class RK4PatchListBox : public KVDragCopyListBox
{
public:
    RK4PatchListBox (KVCommandClient* commandClient, KVContext* context, const juce::String& name);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RK4PatchListBox)
};
