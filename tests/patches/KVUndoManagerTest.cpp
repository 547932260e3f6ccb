/*
 * Checks the numbered text that describeHistory() appends to a string: the order of the steps,
 * undone steps and the cutting of long names. Each step is a transaction with one action that does
 * nothing, so only the names matter.
 */
#include "patches/store/KVUndoManager.h"

#include <gtest/gtest.h>

namespace
{
    struct NoOpAction : juce::UndoableAction
    {
        // Has to return true: the undo manager does not record an action whose perform() fails.
        bool perform() override { return true; }
        bool undo() override    { return true; }
    };

    void performStep (KVUndoManager& manager, const juce::String& name)
    {
        manager.beginNewTransaction (name);
        manager.perform (new NoOpAction());
    }

    juce::String historyOf (const KVUndoManager& manager)
    {
        // The marker shows that the history is appended. Had the text been replaced, the marker
        // would be missing and the result empty.
        juce::String text ("before\r\n");
        manager.describeHistory (text);
        return text.fromFirstOccurrenceOf ("before\r\n", false, false);
    }
}

TEST (KVUndoManagerTest, HistoryListsEveryStepInOrderWithRedoableOnes)
{
    KVUndoManager manager;
    EXPECT_EQ (historyOf (manager), "");

    for (auto* name : { "First", "Second", "Third" })
        performStep (manager, name);

    EXPECT_EQ (historyOf (manager), "1. First\r\n2. Second\r\n3. Third\r\n");

    manager.undo();
    manager.undo();
    EXPECT_EQ (historyOf (manager), "1. First\r\n2. Second\r\n3. Third\r\n");

    // A new step discards the redoable ones, so "Second" and "Third" vanish and "Fourth" takes
    // number 2.
    performStep (manager, "Fourth");
    EXPECT_EQ (historyOf (manager), "1. First\r\n2. Fourth\r\n");
}

TEST (KVUndoManagerTest, LongNamesAreCutButEveryLineEnds)
{
    KVUndoManager manager;
    performStep (manager, juce::String::repeatedString ("x", 400));
    performStep (manager, "Short");

    juce::String text;
    manager.describeHistory (text);
    const auto lines = juce::StringArray::fromTokens (text, "\n", {});

    ASSERT_EQ (lines.size(), 3);     // two lines and what follows the last line end
    // The limit counts both line end characters.
    EXPECT_EQ (lines[0].length(), KVUndoManager::maxHistoryLineLength - 1);   // the "\n" was the separator
    EXPECT_TRUE (lines[0].startsWith ("1. xxx"));
    EXPECT_TRUE (lines[0].endsWith ("x\r"));
    EXPECT_EQ (lines[1], "2. Short\r");
    EXPECT_TRUE (lines[2].isEmpty());
}
