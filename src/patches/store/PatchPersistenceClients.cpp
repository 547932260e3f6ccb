// The store's side of its clients: their records, the remembered selection
// and the notifications.
#include "PatchPersistence.h"

namespace
{
    // Songs and libraries are sets of lists, so an entry there needs the set's number as well as
    // its position; the counting methods below compare sets only for these two types.
    bool usesSetIndex (int type)    { return type == songListType || type == libraryListType; }

    /** The position of the k-th "patch" child, or null. */
    const juce::XmlElement* nthPatch (const juce::XmlElement& list, int k)
    {
        // n moves on only for a "patch" child, because && tests the tag first. With patch, group,
        // patch, k = 1 gives the third child. A k that is negative or too large ends in null.
        int n = 0;

        for (auto* child : list.getChildIterator())
            if (child->getTagName().equalsIgnoreCase ("patch") && n++ == k)
                return child;

        return nullptr;
    }
}

const juce::StringArray& PatchPersistence::getTemplatePatchNames()
{
    static const juce::StringArray names { "Hardware Synth", "Notation", "No Sound" };
    return names;
}

//==============================================================================
void PatchPersistence::addClient (IPatchPersistenceClient* client)
{
    if (client == nullptr || clients.contains (client))
        return;

    // A new client starts at the shared remembered selection. The check above keeps a second call
    // from overwriting the record of a client that has moved on since.
    clients.set (client, getLastSelection());

    if (clients.size() == 1)
        activeClient = client;
}

void PatchPersistence::removeClient (IPatchPersistenceClient* client)
{
    clients.remove (client);

    if (client == activeClient)
    {
        // The pointer must not stay on a client that has left. The first client the map's iterator
        // yields takes over, which need not be the oldest; when none is left, it stays null.
        activeClient = nullptr;
        juce::HashMap<IPatchPersistenceClient*, ClientData>::Iterator it (clients);

        if (it.next())
            activeClient = it.getKey();
    }
}

bool PatchPersistence::isActiveClient (IPatchPersistenceClient* client) const
{
    return active && client == activeClient;
}

ClientData PatchPersistence::getClientData (IPatchPersistenceClient* client) const
{
    // A null or unknown client gets a default record, so the getters built on this one need no
    // check of their own.
    return clients.contains (client) ? clients[client] : ClientData();
}

int PatchPersistence::getClientListType (IPatchPersistenceClient* client) const    { return getClientData (client).listType; }
int PatchPersistence::getClientSetIndex (IPatchPersistenceClient* client) const    { return getClientData (client).setIndex; }

RefPatchList* PatchPersistence::getClientSong (IPatchPersistenceClient* client) const
{
    // The list type is not looked at. Library lists use the same setIndex, so the answer is the
    // client's song only while its type is songListType.
    return userLists[getClientSetIndex (client)];
}

int PatchPersistence::getClientValue (IPatchPersistenceClient* client) const
{
    auto data = getClientData (client);
    return data.getIndexFor (data.listType);
}

int PatchPersistence::getClientPatchIndex (int listType, IPatchPersistenceClient* client) const
{
    return getClientData (client).getIndexFor (listType);
}

void PatchPersistence::setClientData (IPatchPersistenceClient* client, const PatchSelection& selection)
{
    // The change starts from a copy of the whole record, so the places in the other lists survive.
    // A client at favorites 4 that selects factory patch 7 gets factoryIndex 7 and keeps
    // favoriteIndex 4 for its return.
    auto data = getClientData (client);
    data.listType = selection.type;

    switch (selection.type)
    {
        case factoryListType:           data.factoryIndex = selection.index; break;
        case masterListType:            data.masterIndex = selection.index; break;
        case favoritesListType:         data.favoriteIndex = selection.index; break;
        case favoriteHardwareListType:  data.favoriteHardwareIndex = selection.index; break;
        case rk4ListType:               data.rk4Index = selection.index; break;
        case songListType:
        case libraryListType:
            data.setPatchIndex = selection.index;
            data.setIndex = selection.setIndex;
            break;
        default: break;
    }

    if (client != nullptr)
        clients.set (client, data);

    // A null client has no record but still changes the remembered selection. That selection is
    // shared: the latest call wins, whichever client made it, and addClient hands it to the next
    // newcomer.
    writeLastSelection (selection);
}

void PatchPersistence::setCurrentList (int listType, IPatchPersistenceClient* client)
{
    auto data = getClientData (client);
    data.listType = listType;
    lastList = listType;

    if (client != nullptr)
    {
        // The record is stored before the call, so a client that asks for its list type from
        // inside currentListChanged gets the new one.
        clients.set (client, data);
        client->currentListChanged();
    }

    settingsFile().setValue ("CurrentList", listType);
    saveSettingsFile();
}

