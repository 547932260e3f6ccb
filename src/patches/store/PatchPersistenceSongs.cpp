// The store's songs and libraries: finding, creating, filling, editing and
// removing them, and the clients' positions inside them.
#include "PatchPersistence.h"

#include "base/KVClock.h"
#include "patches/record/Patch.h"

#include <atomic>

namespace
{
    // A new song or library may not take one of these names. The check ignores case, so "master
    // list" is refused as well.
    const juce::StringArray builtInListNames { "Master List", "Factory List", "Favorites List",
                                               "Favorite Hardware List", "RK-4 Patches" };

    // The match is exact and case-sensitive, unlike the built-in name check. The first hit wins,
    // null means none, and the array keeps ownership of the list returned.
    RefPatchList* findByName (const juce::OwnedArray<RefPatchList>& lists, const juce::String& name)
    {
        for (auto* list : lists)
            if (list->getListName() == name)
                return list;

        return nullptr;
    }

    // Each of the three steps can be undone on 64 bits, so two different inputs cannot give the
    // same result. Neighbouring inputs, such as successive clock readings, come out far apart.
    juce::uint64 mix64 (juce::uint64 z) noexcept
    {
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }

    /** A process-wide 32-bit random number. The generator keeps a counter that
        moves on with every draw and mixes the clocks into each result, so two
        copies made in the same millisecond still get different numbers.
    */
    juce::uint32 nextCopyNumber()
    {
        static std::atomic<juce::uint64> counter { mix64 ((juce::uint64) juce::Time::getHighResolutionTicks()) };
        constexpr juce::uint64 step = 0x9e3779b97f4a7c15ULL;

        // fetch_add returns the value before the addition, so the step is added again to get this
        // draw's own value. Threads drawing at once get different values, and because the step is
        // odd the counter runs through all 64-bit values before it repeats.
        const auto drawn = counter.fetch_add (step) + step;
        const auto clocks = mix64 ((juce::uint64) KVClock::now() ^ ((juce::uint64) KVClock::counter() << 40));
        return (juce::uint32) (mix64 (drawn ^ clocks) >> 32);
    }
}

//==============================================================================
bool PatchPersistence::isBuiltInListName (const juce::String& name)
{
    return builtInListNames.contains (name, true);
}

juce::String PatchPersistence::makeCopyName (const juce::String& name)
{
    const auto number = juce::String::toHexString ((juce::int64) nextCopyNumber());
    // A copy of a copy does not grow: "Lead copy 1f2a" is cut back to "Lead" before the new number
    // is appended. A name that begins with " copy " gives a cut of 0 and is kept whole, since its
    // base would otherwise be empty.
    const int cut = name.indexOf (" copy ");
    const auto base = cut > 0 ? name.substring (0, cut) : name;
    return base + " copy " + number;
}

RefPatchList* PatchPersistence::findUserList (const juce::String& name) const  { return findByName (userLists, name); }
RefPatchList* PatchPersistence::findLibrary (const juce::String& name) const   { return findByName (libraryLists, name); }

//==============================================================================
RefPatchList* PatchPersistence::createUserList (const juce::String& name)
{
    // Null comes back both for a built-in name and for a name already in use, so callers can't
    // tell the two apart from the result. Only the second case writes the songs out.
    if (isBuiltInListName (name))
        return nullptr;

    if (findUserList (name) != nullptr)
    {
        saveUserLists();
        return nullptr;
    }

    // The array owns the new song, and the pointer returned is only borrowed. The name is set
    // before the clients hear of the song, so one that looks it up during the call finds it.
    auto* song = userLists.add (new RefPatchList (this));
    song->setListName (name);
    forEachClient ([&] (auto& c) { c.songCreated (name); });
    saveUserLists();
    return song;
}

RefPatchList* PatchPersistence::createLibrary (const juce::String& name)
{
    if (isBuiltInListName (name))
        return nullptr;

    // Stays null when the name is taken, so a non-null result means a new, empty library. The
    // libraries are saved in both cases, and no client is told.
    RefPatchList* library = nullptr;

    if (findLibrary (name) == nullptr)
    {
        library = libraryLists.add (new RefPatchList (this));
        library->setListName (name);
    }

    saveLibraryLists();
    return library;
}

