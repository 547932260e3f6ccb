/*
 * Brings the patches of a file into the user slots, or installs them as a library, in two
 * background jobs with the user's consent between them. importPatches asks its questions on the
 * message thread and runs the first job, in which examineFile reads the file and fills the lists
 * of patches, summary lines, missing plug-ins and slots to overwrite. The summary is shown from
 * those lists, and a second run of the same thread hands the patches to the store. Work on the
 * store's contents is passed to the message thread, the longer loops in short slices. The lists
 * belong to one import and are emptied by reset().
 */
#include "PatchImporter.h"

#include "patches/record/Patch.h"
#include "patches/store/PatchPersistence.h"
#include "base/AppSettings.h"
#include "base/GuardedXml.h"
#include "base/MessageThreadCall.h"
#include "base/UserPresenter.h"
#include "base/KVContext.h"
#include "base/IPlayModel.h"

namespace
{
    constexpr int userSlotCount = PatchPersistence::favoriteSlotCount;

    const juce::Colour importBlack { 0xff000000 }, importLightGrey { 0xffd3d3d3 }, importWhite { 0xffffffff },
                       importGreen { 0xff008000 }, importRed { 0xffff0000 }, importYellow { 0xffffff00 };

    /** The content of the summary window: a stack of read-only text areas. */
    class ImportSummary : public juce::Component
    {
    public:
        static constexpr int areaWidth = 380;

        /** A new area of the given height; its text is added by the caller. */
        juce::TextEditor& addArea (int height, juce::Colour background, juce::Colour shadow,
                                   juce::Colour text, bool boldHeading)
        {
            // The array owns the editor; adding it as a child below only shows it.
            auto* area = areas.add (new juce::TextEditor());
            area->setMultiLine (true, true);
            area->setReadOnly (true);
            area->setCaretVisible (false);
            area->setScrollbarsShown (true);
            area->setColour (juce::TextEditor::backgroundColourId, background);
            area->setColour (juce::TextEditor::shadowColourId, shadow);
            area->setColour (juce::TextEditor::textColourId, text);
            area->setColour (juce::TextEditor::highlightedTextColourId, juce::Colour (0xff8f8f8f));
            area->setColour (juce::TextEditor::highlightColourId, juce::Colour (0xfff2edbb));
            area->setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);

            if (boldHeading)
                area->setFont (juce::Font (17.0f, juce::Font::bold));

            // The current height is the top of the new area, so the bounds must be set before the
            // component grows. After a heading of 48, a list of 84 sits at y = 48 and the total
            // becomes 132.
            area->setBounds (0, getHeight(), areaWidth, height);
            addAndMakeVisible (area);
            setSize (areaWidth, getHeight() + height);
            return *area;
        }

        juce::TextEditor& addHeading (int height, juce::Colour text, bool bold, const juce::String& content)
        {
            auto& area = addArea (height, juce::Colour (0x00ffffff), juce::Colour (0x00ffffff), text, bold);
            area.setText (content, false);
            return area;
        }

        juce::TextEditor& addList (int height)
        {
            return addArea (height, juce::Colour (0x5000aeff), juce::Colour (0x7700aeff), importLightGrey, false);
        }

        void addSpacer (int height)
        {
            // Grows the component without adding a child, which leaves an empty strip at the
            // bottom.
            setSize (areaWidth, getHeight() + height);
        }

        /** Appends text in a colour of its own. */
        static void append (juce::TextEditor& area, const juce::String& text, juce::Colour colour)
        {
            // A text editor applies its text colour to what is inserted afterwards, so the colour
            // must be set first; text already there keeps its own.
            area.setColour (juce::TextEditor::textColourId, colour);
            area.moveCaretToEnd();
            area.insertTextAtCaret (text);
        }

        static void showFromTop (juce::TextEditor& area)
        {
            // Appending leaves the caret at the end, where a long list would be shown from its
            // last lines.
            area.moveCaretToTop (false);
        }

