/*
 * Keeps a working copy of the edited patch's output settings and writes changes through to the
 * patch. loadFromPatch() sets the whole state, while refreshFromPatch() merges in later values and
 * leaves the shown transpose unit alone where it can. The editing methods change the fields first,
 * then write the patch and call edited(), which restarts the shared commit wait, so a quick run of
 * edits ends in one commit. Steps that change nothing mostly return early and leave that wait
 * untouched.
 */
#include "OutputEdits.h"

#include "EditedPatch.h"
#include "PanelEditCommit.h"
#include "device/models/GlobalSettings.h"
#include "base/KVContext.h"

OutputEdits::OutputEdits (KVContext& c, PanelEditCommit& editCommit) : context (c), commit (editCommit) {}

int OutputEdits::nearestOctave (int semitones) noexcept
{
    // Works on the magnitude so that both signs round alike: 5 gives 0, 6 gives 12, -6 gives -12
    // and 18 gives 24.
    const int magnitude = (std::abs (semitones) + 6) / 12 * 12;
    return semitones < 0 ? -magnitude : magnitude;
}

void OutputEdits::takeBendRange (int range)
{
    // otherBendRange changes only for a range other than 2 or 12, so the last other range is
    // remembered while a standard one is in use.
    if (range == 2)        bendRangeChoice = 0;
    else if (range == 12)  bendRangeChoice = 1;
    else                   { bendRangeChoice = 2; otherBendRange = range; }
}

void OutputEdits::loadFromPatch()
{
    // Defaults come first because the reads below may not run. dynamics is not read here; it stays
    // 10 until refreshFromPatch().
    polyMode = 1; transpose = 0; transposeInSemitones = 0;
    bendRangeChoice = 0; otherBendRange = 24; bendMode = bendAuto; dynamics = 10;

    if (EditedPatch::find (context) != nullptr)
    {
        int value = 0;

        if (EditedPatch::readPatchValue (context, "bendRangeForPatch", value))  takeBendRange (value);
        EditedPatch::readPatchValue (context, "polyForPatch", polyMode);
        EditedPatch::readSoundValue (context, "transpose", transpose);
        EditedPatch::readSoundValue (context, "quantMode", bendMode);
    }
    else
    {
        polyMode = 0;
    }

    // Whole octaves are shown as octaves: -12 gives 0, 7 gives 1.
    transposeInSemitones = transpose % 12 != 0 ? 1 : 0;
}

void OutputEdits::refreshFromPatch()
{
    if (EditedPatch::find (context) == nullptr)
        return;

    int value = 0;
    EditedPatch::readPatchValue (context, "polyForPatch", polyMode);

    // The unit is worked out again only for a new transpose. A user who chose semitones at 12
    // would otherwise be switched back to octaves by every refresh.
    if (EditedPatch::readSoundValue (context, "transpose", value) && value != transpose)
    {
        transpose = value;
        transposeInSemitones = transpose % 12 != 0 ? 1 : 0;
    }

    if (EditedPatch::readPatchValue (context, "bendRangeForPatch", value))
        takeBendRange (value);

    EditedPatch::readSoundValue (context, "quantMode", bendMode);

    // The starting pair already adds up to 10, so if neither value can be read nothing looks
    // mismatched and nothing is written.
    int sensitivity = dynamics, offset = 10 - dynamics;
    EditedPatch::readSoundValue (context, "dynamicSensitivity", sensitivity);
    EditedPatch::readSoundValue (context, "dynamicOffset", offset);
    dynamics = sensitivity;

    // Sensitivity wins over offset: 7 with an offset of 5 has the offset rewritten to 3, which
    // counts as an edit and is committed.
    if (offset != 10 - sensitivity)
    {
        EditedPatch::writeSoundValue (context, "dynamicOffset", 10 - sensitivity);
        edited();
    }
}

void OutputEdits::edited()
{
    commit.restart();
}

void OutputEdits::togglePolyMode()
{
    polyMode = polyMode == 1 ? 0 : 1;
    EditedPatch::writePatchValue (context, "polyForPatch", polyMode);
    edited();
}

