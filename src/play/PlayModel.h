#pragma once

#include <juce_core/juce_core.h>

namespace juce { class AudioProcessor; }

class IPatchPersistenceClient;
class KVCommandProcessor;
class Patch;

/** What the device channels, the patch undo actions and the patch store need
    of the play model: its patch-change queue, its current patch with that
    patch's mixer, whether the foot controller has identified itself,
    reloading a restored patch, its queue of named commands, the names of its
    lists and placing a stored patch in a slot.

    Only the operations those callers use are declared here; the play model
    itself provides them.
*/
class PlayModel
{
public:
    virtual ~PlayModel() = default;

    /** Appends a change to the patch-change queue under the queue's own lock;
        kind 2 with value 0 is ignored. It does not process the queue.
    */
    virtual void queueChange (int kind, int value, int extra) = 0;

    /** Makes the play model work through its patch-change queue on the message thread. */
    virtual void triggerPatchChangeUpdate() = 0;

    /** The patch being played, or null. */
    virtual Patch* getCurrentPatch() = 0;

    /** The patch's index in the patch cache, -1 when absent. */
    virtual int getCacheIndexOfPatch (Patch* patch) = 0;

    /** Whether the cached patch at that index has a patch graph. */
    virtual bool hasPatchGraph (int cacheIndex) = 0;

    /** The mixer of the patch graph at that index, or null when the graph has
        none. Its volume parameters hold linear gains as their values.
    */
    virtual juce::AudioProcessor* getPatchMixer (int cacheIndex) = 0;

    /** Stores the current patch graph's mixer state in the current patch. */
    virtual void capturePatchMixerState() = 0;

    /** Whether the foot controller answered an identity request. */
    virtual bool rk4Identified() = 0;

    /** Takes a patch whose values were just restored: stores it, replaces any
        cached patch of the same name and makes the patch at that slot of the
        list type the current one.
    */
    virtual bool reloadPatch (int listType, int slotIndex, Patch* patch) = 0;

    /** The queue of named commands that the play model dispatches on the
        message thread (e.g. "deletePatch" with a patch name).
    */
    virtual KVCommandProcessor& getCommandQueue() = 0;

    /** The play model as the patch store's client (it registers itself). */
    virtual IPatchPersistenceClient* getStoreClient() = 0;

    /** Stores one imported patch, which the caller keeps: an empty displayed
        name becomes the name, the store adds or updates the patch (placing
        it in the user slot its slot number names), and after the last one
        the master list is saved. True when a new patch was created.
    */
    virtual bool loadImportedList (Patch* patch, bool isLast, bool isLibrary) = 0;

    /** Marks each sound slot of every stored patch ready when it names no
        plug-in, or one the settings know and have not blacklisted.
    */
    virtual void refreshPluginList() = 0;

    /** The name under which a list type is shown: "Factory Patches", "Master
        List", "User Patches", the current song's name (or "Current Song"),
        "Factory Hardware", "User Hardware Patches", "Hardware Patches", the
        current library's name (or "Current Library"); empty for another type.
    */
    virtual juce::String getListDisplayName (int listType) = 0;

    /** Gives the stored patch of that name the slot number and puts the name
        into that slot of the slotted list; whether the store placed it.
    */
    virtual bool assignPatchToSlot (int listType, const juce::String& patchName, int slot) = 0;

    //==============================================================================
    /** Kinds of patch-change queue items. */
    enum ChangeKind
    {
        stepPatch    = 1,   ///< extra: the number of places to step
        selectList   = 2,   ///< value: the patch list type
        selectPatch  = 4,   ///< extra: the patch number within the list
        selectSong   = 5,   ///< extra: the song number
        selectLibrary = 6   ///< extra: the library number
    };

    /** Something that drives patch changes from outside: the owner sets its
        play model.
    */
    class Controller
    {
    public:
        virtual ~Controller() = default;

        /** A patch upload started with that many patches. */
        virtual void patchUploadStarted (int count)    { juce::ignoreUnused (count); }

        /** One patch of an upload arrived. */
        virtual void patchUploaded()                   {}

        /** Steps the current patch by that many places (+1 next, -1 previous). */
        void queuePatchChange (int step);

        /** Selects a patch by bank and program. With a bank pending, the bank
            MSB picks the patch list first (and the LSB the song or library);
            the patch number within the list is LSB * 128 + program.
        */
        void queueProgramChange (int bankMsb, int bankLsb, int program, bool bankPending);

        /** The list type that a bank select MSB picks; 0 for none. */
        static int listTypeForBank (int bankMsb) noexcept;

        PlayModel* playModel = nullptr;
    };
};
