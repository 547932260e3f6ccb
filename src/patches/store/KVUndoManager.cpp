#include "KVUndoManager.h"

KVUndoManager::~KVUndoManager() = default;

void KVUndoManager::describeHistory (juce::String& out) const
{
    // JUCE hands out the undoable names newest first, the redoable ones in order.
    auto names = getUndoDescriptions();
    std::reverse (names.begin(), names.end());
    names.addArray (getRedoDescriptions());

    const juce::String lineEnd ("\r\n");

    for (int i = 0; i < names.size(); ++i)
    {
        const auto line = juce::String (i + 1) + ". " + names[i];
        out << line.substring (0, maxHistoryLineLength - lineEnd.length()) << lineEnd;
    }
}