void PatchPersistence::removeLibrary (const juce::String& nameToRemove)
{
    // A copy: the caller may pass the removed library's own name.
    const juce::String name (nameToRemove);

    // Going backwards keeps the indices still to be visited valid after a removal. The clients are
    // moved straight after each removal, while i still names the gap just closed.
    for (int i = libraryLists.size(); --i >= 0;)
    {
        if (libraryLists.getUnchecked (i)->getListName() == name)
        {
            libraryLists.remove (i);
            moveClientsAfterRemovedList (i, true);
        }
    }

    saveLibraryLists();
}

// Set indices above the gap drop by one: after list 2 is removed, a client on 4 goes to 3. A
// client on 2 itself keeps its number, so removeUserList deals with its own caller separately.
void PatchPersistence::moveClientsAfterRemovedList (int removedIndex, bool isLibrary)
{
    // A client's set index names a library only while it is on one; else
    // it names a song (getClientSong reads it whatever the list type).
    juce::Array<IPatchPersistenceClient*> moved;

    // The clients are collected first because storing a record writes to the same map, which must
    // not change under the iterator.
    for (juce::HashMap<IPatchPersistenceClient*, ClientData>::Iterator it (clients); it.next();)
        if ((it.getValue().listType == libraryListType) == isLibrary && it.getValue().setIndex > removedIndex)
            moved.add (it.getKey());

    for (auto* client : moved)
    {
        auto data = getClientData (client);
        --data.setIndex;
        storeClientData (client, data);
    }
}

RefPatchList* PatchPersistence::emptyOrCreateLibrary (const juce::String& name)
{
    // An existing library is emptied in place, so its index and the clients' set indices stay
    // valid. Nothing is saved when it is found here; both callers save once they have filled it.
    // Null is possible, since createLibrary refuses built-in names.
    if (auto* library = findLibrary (name))
    {
        for (int i = library->size(); --i >= 0;)
            library->removeAt (i);

        return library;
    }

    return createLibrary (name);
}

void PatchPersistence::fillLibraryFromFactoryList (const juce::String& name)
{
    if (auto* library = emptyOrCreateLibrary (name))
        for (auto& patchName : factoryList->getNames())
            library->add (patchName, true);

    saveLibraryLists();
}

void PatchPersistence::setLibraryPatches (const juce::String& name, int count, PatchList& patches)
{
    // The smaller of the two counts limits the copy: a count of 10 with 4 patches adds 4. A count
    // of zero or less adds none, but the library has been emptied all the same.
    if (auto* library = emptyOrCreateLibrary (name))
        for (int i = 0; i < juce::jmin (count, patches.size()); ++i)
            library->add (patches.getAt (i)->getName(), false);

    saveLibraryLists();
}

bool PatchPersistence::removeUserList (int songIndex, IPatchPersistenceClient* client)
{
    // JUCE's array operator gives null for an index out of range, so a bad song index ends here
    // with false.
    auto* song = userLists[songIndex];

    if (song == nullptr)
        return false;

    // This snapshot is taken before anything moves. The later comparison with songIndex needs the
    // caller's old position, because moveClientsAfterRemovedList may rewrite the stored record.
    const auto data = getClientData (client);

    // Removing the last song leaves the client on nothing; when its patch is
    // also a favourite it is shown there instead. A favourite is chosen by its
    // slot, so the entry found is turned into the slot that holds it.
    const bool keepFavorite = userLists.size() == 1 && song->size() > 0;
    int favoriteSlot = -1;

    // The favourite has to be looked up now, while the song still exists to give the entry's name.
    // The slot stays -1 if the caller's record is on another song.
    if (keepFavorite && songIndex == data.setIndex)
        favoriteSlot = favoritesList->getSlotOfIndex (favoritesList->indexOf (song->getName (data.getIndexFor (data.listType))));

    // Removing the song from the owning array deletes it, so its name is copied for the
    // notification that follows.
    const auto songName = song->getListName();
    userLists.remove (songIndex);
    moveClientsAfterRemovedList (songIndex, false);

    // The caller goes to the song before the removed one, or to the new first song. With songs 0,
    // 1 and 2, removing 1 puts it on 0, while another client on 2 has already been moved to 1. If
    // no song is left, selectUserList finds none and changes nothing.
    if (data.setIndex == songIndex)
        selectUserList (songIndex == 0 ? 0 : songIndex - 1, client);

    notifySongRemoved (songName);

    if (keepFavorite && client != nullptr)
        client->gotoListPatch (favoriteSlot, favoritesListType);

    saveUserLists();
    return true;
}

