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

    /** Appends one line per stored transaction, oldest first and those that
        can be redone included: its number counted from 1, ". ", its name and
        CR LF. A line is at most maxHistoryLineLength characters long; a long
        name is cut, never the line end.
    */
    void describeHistory (juce::String& out) const;

    static constexpr int maxHistoryLineLength = 300;

private:
    JUCE_DECLARE_NON_COPYABLE (KVUndoManager)
};