void PatchPersistence::selectPatch (int listType, int index, IPatchPersistenceClient* client, bool notify)
{
    if (client == nullptr)
        return;

    PatchSelection selection;
    selection.type = listType;
    selection.index = index;

    // The index counts inside the client's present song or library, so the set is carried over;
    // otherwise setClientData would replace it with the one a new PatchSelection starts with. With
    // set 2 and index 3 the record becomes setIndex 2, setPatchIndex 3.
    if (listType == songListType || listType == libraryListType)
        selection.setIndex = getClientSetIndex (client);

    setClientData (client, selection);

    if (notify)
    {
        client->currentListChanged();
        client->gotoListPatch (index, listType);
    }
}

void PatchPersistence::ensureClientList (IPatchPersistenceClient* client)
{
    auto* list = getClientList (client);

    if (list == nullptr || list->size() == 0)
        selectStartList (client);

    // Type and index are read only here, because selectStartList may just have switched the list.
    // The index is then the one the client last had in that list.
    if (client != nullptr)
        client->gotoListPatch (getClientValue (client), getClientListType (client));
}

int PatchPersistence::selectStartList (IPatchPersistenceClient* client)
{
    const int type = favoritesList->size() > 0 ? favoritesListType : factoryListType;
    setCurrentList (type, client);
    return type;
}

int PatchPersistence::countClientsOnSameEntry (IPatchPersistenceClient* client) const
{
    const auto own = getClientData (client);
    int count = 0;

    for (juce::HashMap<IPatchPersistenceClient*, ClientData>::Iterator it (clients); it.next();)
    {
        const auto& other = it.getValue();

        // The asking client is skipped, so 0 means that no other one matched. In songs and
        // libraries the set counts too: entry 4 of set 1 and entry 4 of set 2 are different
        // entries.
        if (it.getKey() != client && other.listType == own.listType && other.setPatchIndex == own.setPatchIndex
            && (! usesSetIndex (own.listType) || other.setIndex == own.setIndex))
            ++count;
    }

    return count;
}

int PatchPersistence::countClientsOnSameList (IPatchPersistenceClient* client) const
{
    const auto own = getClientData (client);
    int count = 0;

    for (juce::HashMap<IPatchPersistenceClient*, ClientData>::Iterator it (clients); it.next();)
    {
        const auto& other = it.getValue();

        if (it.getKey() != client && other.listType == own.listType
            && (! usesSetIndex (own.listType) || other.setIndex == own.setIndex))
            ++count;
    }

    return count;
}

int PatchPersistence::countClientsWithName (const juce::String& name, IPatchPersistenceClient* client) const
{
    int count = 0;

    for (juce::HashMap<IPatchPersistenceClient*, ClientData>::Iterator it (clients); it.next();)
        if (it.getKey() != client && it.getValue().name == name)
            ++count;

    return count;
}

int PatchPersistence::countClientsSharingName (IPatchPersistenceClient* client) const
{
    return countClientsWithName (getClientData (client).name, client);
}

ClientData PatchPersistence::getLastSelection() const
{
    // lastSet is the number of the song or library and lastSetIndex the position inside it, so
    // they go to setIndex and setPatchIndex. The name stays at its default.
    ClientData data;
    data.listType = lastList;
    data.setIndex = lastSet;
    data.setPatchIndex = lastSetIndex;
    data.favoriteIndex = lastFavorite;
    data.favoriteHardwareIndex = lastFavoriteHardware;
    data.factoryIndex = lastFactory;
    data.rk4Index = lastRk4;
    data.masterIndex = lastMaster;
    return data;
}

//==============================================================================
void PatchPersistence::readLastSelection()
{
    auto& file = settingsFile();
    lastMaster = file.getIntValue ("LastSelectedMaster", 0);
    lastFavorite = file.getIntValue ("LastSelectedFavorite", 0);
    lastFavoriteHardware = file.getIntValue ("LastSelectedFavoriteHardware", 0);
    lastSetIndex = file.getIntValue ("LastSelectedSetIndex", 0);
    lastSet = file.getIntValue ("LastSelectedSet", 0);
    lastRk4 = file.getIntValue ("LastSelectedRk4", 0);
    lastFactory = file.getIntValue ("LastSelectedFactory", 0);
    lastList = file.getIntValue ("LastSelectedList", 0);

    // A selection left on one of the factory list's template patches is
    // moved to something that plays.
    if (lastList != factoryListType && ! (lastList == libraryListType && lastSet == 0))
        return;

    std::unique_ptr<juce::XmlElement> parsedFactory, parsedLibraries;
    auto* factory = readKey ("factoryPatchList", parsedFactory);

    if (factory == nullptr)
        return;

    // A reference, so the fallback at the end corrects the member that was checked: lastFactory
    // for the factory list, lastSetIndex for library 0, whose positions are looked up in the same
    // factory list.
    auto& remembered = lastList == factoryListType ? lastFactory : lastSetIndex;
    auto* selected = nthPatch (*factory, remembered);

    if (selected == nullptr || ! PatchPersistence::getTemplatePatchNames().contains (selected->getStringAttribute ("name")))
        return;

    if (auto* libraries = readKey ("LibraryLists", parsedLibraries))
    {
        // n counts RefPatchList children only, since it becomes lastSet. The list searched for
        // here is the first choice; when it is found, its first entry is taken and the search
        // below is not reached.
        int n = 0;

        for (auto* child : libraries->getChildIterator())
        {
            if (! child->getTagName().equalsIgnoreCase ("RefPatchList"))
                continue;

            if (child->getStringAttribute ("listname") == "RerarUrozavEdo Combis")
            {
                lastList = libraryListType;
                lastSet = n;
                lastSetIndex = 0;
                return;
            }

            ++n;
        }
    }

    // Otherwise the first factory patch that is not a template is taken. With Hardware Synth,
    // Notation, No Sound and then another patch, position reaches 3. When there are only
    // templates, the selection stays as it was.
    int position = 0;

    for (auto* child : factory->getChildIterator())
    {
        if (! child->getTagName().equalsIgnoreCase ("patch"))
            continue;

        if (! PatchPersistence::getTemplatePatchNames().contains (child->getStringAttribute ("name")))
        {
            remembered = position;
            return;
        }

        ++position;
    }
}

