/*
 * Gives the undo manager's destructor its one definition outside the header.
 */
#include "KVUndoManager.h"

KVUndoManager::~KVUndoManager() = default;
