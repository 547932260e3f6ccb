#include "support/KVTestFixture.h"

#include "base/SettingsFile.h"
#include "base/XmlLayout.h"

namespace
{
    juce::PropertiesFile::Options xmlOptions (int millisecondsBeforeSaving = -1)
    {
        juce::PropertiesFile::Options options;
        options.applicationName = "Test";
        options.filenameSuffix = "settings";
        options.storageFormat = juce::PropertiesFile::storeAsXML;
        options.millisecondsBeforeSaving = millisecondsBeforeSaving;
        return options;
    }

    /** Values that exercise the layout: escaping, characters beyond ASCII,
        attributes long enough to wrap, text with line ends, empty and nested
        elements, and text that only looks like XML.
    */
    void setAwkwardValues (juce::PropertySet& set)
    {
        set.setValue ("KorvellineVersion", "1.1.29");
        set.setValue ("plain & <odd> \"quoted\" 'text'\twith tab", "caf\xc3\xa9 \xe2\x82\xac \n second line");
        set.setValue ("empty", juce::String());
        set.setValue ("notXml", "<unclosed");
        set.setValue ("a key whose name is long enough that the value attribute wraps onto a line of its own", "v");

        auto list = juce::parseXML ("<patchlist><patch name=\"Caf&#233; &amp; Bar\" formatversion=\"4\" "
                                    "createTime=\"18c1f2a3b4d\" modTime=\"18c1f2a3b4d\" holdMode=\"3\" splitLow=\"137\" "
                                    "splitHigh=\"138\" displayedName=\"Line&#10;Break\" slotNumber=\"-1\">"
                                    "<melody melodyLen=\"2\">0a 7f</melody><sounds/><mixerstate>12.AAAA</mixerstate>"
                                    "<note>first\nsecond &lt;x&gt;</note><mixed>text<inner a=\"1\"/>tail</mixed>"
                                    "</patch><patch name=\"B\"/></patchlist>");
        set.setValue ("masterPatchList", list.get());

        auto refs = juce::parseXML ("<RefPatchList listname=\"Favorites List\"><patchRef name=\"B\" slot=\"0\"/></RefPatchList>");
        set.setValue ("favoriteList", refs.get());
    }

    juce::MemoryBlock bytesOf (const juce::File& f)
    {
        juce::MemoryBlock block;
        f.loadFileAsData (block);
        return block;
    }
}

class SettingsFileTest : public KVTestFixture
{
protected:
    juce::File reference() const    { return root.getChildFile ("reference.settings"); }
    juce::File ours() const         { return root.getChildFile ("ours.settings"); }

    /** The same values saved by juce::PropertiesFile and by SettingsFile. */
    void saveBoth (const std::function<void (juce::PropertySet&)>& change)
    {
        {
            juce::PropertiesFile theirs (reference(), xmlOptions());
            change (theirs);
            ASSERT_TRUE (theirs.save());
        }
        {
            SettingsFile file (ours(), xmlOptions());
            change (file);
            ASSERT_TRUE (file.save());
        }
    }
};

