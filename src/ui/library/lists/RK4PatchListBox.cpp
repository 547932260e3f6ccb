/*
 * Sets up the shared drag-and-copy list with a fixed height and the rk4ListType.
 */
#include "RK4PatchListBox.h"

#include "patches/store/PatchPersistence.h"

RK4PatchListBox::RK4PatchListBox (KVCommandClient* commandClient, KVContext* context, const juce::String& name)
    : KVDragCopyListBox (commandClient, context, 524, name, rk4ListType)
{
}
