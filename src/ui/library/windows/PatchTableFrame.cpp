/*
 * Builds, places and draws the parts of a window that has an instruction panel above a table. The
 * functions keep no state: the view owns the objects and passes them in. A view makes its columns
 * before adding the table, calls layOut() whenever its size changes, and calls detach() in its
 * destructor while its look-and-feel objects still exist.
 */
#include "PatchTableFrame.h"

#include "Glare.h"
#include "base/KVContext.h"
#include "ui/look/KVFonts.h"

namespace PatchTableFrame
{
    std::unique_ptr<juce::XmlElement> makeColumns (std::initializer_list<Column> columns)
    {
        auto element = std::make_unique<juce::XmlElement> ("COLUMNS");

        for (auto& c : columns)
        {
            // The tag and attribute names must match those addTable() reads back, or columns would
            // be left out or lose their values.
            auto* child = element->createNewChildElement ("COLUMN");
            child->setAttribute ("columnId", c.id);
            child->setAttribute ("name", c.name);
            child->setAttribute ("width", c.width);
        }

        return element;
    }

    void addInstructionPanel (juce::Component& view, juce::LookAndFeel& groupLook,
                              std::unique_ptr<juce::GroupComponent>& group, std::unique_ptr<Glare>& glare,
                              std::unique_ptr<juce::Label>& label)
    {
        group = std::make_unique<juce::GroupComponent> ("group", "Instructions");
        group->setLookAndFeel (&groupLook);
        view.addAndMakeVisible (group.get());

        glare = std::make_unique<Glare> ("ReadoutBGGlare");
        // The glare is laid over the whole panel, so it lets mouse clicks through to what lies
        // beneath.
        glare->setInterceptsMouseClicks (false, false);
        view.addAndMakeVisible (glare.get());

        label = std::make_unique<juce::Label> ("new label", juce::String());
        label->setFont (juce::Font (18.0f, juce::Font::plain));
        label->setJustificationType (juce::Justification::centred);
        label->setEditable (false, false, false);
        label->setColour (juce::Label::textColourId, juce::Colour (0xffffffff));
        label->setColour (juce::Label::backgroundColourId, juce::Colour (0x00000000));
        // Added last, the label is painted above the group and the glare. The view only shows
        // these parts; the caller's pointers own them.
        view.addAndMakeVisible (label.get());
    }

    void addTable (juce::Component& view, juce::TableListBox& table, juce::TableListBoxModel& model,
                   juce::LookAndFeel& look, const juce::XmlElement& columns, int rowHeight)
    {
        view.addAndMakeVisible (table);
        table.setModel (&model);
        table.setColour (juce::ListBox::backgroundColourId, juce::Colour (0xff000000));
        table.setColour (juce::ListBox::textColourId, juce::Colour (0xffffffff));
        table.setColour (juce::ListBox::outlineColourId, juce::Colour (0xff808080));
        table.setLookAndFeel (&look);
        table.setOutlineThickness (1);
        table.getVerticalScrollBar().setColour (juce::ScrollBar::backgroundColourId, juce::Colour (0xff303030));
        table.getVerticalScrollBar().setColour (juce::ScrollBar::trackColourId, juce::Colour (0xff000000));

        // The limits are the same for each column: the user can drag it no narrower than 50 and no
        // wider than 580 pixels.
        for (auto* column : columns.getChildWithTagNameIterator ("COLUMN"))
            table.getHeader().addColumn (column->getStringAttribute ("name"), column->getIntAttribute ("columnId"),
                                         column->getIntAttribute ("width"), 50, 580,
                                         juce::TableHeaderComponent::defaultFlags);

        // The columns are stretched together to fill the table, so the widths given act as
        // proportions rather than final sizes.
        table.getHeader().setStretchToFitActive (true);
        table.setRowHeight (rowHeight);
    }

