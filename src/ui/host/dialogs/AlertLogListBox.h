#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class KVContext;

/** A list of log lines, light grey on near black, that can be copied to the
    clipboard or saved as a text file. The message box shows its log in one,
    and so does the controller debugger.

    Message thread only.
*/
class AlertLogListBox : public juce::ListBox,
                        private juce::ListBoxModel
{
public:
    /** The context is where saving reports what it wrote; it may be null. */
    explicit AlertLogListBox (KVContext* context);
    ~AlertLogListBox() override;

    /** Appends a line; the owner refreshes the list (updateContent) when it
        wants it shown.
    */
    void addLine (const juce::String& text);
    void clear();

    const juce::StringArray& getLines() const noexcept     { return lines; }

    /** Puts the lines on the clipboard, one per line with CR LF between them. */
    void copyToClipboard() const;

    /** Asks for a file and writes the lines there (CR LF between them, UTF-8,
        ended by a zero byte), replacing what it held. A failed write leaves
        the file as it was and is reported. Returns true when a file was
        written, false when the user cancelled or the write failed.
    */
    bool saveToFile();

    /** The same without asking: the file the user chose. */
    bool saveToFile (const juce::File& target);

private:
    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool rowIsSelected) override;

    KVContext* context;
    juce::StringArray lines;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AlertLogListBox)
};
