/*
 * Shows a plug-in list as rows and runs the scans that change it. Rows come from two sources:
 * plugins, a snapshot that refreshList copies from the settings, and the failed files, read afresh
 * from the settings at each use. Row 0 is "None", so a plug-in's index is its row minus one. A
 * confirmed button click leads to chooseFoldersAndScan, which asks for the folders, stores them,
 * runs the inherited scanner and ends in refreshList. The scanner overrides call the base class
 * first and then bring the view up to date.
 */
#include "PluginSelectionComponent.h"

#include "base/AppSettings.h"
#include "base/UserPresenter.h"
#include "base/KVContext.h"
#include "ui/look/KVFonts.h"

namespace
{
    float fontHeight (float proportion, int rowHeight)
    {
        // The lower limit keeps the font height above zero even for a row of height 0.
        return juce::jlimit (0.1f, 10000.0f, proportion * (float) rowHeight);
    }

    /** Draws one line of text from its baseline, cut with an ellipsis to the
        width; returns the right edge of what was drawn.
    */
    float drawCurtailed (juce::Graphics& g, const juce::Font& font, const juce::String& text,
                         float x, float baseline, float maxWidth)
    {
        juce::GlyphArrangement glyphs;
        // Callers subtract what is already drawn, so the width can be negative: in a row 568 wide,
        // a name ending at 566 leaves 568 - 566 - 12 = -10, which becomes 0.
        glyphs.addCurtailedLineOfText (font, text, x, baseline, juce::jmax (0.0f, maxWidth), true);
        glyphs.draw (g);

        const auto bounds = glyphs.getBoundingBox (0, -1, true);
        // Without visible glyphs the box is empty and its right edge means nothing, so the start x
        // is returned and the next text follows from there.
        return bounds.isEmpty() ? x : bounds.getRight();
    }

    juce::String countOf (int number, const char* one, const char* many)
    {
        // Only 1 takes the singular: "1 in", but "0 ins" and "2 ins".
        return juce::String (number) + (number == 1 ? one : many);
    }
}

PluginSelectionComponent::PluginSelectionComponent (juce::Component* ownerButton, KVContext* contextToUse, int kind)
    : PluginScanner (contextToUse), owner (ownerButton), listKind (kind)
{
    setSize (600, 600);

    addAndMakeVisible (panel);
    addAndMakeVisible (listBox);

    // The rows draw their texts in black and grey, so the list is light
    // whatever look-and-feel the dialog has.
    listBox.setColour (juce::ListBox::backgroundColourId, juce::Colours::white);

    for (auto* button : { &scanForNewButton, &rescanAllButton, &rescanSelectedButton })
    {
        addAndMakeVisible (button);
        // One listener serves all three buttons; buttonClicked tells them apart by address.
        button->addListener (this);
    }

    refreshList();
    listBox.setModel (this);
    listBox.updateContent();
}

PluginSelectionComponent::~PluginSelectionComponent()
{
    // plugins is declared after listBox and is therefore destroyed before it. Detaching the model
    // first keeps the list box from asking a half-destroyed object for its rows.
    listBox.setModel (nullptr);
}

void PluginSelectionComponent::resized()
{
    panel.setBounds (10, 30, 580, 520);
    // Leaves a 6 pixel border of the panel visible on each side: 10 + 6 = 16 and 580 - 12 = 568.
    listBox.setBounds (16, 36, 568, 508);
    scanForNewButton.setBounds (50, getHeight() - 38, 150, 24);
    rescanSelectedButton.setBounds (220, getHeight() - 38, 150, 24);
    rescanAllButton.setBounds (390, getHeight() - 38, 150, 24);
}

//==============================================================================
juce::KnownPluginList* PluginSelectionComponent::getKindList() const
{
    auto* settings = context != nullptr ? context->getAppSettings() : nullptr;
    // Null without a context or settings, which callers must check. anyPlugin has no list of its
    // own and reads list 0, like instrumentList.
    return settings != nullptr ? &settings->getPluginList (listKind == effectList ? 1 : 0) : nullptr;
}

juce::StringArray PluginSelectionComponent::getBlacklistedFiles() const
{
    auto* list = getKindList();
    return list != nullptr ? list->getBlacklistedFiles() : juce::StringArray();
}

