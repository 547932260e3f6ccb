#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class PlayModel;
class SongsTreeView;

/** The hidden root of the songs tree: one SongItem per song while open. */
class SongsItem : public juce::TreeViewItem
{
public:
    SongsItem (PlayModel* playModel, SongsTreeView* tree);

    bool mightContainSubItems() override;
    juce::String getUniqueName() const override         { return "songs"; }
    int getItemHeight() const override                  { return 20; }
    bool canBeSelected() const override                 { return true; }
    void itemOpennessChanged (bool isNowOpen) override;

private:
    PlayModel* playModel;
    SongsTreeView* tree;
};
