// The hardware slot list: every slot's patch, its displayed names, the
// comma-separated patch files, the settings backup taken before the list is
// rebuilt, and the patch libraries installed from the settings folders.
#include "PlayModel.h"

#include "base/AppSettings.h"
#include "device/models/GuitarStatus.h"
#include "base/KVContext.h"
#include "patches/record/Patch.h"
#include "patches/files/PatchExporter.h"
#include "patches/files/PatchImporter.h"
#include "patches/store/PatchPersistence.h"
#include "patches/lists/SlottedRefPatchList.h"

namespace
{
    const juce::Colour green (0xff008000);
    const char* const backupName = "KorvellineRK4Backup";
    const char* const factoryLibrary = "Factory Patches";

    // Slots 0 to 127 are the poly programs of bank 0. The slots above are the mono programs of
    // bank 1 and count from 1 again.
    constexpr int lastPolySlot = 127;
}

//==============================================================================
juce::String PlayModel::programSlotName (int slot)
{
    // Slot 0 gives "Program 001, Bank 0", slot 127 "Program 128, Bank 0" and slot 128 "Program
    // 001, Bank 1". fillHardwareSlots() finds patches by this text and uses it as their state
    // file's base name, so another format would no longer match what is already stored.
    const bool mono = slot > lastPolySlot;
    return "Program " + juce::String (mono ? slot - lastPolySlot : slot + 1).paddedLeft ('0', 3)
             + ", Bank " + juce::String (mono ? 1 : 0);
}

// The displayed counterpart of programSlotName(), without padding or bank: slot 4 reads "Poly
// Program 5", slot 130 "Mono Program 3".
juce::String PlayModel::programNameText (int slot)
{
    return slot > lastPolySlot ? "Mono Program " + juce::String (slot - lastPolySlot)
                               : "Poly Program " + juce::String (slot + 1);
}

//==============================================================================
void PlayModel::fillHardwareSlots()
{
    if (persistence_ == nullptr)
        return;

    auto& store = *persistence_;
    auto& slots = store.getRk4List();
    bool changed = false;

    // One save of the list and of the settings file for the whole pass.
    {
        PatchPersistence::ScopedBatch batch (store);

        for (int slot = 0; slot < slots.getSlotCount(); ++slot)
        {
            const auto name = programSlotName (slot);
            auto* patch = store.findPatch (name);

            // No patch has the slot's standard name, so whatever the hardware list holds for this
            // slot counts. A slot with a patch under another name is thus not replaced by a
            // default.
            if (patch == nullptr)
                patch = store.getPatch (slot, rk4ListType, getStoreClient());

            if (patch != nullptr)
            {
                // An existing patch keeps its sounds and names; this pass brings its property list
                // and slot number up to date.
                patch->buildPropertyList();
                patch->setSlotNumber (slot);
                continue;
            }

            // A list that lacks its first slot is rebuilt whole; the settings are kept first.
            if (slot == 0)
            {
                AppSettings::getInstance()->saveSettingsBackup (backupName);
                slots.clear();
            }

            auto fresh = std::make_unique<Patch>();
            fresh->buildPropertyList();
            fresh->setSlotNumber (slot);
            fresh->createDefaultPatch (slot);
            fresh->setStateFileBaseName (name);
            fresh->setDisplayedName (programNameText (slot));

            // A result of 0 or more means the master list has taken the pointer, so ownership is
            // given up here. On a negative result the new patch is deleted at the end of this
            // round, while its name still goes into the slot list below.
            if (store.getMasterPatches().addIfNew (fresh.get()) >= 0)
                fresh.release();

            // If the list refuses the name for its own slot, the first free slot takes it. With no
            // free slot the name stays out of the list.
            if (! slots.putNames (name, slot, false))
                if (const int free = slots.firstFreeSlot(); free >= 0)
                    slots.putNames (name, free, false);

            changed = true;
        }

        // A pass that found a patch for each slot skips these saves.
        if (changed)
        {
            store.saveRk4List();
            store.rebuildRefList (store.getMasterPatches(), store.getMasterList(), true);

            // While a second client uses the store, the master list is not written from here. The
            // reset and renaming methods below keep to the same rule.
            if (store.hasAtMostOneClient())
                store.saveMasterList (false);
        }
    }

    // Runs after the batch scope has closed, whether or not a slot was rebuilt.
    store.initDisplayedNames();
}