bool PluginSelectionComponent::suitsListKind (const juce::PluginDescription& plugin) const noexcept
{
    // Filters only the rows added while a scan runs; refreshList relies on getKindList instead.
    switch (listKind)
    {
        case instrumentList:    return plugin.isInstrument;
        case effectList:        return ! plugin.isInstrument;
        default:                return true;
    }
}

void PluginSelectionComponent::refreshList()
{
    // Deletes the descriptions, so a pointer obtained from getSelectedPlugin is invalid after this
    // call.
    plugins.clear();

    if (auto* list = getKindList())
        for (auto& type : list->getTypes())
            plugins.add (new juce::PluginDescription (type));

    listBox.updateContent();
    listBox.repaint();
}

void PluginSelectionComponent::emptyView()
{
    // Only the snapshot goes: "None" and the failed files stay visible. Whoever calls this must
    // reach refreshList later, or the known plug-ins stay hidden; chooseFoldersAndScan does so on
    // each of its paths.
    plugins.clear();
    listBox.updateContent();
}

const juce::PluginDescription* PluginSelectionComponent::getSelectedPlugin() const
{
    const int row = listBox.getSelectedRow();
    // With 3 plug-ins, rows 1 to 3 give indices 0 to 2. Row 0, rows from 4 up and -1 (no
    // selection) give null. The array keeps ownership of the result.
    return row >= 1 && row <= plugins.size() ? plugins[row - 1] : nullptr;
}

juce::String PluginSelectionComponent::describe (const juce::PluginDescription& plugin)
{
    // An effect with one input and two outputs might read "VST effect - 1 in / 2 outs - Maker -
    // category: 'Delay'". Empty maker or category parts are left out together with their
    // separators.
    auto text = plugin.pluginFormatName + (plugin.isInstrument ? " instrument" : " effect") + " - "
              + countOf (plugin.numInputChannels, " in", " ins") + " / "
              + countOf (plugin.numOutputChannels, " out", " outs");

    if (plugin.manufacturerName.isNotEmpty())
        text << " - " << plugin.manufacturerName;

    if (! plugin.isInstrument && plugin.category.isNotEmpty())
        text << " - category: '" << plugin.category << "'";

    return text;
}

//==============================================================================
int PluginSelectionComponent::getNumRows()
{
    // With 3 plug-ins and 2 failed files there are 6 rows: 0 is "None", 1 to 3 are plug-ins, 4 and
    // 5 failed files. Painting, double-clicking and rescanning all depend on this order.
    return 1 + plugins.size() + getBlacklistedFiles().size();
}

void PluginSelectionComponent::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected)
{
    // Filled before any text, so that the highlight lies behind it.
    if (selected)
        g.fillAll (findColour (juce::TextEditor::highlightColourId));

    const int n = plugins.size();

    if (row == 0)
    {
        g.setColour (juce::Colours::black);
        drawCurtailed (g, juce::Font (fontHeight (0.7f, height), juce::Font::italic), "None",
                       8.0f, 0.8f * (float) height, (float) (width - 10));
    }
    else if (row <= n)
    {
        paintPluginRow (g, *plugins[row - 1], width, height);
    }
    else
    {
        // With n = 3, row 4 gives index 0. If the failed list has shrunk since the rows were
        // counted, the array returns an empty string, which paintFailedFileRow skips.
        paintFailedFileRow (g, getBlacklistedFiles()[row - n - 1], width, height);
    }
}

void PluginSelectionComponent::paintPluginRow (juce::Graphics& g, const juce::PluginDescription& plugin,
                                               int width, int height)
{
    const auto baseline = 0.8f * (float) height;

    g.setColour (juce::Colours::black);
    const auto nameRight = drawCurtailed (g, juce::Font (fontHeight (0.7f, height), juce::Font::bold), plugin.name,
                                          8.0f, baseline, (float) (width - 10));

    g.setColour (juce::Colour (0xff808080));
    // Starts 10 pixels after the name, so the grey text has no fixed column; a name that fills the
    // row leaves it no width.
    drawCurtailed (g, juce::Font (fontHeight (0.6f, height), juce::Font::plain), describe (plugin),
                   nameRight + 10.0f, baseline, (float) width - nameRight - 12.0f);
}