    private:
        juce::OwnedArray<juce::TextEditor> areas;
    };

    /** The value of a key of a properties file in XML form, as the settings
        files keep it: an element inside its "VALUE", or XML text in "val".
        The element is taken out of the properties, not copied: a large file's
        patch list is not held twice.
    */
    std::unique_ptr<juce::XmlElement> takePropertiesValue (juce::XmlElement& properties, const juce::String& key)
    {
        if (! properties.hasTagName ("PROPERTIES"))
            return {};

        for (auto* value : properties.getChildWithTagNameIterator ("VALUE"))
        {
            // The first entry of that name decides; later ones aren't looked at.
            if (value->getStringAttribute ("name") != key)
                continue;

            if (auto* child = value->getFirstChildElement())
            {
                // false detaches the child without deleting it, so the pointer returned becomes
                // its only owner and survives the properties tree.
                value->removeChildElement (child, false);
                return std::unique_ptr<juce::XmlElement> (child);
            }

            return GuardedXml::parse (value->getStringAttribute ("val"));
        }

        return {};
    }

    /** How long one slice of the jobs' work may keep the message thread. */
    constexpr double sliceMilliseconds = 20.0;

    // Collects the pointers first, so a caller can remove elements from the list while going
    // through them. The elements still belong to patchList. Tag names match in either case.
    juce::Array<juce::XmlElement*> patchElementsOf (juce::XmlElement& patchList)
    {
        juce::Array<juce::XmlElement*> patches;

        for (auto* child : patchList.getChildIterator())
            if (child->getTagName().equalsIgnoreCase ("patch"))
                patches.add (child);

        return patches;
    }
}

//==============================================================================
PatchImporter::PatchImporter (KVContext* c)
    : juce::ThreadWithProgressWindow ({}, true, false),
      context (c)
{
    if (auto* window = getAlertWindow())
    {
        window->setColour (juce::AlertWindow::backgroundColourId, importBlack);
        window->setColour (juce::AlertWindow::textColourId, importLightGrey);
        window->setColour (juce::AlertWindow::outlineColourId, importGreen);

        // Not the window's own Cancel button: that one makes the message
        // thread wait, up to its time-out, for the job to stop.
        cancelButton.setSize (120, 26);
        // The window doesn't own a custom component; the button is a member of the importer, as is
        // the state its callback uses.
        cancelButton.onClick = [this] { cancelJob(); };
        window->addCustomComponent (&cancelButton);
    }
}

PatchImporter::~PatchImporter()
{
    // Gives a running job up to ten seconds to end before the members it uses are destroyed.
    stopThread (10000);
}

void PatchImporter::reset()
{
    slotsToOverwrite.clear();
    importedPatches.clear();
    missingPlugins.clear();
    summaryLines.clear();
}

// Gives null without a context or a play model, and the store is then asked with a null client.
IPatchPersistenceClient* PatchImporter::storeClient() const
{
    if (auto* playModel = context != nullptr ? context->getPlayModelInterface() : nullptr)
        return playModel->getStoreClient();

    return nullptr;
}

juce::Component* PatchImporter::dialogParent() const
{
    if (auto* service = context != nullptr ? context->getMessageService() : nullptr)
        return service->getDialogParent();

    return nullptr;
}

void PatchImporter::showContextMessage (const juce::String& title, const juce::String& text)
{
    if (auto* service = context != nullptr ? context->getMessageService() : nullptr)
        service->showMessage (title, text, "Okay");
    else
        UserPresenter::get().tell (title, text, "Okay");
}