TEST_F (SettingsFileTest, WritesTheBytesThatJucePropertiesFileWrites)
{
    saveBoth (setAwkwardValues);
    EXPECT_EQ (bytesOf (ours()), bytesOf (reference()));

    // Read back, changed through every kind of setter, and saved again: still the same bytes.
    ASSERT_TRUE (ours().copyFileTo (root.getChildFile ("start.settings")));

    auto change = [] (juce::PropertySet& set)
    {
        auto song = juce::parseXML ("<RefListArray currentUserList=\"0\"><RefPatchList listname=\"S\"/></RefListArray>");
        set.setValue ("userLists", song.get());
        set.setValue ("KorvellineVersion", "1.1.30");
        set.removeValue ("empty");

        // Built elements may hold text that a parse of their text would not
        // give back: empty and blank text, carriage returns.
        juce::XmlElement built ("patch");
        built.setAttribute ("name", "Built");
        built.createNewChildElement ("melody")->addTextElement ({});
        built.createNewChildElement ("blank")->addTextElement ("  ");
        built.createNewChildElement ("lines")->addTextElement ("a\r\nb");
        built.createNewChildElement ("sounds");

        // Blank texts alone in their elements, as an empty melody writes, and no carriage return.
        juce::XmlElement blankOnly ("patchlist");
        auto* patch = blankOnly.createNewChildElement ("patch");
        patch->setAttribute ("name", "Blank & only");
        patch->createNewChildElement ("melody")->addTextElement ({});
        patch->createNewChildElement ("sounds")->createNewChildElement ("sound")->addTextElement (" \t ");
        patch->createNewChildElement ("mixerstate")->addTextElement ("12.AAAA");

        if (auto* file = dynamic_cast<SettingsFile*> (&set))
        {
            for (auto [key, element] : { std::pair<const char*, juce::XmlElement*> { "rk4List", &built },
                                         std::pair<const char*, juce::XmlElement*> { "favoriteHardwareList", &blankOnly } })
            {
                const auto text = XmlLayout::singleLine (*element);
                const auto before = text;
                file->setXmlText (key, text, XmlLayout::linesAsStored (*element, text, SettingsFile::valueDepth));
                EXPECT_EQ (XmlLayout::singleLine (*element), before); // the element is handed back unchanged
            }
        }
        else
        {
            set.setValue ("rk4List", &built);
            set.setValue ("favoriteHardwareList", &blankOnly);
        }
    };

    for (auto& target : { reference(), ours() })
        ASSERT_TRUE (root.getChildFile ("start.settings").copyFileTo (target));

    {
        juce::PropertiesFile theirs (reference(), xmlOptions());
        change (theirs);
        ASSERT_TRUE (theirs.save());
    }
    {
        SettingsFile file (ours(), xmlOptions());
        change (file);
        ASSERT_TRUE (file.save());
        ASSERT_TRUE (file.save()); // a second save from the kept texts changes nothing
    }

    EXPECT_EQ (bytesOf (ours()), bytesOf (reference()));

    // Values read back equal those juce::PropertiesFile reads.
    juce::PropertiesFile theirs (reference(), xmlOptions());
    SettingsFile file (ours(), xmlOptions());
    EXPECT_EQ (file.getAllProperties(), theirs.getAllProperties());
}

TEST_F (SettingsFileTest, HandsOverTheElementReadOnlyWhileTheValueIsUnchanged)
{
    saveBoth (setAwkwardValues);
    SettingsFile file (ours(), xmlOptions());

    const auto* peeked = file.findLoadedXml ("masterPatchList");
    ASSERT_NE (peeked, nullptr);
    EXPECT_TRUE (peeked->isEquivalentTo (juce::parseXML (file.getValue ("masterPatchList")).get(), false));

    auto taken = file.takeLoadedXml ("masterPatchList");
    ASSERT_NE (taken, nullptr);
    EXPECT_EQ (file.takeLoadedXml ("masterPatchList"), nullptr);    // handed over once
    EXPECT_EQ (file.findLoadedXml ("KorvellineVersion"), nullptr);  // not XML

    // A value changed, even back to the same text, is no longer the one read.
    const auto original = file.getValue ("favoriteList");
    file.setValue ("favoriteList", "other");
    file.setValue ("favoriteList", juce::String (original.toRawUTF8()));
    EXPECT_EQ (file.takeLoadedXml ("favoriteList"), nullptr);

    // Saving after the hand-over writes the value from its text.
    ASSERT_TRUE (file.save());
    EXPECT_EQ (bytesOf (ours()), bytesOf (reference()));
}

TEST_F (SettingsFileTest, SavesAfterItsDelayOrAtOnceOrWhenClosed)
{
    {
        SettingsFile file (ours(), xmlOptions (0));
        file.setValue ("k", "v");
        EXPECT_TRUE (ours().existsAsFile());
        EXPECT_FALSE (file.needsToBeSaved());
    }

    {
        SettingsFile file (ours(), xmlOptions (50));
        file.setValue ("k", "w");
        EXPECT_TRUE (file.needsToBeSaved());
        EXPECT_TRUE (pumpUntil ([&] { return ! file.needsToBeSaved(); }));
        EXPECT_EQ (juce::PropertiesFile (ours(), xmlOptions()).getValue ("k"), "w");
    }

    {
        SettingsFile file (ours(), xmlOptions());
        file.setValue ("k", "x");
    }

    EXPECT_EQ (juce::PropertiesFile (ours(), xmlOptions()).getValue ("k"), "x");

    // A folder in the file's place cannot be written, and says so.
    SettingsFile blocked (root, xmlOptions());
    blocked.setValue ("k", "v");
    EXPECT_FALSE (blocked.save());
}