void PluginSelectionComponent::paintFailedFileRow (juce::Graphics& g, const juce::String& file, int width, int height)
{
    if (file.isEmpty())
        return;

    const auto baseline = 0.8f * (float) height;

    g.setColour (juce::Colour (0xffff0000));
    const auto fileRight = drawCurtailed (g, juce::Font (0.7f * (float) height, juce::Font::italic), file,
                                          8.0f, baseline, (float) (width - 10));

    // After a short file name the message starts at a third of the row, so such messages line up;
    // a longer name pushes it right to keep the 10 pixel gap.
    drawCurtailed (g, juce::Font (0.6f * (float) height, juce::Font::plain), "Deactivated after failing to load",
                   juce::jmax ((float) width / 3.0f, fileRight + 10.0f), baseline, (float) width - fileRight - 12.0f);
}

void PluginSelectionComponent::listBoxItemDoubleClicked (int row, const juce::MouseEvent&)
{
    // A failed file cannot be chosen.
    if (row < 0 || row > plugins.size())
        return;

    // The pointer turns null when the owner is deleted. Posting lets the owner's handler run after
    // this mouse callback has returned, so it may close this component.
    if (auto* button = owner.getComponent())
        button->postCommandMessage (chooseCommand);
}

void PluginSelectionComponent::paint (juce::Graphics& g)
{
    g.setColour (juce::Colours::white);
    g.setFont (makeMediumFont (18.0f));
    g.drawText ("Double-click an item to choose it for this channel", 0, 0, getWidth(), 36,
                juce::Justification::centred, true);
}

//==============================================================================
bool PluginSelectionComponent::confirm (const juce::String& title, const juce::String& message,
                                        juce::MessageBoxIconType icon, juce::uint32 outline,
                                        const juce::String& firstButton)
{
    UserPresenter::Question question;
    question.title = title;
    question.message = message;
    question.icon = icon;
    question.buttons = { firstButton, "Cancel" };
    question.associatedComponent = this;
    question.backgroundColour = juce::Colour (0xff000000);
    question.textColour = juce::Colour (0xffd3d3d3);
    question.outlineColour = juce::Colour (outline);
    question.returnButton = 0;
    question.escapeButton = 1;
    // The answer is the button's index: 0 for the first button, 1 for "Cancel", which is also what
    // Escape gives.
    return UserPresenter::get().ask (question) == 0;
}

void PluginSelectionComponent::buttonClicked (juce::Button* button)
{
    if (button == &scanForNewButton)
    {
        if (confirm ("Scan for new Plugins?",
                     "This will refresh the list of available plugins. Previously failed plugins will not be rescanned.",
                     juce::MessageBoxIconType::QuestionIcon, 0xff008000, "Scan"))
        {
            // Clears the view so that it fills with the plug-ins as the scan reports them.
            emptyView();
            chooseFoldersAndScan (format, true, true, nullptr, nullptr);
        }
    }
    else if (button == &rescanAllButton)
    {
        if (confirm ("Rescan all Plugins?",
                     "This will erase all information on installed plugins and scan them again. If you have a lot of "
                     "plugins, this can take a very long time.\nIf a crash occurs during the scan, you will be "
                     "prompted to resume the scan the next time you run Korvelline.",
                     juce::MessageBoxIconType::WarningIcon, 0xffff0000, "Rescan all"))
        {
            emptyView();
            // Differs from the scan for new plug-ins in passing false for keepExisting.
            chooseFoldersAndScan (format, true, false, nullptr, nullptr);
        }
    }
    else if (button == &rescanSelectedButton)
    {
        const int row = listBox.getSelectedRow();
        const int n = plugins.size();

        // Covers both no selection (-1) and the "None" row (0).
        if (row <= 0)
            return;

        if (row > n)
        {
            // The row as the list shows it: the failed files follow the listed plug-ins.
            if (confirm ("Rescan this failed Plugin?",
                         "This will rescan a previously failed plugin and attempt to get it working again.",
                         juce::MessageBoxIconType::QuestionIcon, 0xff008000, "Rescan"))
            {
                const auto file = getBlacklistedFiles()[row - n - 1];

                // The failed list is read after the question was answered, so the index may no
                // longer exist and the string may be empty.
                if (file.isNotEmpty())
                    chooseFoldersAndScan (format, true, true, &file, nullptr);
            }
        }
        else if (confirm ("Rescan this existing Plugin?",
                          "This will check to see if the selected plugin still exists or has otherwise changed.\n"
                          "If the plugin no longer exists it will be removed from the list.",
                          juce::MessageBoxIconType::QuestionIcon, 0xff008000, "Rescan"))
        {
            // A copy, because a refreshList during the folder question would delete the array's
            // own description while the pointer is still needed.
            const auto plugin = *plugins[row - 1];
            chooseFoldersAndScan (format, true, true, nullptr, &plugin);
        }
    }
}

