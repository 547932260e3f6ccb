#pragma once

#include <juce_core/juce_core.h>

/** One entry of the navigation tree: either a group of further entries or a
    single editable value, named by the model it lives in and its key there.
*/
class NavigationNode
{
public:
    /** Where the value of a leaf lives. */
    enum Kind
    {
        group        = 0,
        statusValue  = 1,
        globalValue  = 2,
        patchValue   = 3,
        playValue    = 4
    };

    /** How a leaf is edited. On/off entries step like any other value. */
    enum EditMode
    {
        stepped      = 0,
        onOff        = 1,
        splitPoint   = 2      ///< set by playing a note while learning
    };

    explicit NavigationNode (const juce::String& name, int kind = group,
                             const juce::String& key = {}, int editMode = stepped,
                             int soundIndex = -1);

    /** Takes ownership of the child and makes this its parent. */
    NavigationNode* addChild (std::unique_ptr<NavigationNode> child);

    int getNumChildren() const noexcept                 { return children.size(); }
    NavigationNode* getChild (int index) const noexcept { return children[index]; }
    bool hasChildren() const noexcept                   { return ! children.isEmpty(); }

    /** The child with this name, or null. */
    NavigationNode* findChild (const juce::String& childName) const;

    NavigationNode* parent = nullptr;
    const juce::String name;
    const int kind;
    const juce::String key;
    const int editMode;

    /** The highlighted child. */
    int highlight = 0;

    /** For the sound groups: the number the patch's per-sound lookup takes
        (1 to 4 for the four sounds, 0 for the pedal sound); -1 elsewhere.
    */
    const int soundIndex;

private:
    // OwnedArray deletes its objects last first.
    juce::OwnedArray<NavigationNode> children;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NavigationNode)
};