//==============================================================================
void PatchImporter::importPatches (int mode, const juce::File& file)
{
    juce::String title, patterns;

    // A quiet install needs no title or patterns, as it never opens the file chooser. An unknown
    // mode returns before it changes the importer's state.
    switch (mode)
    {
        case importUserPatches:     title = "Import User Patches";                 patterns = "*.patches;*.kvlib"; break;
        case installLibrary:        title = "Install Additional Factory Patches";  patterns = "*.kvlib;*.patches"; break;
        case installLibraryQuietly: break;
        default:                    return;
    }

    // Both install modes count as library mode; the quiet one only leaves out the questions and
    // messages.
    libraryMode = mode != importUserPatches;
    quietInstall = mode == installLibraryQuietly;

    if (quietInstall && file == juce::File())
        return;

    if (file != juce::File())
    {
        sourceFile = file;
    }
    else
    {
        UserPresenter::FileQuestion question;
        question.title = title;
        question.patterns = patterns;

        auto chosen = UserPresenter::get().chooseFile (question);

        // A dismissed chooser ends the flow with sourceFile still as it was.
        if (chosen == juce::File())
            return;

        sourceFile = chosen;
    }

    auto& store = *PatchPersistence::getInstance();

    if (libraryMode)
    {
        deleteExisting = false;
        libraryName = libraryNameOf (sourceFile);

        // A quiet install goes on over a library of the same name without asking. Answer 1 is
        // "Replace".
        if (! quietInstall && store.findLibrary (libraryName) != nullptr && askToReplaceLibrary() != 1)
            return;
    }
    else
    {
        bool anyUserPatch = false;

        // Stops at the first patch found, since one is enough to make the question necessary. With
        // empty slots there is nothing to delete and the question is skipped.
        for (int slot = 0; slot < userSlotCount && ! anyUserPatch; ++slot)
            anyUserPatch = store.getPatch (slot, favoritesListType, storeClient()) != nullptr;

        deleteExisting = false;

        if (anyUserPatch)
        {
            const int answer = askDeleteOrAdd();

            // 1 is "Delete" and 2 is "Add"; "Cancel" comes back as 3 and ends the import.
            if (answer != 1 && answer != 2)
                return;

            deleteExisting = answer == 1;
        }
    }

    // A job that was stopped before its end (cancelled, or its window
    // stopped being modal) ends the flow: what it left half done is not
    // carried on, and the store has not been touched.
    jobKind = 0;
    // Cleared before the thread starts, because the job sets errorText and the cancel button sets
    // cancelled while it runs.
    errorText = {};
    cancelled = false;
    showCancelButton (true);

    // After a press of the importer's own button the job ends by itself, which runThread can
    // report as a normal end, so the flag has to be tested too.
    if (! runThread() || cancelled)
    {
        reset();
        return;
    }

    if (errorText.isNotEmpty())
    {
        showContextMessage (libraryMode ? "Patch Install Error" : "Patch Import Error", errorText);
        return;
    }

    if (! quietInstall)
    {
        if (showSummary() != 1)
            return;

        if (missingPlugins.size() > 0)
            showContextMessage (libraryMode ? "Installing library with missing plugin"
                                            : "Importing user patches with missing plugin",
                                "Note: Patch names will appear in red until the missing plugin is installed and scanned.");
    }

    // Set before the thread runs again, since run() picks the job by it.
    jobKind = 1;
    // The second job changes the store, so it offers no way to stop halfway.
    showCancelButton (false);
    // Declared outside the block so that the result outlives the batch, whose end comes before the
    // result is tested.
    bool installed = false;

    {
        // The store takes the whole install as one batch: one master-list
        // rebuild, one write of the settings file and one notice of each kind
        // at its end, however many patches come in.
        const PatchPersistence::ScopedBatch batch (store);
        installed = runThread();
    }

    if (! installed)
    {
        reset();
        return;
    }

    if (libraryMode && context != nullptr)
    {
        if (auto* settings = context->getAppSettings())
        {
            const auto folder = sourceFile.getParentDirectory().getFullPathName();

            // A library opened from elsewhere is copied into the settings folder under its own
            // file name. The folder test also keeps a file that is there already from being copied
            // onto itself.
            if (folder != settings->getFactorySettingsFolder() && folder != settings->getSettingsFolder())
                sourceFile.copyFileTo (juce::File (settings->getSettingsFolder()).getChildFile (sourceFile.getFileName()));
        }
    }

    reset();
}

juce::String PatchImporter::libraryNameOf (const juce::File& file)
{
    // Only the last extension is cut: "Strings.v2.kvlib" gives "Strings.v2".
    return file.getFileName().upToLastOccurrenceOf (".", false, false);
}

//==============================================================================
int PatchImporter::askToReplaceLibrary()
{
    UserPresenter::Question question;
    question.title = "Library Exists!";
    question.message = "Replace existing Library '" + libraryName + "'?";
    question.buttons = { "Replace", "Cancel" };
    question.outlineColour = importRed;
    question.backgroundColour = importBlack;
    question.textColour = importWhite;

    // Button indices count from 0, so adding 1 makes "Replace" 1 and "Cancel" 2.
    return UserPresenter::get().ask (question) + 1;
}

int PatchImporter::askDeleteOrAdd()
{
    UserPresenter::Question question;
    question.title = "Import User Patches";
    question.message = "Delete or Add to existing user patches?";
    question.buttons = { "Delete", "Add", "Cancel" };
    // An index from 0, so 2 is "Cancel"; the method then returns 3.
    question.escapeButton = 2;
    question.associatedComponent = dialogParent();
    question.backgroundColour = importBlack;
    question.textColour = importLightGrey;

    return UserPresenter::get().ask (question) + 1;
}

