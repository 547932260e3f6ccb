#pragma once

#include "support/ChannelStandIns.h"
#include "support/KVTestFixture.h"
#include "support/RecordingPlayModel.h"
#include "support/ScriptedPresenter.h"

#include "PatchStoreTestSupport.h"

#include "base/AppSettings.h"
#include "patches/record/Patch.h"
#include "patches/record/PatchMixerState.h"
#include "patches/store/PatchPersistence.h"

/** The play model's part in imports, done as the play model does it: each
    imported patch goes to the store's addOrUpdatePatch, and the plug-in
    flags are refreshed from the settings. It registers as the store's client
    and notes whether every call reached it on the message thread.
*/
class StorePlayModel : public RecordingPlayModel
{
public:
    StorePlayModel()    { storeClient = this; }

    bool loadImportedList (Patch* patch, bool isLast, bool isLibrary) override
    {
        juce::ignoreUnused (isLibrary);
        noteThread();

        auto& store = *PatchPersistence::getInstance();
        patch->initDisplayedName();
        const bool created = store.addOrUpdatePatch (*patch, false, true);

        if (isLast && store.hasAtMostOneClient())
            store.saveMasterList (false);

        ++importCalls;
        return created;
    }

    void refreshPluginList() override
    {
        noteThread();
        PatchPersistence::getInstance()->markPluginAvailability (*AppSettings::getInstance());
    }

    void activeUpdate (bool) override                   {}
    void songCreated (const juce::String&) override     {}
    void songRemoved (const juce::String&) override     {}
    void songsChanged() override                        {}
    void currentListChanged() override                  { noteThread(); }
    void patchesAdded() override                        { noteThread(); }
    void favoritesChanged() override                    { noteThread(); }
    void hardwareListChanged() override                 {}
    void gotoListPatch (int, int) override              {}
    void changePatch (int, int, bool) override          {}
    void patchStored (Patch*) override                  {}
    void patchDeleted (const juce::String&) override    {}
    void settingsChanged() override                     {}

    int importCalls = 0;
    bool allOnMessageThread = true;

private:
    void noteThread()
    {
        allOnMessageThread = allOnMessageThread && juce::MessageManager::getInstance()->isThisTheMessageThread();
    }
};

/** Shows the context's messages by writing them down. */
struct RecordingMessageService : public KVMessageService
{
    juce::Component* getDialogParent() override     { return nullptr; }

    void showMessage (const juce::String& title, const juce::String& text, const juce::String& button) override
    {
        messages.add (title + " | " + text + " | " + button);
    }

    juce::StringArray messages;
};

/** A context with the real settings object and the store-backed play model. */
struct ImportContext : public BareContext
{
    explicit ImportContext (PlayModel& model) : playModel (model) {}

    AppSettings* getAppSettings() override      { return AppSettings::getInstance(); }
    PlayModel* getPlayModel() override          { return &playModel; }
    IPlayModel* getPlayModelInterface() override { return &playModel; }

    PlayModel& playModel;
};

/** One patch of a fixture file. */
struct PatchSpec
{
    PatchSpec (juce::String n, juce::String shown = {}, int slot = -1,
               int withPluginIn = -1, juce::String plugin = {}, juce::String pluginState = {})
        : name (n), displayedName (shown), slotNumber (slot),
          pluginSlot (withPluginIn), pluginName (plugin), state (pluginState) {}

    juce::String name, displayedName;
    int slotNumber = -1;

    // A slot type and the plug-in it names, with a state embedded when given.
    int pluginSlot = -1;
    juce::String pluginName;
    juce::String state;
};

class PatchFileTest : public KVTestFixture
{
protected:
    void SetUp() override
    {
        KVTestFixture::SetUp();
        startUp();
    }

    void TearDown() override
    {
        PatchPersistence::deleteInstance();
        KVTestFixture::TearDown();
    }

    static PatchPersistence& store()    { return *PatchPersistence::getInstance(); }

    /** The store as the play model loads it at start, with the play model registered. */
    void startUp()
    {
        store().addClient (&playModel);
        loadStoreAsAtStart (store());
    }

    /** Drops the store and the settings object and starts again from the files. */
    void restart()
    {
        PatchPersistence::deleteInstance();
        AppSettings::deleteInstance();
        startUp();
    }

    static juce::PluginDescription pluginNamed (const juce::String& name)
    {
        juce::PluginDescription description;
        description.name = name;
        description.pluginFormatName = "VST3";
        description.fileOrIdentifier = "/nowhere/" + name + ".vst3";
        return description;
    }

    static std::unique_ptr<Patch> makePatch (const PatchSpec& spec)
    {
        auto patch = std::make_unique<Patch>();
        patch->setStateFileBaseName (spec.name);
        patch->setDisplayedName (spec.displayedName);
        patch->setSlotNumber (spec.slotNumber);

        if (spec.pluginSlot >= 0)
        {
            auto plugin = pluginNamed (spec.pluginName);
            patch->setSoundSlotPlugin (spec.pluginSlot, &plugin);

            if (spec.state.isNotEmpty())
                patch->setSoundSlotState (spec.pluginSlot, juce::MemoryBlock (spec.state.toRawUTF8(), spec.state.getNumBytesAsUTF8()));
        }

        return patch;
    }

    /** A stored user patch, named in that slot of "User Patches" (none for -1). */
    static void addUserPatch (const juce::String& name, int slot, bool save = true)
    {
        auto patch = makePatch ({ name, {}, slot });
        store().addOrUpdatePatch (*patch, false, save);
    }

    /** The user slots' names, up to the last used one. */
    static juce::StringArray userSlots()
    {
        auto& list = store().getFavoritesList();
        juce::StringArray names;

        for (int slot = 0; slot < list.getSlotEntryCount(); ++slot)
            names.add (list.getSlotName (slot));

        while (! names.isEmpty() && names[names.size() - 1].isEmpty())
            names.remove (names.size() - 1);

        return names;
    }

    /** The properties file of a patch file, after its four header bytes. */
    static juce::String propertiesText (const juce::StringArray& values)
    {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n" + values.joinIntoString ("\n")
             + "\n</PROPERTIES>\n";
    }

    static juce::String patchListValue (const std::vector<PatchSpec>& patches)
    {
        juce::XmlElement list ("patchlist");

        for (auto& spec : patches)
            list.addChildElement (makePatch (spec)->writeToXml (false, true).release());

        return "<VALUE name=\"masterPatchList\">" + list.toString (juce::XmlElement::TextFormat().withoutHeader()) + "</VALUE>";
    }

    static void writeFile (const juce::File& file, const void* header, size_t headerSize, const juce::String& rest)
    {
        file.getParentDirectory().createDirectory();
        juce::MemoryBlock bytes (header, headerSize);
        bytes.append (rest.toRawUTF8(), rest.getNumBytesAsUTF8());
        ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
    }

    /** A patch file of the given patches. */
    static juce::File writePatchFile (const juce::File& file, const std::vector<PatchSpec>& patches)
    {
        writeFile (file, "QKV\0", 4, propertiesText ({ patchListValue (patches),
                                                       "<VALUE name=\"KorvellineVersion\" val=\"1.1.29\"/>" }));
        return file;
    }

    /** Every file below the user settings folder's "PluginState". */
    juce::Array<juce::File> stateFiles() const
    {
        return userFolder().getChildFile ("PluginState").findChildFiles (juce::File::findFiles, true);
    }

    ScriptedPresenter presenter;
    StorePlayModel playModel;
    ImportContext context { playModel };
};
