#pragma once

#include <juce_core/juce_core.h>

namespace juce { class AudioProcessor; }

class CommunicationLog;
class FirmwareUpdater;
class IPatchPersistenceClient;
class KVCommandProcessor;
class KVContext;
class KVModel;
class Patch;

/** What the rooms below the play model (the device channels and navigation,
    the patch store's undo actions and importer, the firmware updater and the
    foot-controller processor, the plug-in scanner) ask of it. The play model
    implements it; they reach it through KVContext::getPlayModelInterface(),
    so none of them depends on the play model's own header.
*/
class IPlayModel
{
public:
    virtual ~IPlayModel() = default;

    virtual KVContext* getContext() const noexcept = 0;

    //==============================================================================
    // Patch changes and the current patch.

    /** Queues a step of that many places through the current list (+1 next,
        -1 previous) and makes the refresh apply it soon.
    */
    virtual void queuePatchStep (int step) = 0;

    /** Queues a selection by bank and program and makes the refresh apply it
        soon. With a bank pending, the bank MSB picks the patch list first
        (and the LSB the song or library); the patch number within the list
        is LSB * 128 + program.
    */
    virtual void queueProgramChange (int bankMsb, int bankLsb, int program, bool bankPending) = 0;

    /** The patch being played, or null. */
    virtual Patch* getCurrentPatch() = 0;

    /** The current patch's values for the navigation tree, or null. */
    virtual KVModel* getCurrentPatchValues() = 0;

    /** The play model's own values ("patchNum") for the navigation tree. */
    virtual KVModel* getPlayValues() = 0;

    /** The patch's index in the patch cache, -1 when absent. */
    virtual int getCacheIndexOfPatch (Patch* patch) = 0;

    /** Whether the cached patch at that index has a patch graph. */
    virtual bool hasPatchGraph (int cacheIndex) = 0;

    /** The mixer of the patch graph at that index, or null. */
    virtual juce::AudioProcessor* getPatchMixer (int cacheIndex) = 0;

    /** Stores the current patch graph's mixer state in the current patch. */
    virtual void capturePatchMixerState() = 0;

    /** Sends the current patch's name to the foot controller's display. */
    virtual void sendPatchNameToRK4() = 0;

    /** Whether the foot controller answered an identity request with its firmware. */
    virtual bool rk4Identified() = 0;

    //==============================================================================
    // The patch store.

    /** The queue of named notifications ("deletePatch" and the device requests' names). */
    virtual KVCommandProcessor& getCommandQueue() = 0;

    /** The play model as the patch store's client. */
    virtual IPatchPersistenceClient* getStoreClient() = 0;

    /** Takes a patch whose values were just restored by an undo or redo:
        stores it and makes the entry at that index of the list type current.
    */
    virtual bool reloadPatch (int listType, int slotIndex, Patch* patch) = 0;

    /** Stores one imported patch, which the caller keeps; true when a new patch was created. */
    virtual bool loadImportedList (Patch* patch, bool isLast, bool isLibrary) = 0;

    /** The name under which a list type is shown; empty for another type. */
    virtual juce::String getListDisplayName (int listType) = 0;

    /** Gives the stored patch of that name the slot number and puts the name
        into that slot of the slotted list; whether the store placed it.
    */
    virtual bool assignPatchToSlot (int listType, const juce::String& patchName, int slot) = 0;

    //==============================================================================
    // Plug-ins.

    /** Marks each sound slot of every stored patch ready when it names a plug-in the settings know. */
    virtual void refreshPluginList() = 0;

    /** The names of the patches of that list type whose sounds use the plug-in of that name. */
    virtual juce::StringArray getPatchNamesInList (const juce::String& pluginName, int listType) = 0;

    virtual void unloadCachedPatches() = 0;
    virtual void reloadAllCachedPatches() = 0;

    /** Set while a plug-in scan runs; patches are not loaded meanwhile. */
    virtual void setPluginScanRunning (bool running) noexcept = 0;

    //==============================================================================
    // Firmware and support.

    /** The firmware updater once one was opened, else null. */
    virtual FirmwareUpdater* getFirmwareUpdater() const noexcept = 0;

    /** The global settings forget what the hardware reported, and the
        processor is asked to initialise the controller again.
    */
    virtual void initController() = 0;

    virtual bool isProductionTest() const noexcept = 0;

    virtual CommunicationLog& getComLog() noexcept = 0;

    //==============================================================================
    /** Something that drives the play model (list views, the navigation tree,
        the foot-switch channel, the foot controller): told when an upload or
        a mixer load starts, advances and ends.
    */
    class Controller
    {
    public:
        virtual ~Controller() = default;

        /** An upload of that many patches, or a mixer load (7), started. */
        virtual void uploadStarted (int count)          { juce::ignoreUnused (count); }

        /** One patch of an upload was acknowledged or failed. */
        virtual void patchUploaded()                    {}

        /** The upload or mixer load ended: the attached view closes its progress window. */
        virtual void uploadFinished();

        /** Steps the current patch by that many places (+1 next, -1 previous). */
        void queuePatchChange (int step);

        /** Selects a patch by bank and program (see IPlayModel::queueProgramChange). */
        void queueProgramChange (int bankMsb, int bankLsb, int program, bool bankPending);

    protected:
        /** The play model this drives; null until its owner sets one. */
        virtual IPlayModel* getDrivenPlayModel() const noexcept = 0;
    };
};
