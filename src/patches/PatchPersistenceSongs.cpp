// The store's songs and libraries: finding, creating, filling, editing and
// removing them, and the clients' positions inside them.
#include "PatchPersistence.h"

#include "app/KVClock.h"
#include "patches/Patch.h"

#include <atomic>

namespace
{
    // isBuiltInListName compares against these without regard to case, so "master list" is
    // reserved as well, and neither createUserList nor createLibrary makes a list under such a
    // name.
    const juce::StringArray builtInListNames { "Master List", "Factory List", "Favorites List",
                                               "Favorite Hardware List", "RK-4 Patches" };

    // Matches the exact name, case included, and gives the first hit; the array keeps ownership of
    // the list returned.
    RefPatchList* findByName (const juce::OwnedArray<RefPatchList>& lists, const juce::String& name)
    {
        for (auto* list : lists)
            if (list->getListName() == name)
                return list;

        return nullptr;
    }

    juce::uint64 mix64 (juce::uint64 z) noexcept
    {
        // The arithmetic wraps modulo 2^64, and each of the three steps can be inverted, so
        // different inputs always give different outputs.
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
        // Seeded once, on the first call; later draws only advance it.
        static std::atomic<juce::uint64> counter { mix64 ((juce::uint64) juce::Time::getHighResolutionTicks()) };
        constexpr juce::uint64 step = 0x9e3779b97f4a7c15ULL;

        // fetch_add returns the value before the addition, so step is added again to get the value
        // this draw moved to; threads drawing at once each get their own.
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
    // Cuts an earlier copy suffix so that suffixes don't pile up: "Piano copy 1a2b" becomes "Piano
    // copy " plus the new number. A name that begins with " copy " has cut 0 and is kept whole.
    const int cut = name.indexOf (" copy ");
    const auto base = cut > 0 ? name.substring (0, cut) : name;
    return base + " copy " + number;
}

RefPatchList* PatchPersistence::findUserList (const juce::String& name) const  { return findByName (userLists, name); }
RefPatchList* PatchPersistence::findLibrary (const juce::String& name) const   { return findByName (libraryLists, name); }

//==============================================================================
RefPatchList* PatchPersistence::createUserList (const juce::String& name)
{
    if (isBuiltInListName (name))
        return nullptr;

    // A taken name also gives null, as a reserved one does, but the lists are still saved.
    if (findUserList (name) != nullptr)
    {
        saveUserLists();
        return nullptr;
    }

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

    // Stays null when the library exists already; the save below happens in both cases.
    RefPatchList* library = nullptr;

    if (findLibrary (name) == nullptr)
    {
        library = libraryLists.add (new RefPatchList (this));
        library->setListName (name);
    }

    saveLibraryLists();
    return library;
}