int PatchImporter::showSummary()
{
    // Decides the icon, the outline colour and the height of the first list. Patches left out for
    // want of room don't count as a warning; the heading tells of them.
    const bool warn = ! slotsToOverwrite.isEmpty() || missingPlugins.size() > 0;
    auto& store = *PatchPersistence::getInstance();

    ImportSummary summary;
    // One line stands for each patch that will be installed. With 40 lines and an overflowCount of
    // 5 the heading says "40 of 45".
    const int n = summaryLines.size();

    juce::String heading;

    if (libraryMode && overflowCount > 0)
        heading = "Only room to install " + juce::String (n) + " of " + juce::String (n + overflowCount)
                + " patches of Library '" + libraryName + "', " + juce::String (overflowCount) + " left out:";
    else if (libraryMode)
        heading = "Ready to install Library '" + libraryName + "'";
    else if (overflowCount > 0)
        heading = "Only room to import " + juce::String (n) + " of " + juce::String (n + overflowCount) + " user patches:";
    else
        heading = "Ready to import " + juce::String (n) + " user patches:";

    summary.addHeading (48, importWhite, true, heading);

    // Half as high when other lists follow, to keep the window from growing too tall.
    auto& lines = summary.addList (warn ? 84 : 168);

    // One text, added at once: a line at a time takes long for many lines.
    juce::MemoryOutputStream allLines;

    for (auto& line : summaryLines)
        allLines << line << "\n";

    ImportSummary::append (lines, allLines.toUTF8(), importLightGrey);

    ImportSummary::showFromTop (lines);

    if (! slotsToOverwrite.isEmpty())
    {
        summary.addHeading (24, importYellow, false, "All User Patches will be overwritten:");
        auto& overwritten = summary.addList (84);

        for (int slot : slotsToOverwrite)
        {
            // The slots were noted by the job, so the patch is looked up again for its name, and a
            // slot that no longer gives one is left out.
            if (auto* patch = store.getPatch (slot, favoritesListType, storeClient()))
            {
                ImportSummary::append (overwritten, juce::String (slot + 1) + " " + patch->getDisplayedName(), importLightGrey);
                ImportSummary::append (overwritten, " -- will be overwritten\n", importYellow);
            }
        }

        ImportSummary::showFromTop (overwritten);
    }

    if (missingPlugins.size() > 0)
    {
        summary.addHeading (24, importRed, true, "Some Patches have missing plugins!");
        auto& missing = summary.addList (84);

        for (int i = 0; i < n; ++i)
        {
            // Index i means the same patch in missingPlugins, summaryLines and importedPatches,
            // which is why the three must be filled in step.
            if (! missingPlugins.contains (i))
                continue;

            ImportSummary::append (missing, summaryLines[i], importLightGrey);
            ImportSummary::append (missing, " -- missing: " + missingPlugins[i].joinIntoString (","), importRed);
            ImportSummary::append (missing, "\n", importLightGrey);
        }

        ImportSummary::showFromTop (missing);
    }

    summary.addSpacer (10);

    UserPresenter::Question question;
    question.icon = warn ? juce::MessageBoxIconType::WarningIcon : juce::MessageBoxIconType::InfoIcon;
    question.associatedComponent = dialogParent();
    question.outlineColour = warn ? importYellow : importGreen;
    question.backgroundColour = importBlack;
    question.textColour = importLightGrey;
    // The question only points to the summary, a local object, so it has to be answered before
    // this method returns.
    question.extraComponent = &summary;

    // The accepting button comes first in both sets, so importPatches can test for 1 whatever its
    // label.
    if (missingPlugins.size() > 0)
        question.buttons = { libraryMode ? "Install Anyway" : "Import Anyway", "Cancel" };
    else
        question.buttons = { "Okay", "Cancel" };

    return UserPresenter::get().ask (question) + 1;
}

//==============================================================================
void PatchImporter::run()
{
    // One thread object serves both jobs; jobKind is set by importPatches before each run.
    if (jobKind == 0)
        examineFile();
    else
        installPatches();
}

void PatchImporter::showCancelButton (bool shown)
{
    cancelButton.setVisible (shown);
    cancelButton.setEnabled (shown);
}

