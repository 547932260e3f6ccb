/*
 * Fixes the list type to the user patches; KVDragCopyListBox does the rest.
 */
#include "FavoritesListBox.h"

#include "patches/store/PatchPersistence.h"

FavoritesListBox::FavoritesListBox (KVCommandClient* commandClient, KVContext* context, int height, const juce::String& name)
    : KVDragCopyListBox (commandClient, context, height, name, favoritesListType)
{
}
