#pragma once

#include "support/ChannelStandIns.h"
#include "support/KVTestFixture.h"
#include "support/RecordingPlayModel.h"
#include "support/StorePlayModel.h"
#include "support/ScriptedPresenter.h"

#include "PatchStoreTestSupport.h"

#include "base/AppSettings.h"
#include "patches/record/Patch.h"
#include "patches/record/PatchMixerState.h"
#include "patches/store/PatchPersistence.h"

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