void PatchImporter::cancelJob()
{
    // The window stays until the job has noticed, a moment later; the message
    // thread goes on meanwhile instead of waiting for the job to end.
    cancelled = true;
    // The job's loops poll this signal, while the flag set above tells importPatches afterwards
    // that the user stopped it. Disabling the button keeps it from being pressed twice.
    signalThreadShouldExit();
    cancelButton.setEnabled (false);
    setStatusMessage ("Cancelling...");
}

// Calls step for 0 to count - 1 on the message thread, in slices of about sliceMilliseconds, so
// the interface can respond between them. Gives false as soon as a slice can't be run, which may
// leave later steps undone; a count of 0 gives true at once.
bool PatchImporter::runInSlices (int count, const std::function<void (int)>& step, double progressFrom, double progressTo)
{
    int next = 0;

    while (next < count)
    {
        // Maps the steps done onto the given range: 25 of 100 between 0.0 and 1.0 gives 0.25. With
        // -1.0 at both ends it stays -1.0, which a progress bar shows as activity without a
        // measure.
        setProgress (progressFrom + (progressTo - progressFrom) * next / count);

        if (! callOnMessageThread ([&]
                                   {
                                       // The clock starts inside the call, so time spent waiting
                                       // for the message thread doesn't use up the slice.
                                       const auto end = juce::Time::getMillisecondCounterHiRes() + sliceMilliseconds;

                                       // The test comes after the step, so every slice moves on by
                                       // at least one, even when a single step takes longer than
                                       // the time allowed.
                                       do
                                           step (next++);
                                       while (next < count && juce::Time::getMillisecondCounterHiRes() < end);
                                   }))
            return false;
    }

    return true;
}

void PatchImporter::examineFile()
{
    setStatusMessage ((libraryMode ? "Examining Library '" + libraryName + "'..."
                                   : juce::String ("Examining Patches...")) + "\n\n\n ");
    setProgress (-1.0);

    // The patches of an earlier import are the importer's own, built on a
    // job's thread; nothing else holds them.
    reset();

    std::unique_ptr<juce::XmlElement> patchList;

    if (! readPatchFile (patchList))
        return;

    // Counts every patch element before any is built, so that those without room can be reported.
    const int count = patchElementsOf (*patchList).size();
    juce::Array<bool> occupied;
    int room = userSlotCount;

    if (! libraryMode)
    {
        bool haveUserList = true;
        occupied = findOccupiedUserSlots (haveUserList);

        // A stop can leave the lookup undone and haveUserList false, so it is tested before that
        // is taken for an error.
        if (threadShouldExit())
            return;

        if (! haveUserList)
        {
            errorText = "Problem getting user patch list";
            return;
        }

        // Only adding loses the occupied slots: 30 taken leaves userSlotCount - 30. Deleting first
        // makes all of them available.
        if (! deleteExisting)
            for (bool taken : occupied)
                room -= taken ? 1 : 0;
    }

    // A library has as much room as "User Patches" has slots. Only the
    // patches that find room are built; the rest are counted.
    const int n = juce::jmin (count, room);

    // False here means that the job was stopped, so the patches built so far are dropped.
    if (! readImportedPatches (*patchList, n))
    {
        reset();
        return;
    }

    // Frees the elements that found no room before the listing starts; nothing below needs the
    // XML.
    patchList.reset();
    listPatchesToInstall (occupied);
    overflowCount = count - n;

    // With no free slot and 12 patches in the file, n is 0 and overflowCount 12, so the message is
    // that the list is full.
    if (summaryLines.isEmpty())
        errorText = overflowCount > 0 ? "User patches list is full" : "No patches found";
}

bool PatchImporter::readPatchFile (std::unique_ptr<juce::XmlElement>& patchList)
{
    patchList = readPatchList (sourceFile, errorText);
    return patchList != nullptr;
}

