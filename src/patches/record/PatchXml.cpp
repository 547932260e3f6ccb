/*
 * Converts a patch to XML and back. Writing goes through a PatchWriter, so the same walk over the
 * patch serves any kind of output, and writeToXml is that walk with an XML writer. Reading fills
 * the patch's own fields first, then the sound slots, then the mixer block. Both directions can
 * keep the result, which makes the text and the mixer block the new saved state; reloading uses
 * that kept text to bring the patch back.
 */
#include "Patch.h"
#include "PatchBodyLayout.h"
#include "patches/properties/KVPropertyType.h"
#include "base/AppSettings.h"
#include "base/XmlLayout.h"

namespace
{
    juce::String timeToHex (juce::int64 t)
    {
        return juce::String::toHexString (t);
    }

    juce::String melodyToText (const juce::Array<juce::uint8>& melody)
    {
        // Two hex digits per byte with a space between: 5 and 60 become "05 3c". The reader splits
        // at the spaces again.
        juce::StringArray bytes;

        for (auto b : melody)
            bytes.add (juce::String::toHexString ((int) b).paddedLeft ('0', 2));

        return bytes.joinIntoString (" ");
    }

    int clampToRange (ZIntWithValid& value, int number)
    {
        // The two ends are sorted first because jlimit needs its lower bound to be no greater than
        // its upper one.
        return juce::jlimit (juce::jmin (value.getMin(), value.getMax()),
                             juce::jmax (value.getMin(), value.getMax()), number);
    }

    /** The tempo values carry no offset. */
    void takeStoredNumber (ZIntWithValid& value, int number)
    {
        value.setIfChanged (clampToRange (value, number));
    }

    // Tags are matched ignoring case; older files were not consistent about it.
    const juce::XmlElement* findChild (const juce::XmlElement& parent, const char* tag)
    {
        // Looks at direct children only, and the first match wins.
        for (auto* child : parent.getChildIterator())
            if (child->getTagName().equalsIgnoreCase (tag))
                return child;

        return nullptr;
    }
}

namespace
{
    /** Names made once: a name made from text is looked up in JUCE's shared
        pool every time, and the store writes every patch on each save.
    */
    struct PatchXmlNames
    {
        const juce::Identifier patch { "patch" }, name { "name" }, formatversion { "formatversion" },
                               createTime { "createTime" }, modTime { "modTime" }, factoryPatch { "factoryPatch" },
                               tapTempoEnabled { "tapTempoEnabled" }, patchTempo { "patchTempo" },
                               sounds { "sounds" }, mixerstate { "mixerstate" }, displayedName { "displayedName" },
                               slotNumber { "slotNumber" }, melody { "melody" }, melodyLen { "melodyLen" };
    };

    const PatchXmlNames& patchXmlNames()
    {
        static const PatchXmlNames names;
        return names;
    }
}

std::unique_ptr<juce::XmlElement> Patch::writeToXml (bool keep, bool withPluginState)
{
    XmlPatchWriter writer;
    writeTo (writer, withPluginState);
    auto xml = writer.takeElement();

    if (keep)
    {
        // An unchanged patch keeps the text it has, and with it its revision.
        auto text = XmlLayout::singleLine (*xml);

        if (text != keptText)
            keepText (text);

        // The mixer block just written becomes the one later changes are measured against. Without
        // keep, the patch still counts as unwritten.
        savedMixerState.replaceAll (mixerState.getData(), mixerState.getSize());
        unwritten = false;
    }

    return xml;
}

void Patch::writeTo (PatchWriter& out, bool withPluginState)
{
    // Writing raises the patch's own version number too, even when the result is not kept.
    formatversion = currentFormatVersion;
    const auto& names = patchXmlNames();

    out.openElement (names.patch);
    out.setAttribute (names.name, name);
    out.setAttribute (names.formatversion, formatversion);
    out.setAttribute (names.createTime, timeToHex (createTime));
    out.setAttribute (names.modTime, timeToHex (modTime));

    // Every patch's hardware values carry the same names, in the same order.
    const auto values = hardwareValues();
    static const auto valueNames = [&values]
    {
        std::array<juce::Identifier, std::tuple_size<decltype (values)>::value> ids;

        for (size_t i = 0; i < values.size(); ++i)
            ids[i] = values[i]->getName();

        return ids;
    }();

    for (size_t i = 0; i < values.size(); ++i)
    {
        // The names come from the first patch ever written. In debug builds this catches a patch
        // whose values differ in name or order, which would otherwise be stored under the wrong
        // attributes.
        jassert (valueNames[i].toString() == values[i]->getName());
        out.setAttribute (valueNames[i], values[i]->getDeviceValue());
    }

    out.setAttribute (names.factoryPatch, factoryPatch ? 1 : 0);
    out.setAttribute (names.tapTempoEnabled, patchTempoEnabled.getValue() != 0 ? 1 : 0);
    out.setAttribute (names.patchTempo, patchTempo.getValue());

    out.openElement (names.melody);
    out.setAttribute (names.melodyLen, melody.size());
    out.addText (melodyToText (melody));
    out.closeElement();

    // Every slot is written, played by a plug-in or not: the hardware's own
    // sound values of an empty slot are part of the patch the device gets.
    out.openElement (names.sounds);

    for (auto* sound : { &sound1, &sound2, &sound3, &sound4, &holdSound })
        sound->writeTo (out, withPluginState);

    out.closeElement();

    out.openElement (names.mixerstate);
    out.addBase64Text (mixerState);
    out.closeElement();

    // Unlike the five slots above, this one is written only when it names a plug-in, and it sits
    // beside the "sounds" element, not inside it.
    if (vgrSound.getPluginRef().hasName())
        vgrSound.writeTo (out, withPluginState);

    // These two belong to the patch element, which is still open although its children are closed.
    // A writer therefore has to accept attributes after child elements.
    out.setAttribute (names.displayedName, displayedName);
    out.setAttribute (names.slotNumber, slotNumber);
    out.closeElement();
}

