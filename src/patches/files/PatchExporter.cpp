#include "PatchExporter.h"

#include "patches/store/PatchPersistence.h"
#include "base/AppSettings.h"
#include "base/KVPaths.h"
#include "base/MessageThreadCall.h"
#include "base/UserPresenter.h"

namespace
{
    /** The settings file's options, moved to a folder of its own beside the
        user settings folder: the export is built there as a settings file.
    */
    juce::PropertiesFile::Options exportOptions()
    {
        auto options = AppSettings::getPropertiesOptions();
        options.folderName << "Export";
        options.storageFormat = juce::PropertiesFile::storeAsXML;

        // Saved explicitly below; no save timer outlives the job.
        options.millisecondsBeforeSaving = -1;
        return options;
    }
}

PatchExporter::PatchExporter()
    : juce::ThreadWithProgressWindow ("Exporting Patches...", true, false)
{
}

PatchExporter::~PatchExporter()
{
    stopThread (10000);
}

bool PatchExporter::exportUserPatches()
{
    UserPresenter::FileQuestion question;
    question.title = "Export User Patches";
    question.patterns = "*.patches";
    question.forSaving = true;
    question.warnAboutOverwriting = true;

    auto chosen = UserPresenter::get().chooseFile (question);

    if (chosen == juce::File())
        return true;

    targetFile = chosen;
    written = false;
    runThread();

    if (! written)
        UserPresenter::get().tell ("Patch Export Error",
                                   "The patches could not be written to\n" + targetFile.getFullPathName(),
                                   "Okay", juce::MessageBoxIconType::WarningIcon);

    return written;
}

void PatchExporter::run()
{
    setProgress (-1.0);

    const auto options = exportOptions();
    const auto temporaryFile = KVPaths::fileFor (options);
    const auto temporaryFolder = temporaryFile.getParentDirectory();

    if (temporaryFolder.exists())
        temporaryFolder.deleteRecursively();

    temporaryFolder.createDirectory();

    // The store belongs to the message thread: the user patches are taken
    // (and their slot numbers set) there, between the thread's own work.
    bool propertiesSaved = false;

    callOnMessageThread ([&]
    {
        juce::PropertiesFile properties (temporaryFile, options);
        PatchPersistence::getInstance()->writeUserPatchList (properties);
        properties.setValue ("KorvellineVersion", KV_APP_VERSION);
        propertiesSaved = properties.save();
    });

    written = false;

    if (propertiesSaved)
    {
        juce::FileInputStream input (temporaryFile);

        // Written beside the target and moved over it only when complete, so
        // a failed export leaves an existing file as it was.
        juce::TemporaryFile replacement (targetFile);

        if (input.openedOk())
        {
            juce::FileOutputStream output (replacement.getFile(), 16384);

            if (output.openedOk())
            {
                output.write (header, sizeof (header));
                output.writeFromInputStream (input, -1);
                output.flush();
                written = output.getStatus().wasOk() && ! input.getStatus().failed();
            }
        }

        written = written && replacement.overwriteTargetFileWithTemporary();
    }

    temporaryFolder.deleteRecursively();
}