std::unique_ptr<juce::XmlElement> PatchImporter::readPatchList (const juce::File& file, juce::String& error)
{
    juce::FileInputStream input (file);
    juce::uint8 header[4] {};

    // The read is tried only on an opened file, and one shorter than four bytes fails the test as
    // well.
    const bool haveHeader = input.openedOk() && input.read (header, 4) == 4;

    if (! haveHeader || header[0] != 'Q' || header[1] != 'K' || header[2] != 'V')
    {
        error = "Incompatible file format";
        return {};
    }

    // Reached only when the three letters match, so a patch file of another format gets a message
    // of its own.
    if (header[3] != 0)
    {
        error = "Unsupported Korvelline patch file format";
        return {};
    }

    // The rest is a settings file in XML form; it is read from memory, so
    // examining a file leaves nothing behind on disk.
    juce::MemoryBlock rest;
    // The stream already stands behind the four header bytes, so the block holds only the XML.
    input.readIntoMemoryBlock (rest);

    std::unique_ptr<juce::XmlElement> patchList;

    // The properties tree is destroyed at the end of this statement; the list lives on because it
    // was taken out of the tree. Unreadable XML and a missing key both end in the same error
    // below.
    if (auto properties = GuardedXml::parse (rest))
        patchList = takePropertiesValue (*properties, "masterPatchList");

    if (patchList == nullptr)
        error = "No patches found";

    return patchList;
}

bool PatchImporter::readImportedPatches (juce::XmlElement& patchList, int count)
{
    auto elements = patchElementsOf (patchList);
    // Keeps the first count pointers, in file order; the elements dropped here stay in patchList.
    elements.removeRange (count, elements.size());

    // Every imported patch gets a new name, so it never replaces a stored
    // one; the name the user saw stays as its displayed name.
    juce::StringArray names;

    for (auto* element : elements)
    {
        // Has to happen before the name is replaced further down, or the copy number would show up
        // in the displayed name.
        if (element->getStringAttribute ("displayedName").isEmpty())
            element->setAttribute ("displayedName", element->getStringAttribute ("name"));

        names.add (element->getStringAttribute ("name"));
    }

    if (! runInSlices (names.size(), [&names] (int i) { names.set (i, PatchPersistence::makeCopyName (names[i])); }, -1.0, -1.0))
        return false;

    for (int i = 0; i < elements.size(); ++i)
    {
        if (threadShouldExit())
            return false;

        setProgress ((double) i / (double) elements.size());
        elements[i]->setAttribute ("name", names[i]);

        // Not kept: embedded plug-in states stay in memory until the install.
        auto patch = std::make_unique<Patch>();

        // The pointer is released only once importedPatches has taken the patch. One that can't be
        // read, or that the list doesn't add, is deleted here, so fewer than count patches may
        // come out.
        if (patch->readFromXml (*elements[i], false) && importedPatches.addIfNew (patch.get()) >= 0)
            patch.release();

        // The element is not needed any more; the list shrinks as the patches grow.
        patchList.removeChildElement (elements[i], true);
    }

    return true;
}

// Gives one entry per user slot, true where a patch would be lost or is in the way. haveUserList
// starts as false, so it also stays false when the call to the message thread isn't carried out.
juce::Array<bool> PatchImporter::findOccupiedUserSlots (bool& haveUserList)
{
    juce::Array<bool> occupied;
    haveUserList = false;

    callOnMessageThread ([&]
    {
        auto& store = *PatchPersistence::getInstance();
        auto* list = dynamic_cast<SlottedRefPatchList*> (store.getList (favoritesListType, storeClient()));
        haveUserList = list != nullptr;

        if (list == nullptr)
            return;

        // A slot past the end of the list is free, and so is one whose name the store has no patch
        // for.
        for (int slot = 0; slot < userSlotCount; ++slot)
            occupied.add (slot < list->getSlotEntryCount() && store.hasPatch (list->getSlotName (slot)));
    });

    return occupied;
}

