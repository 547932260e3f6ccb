#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class PlayModel;
class RefPatchList;
class LibraryTreeView;

/** The row of a library patch: its number and name, marked while pressed and
    while it is the current patch. A click (released where it was pressed)
    selects the patch; a drag is run by the window's drag-and-drop container,
    and on release the row also hands the patch to the drop target under the
    pointer itself. A second release on the same spot within two seconds is
    ignored, so a double click selects once.
*/
class LibraryPatchItemField : public juce::Component,
                              public juce::DragAndDropContainer
{
public:
    LibraryPatchItemField (LibraryTreeView* tree, PlayModel* playModel,
                           juce::OwnedArray<RefPatchList>& libraries, int libraryIndex, int entryIndex);

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    bool keyPressed (const juce::KeyPress&) override;

    /** The entry's patch name; empty once the library or the entry is gone. */
    juce::String getPatchName() const;

    bool isPressed() const noexcept                     { return pressed; }

    /** How far a release may lie from the press and still be a click, and
        from the last release to be ignored as its repeat.
    */
    static constexpr int clickTolerance = 8;
    static constexpr juce::int64 repeatedReleaseMillis = 2000;

private:
    juce::Point<int> toTopLevel (const juce::MouseEvent&) const;

    /** The first target from the component under the point upwards that
        wants the details; null when none does.
    */
    juce::DragAndDropTarget* findDropTarget (juce::Point<int> topLevelPosition,
                                             const juce::DragAndDropTarget::SourceDetails&);

    LibraryTreeView* tree;
    PlayModel* playModel;
    juce::OwnedArray<RefPatchList>& libraries;
    int libraryIndex;
    int entryIndex;
    juce::var dragDescription;
    juce::Point<int> dragStart, pressPoint, lastReleasePoint;
    juce::int64 lastReleaseTime = 0;
    bool pressed = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LibraryPatchItemField)
};
