#pragma once

#include "PluginLocationComponent.h"
#include "base/UserPresenter.h"
#include "audio/hosting/PluginScanner.h"
#include "ui/look/KVTextButton.h"
#include "ui/look/PanelComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

class AppSettings;
class KVContext;

/** The plug-in manager: the known plug-ins of one kind under a "None" row,
    with the files that failed to load in red at the end, and the buttons
    that scan for new plug-ins, rescan everything or rescan the selected
    row. A double click on "None" or a plug-in posts the choose command to
    the owner (the selection button), which reads the choice through
    getSelectedPlugin.

    It is its own scanner, so the plug-ins a scan finds appear in the list
    while the scan runs.
*/
class PluginSelectionComponent : public juce::Component,
                                 public juce::Button::Listener,
                                 public juce::ListBoxModel,
                                 public PluginScanner
{
public:
    enum ListKind
    {
        instrumentList = 0,
        effectList = 1,
        anyPlugin = 2
    };

    /** The command message posted to the owner when a row is chosen. */
    static constexpr int chooseCommand = 101;

    /** The owner receives chooseCommand through its handleCommandMessage
        (may be null). Kind 1 lists the effect list; any other kind the
        instrument list.
    */
    PluginSelectionComponent (juce::Component* ownerButton, KVContext* context, int listKind);
    ~PluginSelectionComponent() override;

    /** Copies the kind's list from the settings again and redraws. */
    void refreshList();

    /** The plug-in of the selected row; null for "None", a failed file or no selection. */
    const juce::PluginDescription* getSelectedPlugin() const;

    juce::ListBox& getListBox() noexcept                   { return listBox; }
    int getNumListedPlugins() const noexcept               { return plugins.size(); }

    /** The grey line after a plug-in's name: format, kind, channels, maker
        and, for an effect, its category.
    */
    static juce::String describe (const juce::PluginDescription& plugin);

    /** The question that asks for the folders to scan: the folder list on
        its panel, answered with "Scan" (0) or "Cancel".
    */
    struct FolderQuestion
    {
        explicit FolderQuestion (const juce::FileSearchPath& folders);

        PanelComponent panel;
        PluginLocationComponent folderList;
        UserPresenter::Question question;

        JUCE_DECLARE_NON_COPYABLE (FolderQuestion)
    };

    /** The folders the folder question offers: those stored from the last
        scan (the format's defaults before the first), without the ones that
        no longer exist.
    */
    static juce::FileSearchPath getFoldersToOffer (AppSettings& settings, juce::AudioPluginFormat& format);

    /** Asks for the folders (when asked to), stores them and scans: all
        plug-ins, or only the failed file or the listed plug-in given. A
        cancelled folder question scans and stores nothing.
    */
    void chooseFoldersAndScan (juce::AudioPluginFormat* format, bool askForFolders, bool keepExisting,
                               const juce::String* fileToScan, const juce::PluginDescription* pluginToRescan);

    // ListBoxModel
    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected) override;
    void listBoxItemDoubleClicked (int row, const juce::MouseEvent&) override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void buttonClicked (juce::Button*) override;

    // PluginScanner
    void addScannedPlugin (const juce::PluginDescription& description) override;
    void restoreBackupLists() override;

    KVTextButton& getScanForNewButton() noexcept           { return scanForNewButton; }
    KVTextButton& getRescanAllButton() noexcept            { return rescanAllButton; }
    KVTextButton& getRescanSelectedButton() noexcept       { return rescanSelectedButton; }

private:
    juce::KnownPluginList* getKindList() const;
    juce::StringArray getBlacklistedFiles() const;
    bool suitsListKind (const juce::PluginDescription& plugin) const noexcept;
    void emptyView();

    /** Asks one of the scan questions; true for its first button. */
    bool confirm (const juce::String& title, const juce::String& message, juce::MessageBoxIconType icon,
                  juce::uint32 outline, const juce::String& firstButton);

    void paintPluginRow (juce::Graphics&, const juce::PluginDescription&, int width, int height);
    void paintFailedFileRow (juce::Graphics&, const juce::String& file, int width, int height);

    PanelComponent panel;
    juce::Component::SafePointer<juce::Component> owner;
    int listKind = instrumentList;
    juce::ListBox listBox { {} };
    juce::OwnedArray<juce::PluginDescription> plugins;
    KVTextButton scanForNewButton { "Scan for new", 2 };
    KVTextButton rescanAllButton { "Rescan all", 2 };
    KVTextButton rescanSelectedButton { "Rescan selected", 2 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginSelectionComponent)
};
