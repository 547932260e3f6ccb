#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Writes the user's own patches (the patches named in the slots of "User
    Patches") to a patch file behind a modal progress window.

    A patch file is the letters "QKV", a format byte 0, then a complete
    properties file in XML form holding "masterPatchList" and
    "KorvellineVersion". The play model keeps one exporter and reuses it.
*/
class PatchExporter : public juce::ThreadWithProgressWindow
{
public:
    PatchExporter();
    ~PatchExporter() override;

    /** Asks where to save ("*.patches") and writes the file there while the
        calling (message) thread waits in the progress window's modal loop.
        Nothing happens when no file is chosen. A file that cannot be written
        is reported to the user and gives false.
    */
    bool exportUserPatches();

    /** The job, on its own thread. */
    void run() override;

    /** The file the last export was asked to write. */
    const juce::File& getTargetFile() const noexcept    { return targetFile; }

    /** The four bytes every patch file starts with. */
    static constexpr juce::uint8 header[4] { 'Q', 'K', 'V', 0 };

private:
    juce::File targetFile;
    bool written = false;

    JUCE_DECLARE_NON_COPYABLE (PatchExporter)
};
