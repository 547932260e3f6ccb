#include "support/KVTestFixture.h"
#include "support/DiskShim.h"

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
                                    "<note>first\nsecond &lt;x&gt;</note>"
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

// The file, its saving and its reading are this class's alone: no pointer to
// a framework base (whose members for them are not virtual) can reach a
// settings file and find no file there, or save or reload nothing.
static_assert (! std::is_convertible_v<SettingsFile*, juce::PropertiesFile*>);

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
    // A value that mixes text and elements is written as JUCE writes it,
    // though a file holding one is refused when read (JUCE's one-line
    // writer can crash on it).
    saveBoth ([] (juce::PropertySet& set)
    {
        set.setValue ("mixed", juce::parseXML ("<mixed>text<inner a=\"1\"/>tail</mixed>").get());
    });
    EXPECT_EQ (bytesOf (ours()), bytesOf (reference()));
    EXPECT_EQ (SettingsFile (ours(), xmlOptions()).getDamage(), "a value that mixes text and elements");
    ours().deleteFile();
    reference().deleteFile();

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

TEST_F (SettingsFileTest, ASaveThatDoesNotFitFailsAndLeavesThePreviousFileWhole)
{
    // A patch store large enough to take many pages.
    juce::XmlElement store ("patchlist");

    for (int i = 0; i < 400; ++i)
    {
        auto* patch = store.createNewChildElement ("patch");
        patch->setAttribute ("name", "Patch " + juce::String (i));
        patch->setAttribute ("modTime", "18c1f2a3b4d");
        patch->createNewChildElement ("melody")->addTextElement ("0a 7f 12");
    }

    auto changedStore = store;
    changedStore.getChildElement (399)->setAttribute ("name", "Renamed");

    struct Case
    {
        const char* what;
        const char* key;
        juce::String newValue;
    };

    const Case cases[] = {
        { "a value", "cacheSize64", "12" },
        { "the patch store", "masterPatchList", XmlLayout::singleLine (changedStore) },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);

        ours().deleteFile();
        {
            SettingsFile file (ours(), xmlOptions());
            file.setValue ("KorvellineVersion", "1.1.29");
            file.setValue ("cacheSize64", 10);
            file.setValue ("masterPatchList", &store);
            ASSERT_TRUE (file.save());
        }

        const auto previous = bytesOf (ours());
        bool savedWhole = false;

        // The disk fills at every page of the save, until the whole file fits.
        for (juce::int64 free = 0; ! savedWhole; free += DiskShim::pageSize)
        {
            SCOPED_TRACE ("free bytes: " + juce::String (free));
            SettingsFile file (ours(), xmlOptions());
            file.setValue (c.key, c.newValue);

            {
                DiskShim::ScopedFullDisk fullDisk (root, free);
                savedWhole = file.save();
            }

            if (savedWhole)
            {
                EXPECT_LE (ours().getSize(), free);
                EXPECT_GT (ours().getSize(), free - DiskShim::pageSize) << "a save that fits succeeds";
                break;
            }

            EXPECT_EQ (bytesOf (ours()), previous);
            EXPECT_EQ (root.findChildFiles (juce::File::findFiles, false, "*").size(), 1) << "no temporary file is left";

            // Space freed: the same object writes its change.
            ASSERT_TRUE (file.save());
            EXPECT_TRUE (SettingsFile (ours(), xmlOptions()).getValue (c.key) == c.newValue);
            ASSERT_TRUE (ours().replaceWithData (previous.getData(), previous.getSize()));
        }

        // A read-only folder: nothing written, the same answer.
        SettingsFile file (ours(), xmlOptions());
        file.setValue (c.key, "changed again");

        {
            DiskShim::ScopedReadOnlyFolder readOnly (root);
            EXPECT_FALSE (file.save());
        }

        EXPECT_TRUE (SettingsFile (ours(), xmlOptions()).getValue (c.key) == c.newValue);
        EXPECT_TRUE (file.save());
        EXPECT_EQ (SettingsFile (ours(), xmlOptions()).getValue (c.key), "changed again");
    }
}