bool Patch::readFromXml (const juce::XmlElement& element, bool keep, const juce::String& elementText)
{
    // A foreign element is turned down before anything in the patch has changed.
    if (! element.getTagName().equalsIgnoreCase ("patch"))
        return false;

    loading = true;

    assignName (element.getStringAttribute ("name"));
    formatversion = KVPropertyType::readNumberAttribute (element, "formatversion", 0);

    // Hexadecimal; a missing or empty time leaves the one the patch has.
    auto readTime = [&element] (const char* key, juce::int64& time)
    {
        const auto text = element.getStringAttribute (key);

        if (text.isNotEmpty())
            time = text.getHexValue64();
    };

    readTime ("createTime", createTime);
    readTime ("modTime", modTime);

    for (auto* value : hardwareValues())
    {
        const auto& key = value->getName();

        // A missing bend range becomes 12 where the other hardware values become 0. A bend range
        // that is present is taken as it stands, even if it is 0.
        if (key == "bendRangeForPatch" && ! element.hasAttribute (key))
            value->takeStoredForm (12);
        else
            value->takeStoredForm (KVPropertyType::readNumberAttribute (element, key, 0));
    }

    factoryPatch = KVPropertyType::readNumberAttribute (element, "factoryPatch", 0) != 0;

    // The audition text is looked up by patch name, so the name has to be read before this.
    // Without settings the present text stays.
    if (auto* settings = AppSettings::getInstance())
        auditionText = settings->loadAuditionInfo (name);

    takeStoredNumber (patchTempoEnabled, KVPropertyType::readNumberAttribute (element, "tapTempoEnabled", 0));
    takeStoredNumber (patchTempo, KVPropertyType::readNumberAttribute (element, "patchTempo", 120));

    if (auto* melodyXml = findChild (element, "melody"))
    {
        // Empty tokens are dropped so that doubled spaces or line breaks do not shift the bytes
        // that follow.
        juce::StringArray tokens;
        tokens.addTokens (melodyXml->getAllSubText(), " \n\r\t", "\"");
        tokens.removeEmptyStrings();

        // The stated length is padded with zeros up to the device's slots,
        // never beyond what the text holds: a damaged length must not make
        // reading the patch allocate without bound.
        const auto longest = juce::jmax (tokens.size(), (int) PatchBodyLayout::melodySlots);
        // With three bytes of text, a stated length of 2 drops the third byte; a missing or
        // negative length leaves the melody empty.
        melody.resize (juce::jlimit (0, longest, KVPropertyType::readNumberAttribute (*melodyXml, "melodyLen", 0)));

        // The cast keeps the low eight bits, so "1ff" is stored as ff.
        for (int i = 0; i < melody.size(); ++i)
            melody.set (i, (juce::uint8) (i < tokens.size() ? tokens[i].getHexValue32() : 0));
    }

    for (Instrument* instrument : std::array<Instrument*, 5> { &sound1, &sound2, &sound3, &sound4, &vgrSound })
        instrument->setPatchName (name);

    if (auto* soundsXml = findChild (element, "sounds"))
    {
        for (auto* soundXml : soundsXml->getChildIterator())
        {
            // An element without an id counts as slot 0, and ids outside 0 to 4 are skipped. If an
            // id occurs twice, both elements are read into the same slot, in document order.
            const int id = KVPropertyType::readNumberAttribute (*soundXml, "mySoundId", 0);

            if (id >= 0 && id <= 4)
                getSlot (id).readFromXml (name, *soundXml, keep);
        }
    }

    if (auto* mixerXml = findChild (element, "mixerstate"))
    {
        // Decoded to one side first, so that text which is not valid Base64 leaves the present
        // mixer block alone.
        juce::MemoryBlock decoded;

        if (decoded.fromBase64Encoding (mixerXml->getAllSubText().trim()))
            mixerState.replaceAll (decoded.getData(), decoded.getSize());
    }

    if (auto* vgrXml = findChild (element, "vgrsound"))
        vgrSound.readFromXml (name, *vgrXml, keep);

    displayedName = element.getStringAttribute ("displayedName");
    // A patch without a stored slot number gets -1, which cannot be confused with slot 0.
    slotNumber = KVPropertyType::readNumberAttribute (element, "slotNumber", -1);

    contentChanged();

    if (keep)
    {
        // The caller's text is preferred when there is one, which saves writing the element out
        // again and keeps the stored wording exactly.
        keepText (elementText.isNotEmpty() ? elementText : XmlLayout::singleLine (element));
        savedMixerState.replaceAll (mixerState.getData(), mixerState.getSize());
        unwritten = false;
    }

    loading = false;
    return true;
}

bool Patch::reloadFromStoredXml()
{
    auto kept = getKeptXml();

    // With nothing kept, the patch is left as it is.
    if (kept == nullptr)
        return false;

    // Read without keep, because the text comes from the kept copy already. The slots are reverted
    // after the read, and the modified mark is cleared last so that nothing set by these steps
    // survives.
    readFromXml (*kept, false);

    for (auto* slot : allSlots())
        slot->revert();

    clearModified();
    return true;
}