// The patch object is changed in place, so pointers to it stay valid. A slot without a patch is
// left as it is, though the master list may still be saved.
void PlayModel::resetHardwareSlotToDefault (int slot)
{
    if (persistence_ == nullptr)
        return;

    if (auto* patch = persistence_->getPatchInHardwareSlot (slot))
    {
        patch->buildPropertyList();
        patch->createDefaultPatch (slot);
        patch->setDisplayedName (programNameText (slot));
        patch->setStateFileBaseName (programSlotName (slot));
    }

    if (persistence_->hasAtMostOneClient())
        persistence_->saveMasterList (false);
}

void PlayModel::clearHardwareDisplayedNames()
{
    // An empty template has no "[n]" to replace, so each patch in a slot ends up with an empty
    // displayed name, and that is saved too.
    applyDisplayedNameTemplate ({});
}

// Each "[n]" becomes the slot number counted from 1: "Live [n]" names slot 0 "Live 1" and slot 128
// "Live 129". The count runs on through the mono slots, unlike in programNameText(). A template
// without "[n]" gives all patches the same name. The result is true even without a store.
bool PlayModel::applyDisplayedNameTemplate (const juce::String& nameTemplate)
{
    if (persistence_ == nullptr)
        return true;

    const int count = persistence_->getRk4List().getSlotCount();

    for (int slot = 0; slot < count; ++slot)
    {
        if (auto* patch = persistence_->getPatchInHardwareSlot (slot))
        {
            patch->buildPropertyList();
            patch->setDisplayedName (nameTemplate.replace ("[n]", juce::String (slot + 1)));
        }
    }

    if (persistence_->hasAtMostOneClient())
        persistence_->saveMasterList (false);

    return true;
}

//==============================================================================
void PlayModel::exportPatches()
{
    if (persistence_ == nullptr)
        return;

    // The property values of the patches in the slots are refreshed before the export call, so
    // that it does not start from stale ones.
    for (int slot = 0; slot < PatchPersistence::hardwareSlotCount; ++slot)
    {
        if (auto* patch = persistence_->getPatchInHardwareSlot (slot))
        {
            patch->buildPropertyList();
            patch->refreshPropertyValues();
        }
    }

    juce::String message;
    persistence_->exportHardwarePatchesCsv (message, {});

    if (message.isNotEmpty() && context_ != nullptr)
        context_->showAlert (message, "Patch Export", "Ok", "closeAlert", green);
}

// An empty path is passed on as an empty juce::File. A relative path is refused without a message
// before a juce::File is built from it, as that constructor expects an absolute one. The result is
// what the store reports, while any message it fills in is shown for success and failure alike.
bool PlayModel::importPatchesFromCsv (const juce::String& path)
{
    if (guitarStatus_ == nullptr || ! guitarStatus_->isControllerAndReceiverConnected())
    {
        if (context_ != nullptr)
            context_->setStatusText ("Can't import CSV files if a Controller is not detected");

        return false;
    }

    // A dropped file comes with its full path; anything else names no file.
    if (persistence_ == nullptr || (path.isNotEmpty() && ! juce::File::isAbsolutePath (path)))
        return false;

    juce::String message;
    const bool imported = persistence_->importHardwarePatchesCsv (message, path.isEmpty() ? juce::File() : juce::File (path));

    if (message.isNotEmpty() && context_ != nullptr)
        context_->showAlert (message, "Patch Import", "Ok", "closeAlert", green);

    return imported;
}

void PlayModel::restoreRk4PatchBackup (const juce::String& name)
{
    // An empty name picks the backup that fillHardwareSlots() saves just before it clears the
    // list.
    AppSettings::getInstance()->restoreSettingsBackup (name.isEmpty() ? juce::String (backupName) : name);
}

//==============================================================================
void PlayModel::getHardwareSlotNames (juce::StringArray& names)
{
    // Cleared before the store is checked, so a caller without a store gets an empty array, not
    // old names. Each slot adds one entry, so an index into the array is the slot number.
    names.clear();

    if (persistence_ == nullptr)
        return;

    auto& slots = persistence_->getRk4List();

    for (int slot = 0; slot < slots.getSlotCount(); ++slot)
        names.add (slots.getSlotName (slot));
}