//==============================================================================
void PatchPersistence::storeClientData (IPatchPersistenceClient* client, const ClientData& data)
{
    // Callers may pass a null client and need no check of their own. The whole record is replaced,
    // and a client without one gets one, which selectLibrary has to undo for a client it only
    // shows a patch.
    if (client != nullptr)
        clients.set (client, data);
}

void PatchPersistence::selectUserList (int songIndex, IPatchPersistenceClient* client)
{
    auto* song = userLists[songIndex];

    if (song == nullptr)
        return;

    // The record takes the song and its first entry even when the song is empty, so the client's
    // song is the chosen one although another list is shown.
    auto data = getClientData (client);
    data.setIndex = songIndex;
    data.setPatchIndex = 0;
    storeClientData (client, data);

    // An empty list has nothing to play, so the choice falls to the favourites, and to the factory
    // list if those are empty too.
    const int type = song->size() > 0 ? songListType
                   : favoritesList->size() > 0 ? favoritesListType : factoryListType;
    setCurrentList (type, client);

    if (client != nullptr)
    {
        client->songsChanged();
        client->currentListChanged();
        client->gotoListPatch (getClientPatchIndex (type, client), type);
    }
}

void PatchPersistence::selectLibrary (int libraryIndex, int patchIndex, IPatchPersistenceClient* client, bool makeCurrent)
{
    auto* library = libraryLists[libraryIndex];

    if (library == nullptr || client == nullptr)
        return;

    if (makeCurrent)
    {
        // List type and set index are stored together, because the set index counts as a library
        // number only while the type is the library type.
        auto data = getClientData (client);
        data.listType = libraryListType;
        data.setIndex = libraryIndex;
        data.setPatchIndex = patchIndex;
        storeClientData (client, data);

        // The fallback order is the same as in selectUserList: an empty library gives way to the
        // favourites, then to the factory list.
        const int type = library->size() > 0 ? libraryListType
                       : favoritesList->size() > 0 ? favoritesListType : factoryListType;
        setCurrentList (type, client);
        client->songsChanged();
        client->currentListChanged();
        client->gotoListPatch (getClientPatchIndex (type, client), type);
        return;
    }

    // Only show the library's patch: the client's record points at the
    // library while it is told, and is put back afterwards.
    const bool wasRegistered = clients.contains (client);
    // Both old facts are read before the record is overwritten. Storing it below would make an
    // unregistered client look registered.
    const int rememberedSet = getClientSetIndex (client);
    auto data = getClientData (client);
    data.setIndex = libraryIndex;
    storeClientData (client, data);

    client->gotoListPatch (patchIndex, libraryListType);

    if (! wasRegistered)
    {
        clients.remove (client);
        return;
    }

    // The record is read again because the client may have changed it during the call. Only the
    // set index is put back, so other changes survive.
    data = getClientData (client);
    data.setIndex = rememberedSet;
    storeClientData (client, data);
}

//==============================================================================
namespace
{
    /** Where an entry at index f is after the entry at 'from' moved to 'moved'. */
    int indexAfterMove (int f, int from, int moved)
    {
        if (f == from)
            return moved;

        // The move is treated as a removal followed by an insertion: g is the index once the entry
        // is out, and entries at or after the landing place then shift up. Moving A in A B C D
        // from 0 to 2 gives B C A D: B goes from 1 to 0, and D goes from 3 to 2 and back to 3.
        const int g = from < f ? f - 1 : f;
        return g >= moved ? g + 1 : g;
    }
}

