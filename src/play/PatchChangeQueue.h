#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>

class SlottedRefPatchList;

/** One queued patch selection: what kind of change, the list code for a list
    selection, and the number that goes with it (a step, an entry, a program,
    a song or library number).
*/
class PatchChangeQueueItem
{
public:
    PatchChangeQueueItem() = default;
    PatchChangeQueueItem (int k, int v, int e) noexcept  : kind (k), value (v), extra (e) {}
    virtual ~PatchChangeQueueItem() = default;

    PatchChangeQueueItem (const PatchChangeQueueItem&) = default;
    PatchChangeQueueItem& operator= (const PatchChangeQueueItem&) = default;

    int kind = 0, value = 0, extra = 0;
};

/** The codes by which a list selection names a patch list. They are not the
    store's list types: bank selects and the views speak in codes.
*/
enum PatchListCode
{
    noListCode = 0,
    favouritesListCode = 1,
    factoryListCode = 2,
    songListCode = 3,
    favouriteHardwareListCode = 4,
    hardwareListCode = 5,
    masterListCode = 6,
    libraryListCode = 7
};

/** The patch selections that arrived since the last refresh, in arrival order.

    Selections come from the views and the navigation tree on the message
    thread and from the foot-switch input on the audio thread; the refresh
    applies them all in one run so that a burst of steps costs one patch
    switch. Adding never waits and never allocates: a producer reserves the
    next cell of a fixed array with one atomic step and then publishes it, so
    several threads may add at once. A record that finds the array full is
    dropped (a burst that size is no selection anyone means). Applying,
    discarding and reading the records belong to the message thread.
*/
class PatchChangeQueue
{
public:
    enum Kind
    {
        stepPatch     = 1,   ///< extra: the number of entries (occupied favourites) to step
        selectList    = 2,   ///< value: the list code
        selectEntry   = 3,   ///< extra: the entry
        selectProgram = 4,   ///< extra: the program (bank LSB * 128 + program)
        selectSong    = 5,   ///< extra: the song number
        selectLibrary = 6    ///< extra: the library number
    };

    static constexpr int capacity = 128;

    /** Appends a record without waiting; a list selection of code 0 is
        dropped, and so is a record that finds the queue full. Safe on the audio thread.
    */
    bool add (int kind, int value, int extra) noexcept;

    bool isEmpty() const noexcept;

    /** Applies every record, in order of arrival, to the working list type,
        entry and song or library number, then empties the queue.
    */
    void applyChanges (int& listType, int& index, int& userList, const SlottedRefPatchList& favourites);

    /** Forgets every record. */
    void discard() noexcept;

    /** A copy of the records, oldest first. */
    juce::Array<PatchChangeQueueItem> getItems() const;

    /** The store's list type for a list code; -1 for a code outside 1 to 7. */
    static int listTypeForCode (int code) noexcept;

    /** The list code of a store list type (factory hardware counts as the
        factory list); 0 for a type without one.
    */
    static int codeForListType (int listType) noexcept;

    /** The list code that a bank select's most significant byte picks; 0 for none. */
    static int codeForBank (int bankMsb) noexcept;

private:
    static void apply (const PatchChangeQueueItem& item, int& listType, int& index, int& userList,
                       const SlottedRefPatchList& favourites);

    /** Hands every record to the function, oldest first, and empties the queue. */
    template <typename Function>
    void takeAll (Function&& function);

    struct Cell
    {
        std::atomic<bool> published { false };
        PatchChangeQueueItem item;
    };

    std::array<Cell, capacity> cells;

    /** Cells reserved since the queue was last emptied; beyond the capacity only drops are counted. */
    std::atomic<int> reserved { 0 };
};
