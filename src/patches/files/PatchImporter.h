#pragma once

#include "patches/lists/PersistentPatchList.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>

class KVContext;
class IPatchPersistenceClient;

/** Brings the patches of a patch file ("*.patches") or library file
    ("*.kvlib", the same format) into the patch store: as user patches, into
    the slots of "User Patches", or as a library, a named list of their names.

    The flow asks what it must, examines the file in one job, shows a summary
    of what will happen, then installs in a second job; both jobs run on the
    progress window's thread while the message thread waits in its modal
    loop. The jobs read the file and build the imported patches themselves;
    what they need of the patch store and the play model is done on the
    message thread in slices short enough to keep it answering.

    Examining writes nothing, and its Cancel button stops it: the imported
    patches keep their plug-in states in memory until the install stores
    them, so a cancelled import leaves no files behind and the store as it
    was. Once the user has confirmed the summary the install runs to its end.
    Only the patches that find room are built; the rest are only counted.
    A library install never touches the user's patch slots.
*/
class PatchImporter : public juce::ThreadWithProgressWindow
{
public:
    /** The three ways of importing, the first argument of importPatches. */
    enum ImportMode
    {
        importUserPatches = 0,      ///< asks for a file; into "User Patches"
        installLibrary = 1,         ///< asks for a file; installed as a library
        installLibraryQuietly = 2   ///< the given file as a library, no questions, no summary
    };

    explicit PatchImporter (KVContext* context);
    ~PatchImporter() override;

    /** Runs the whole import on the calling (message) thread. Without a file
        the user chooses one; mode 2 does nothing without a file.
    */
    void importPatches (int mode, const juce::File& file = {});

    /** The name of the library a file installs: its file name up to the last
        ".", so "Jazz.v2.kvlib" gives "Jazz.v2".
    */
    static juce::String libraryNameOf (const juce::File& file);

    void run() override;

    /** Stops the examine job, as its Cancel button does: the flow then ends
        without a change.
    */
    void cancelJob();

    /** The examine job (jobKind 0). */
    void examineFile();

    /** The install job (jobKind 1). */
    void installPatches();

    /** Empties the working members, deleting the imported patches. */
    void reset();

    /** The patch list of a patch or library file (the examine step's reading),
        or nullptr with the error to show.
    */
    static std::unique_ptr<juce::XmlElement> readPatchList (const juce::File& file, juce::String& error);

private:
    void showContextMessage (const juce::String& title, const juce::String& text);
    int askToReplaceLibrary();
    int askDeleteOrAdd();
    int showSummary();
    juce::Component* dialogParent() const;
    void showCancelButton (bool shown);
    IPatchPersistenceClient* storeClient() const;

    /** The user's slots that name a stored patch (empty when the store has
        no slotted user list, which the flag tells).
    */
    juce::Array<bool> findOccupiedUserSlots (bool& haveUserList);

    bool readPatchFile (std::unique_ptr<juce::XmlElement>& patchList);
    bool readImportedPatches (juce::XmlElement& patchList, int count);
    void listPatchesToInstall (const juce::Array<bool>& occupied);

    /** Runs step (i) for i from 0 to count - 1 on the message thread, as many
        as fit into one short slice at a time, so the message thread never
        waits long; the progress moves from the first to the last figure.
        False when the job was stopped first.
    */
    bool runInSlices (int count, const std::function<void (int)>& step, double progressFrom, double progressTo);

    KVContext* context;
    juce::Array<int> slotsToOverwrite;
    juce::String errorText;
    juce::File sourceFile;
    PersistentPatchList importedPatches;
    juce::HashMap<int, juce::StringArray> missingPlugins { 101 };
    juce::StringArray summaryLines;
    int jobKind = 0;
    bool deleteExisting = false;
    bool libraryMode = false;
    juce::String libraryName;
    bool quietInstall = false;
    int overflowCount = 0;

    // Set when the user cancels the examine job; the flow then ends quietly.
    std::atomic<bool> cancelled { false };
    juce::TextButton cancelButton { "Cancel" };

    JUCE_DECLARE_NON_COPYABLE (PatchImporter)
};