void PatchPersistence::forEachClientOnSong (const RefPatchList& song,
                                            const std::function<void (IPatchPersistenceClient&, ClientData&)>& call)
{
    forEachClient ([&] (IPatchPersistenceClient& c)
    {
        // Songs are compared by address, not by name. The data handed over is a copy, so a
        // callback that changes it must store it itself.
        if (getClientSong (&c) == &song)
        {
            auto data = getClientData (&c);
            call (c, data);
        }
    });
}

// Returns the index where the entry ends up, or -1 if the song refused it and nothing changed. The
// target names the entry to insert before, counted before the move; a target at or past the end
// appends.
int PatchPersistence::moveEntry (RefPatchList& song, int from, int to)
{
    const int n = song.size();
    const auto name = song.getName (from);

    // The entry goes in first, so a name that cannot be placed again is
    // never taken out.
    if (to < n)
    {
        if (! song.insertAt (name, to))
            return -1;

        // Inserting ahead of the old entry pushes that one up by one. Moving 3 to 1 leaves the old
        // entry at 4, and the result is 1. Moving 1 to 3 removes index 1, which pulls the new
        // entry down to 2.
        song.removeAt (to < from ? from + 1 : from);
        return to < from ? to : to - 1;
    }

    song.add (name, false);

    // An unchanged size is how a refused append shows, so the old entry is left where it is.
    if (song.size() == n)
        return -1;

    song.removeAt (from);
    return n - 1;
}

void PatchPersistence::insertIntoSongAt (RefPatchList* song, const juce::String& patchName, int position,
                                         IPatchPersistenceClient* client, bool showCallerWhenEmpty)
{
    if (song != nullptr)
    {
        // The size before the insertion is kept, because the branches below must still know
        // whether the song was empty.
        const int n = song->size();

        if (position <= n)
        {
            // An empty song has no entry to insert before: the name is appended.
            const bool inserted = n == 0 ? song->add (patchName, false) == 0
                                         : song->insertAt (patchName, position);
            setCurrentList (songListType, client);

            if (n > 0)
            {
                forEachClientOnSong (*song, [&] (IPatchPersistenceClient& c, ClientData& data)
                {
                    // Clients at or after the new entry move up to stay on their own: after an
                    // insertion at 2, a client on 2 goes to 3 and one on 1 stays. If the insertion
                    // was refused no index changes, but the clients are still sent to their entry.
                    if (inserted && data.setPatchIndex >= position)
                        ++data.setPatchIndex;

                    storeClientData (&c, data);
                    c.gotoListPatch (data.setPatchIndex, songListType);
                });
            }
            else if (showCallerWhenEmpty && client != nullptr)
            {
                client->gotoListPatch (position, songListType);
            }

            saveUserLists();
        }
    }

    // These notifications go out even if there was no song or the position was past its end.
    if (client != nullptr)
        client->currentListChanged();

    notifySongsChanged();
}

void PatchPersistence::insertIntoSong (int songIndex, const juce::String& patchName, int position,
                                       IPatchPersistenceClient* client)
{
    // An index out of range gives null, which insertIntoSongAt accepts. The caller isn't sent to
    // the first entry of a song that was empty, unlike in insertIntoClientSong.
    insertIntoSongAt (userLists[songIndex], patchName, position, client, false);
}

void PatchPersistence::insertIntoClientSong (const juce::String& patchName, int position, IPatchPersistenceClient* client)
{
    insertIntoSongAt (getClientSong (client), patchName, position, client, true);
}

void PatchPersistence::moveOtherClientsWithEntry (RefPatchList& song, int from, int moved, IPatchPersistenceClient* client)
{
    forEachClientOnSong (song, [&] (IPatchPersistenceClient& c, ClientData& data)
    {
        // The caller is skipped because moveClientSongEntry updates and shows its record itself,
        // after the others. With a null client nobody is skipped.
        if (&c == client)
            return;

        data.setPatchIndex = indexAfterMove (data.setPatchIndex, from, moved);
        storeClientData (&c, data);
        c.gotoListPatch (data.setPatchIndex, songListType);
    });
}

