/*
 * Shows the entries of the master list as rows of text. Names and counts are read from the play
 * model on each request, so no copy here can go stale. The object is its own list box model and
 * listens to the patch broadcaster between constructor and destructor. Without a play model it has
 * no rows and empty texts.
 */
#include "MasterPatchListBox.h"

#include "patches/store/PatchPersistence.h"
#include "patches/lists/RefPatchList.h"

using namespace juce;

MasterPatchListBox::MasterPatchListBox (KVContext* c, const String& name, bool details)
    : KVListBox (c, 524, name, 0),
      showDetails (details)
{
    PlayModel::Controller::playModel = getPlayModel();

    if (auto* model = getPlayModel())
        model->patchBroadcaster.addChangeListener (this);

    setModel (this);
}

MasterPatchListBox::~MasterPatchListBox()
{
    if (auto* model = getPlayModel())
        model->patchBroadcaster.removeChangeListener (this);

    // Detaches the list box from this object before the base classes are destroyed, so it keeps no
    // pointer to a model that is gone.
    setModel (nullptr);
}

int MasterPatchListBox::getNumRows()
{
    auto* model = getPlayModel();
    auto* list = model != nullptr ? model->getList (masterListType) : nullptr;
    return list != nullptr ? list->size() : 0;
}

bool MasterPatchListBox::isCurrentRow (int row)
{
    auto* model = getPlayModel();

    // The highlight uses the index the store keeps for this client, while the "* " mark in
    // getRowText() uses the model's client value.
    return model != nullptr
        && model->getClientListType() == masterListType
        && PatchPersistence::getInstance()->getClientPatchIndex (masterListType, model->getStoreClient()) == row;
}

String MasterPatchListBox::getRowText (int row)
{
    auto* model = getPlayModel();
    auto* list = model != nullptr ? model->getList (masterListType) : nullptr;

    if (list == nullptr || row < 0 || row >= list->size())
        return {};

    const auto name = list->getName (row);

    if (! showDetails)
        return name;

    String text;

    if (model->getClientListType() == masterListType && model->getClientValue() == row)
        text << "* ";

    text << name;

    if (auto* patch = model->findPatchByName (name))
    {
        const int cacheIndex = model->getCacheIndexOfPatch (patch);

        // A negative index adds nothing to the text; index 2 adds "   cached:2".
        if (cacheIndex >= 0)
            text << "   cached:" << cacheIndex;
    }

    return text;
}

void MasterPatchListBox::paintListBoxItem (int row, Graphics& g, int width, int height, bool)
{
    if (isCurrentRow (row))
    {
        paintRowFill (g, width, height);
        paintRowLines (g, width, height);
    }

    // A row 20 pixels high gets a 14 pixel font with its baseline at 16. jmax() keeps the font
    // height above zero for a row without height.
    const Font font (Font::getDefaultSansSerifFontName(), jmax (0.1f, 0.7f * (float) height), Font::bold);

    GlyphArrangement glyphs;
    glyphs.addCurtailedLineOfText (font, getRowText (row), 8.0f, 0.8f * (float) height, (float) jmax (0, width - 10), true);

    g.setColour (Colour (0xffd3d3d3));
    glyphs.draw (g);
}

Component* MasterPatchListBox::refreshComponentForRow (int row, bool, Component* existing)
{
    return rowComponentFor (row, existing);
}

void MasterPatchListBox::listBoxItemClicked (int row, const MouseEvent& e)
{
    if (e.mods.isLeftButtonDown())
        selectEntry (row, masterListType);
}
