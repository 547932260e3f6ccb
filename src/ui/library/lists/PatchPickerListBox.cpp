/*
 * Lists the displayed names of a slotted list's patches and reports the selected row to a command
 * client. The rows come from an array that is empty until handleAsyncUpdate() first runs and is
 * rebuilt on each later run. Painting and the row count use this array alone, so changes in the
 * play model stay invisible until the next update. A new selection leaves through
 * selectedRowsChanged() as the command word and the row number in text form.
 */
#include "PatchPickerListBox.h"

#include "KVListBox.h"
#include "base/KVContext.h"
#include "patches/record/Patch.h"
#include "patches/store/PatchPersistence.h"
#include "patches/lists/SlottedRefPatchList.h"
#include "play/PlayModel.h"
#include "ui/library/CommandClient.h"

using namespace juce;

PatchPickerListBox::PatchPickerListBox (KVContext* c, CommandClient* client, int type, const String& word)
    : ListBox ({}, nullptr),
      context (c),
      commandClient (client),
      listType (type),
      commandWord (word)
{
    setColour (ListBox::backgroundColourId, Colour (0xff000000));
    setColour (ListBox::textColourId, Colour (0xffd3d3d3));
    getVerticalScrollBar().setColour (ScrollBar::backgroundColourId, Colour (0xff303030));
    getVerticalScrollBar().setColour (ScrollBar::trackColourId, Colour (0xff000000));
    setModel (this);
}

PatchPickerListBox::~PatchPickerListBox()
{
    // A pending update is cancelled first, as its callback would work on an object being
    // destroyed.
    cancelPendingUpdate();
    setModel (nullptr);
}

void PatchPickerListBox::handleAsyncUpdate()
{
    {
        const ScopedLock sl (namesLock);
        names.clear();

        auto* playModel = context != nullptr ? context->getPlayModel() : nullptr;
        auto* list = dynamic_cast<SlottedRefPatchList*> (playModel != nullptr ? playModel->getList (listType) : nullptr);

        if (list != nullptr)
        {
            for (int slot = 0; slot < list->getSlotCount(); ++slot)
            {
                const auto slotName = list->getSlotName (slot);
                auto* patch = slotName.isNotEmpty() && playModel != nullptr ? playModel->findPatchByName (slotName) : nullptr;
                // Free slots and names without a patch add an empty string instead of being
                // skipped, which keeps row and slot numbers equal. Were slot 1 skipped, row 1
                // would show the patch of slot 2.
                names.add (patch != nullptr ? patch->getDisplayedName() : String());
            }
        }
    }

    // This must follow the refill, because updateContent() asks getNumRows() for the new count.
    updateContent();
    repaint();
}

int PatchPickerListBox::getNumRows()
{
    return names.size();
}

void PatchPickerListBox::paintListBoxItem (int row, Graphics& g, int width, int height, bool selected)
{
    const int nameX = KVListBox::paintRowNumber (g, String (row + 1) + ". ", width, height) + 10;
    const auto name = names[row];

    const auto font = KVListBox::rowFont (height);
    g.setFont (font);
    g.setColour (name.isEmpty() ? Colour (0xff888888) : Colour (0xffd3d3d3));

    // With a width of 300 and nameX at 40, the name may take 258 pixels; without room it is left
    // out.
    if (width - nameX - 2 > 0)
    {
        GlyphArrangement glyphs;
        glyphs.addCurtailedLineOfText (font, name.isEmpty() ? String ("empty") : name, (float) nameX,
                                       0.8f * (float) height, (float) (width - nameX - 2), true);
        glyphs.draw (g);
    }

    if (selected)
    {
        KVListBox::paintRowFill (g, width, height);
        g.setColour (Colour (0xff00aeff));
        g.fillRect (0, 0, width, 1);
        g.fillRect (0, 22, width, 1);
    }
}

void PatchPickerListBox::selectedRowsChanged (int lastRowSelected)
{
    // Row 3 is sent as "3". JUCE also calls this when the selection is cleared, with -1, which is
    // sent as "-1".
    if (commandClient != nullptr)
        commandClient->handleCommand (commandWord, String (lastRowSelected));
}
