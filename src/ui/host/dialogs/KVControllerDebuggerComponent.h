#pragma once

#include "AlertLogListBox.h"
#include "device/channels/IKVAckClient.h"
#include "engine/IKVControllerCommandListener.h"
#include "ui/look/KVGlowyLookAndFeel.h"
#include "ui/look/KVMenuBarLookAndFeel.h"

#include <memory>

class KVContext;

/** A service window for talking to the guitar controller parameter by
    parameter: pick a hardware parameter, type a value, "Send" writes it
    (clamped to 0..127, the range of a data byte), and every report of that
    parameter coming back is shown and logged.

    While it exists its glowy look-and-feel is the desktop's default; the
    desktop holds it weakly, so the framework's own default returns when the
    debugger goes.

    Reports arrive on the thread of the processor's block processing. There
    the debugger only stores the parameter and value under its lock; the log
    text is made on the message thread.
*/
class KVControllerDebuggerComponent : public juce::Component,
                                      public juce::Button::Listener,
                                      public juce::ComboBox::Listener,
                                      public IKVControllerCommandListener,
                                      public juce::TextEditor::Listener,
                                      public IKVAckClient,
                                      public juce::MenuBarModel
{
public:
    explicit KVControllerDebuggerComponent (KVContext* context);
    ~KVControllerDebuggerComponent() override;

    /** Adds a line to the log and scrolls it into view. Message thread. */
    void appendToLog (const juce::String& text);

    /** Queues a line for the log; it is appended on the message thread. */
    void postStatus (const juce::String& text);

    void setStatusLine (const juce::String& text);

    void paint (juce::Graphics&) override;
    void resized() override;

    void buttonClicked (juce::Button*) override;
    void comboBoxChanged (juce::ComboBox*) override;

    /** Block processing's thread: stores a report of the chosen parameter. */
    void parameterReported (int parameter, int value, bool isReply) override;

    bool ackMsg (const juce::MidiMessage& incoming, int rememberedValue, KVMessage* message) override;
    bool nackMsg (KVMessage* message) override;

    juce::StringArray getMenuBarNames() override;
    juce::PopupMenu getMenuForIndex (int menuIndex, const juce::String& menuName) override;
    void menuItemSelected (int menuItemID, int topLevelMenuIndex) override;

    /** The value a "Send" writes for the editor's text: a number, 0 for
        anything else, kept within a data byte's 0..127.
    */
    static int valueToSend (const juce::String& text);

    /** The command box's text for a row of the hardware parameter table. */
    static juce::String itemText (int tableRow);

private:
    /** Applies what block processing and the acknowledgements left. */
    void handleResponses();

    /** The menu bar model keeps its own asynchronous updater private, so the
        responses travel through this one.
    */
    struct ResponseUpdater : juce::AsyncUpdater
    {
        explicit ResponseUpdater (KVControllerDebuggerComponent& o) : owner (o) {}
        void handleAsyncUpdate() override   { owner.handleResponses(); }
        KVControllerDebuggerComponent& owner;
    };

    KVGlowyLookAndFeel lookAndFeel { 0 };

    std::unique_ptr<juce::Label> commandLabel;
    std::unique_ptr<juce::ComboBox> commandBox;
    std::unique_ptr<juce::Label> logLabel;
    std::unique_ptr<juce::TextButton> clearButton;
    std::unique_ptr<AlertLogListBox> log;

    KVContext* context;

    // Guards the fields up to command: block processing writes the response.
    juce::CriticalSection lock;
    juce::String pendingStatus;
    int responseParameter = -1;
    int responseValue = -1;
    bool responsePending = false;
    int command = -1;

    std::unique_ptr<juce::Label> statusLabel;
    std::unique_ptr<juce::TextButton> sendButton;
    std::unique_ptr<juce::TextEditor> valueEditor;
    std::unique_ptr<juce::Label> responseLabel;
    std::unique_ptr<juce::MenuBarComponent> menuBar;
    KVMenuBarLookAndFeel menuBarLookAndFeel;

    ResponseUpdater responseUpdater { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KVControllerDebuggerComponent)
};