void PatchPersistence::moveSongEntry (int songIndex, int from, int to, IPatchPersistenceClient* client)
{
    auto* song = userLists[songIndex];

    if (song == nullptr)
        return;

    // Moving an entry onto itself or from outside the song is ignored, but the notification at the
    // end still goes out.
    if (from >= 0 && to >= 0 && to != from && from < song->size())
    {
        const int moved = moveEntry (*song, from, to);

        if (moved >= 0)
            moveOtherClientsWithEntry (*song, from, moved, client);

        saveUserLists();
    }

    notifyCurrentListChanged();
}

void PatchPersistence::moveClientSongEntry (int from, int to, IPatchPersistenceClient* client)
{
    auto* song = getClientSong (client);

    if (song == nullptr)
        return;

    if (from >= 0 && to >= 0 && to != from && from < song->size())
    {
        const int moved = moveEntry (*song, from, to);

        if (moved >= 0)
        {
            moveOtherClientsWithEntry (*song, from, moved, client);

            auto data = getClientData (client);
            // The caller follows its entry by the same rule as the others. When entry 1 is moved
            // to target 3 it lands on 2, so a caller on 1 goes to 2 and a caller on 2 goes to 1.
            data.setPatchIndex = indexAfterMove (data.setPatchIndex, from, moved);
            storeClientData (client, data);
            saveUserLists();
            client->gotoListPatch (data.setPatchIndex, songListType);
        }
    }

    notifyCurrentListChanged();
}

void PatchPersistence::appendToSong (int songIndex, const juce::String& patchName)
{
    auto* song = userLists[songIndex];

    if (song == nullptr)
        return;

    // An append shifts no existing entry, so no client's record needs changing.
    song->add (patchName, false);
    saveUserLists();
    notifySongsChanged();
}

void PatchPersistence::appendToClientSong (const juce::String& patchName, IPatchPersistenceClient* client)
{
    auto* song = getClientSong (client);

    if (song == nullptr)
        return;

    // This must be read before the append. Only the first entry of an empty song sends the caller
    // to it; otherwise the caller stays where it was.
    const bool wasEmpty = song->size() == 0;
    song->add (patchName, false);
    setCurrentList (songListType, client);

    if (wasEmpty)
        client->gotoListPatch (0, songListType);

    saveUserLists();
    notifySongsChanged();
}

juce::String PatchPersistence::removeClientSongEntry (int index, IPatchPersistenceClient* client)
{
    // Another client playing this very entry keeps it.
    if (countClientsOnSameEntry (client) != 0)
        return {};

    auto* song = getClientSong (client);

    if (song == nullptr || ! juce::isPositiveAndBelow (index, song->size()))
        return {};

    // The name is copied before the entry goes, as it is the return value. An empty string tells
    // the caller that nothing was removed.
    const auto name = song->getName (index);
    song->removeAt (index);

    // With one entry or none left the caller leaves the song, and the others
    // are not told; their records still follow their entries.
    const bool leavingSong = song->size() <= 1;

    // Clients after the removed entry stay on theirs; one on the removed
    // entry moves to the entry before it.
    forEachClientOnSong (*song, [&] (IPatchPersistenceClient& c, ClientData& data)
    {
        // After entry 2 is removed, clients on 2 and 3 go to 1 and 2. When entry 0 is removed, a
        // client on it keeps index 0, which now holds the next entry, and the index can't become
        // negative.
        if (data.setPatchIndex > index || (data.setPatchIndex == index && index > 0))
        {
            --data.setPatchIndex;
            storeClientData (&c, data);

            if (! leavingSong)
                c.gotoListPatch (data.setPatchIndex, songListType);
        }
    });

    if (leavingSong)
    {
        // The records have been corrected by now, so the start list is chosen with the caller's
        // position already matching the shortened song.
        const int type = selectStartList (client);
        client->gotoListPatch (getClientPatchIndex (type, client), type);
    }

    notifySongsChanged();
    saveUserLists();
    return name;
}