void OutputEdits::toggleBendModeAutoTrigger()
{
    // Smooth and Stepped also go to Trigger, and the next toggle gives Auto; the earlier mode is
    // not restored.
    bendMode = bendMode == bendTrigger ? bendAuto : bendTrigger;
    sendBendMode();
}

void OutputEdits::sendBendMode()
{
    EditedPatch::writeSoundValue (context, "quantMode", bendMode);
    edited();
}

void OutputEdits::setBendMode (int mode)
{
    if (mode == bendMode)
        return;

    bendMode = mode;
    sendBendMode();
}

void OutputEdits::nextBendMode()
{
    // The modulus must match the number of BendMode values: 3 (Trigger) wraps to 0 (Auto).
    bendMode = (bendMode + 1) % 4;
    sendBendMode();
}

void OutputEdits::toggleBendRange()
{
    bendRangeChoice = bendRangeChoice == 0 ? 1 : 0;
    setBendRange (bendRangeChoice == 1 ? 12 : 2);
}

void OutputEdits::setBendRange (int range)
{
    // Leaves bendRangeChoice and otherBendRange alone; a caller that wants them changed sets them
    // itself.
    EditedPatch::writePatchValue (context, "bendRangeForPatch", range);
    edited();

    if (range < 128)
        if (auto* globals = context.getGlobalSettings())
            globals->setBendRange (range);
}

void OutputEdits::transposeOctave (int delta)
{
    // Limits first, then rounds: 7 + 12 = 19 becomes 24, 5 + 12 = 17 becomes 12. The limit is
    // itself a multiple of 12, so rounding cannot pass it.
    const int t = nearestOctave (juce::jlimit (-maxTranspose, maxTranspose, transpose + delta));

    if (t == transpose)
        return;

    transpose = t;
    transposeInSemitones = 0;
    EditedPatch::writeSoundValue (context, "transpose", transpose);
    edited();
}

void OutputEdits::stepTransposeSemitone (int delta)
{
    const int t = juce::jlimit (-maxTranspose, maxTranspose, transpose + delta);

    if (t == transpose)
        return;

    transpose = t;
    transposeInSemitones = 1;
    EditedPatch::writeSoundValue (context, "transpose", transpose);
    edited();
}

void OutputEdits::stepProgramNumber (int delta)
{
    int program = 0;

    // The program number has no field here; it is read from the patch for each step, and without a
    // readable value there is nothing to step from.
    if (! EditedPatch::readSoundValue (context, "programNumber", program))
        return;

    EditedPatch::writeSoundValue (context, "programNumber", juce::jlimit (0, 127, program + delta));
    edited();
}

void OutputEdits::showOctaves()
{
    if (transposeInSemitones == 0)
        return;

    // Octave display needs a multiple of 12, so 7 moves to 12 and -5 to 0. A transpose that
    // already fits is not written.
    if (transpose % 12 != 0)
    {
        transpose = nearestOctave (transpose);
        EditedPatch::writeSoundValue (context, "transpose", transpose);
        edited();
    }

    transposeInSemitones = 0;
}

void OutputEdits::stepTranspose (int direction)
{
    const int t = transpose + direction * (transposeInSemitones == 1 ? 1 : 12);

    // A step that would pass the limit is refused whole, not shortened: 24 + 12 leaves 24.
    if (t < -maxTranspose || t > maxTranspose)
        return;

    transpose = t;
    EditedPatch::writeSoundValue (context, "transpose", transpose);
    edited();
}

void OutputEdits::stepOtherBendRange (int delta)
{
    otherBendRange += delta;

    // At an end the value is pulled back without a write, e.g. 24 + 1 returns to 24.
    if (otherBendRange > 24 || otherBendRange < 0)
    {
        otherBendRange = juce::jlimit (0, 24, otherBendRange);
        return;
    }

    setBendRange (otherBendRange);
}

void OutputEdits::setDynamics (int value)
{
    if (value == dynamics)
        return;

    // The value is not limited here, so callers must pass 0 to 10. Both parts are written together
    // to keep their sum at 10, as refreshFromPatch() expects: 7 goes with 3.
    dynamics = value;
    EditedPatch::writeSoundValue (context, "dynamicSensitivity", dynamics);
    EditedPatch::writeSoundValue (context, "dynamicOffset", 10 - dynamics);
    edited();
}
