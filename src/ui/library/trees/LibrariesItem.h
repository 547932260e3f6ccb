#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class PlayModel;
class LibraryTreeView;

/** The hidden root of the library tree: one LibraryItem per library while
    open, the open ones and the client's current library opened as well.
*/
class LibrariesItem : public juce::TreeViewItem
{
public:
    LibrariesItem (PlayModel* playModel, LibraryTreeView* tree);

    bool mightContainSubItems() override;
    juce::String getUniqueName() const override         { return "Libraries"; }
    int getItemHeight() const override                  { return 20; }
    bool canBeSelected() const override                 { return true; }
    void itemOpennessChanged (bool isNowOpen) override;

private:
    PlayModel* playModel;
    LibraryTreeView* tree;
};
