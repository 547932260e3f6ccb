#pragma once

#include <juce_data_structures/juce_data_structures.h>

/** The undo history of patch edits, with JUCE's default limits
    (30000 units, at least 30 transactions).
*/
class KVUndoManager : public juce::UndoManager
{
public:
    KVUndoManager() = default;
    ~KVUndoManager() override;

private:
    JUCE_DECLARE_NON_COPYABLE (KVUndoManager)
};