void PatchImporter::listPatchesToInstall (const juce::Array<bool>& occupied)
{
    // A library install never deletes and passes an empty array, so this list stays empty for it.
    if (deleteExisting)
        for (int slot = 0; slot < occupied.size(); ++slot)
            if (occupied[slot])
                slotsToOverwrite.add (slot);

    const int n = importedPatches.size();

    auto* settings = context != nullptr ? context->getAppSettings() : nullptr;
    const bool addMode = ! libraryMode && ! deleteExisting;
    // Carries the search on from one patch to the next, so no slot is given twice and the occupied
    // ones are passed over only once.
    int nextSearch = 0;

    for (int i = 0; i < n; ++i)
    {
        auto* patch = importedPatches.getAt (i);
        // Read before the number is changed below, because the summary shows where the patch was
        // in the file.
        int listed = patch->getSlotNumber();

        if (libraryMode)
        {
            // A library names its patches; it never puts them into the
            // user's slots, so none is given a slot number.
            listed = i;
            patch->setSlotNumber (-1);
        }
        else if (! juce::isPositiveAndBelow (listed, userSlotCount))
        {
            // Without a usable slot number the patch takes its place in the file.
            listed = i;
            patch->setSlotNumber (i);
        }

        juce::String line;

        if (addMode)
        {
            // With slots 0, 1 and 3 occupied, the first patch goes to 2 and the second to 4; one
            // that came from slot 0 is listed as "1->3". examineFile built no more patches than
            // there are free slots, so the search finds one.
            int slot = nextSearch;

            while (slot < userSlotCount && occupied[slot])
                ++slot;

            patch->setSlotNumber (slot);
            nextSearch = slot + 1;
            line << (listed + 1) << "->" << (slot + 1) << " " << patch->getDisplayedName();
        }
        else
        {
            line << (listed + 1) << " " << patch->getDisplayedName();
        }

        summaryLines.add (line);

        juce::StringArray missing;

        for (int slotType = Patch::holdSlot; slotType <= Patch::vgrSlot; ++slotType)
        {
            // The extra sound isn't reached through getSlot, so the loop's last round takes it
            // separately. The casts give both sides of the choice one type, and the result is
            // bound without a copy.
            const Instrument& slot = slotType == Patch::vgrSlot ? static_cast<const Instrument&> (patch->getVgrSound())
                                                                : static_cast<const Instrument&> (patch->getSlot (slotType));
            const auto& plugin = slot.getPluginRef();

            // Without settings nothing is known, so every named plug-in counts as missing. A
            // plug-in used in several slots is named once per patch.
            if (plugin.hasName() && (settings == nullptr || ! settings->isKnownPlugin (plugin)))
                missing.addIfNotAlreadyThere ("'" + plugin.name + "'");
        }

        // Only patches that lack something get an entry, so the size of the map alone tells
        // whether to warn.
        if (! missing.isEmpty())
            missingPlugins.set (i, missing);
    }
}

void PatchImporter::installPatches()
{
    setStatusMessage ((libraryMode ? "Installing Library '" + libraryName + "'..."
                                   : juce::String ("Importing Patches...")) + "\n\n\n ");
    setProgress (-1.0);

    auto* playModel = context != nullptr ? context->getPlayModelInterface() : nullptr;
    auto& store = *PatchPersistence::getInstance();

    // The old slots are emptied before the first patch is loaded; the other way round, this would
    // clear new ones. The list is looked up again in every step instead of being held from one
    // slice to the next.
    if (deleteExisting)
    {
        if (! runInSlices (userSlotCount, [this, &store] (int slot)
                           {
                               if (auto* list = dynamic_cast<SlottedRefPatchList*> (store.getList (favoritesListType, storeClient())))
                                   if (slot < list->getSlotEntryCount())
                                       list->clearSlot (slot);
                           }, -1.0, -1.0))
            return;
    }

    // There is one summary line per imported patch, so this is also the size of importedPatches.
    const int total = summaryLines.size();

    // Each stored patch is prepared for the save at the end (its plug-in
    // state files written, its text made) as soon as it is in, a slice at a
    // time, so that save is short.
    if (! runInSlices (total, [&] (int i)
                       {
                           auto* patch = importedPatches.getAt (i);

                           // The second argument is true for the last patch only; with 10 patches
                           // that is i = 9.
                           if (playModel != nullptr)
                               playModel->loadImportedList (patch, i == total - 1, libraryMode);

                           // The copy name given by readImportedPatches identifies the stored
                           // patch. When the store has none of that name, there is nothing to
                           // prepare.
                           if (auto* stored = store.findPatch (patch->getName()))
                               store.prepareToSave (*stored);
                       }, 0.0, 1.0))
        return;

    // Runs once, after all patches are loaded, so that the library's list, the displayed names and
    // the saves cover the complete set.
    callOnMessageThread ([&]
    {
        if (libraryMode)
            store.setLibraryPatches (libraryName, total, importedPatches);

        if (playModel != nullptr)
            playModel->refreshPluginList();

        store.initDisplayedNames();
        store.saveMasterList (true);
        store.saveFavoriteList();
    });

    // The store has its copies; the imported patches go here, not on the
    // message thread.
    reset();
}