// Returns nullptr without a store or for a slot that has no patch. The property list is built
// here, so the three methods below need not do it themselves.
Patch* PlayModel::getHardwarePatch (int slot)
{
    auto* patch = persistence_ != nullptr ? persistence_->getPatchInHardwareSlot (slot) : nullptr;

    if (patch != nullptr)
        patch->buildPropertyList();

    return patch;
}

// False without a patch, and then the text is left untouched.
bool PlayModel::getHardwarePatchPropertyText (int slot, int propertyIndex, juce::String& text)
{
    auto* patch = getHardwarePatch (slot);
    return patch != nullptr && patch->getPropertyValue (propertyIndex, text);
}

bool PlayModel::setHardwarePatchProperty (int slot, const juce::String& key, const juce::String& value,
                                          const juce::String& soundSlotName)
{
    auto* patch = getHardwarePatch (slot);
    return patch != nullptr && patch->setPropertyFromText (key, value, soundSlotName);
}

bool PlayModel::applyPendingHardwarePatchChanges (int slot)
{
    if (auto* patch = getHardwarePatch (slot))
        patch->getEditState().applyPendingPropertyChanges();

    return false;
}

//==============================================================================
PatchImporter& PlayModel::getImporter()
{
    // Made on first use and then kept, so later imports share one importer.
    if (importer_ == nullptr)
        importer_ = std::make_unique<PatchImporter> (context_);

    return *importer_;
}

PatchExporter& PlayModel::getExporter()
{
    if (exporter_ == nullptr)
        exporter_ = std::make_unique<PatchExporter>();

    return *exporter_;
}

void PlayModel::loadFactoryPatches (bool force)
{
    if (persistence_ == nullptr)
        return;

    // The patch manager shows the libraries about to be rebuilt.
    closePatchManager();

    // Collects the names of the libraries that have a source: the built-in list and one for each
    // file taken from the two folders. The loop at the end removes the rest, so a library whose
    // file has gone from both folders disappears on the next call.
    juce::StringArray kept { factoryLibrary };
    persistence_->fillLibraryFromFactoryList (factoryLibrary);

    auto* settings = AppSettings::getInstance();
    // The factory folder goes first. Without force, a library already in the store is not imported
    // again, so a factory file comes before a settings file of the same library name. With force
    // both are imported, the settings folder's last.
    installLibrariesFromFolder (juce::File (settings->getFactorySettingsFolder()), force, kept);
    installLibrariesFromFolder (juce::File (settings->getSettingsFolder()), force, kept);

    auto& libraries = persistence_->getLibraryLists();

    // Walks backwards because removing a library may shorten the list; the indices still to come
    // stay valid.
    for (int i = libraries.size(); --i >= 0;)
        if (auto* library = libraries[i]; library != nullptr && ! kept.contains (library->getListName()))
            persistence_->removeLibrary (library->getListName());
}

// A missing folder adds nothing to the kept names, so libraries found just there are then removed
// by loadFactoryPatches().
void PlayModel::installLibrariesFromFolder (const juce::File& folder, bool force, juce::StringArray& kept)
{
    if (persistence_ == nullptr || ! folder.isDirectory())
        return;

    const auto files = folder.findChildFiles (juce::File::findFiles, false, "*.kvlib;*.patches");
    // Upper bound of the search: a file name that sorts at or after this text is passed over.
    const juce::String end ("ZZZZZZZZZZZZ");
    juce::String last;

    // One file at a time, the smallest name after the last one taken: a
    // name that compares equal to a taken one is not taken again.
    for (;;)
    {
        const juce::File* next = nullptr;

        for (auto& file : files)
        {
            const auto name = file.getFileName();

            // Natural order reads digits as numbers: "b10.kvlib", "a1.kvlib" and "b2.kvlib" are
            // taken as a1, b2, b10. While last is empty, in the first round, there is no lower
            // bound.
            if ((last.isEmpty() || name.compareNatural (last) > 0) && name.compareNatural (end) < 0
                 && (next == nullptr || name.compareNatural (next->getFileName()) < 0))
                next = &file;
        }

        if (next == nullptr)
            break;

        const auto libraryName = PatchImporter::libraryNameOf (*next);
        // Noted even when the import below is skipped; otherwise the cleanup would remove a
        // library that is already installed.
        kept.add (libraryName);

        if (force || persistence_->findLibrary (libraryName) == nullptr)
            getImporter().importPatches (PatchImporter::installLibraryQuietly, *next);

        // Moves the lower bound on; without it the same file would be picked for ever.
        last = next->getFileName();
    }
}