PluginSelectionComponent::FolderQuestion::FolderQuestion (const juce::FileSearchPath& folders)
{
    panel.setSize (500, 300);
    folderList.setBounds (4, 4, 492, 292);
    folderList.setPath (folders);
    panel.addAndMakeVisible (folderList);

    question.title = "Select " + juce::String (64) + "-bit VST folders to scan...";
    question.buttons = { juce::translate ("Scan"), juce::translate ("Cancel") };
    question.backgroundColour = juce::Colour (0xff000000);
    question.textColour = juce::Colour (0xffd3d3d3);
    // The question only points to the panel, so this object must outlive the asking and cannot be
    // copied.
    question.extraComponent = &panel;
    question.returnButton = 0;
    question.escapeButton = 1;
}

juce::FileSearchPath PluginSelectionComponent::getFoldersToOffer (AppSettings& settings, juce::AudioPluginFormat& scanFormat)
{
    juce::FileSearchPath folders (settings.getValue (AppSettings::getLastPluginScanPathKey(),
                                                     scanFormat.getDefaultLocationsToSearch().toString()));
    // Drops folders that lie inside another one in the list, since the outer folder covers them.
    // The result can be empty if none of the folders exists.
    folders.removeRedundantPaths();
    folders.removeNonExistentPaths();
    return folders;
}

void PluginSelectionComponent::chooseFoldersAndScan (juce::AudioPluginFormat* scanFormat, bool askForFolders,
                                                     bool keepExisting, const juce::String* fileToScan,
                                                     const juce::PluginDescription* pluginToRescan)
{
    auto* settings = context != nullptr ? context->getAppSettings() : nullptr;

    if (settings == nullptr || scanFormat == nullptr)
    {
        // The button handlers may have emptied the view already, so it is filled again even though
        // no scan can run.
        refreshList();
        return;
    }

    // Without the question the scanner keeps the folders it has.
    if (askForFolders)
    {
        FolderQuestion folders (getFoldersToOffer (*settings, *scanFormat));

        if (UserPresenter::get().ask (folders.question) != 0)
        {
            // Nothing is scanned or stored; the view shows the lists again.
            refreshList();
            return;
        }

        const auto path = folders.folderList.getPath();
        settings->setValue (AppSettings::getLastPluginScanPathKey(), path.toString());
        // Saved before scanning, so that the chosen folders are not lost if a plug-in brings the
        // program down during the scan.
        settings->saveNow();
        searchPath = path;
    }

    // The unchecked form accepts text that is not an absolute path, as an entry of the failed list
    // may be a plug-in identifier.
    auto file = juce::File::createFileWithoutCheckingPath (fileToScan != nullptr ? *fileToScan : juce::String());
    juce::PluginDescription plugin (pluginToRescan != nullptr ? *pluginToRescan : juce::PluginDescription());

    // The pointers, not the contents, select the work: both null means a full scan, so the empty
    // placeholder file and description are never passed on.
    scanForPlugins (keepExisting, fileToScan != nullptr ? &file : nullptr,
                    pluginToRescan != nullptr ? &plugin : nullptr);
    // Replaces the rows added during the scan with the list as the settings now hold it.
    refreshList();
}

//==============================================================================
void PluginSelectionComponent::addScannedPlugin (const juce::PluginDescription& description)
{
    PluginScanner::addScannedPlugin (description);

    // A scan can find both kinds: with the effect list showing, an instrument still goes to the
    // base class but gets no row.
    if (suitsListKind (description))
    {
        plugins.add (new juce::PluginDescription (description));
        listBox.updateContent();
        listBox.repaint();
    }
}

void PluginSelectionComponent::restoreBackupLists()
{
    // Must come before the refresh, which would otherwise copy the lists as they were before the
    // restore.
    PluginScanner::restoreBackupLists();
    refreshList();
}