void PatchPersistence::writeLastSelection (const PatchSelection& selection)
{
    auto& file = settingsFile();
    // Just the keys of the selected type are rewritten, so the file keeps the last places in the
    // other lists. A type without a case below saves its type but no index.
    lastList = selection.type;

    switch (selection.type)
    {
        case factoryListType:           lastFactory = selection.index;          file.setValue ("LastSelectedFactory", lastFactory); break;
        case masterListType:            lastMaster = selection.index;           file.setValue ("LastSelectedMaster", lastMaster); break;
        case favoritesListType:         lastFavorite = selection.index;         file.setValue ("LastSelectedFavorite", lastFavorite); break;
        case favoriteHardwareListType:  lastFavoriteHardware = selection.index; file.setValue ("LastSelectedFavoriteHardware", lastFavoriteHardware); break;
        case rk4ListType:               lastRk4 = selection.index;              file.setValue ("LastSelectedRk4", lastRk4); break;
        case songListType:
        case libraryListType:
            lastSetIndex = selection.index;
            lastSet = selection.setIndex;
            file.setValue ("LastSelectedSet", lastSet);
            file.setValue ("LastSelectedSetIndex", lastSetIndex);
            break;
        default: break;
    }

    file.setValue ("LastSelectedList", selection.type);
    saveSettingsFile();
}

//==============================================================================
void PatchPersistence::forEachClient (const std::function<void (IPatchPersistenceClient&)>& call)
{
    // A call may add or remove clients, which must not happen under a running map iterator, so the
    // keys are copied first. The contains test then keeps a client removed by an earlier call from
    // being reached through a dead pointer. Clients added meanwhile are not called in this round.
    juce::Array<IPatchPersistenceClient*> snapshot;

    for (juce::HashMap<IPatchPersistenceClient*, ClientData>::Iterator it (clients); it.next();)
        snapshot.add (it.getKey());

    for (auto* client : snapshot)
        if (clients.contains (client))
            call (*client);
}

void PatchPersistence::notifyActiveUpdate()
{
    forEachClient ([this] (auto& c) { c.activeUpdate (&c == activeClient); });
}

// Inside a batch these wait for its end, and go out once.
void PatchPersistence::notifyCurrentListChanged()   { if (! holdNotice (noticeCurrentList))  forEachClient ([] (auto& c) { c.currentListChanged(); }); }
void PatchPersistence::notifyPatchesAdded()         { if (! holdNotice (noticePatchesAdded)) forEachClient ([] (auto& c) { c.patchesAdded(); }); }
void PatchPersistence::notifyFavoritesChanged()     { if (! holdNotice (noticeFavorites))    forEachClient ([] (auto& c) { c.favoritesChanged(); }); }
void PatchPersistence::notifyHardwareListChanged()  { if (! holdNotice (noticeHardwareList)) forEachClient ([] (auto& c) { c.hardwareListChanged(); }); }
void PatchPersistence::notifySongsChanged()         { if (! holdNotice (noticeSongs))        forEachClient ([] (auto& c) { c.songsChanged(); }); }

// These four go out at once, even inside a batch. The arguments may be captured by reference
// because forEachClient makes its calls before it returns.
void PatchPersistence::notifySongRemoved (const juce::String& song)     { forEachClient ([&] (auto& c) { c.songRemoved (song); }); }
void PatchPersistence::notifyPatchStored (Patch* patch)                 { forEachClient ([=] (auto& c) { c.patchStored (patch); }); }
void PatchPersistence::notifyPatchDeleted (const juce::String& name)    { forEachClient ([&] (auto& c) { c.patchDeleted (name); }); }
void PatchPersistence::notifySettingsChanged()                          { forEachClient ([] (auto& c) { c.settingsChanged(); }); }
