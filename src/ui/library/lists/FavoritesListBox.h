#pragma once

#include "KVDragCopyListBox.h"

/** The user patches (2048 slots) as a drag-and-copy list. */
class FavoritesListBox : public KVDragCopyListBox
{
public:
    FavoritesListBox (KVCommandClient* commandClient, KVContext* context, int height, const juce::String& name);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FavoritesListBox)
};