    std::unique_ptr<juce::TextButton> makeOkButton (juce::Component& view, const juce::String& tooltip,
                                                    juce::Button::Listener& listener)
    {
        // The returned pointer is the only owner. The caller has to keep it, because a destroyed
        // button also vanishes from the view.
        auto button = std::make_unique<juce::TextButton> ("new button");
        view.addAndMakeVisible (button.get());
        button->setTooltip (tooltip);
        button->setButtonText ("Ok");
        button->addListener (&listener);
        return button;
    }

    void layOut (juce::Component& view, int panelHeight, int bottomGap, juce::GroupComponent* group,
                 Glare* glare, juce::Label* label, juce::TableListBox& table, juce::Button* okButton)
    {
        const int width = view.getWidth();
        const int height = view.getHeight();

        // The optional parts are tested for null, whereas the table must exist. With a panel
        // height of 100 the panel covers y = 34 to 134 and the table starts 10 pixels lower, at
        // 144.
        if (group != nullptr)
            group->setBounds (10, 34, width - 20, panelHeight);

        if (label != nullptr)
            label->setBounds (20, 44, width - 40, panelHeight - 20);

        if (glare != nullptr && group != nullptr)
            glare->setBounds (group->getBounds());

        table.setBounds (10, 44 + panelHeight, width - 20, height - 44 - panelHeight - bottomGap);

        if (okButton != nullptr)
            okButton->setBounds (width / 2 - 65, height - 40, 130, 30);
    }

    void paintCell (juce::Graphics& g, const juce::Font& font, const juce::String& text,
                    int width, int height, bool useEllipsis)
    {
        g.setFont (font);
        // This uses the colour the caller has set in g, so it has to come before the switch to
        // white for the text.
        g.fillRect (1, 1, width - 2, height - 2);

        g.setColour (juce::Colour (0xffffffff));

        // The first way cuts long text off with dots, the second squeezes it to fit on one line
        // first.
        if (useEllipsis)
            g.drawText (text, 1, 0, width - 4, height, juce::Justification::centred, true);
        else
            g.drawFittedText (text, 1, 0, width - 4, height, juce::Justification::centred, 1);

        g.setColour (juce::Colour (0xff777777));
        // Only the right and bottom edges are drawn, so neighbouring cells share one line instead
        // of showing two.
        g.drawLine ((float) (width - 1), 0.0f, (float) (width - 1), (float) (height - 1));
        g.drawLine (0.0f, (float) (height - 1), (float) (width - 1), (float) (height - 1));
    }

    void detach (juce::MenuBarComponent& menuBar, juce::TableListBox& table, juce::GroupComponent& group)
    {
        menuBar.setModel (nullptr);
        menuBar.setLookAndFeel (nullptr);
        table.setLookAndFeel (nullptr);
        // Without its model the table can no longer ask a view under destruction for rows.
        table.setModel (nullptr);
        group.setLookAndFeel (nullptr);
    }

    void selectViewFont (juce::Graphics& g)
    {
        g.setFont (makeRegularFont (16.0f));
        g.setColour (juce::Colour (0xffd3d3d3));
    }

    bool handleUndoKey (const juce::KeyPress& key, juce::UndoManager* undoManager)
    {
        // Shift is not tested, so Ctrl+Shift+Z undoes as well.
        if (! key.getModifiers().isCtrlDown())
            return false;

        const int code = key.getKeyCode();

        if (code == 'Y' || code == 'y')
        {
            if (undoManager != nullptr && undoManager->canRedo())
                undoManager->redo();

            // The key counts as handled even if there was nothing to redo or no undo manager, so
            // it goes no further.
            return true;
        }

        if (code == 'Z' || code == 'z')
        {
            if (undoManager != nullptr)
                undoManager->undo();

            return true;
        }

        return false;
    }

    PlayModel* playModelOf (KVContext* context)
    {
        return context != nullptr ? context->getPlayModel() : nullptr;
    }

    int autoSizeWidth (int columnId, int viewWidth, int margin, int columnsSharing)
    {
        // The first column is fixed, the others share the rest in whole pixels: (600 - 70) / 3
        // gives 176.
        return columnId == 1 ? 50 : (viewWidth - margin) / columnsSharing;
    }
}
