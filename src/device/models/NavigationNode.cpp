/*
 * Builds and searches a navigation tree in which a parent owns its children and each added child
 * points back.
 */
#include "NavigationNode.h"

NavigationNode::NavigationNode (const juce::String& nodeName, int nodeKind, const juce::String& valueKey,
                                int mode, int sound)
    : name (nodeName), kind (nodeKind), key (valueKey), editMode (mode), soundIndex (sound)
{
}

NavigationNode* NavigationNode::addChild (std::unique_ptr<NavigationNode> child)
{
    // Must come before release(), which leaves child null; the caller must not pass null.
    child->parent = this;
    return children.add (child.release());
}

NavigationNode* NavigationNode::findChild (const juce::String& childName) const
{
    // Among duplicate names, the first added wins.
    for (auto* child : children)
        if (child->name == childName)
            return child;

    return nullptr;
}
