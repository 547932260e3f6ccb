/*
 * Turns button events into steps through a tree of editable entries or into direct changes to the
 * current patch. The constructor builds the tree and selected marks the place in it; a value is
 * found from there through getEffectiveNode, modelOfKind and a key lookup at the moment it is
 * needed. Presses and releases move buttonState, timerCallback turns them into actions, and
 * handleButton passes these to the menu or the direct handler according to menuMode. While an
 * entry is open this object listens to its value, so the listener has to be removed before
 * selected moves on. Split entries take their value from a played note.
 */
#include "GuitarNavigation.h"

#include "GlobalSettings.h"
#include "GuitarStatus.h"
#include "device/values/ZIntWithValid.h"

namespace
{
    using Node = NavigationNode;

    // The sounds in the order the direct buttons set them: sounds 1 to 4, then the pedal sound.
    constexpr int allSounds[] = { 1, 2, 3, 4, 0 };

    constexpr int pickSensitivityCount = 5;

    std::unique_ptr<Node> leaf (const juce::String& name, int kind, const juce::String& key,
                                int editMode = Node::stepped)
    {
        return std::make_unique<Node> (name, kind, key, editMode);
    }

    // The keys are the same under each sound. getSelectedValue tells them apart by the soundIndex
    // of the parent, so these entries must sit directly below the node that carries the index.
    void addSoundEntries (Node& sound)
    {
        sound.addChild (leaf ("Dynamics Sensitivity", Node::patchValue, "dynamicSensitivity"));
        sound.addChild (leaf ("Dynamics Offset",      Node::patchValue, "dynamicOffset"));
        sound.addChild (leaf ("Transpose",            Node::patchValue, "transpose"));
        sound.addChild (leaf ("Pitchbend",            Node::patchValue, "quantMode"));
    }
}

GuitarNavigation::GuitarNavigation (GuitarStatus* status)
    : statusModel (status)
{
    buildTree();
    selected = &root;
}

GuitarNavigation::~GuitarNavigation()
{
    // The timers stop first, so that no callback starts handling a button while the rest is being
    // taken apart.
    for (auto id : { releaseTimer, holdTimer, queueTimer })
        stopTimer (id);

    // The lookup goes through selected and the models, so it has to come before selected is
    // cleared, and the model behind an open entry must still exist here.
    if (auto* value = getSelectedValue())
        value->removeListener (this);

    selected = nullptr;

    if (statusModel != nullptr)
        statusModel->stringNotesBroadcaster.removeChangeListener (this);
}

void GuitarNavigation::buildTree()
{
    root.addChild (leaf ("Tuner", Node::statusValue, "showTuner", Node::onOff));

    auto* global = root.addChild (std::make_unique<Node> ("Global Parameters"));
    auto* sensitivity = global->addChild (std::make_unique<Node> ("Sensitivity"));

    const char* strings[][2] = { { "High E", "sensitivityHighE" }, { "B", "sensitivityB" },
                                 { "G", "sensitivityG" },           { "D", "sensitivityD" },
                                 { "A", "sensitivityA" },           { "Low E", "sensitivityLowE" } };

    for (auto& s : strings)
    {
        // Each string becomes a group with a single leaf. getEffectiveNode treats such a group as
        // the leaf itself, so entering "High E" leads straight to its sensitivity, without a
        // further level holding one line.
        auto* string = sensitivity->addChild (std::make_unique<Node> (s[0]));
        string->addChild (leaf ("Sensitivity - " + juce::String (s[0]), Node::globalValue, s[1]));
    }

    global->addChild (leaf ("Tune Base",  Node::globalValue, "tuneBase"));
    global->addChild (leaf ("Bend Range", Node::globalValue, "bendRange"));

    auto* patch = root.addChild (std::make_unique<Node> ("Patch Parameters"));
    // The patch keeps its poly flag under "polyForPatch"; the entry edits that value.
    patch->addChild (leaf ("Poly Mode",         Node::patchValue, "polyForPatch", Node::onOff));
    patch->addChild (leaf ("Lower Split",       Node::patchValue, "splitLow",  Node::splitPoint));
    patch->addChild (leaf ("Upper Split",       Node::patchValue, "splitHigh", Node::splitPoint));
    patch->addChild (leaf ("Sustain",           Node::patchValue, "sustainMode"));
    patch->addChild (leaf ("Touch Sensitivity", Node::patchValue, "pickSensitivity"));

    auto* sounds = patch->addChild (std::make_unique<Node> ("Sound Parameters"));

    // The last argument is the soundIndex that getSelectedValue hands to findSoundValue:
    // "Transpose" below "Sound 2" is looked up as "transpose" of sound 2.
    for (int i = 1; i <= 4; ++i)
        addSoundEntries (*sounds->addChild (std::make_unique<Node> ("Sound " + juce::String (i),
                                                                     Node::group, juce::String(),
                                                                     Node::stepped, i)));

    auto* pedal = sounds->addChild (std::make_unique<Node> ("Pedal Sound", Node::group, juce::String(),
                                                            Node::stepped, 0));
    addSoundEntries (*pedal);
    // Its parent carries sound index 0, so this key too is looked up with findSoundValue, for
    // sound 0, and not with findValue.
    pedal->addChild (leaf ("Pedal Mode", Node::patchValue, "pedalMode"));

    auto* current = root.addChild (std::make_unique<Node> ("Current Patch"));
    current->addChild (leaf ("Patch", Node::playValue, "patchNum"));
}

//==============================================================================
NavigationNode* GuitarNavigation::getEffectiveNode() const noexcept
{
    // Here selected stays on the group while the leaf is edited. Code that needs the value's kind,
    // key or edit mode must therefore ask this method, while going back up starts from selected.
    if (selected != nullptr && selected->getNumChildren() == 1 && ! selected->getChild (0)->hasChildren())
        return selected->getChild (0);

    return selected;
}

KVModel* GuitarNavigation::currentPatch()
{
    // Asked for again at each call and not kept, so that a lookup follows whatever patch the play
    // model reports at that time.
    return playModel != nullptr ? playModel->getCurrentPatchValues() : nullptr;
}

KVModel* GuitarNavigation::modelOfKind (int kind)
{
    // Any of these models may be null before it has been set; a group has no model at all. Callers
    // have to check the result.
    switch (kind)
    {
        case Node::statusValue:  return statusModel;
        case Node::globalValue:  return globalSettings;
        case Node::patchValue:   return currentPatch();
        case Node::playValue:    return playModel != nullptr ? playModel->getPlayValues() : nullptr;
        default:                 return nullptr;
    }
}

ZIntWithValid* GuitarNavigation::getSelectedValue()
{
    auto* node = getEffectiveNode();

    if (node == nullptr)
        return nullptr;

    auto* model = modelOfKind (node->kind);

    // A node without a key is a plain group and edits nothing.
    if (node->key.isEmpty() || model == nullptr)
        return nullptr;

    // Index 0 is a real sound, the pedal sound, so the test has to be >= 0; a negative index means
    // the parent is not a sound.
    if (node->parent != nullptr && node->parent->soundIndex >= 0)
        return model->findSoundValue (node->key, node->parent->soundIndex);

    return model->findValue (node->key);
}

ZIntWithValid* GuitarNavigation::statusValue (const juce::String& key)
{
    return statusModel != nullptr ? statusModel->findValue (key) : nullptr;
}

bool GuitarNavigation::getNodeValueText (juce::String& text)
{
    auto* value = getSelectedValue();

    if (value == nullptr)
        return false;

    // getEffectiveNode cannot be null here, because getSelectedValue returned a value and it
    // starts from the same node.
    const auto& key = getEffectiveNode()->key;

    // One number covers two playing styles: 1 to 5 are the pick settings, and what lies above
    // counts from 1 again. A value of 4 reads "Pick 4" and 7 reads "Fingerstyle 2".
    if (key == "pickSensitivity")
    {
        const int v = value->getValue();
        text = v <= pickSensitivityCount ? "Pick " + juce::String (v)
                                         : "Fingerstyle " + juce::String (v - pickSensitivityCount);
    }
    else if (key == "expressionController" && globalSettings != nullptr)
    {
        text = globalSettings->formatValue (*value);
    }
    else
    {
        text = value->toText();
    }

    return true;
}

//==============================================================================
void GuitarNavigation::handleButton (int button, int action)
{
    if (! enabled)
        return;

    // This comes before the mode is looked at, so a queued press of button 1 ends menu mode from
    // any depth of the tree and never reaches the poly toggle or the step back.
    if (button == 1 && action == queuedPress)
    {
        clearMenuMode();
        return;
    }

    if (menuMode)
        handleMenuButton (button, action);
    else
        handleDirectButton (button, action);
}

void GuitarNavigation::handleMenuButton (int button, int action)
{
    // Holds are taken out first, so a long press neither moves through the tree nor changes a
    // value. Buttons 0 and 1 leave the menu and show or hide the tuner; a hold on the others has
    // no effect on the selection.
    if (action == hold)
    {
        if (button == 0 || button == 1)
        {
            clearMenuMode();
            setShowTuner (button == 0 ? 1 : 0);
        }
    }
    else if (! getEffectiveNode()->hasChildren())
    {
        adjustValue (button, action);
    }
    else
    {
        switch (button)
        {
            case 0:
                enterHighlightedChild();
                break;

            // At the root there is no parent, so the selection stays put and menu mode stays on.
            case 1:
                if (selected->parent != nullptr)
                    selected = selected->parent;
                break;

            // The highlight stops at both ends and does not wrap, which keeps it a valid child
            // index for enterHighlightedChild.
            case 2:
                if (selected->highlight < selected->getNumChildren() - 1)
                    ++selected->highlight;
                break;

            case 3:
                if (selected->highlight > 0)
                    --selected->highlight;
                break;

            default:
                break;
        }
    }

    sendChangeMessage();
}

void GuitarNavigation::handleDirectButton (int button, int action)
{
    auto* patch = currentPatch();

    switch (button)
    {
        case 0:
            if (action == hold)
            {
                setShowTuner (1);
                sendChangeMessage();
            }
            else if (patch != nullptr)
            {
                // Sound 1 decides for all five sounds, so sounds that differed are brought into
                // line by the first press. The mode runs 0, 1, 2, 3 and back to 0.
                if (auto* sound1 = patch->findSoundValue ("quantMode", 1))
                {
                    const int next = sound1->getValue() + 1;
                    setQuantModeOfAllSounds (*patch, next > 3 ? 0 : next);
                }
            }
            break;

        case 1:
            if (action == hold)
            {
                setShowTuner (0);
                sendChangeMessage();
            }
            else if (patch != nullptr)
            {
                if (auto* poly = patch->findValue ("polyForPatch"))
                    poly->setValue (poly->getValue() == 0 ? 1 : 0);
            }
            break;

        case 2:
        case 3:
            if (playModel != nullptr)
            {
                // A queued press moves two patches where a click moves one. Button 3 takes the
                // same distance downwards.
                const int step = action == queuedPress ? 2 : 1;
                queuePatchChange (button == 2 ? step : -step);
            }
            break;

        case 4:
            // Switches between mode 3 and mode 0. A sound in mode 1 goes to 3 and then to 0, so
            // the earlier mode does not come back.
            if (patch != nullptr)
                if (auto* sound1 = patch->findSoundValue ("quantMode", 1))
                    setQuantModeOfAllSounds (*patch, sound1->getValue() == 3 ? 0 : 3);
            break;

        default:
            break;
    }
}

// Goes down one level. When that reaches something editable, it also opens the entry: a split
// starts learning and the value gets this object as listener. Button 1 in adjustValue undoes both.
void GuitarNavigation::enterHighlightedChild()
{
    auto* child = selected->getChild (selected->highlight);

    if (child == nullptr)
        return;

    selected = child;
    // A group starts again at its first child each time it is entered; the parent keeps its own
    // highlight, so going back returns to the same line.
    selected->highlight = 0;

    if (getEffectiveNode()->hasChildren())
        return;

    if (getEffectiveNode()->editMode == Node::splitPoint)
        setSplitLearning (true);

    if (auto* value = getSelectedValue())
        value->addListener (this);
}

void GuitarNavigation::adjustValue (int button, int action)
{
    // Split values pack a string and a fret, so adding 1 or 2 makes no sense for them. Buttons 2
    // and 3 leave them alone.
    const bool isSplitEntry = getEffectiveNode()->editMode == Node::splitPoint;
    const int step = action == queuedPress ? 2 : 1;

    switch (button)
    {
        case 0:
            // Learning ends after one note; this button starts it again without leaving the entry.
            if (selected->editMode == Node::splitPoint)
                setSplitLearning (true);
            break;

        case 1:
            if (isSplitEntry)
                setSplitLearning (false);

            // Has to happen while selected still points at the entry. After the move to the
            // parent, getSelectedValue would no longer find this value and the listener would stay
            // behind.
            if (auto* value = getSelectedValue())
                value->removeListener (this);

            if (selected->parent != nullptr)
                selected = selected->parent;
            break;

        case 2:
            if (! isSplitEntry)
                stepValue (step);
            break;

        case 3:
            if (! isSplitEntry)
                stepValue (-step);
            break;

        default:
            break;
    }
}

// Adds delta but stops at the range limits. With a maximum of 10, a step of 2 from 9 sets 10 and
// returns false; from 10 it sets nothing. True means that the full step was made.
bool GuitarNavigation::stepValue (int delta)
{
    auto* value = getSelectedValue();

    if (value == nullptr)
        return false;

    const int current = value->getValue();
    const int newValue = current + delta;

    if (newValue > value->getMax())
    {
        if (current != value->getMax())
            value->setValue (value->getMax());

        return false;
    }

    if (newValue < value->getMin())
    {
        if (current != value->getMin())
            value->setValue (value->getMin());

        return false;
    }

    value->setValue (newValue);
    return true;
}

void GuitarNavigation::setShowTuner (int shown)
{
    if (auto* showTuner = statusValue ("showTuner"))
        showTuner->setValue (shown);
}

void GuitarNavigation::setQuantModeOfAllSounds (KVModel& patch, int mode)
{
    for (int sound : allSounds)
        if (auto* value = patch.findSoundValue ("quantMode", sound))
            value->setValue (mode);
}

//==============================================================================
void GuitarNavigation::setSplitLearning (bool shouldLearn)
{
    splitLearning = shouldLearn;

    // The flag is set even without a status model, but then no notes arrive and
    // changeListenerCallback returns at once.
    if (statusModel == nullptr)
        return;

    // Adding a listener that is already there does nothing in JUCE, so starting twice in a row
    // needs no check.
    if (shouldLearn)
        statusModel->stringNotesBroadcaster.addChangeListener (this);
    else
        statusModel->stringNotesBroadcaster.removeChangeListener (this);
}

void GuitarNavigation::setSplitPoint (int string, int fret)
{
    // The fret takes the low five bits and the string number the bits above: string 3 and fret 5
    // give 3 * 32 + 5 = 101. The mask keeps a large fret out of the string part.
    if (auto* value = getSelectedValue())
        value->setValue (string * 32 + (fret & 31));

    setSplitLearning (false);
}

// Takes the first string, counted from index 0, that has a valid note, stores it as the split
// point and ends learning. If no string has one, learning goes on until the next message.
void GuitarNavigation::changeListenerCallback (juce::ChangeBroadcaster*)
{
    if (! splitLearning || statusModel == nullptr)
        return;

    for (int string = 0; string < 6; ++string)
    {
        int offset = 0;

        if (! statusModel->getStringNoteOffset (string, offset))
            continue;

        // Strings are counted from 0 here but from 1 in the stored value: index 2 with offset 5
        // gives 3 * 32 + 5 = 101.
        if (selected != nullptr && selected->key.isNotEmpty())
            if (auto* model = modelOfKind (selected->kind))
                if (auto* value = model->findValue (selected->key))
                    value->setValue ((string + 1) * 32 + (offset & 31));

        setSplitLearning (false);
        return;
    }
}

void GuitarNavigation::valueChanged (ZIntWithValid&)
{
    // Without listeners the message reaches nobody, so no check is needed.
    sendChangeMessage();
}

void GuitarNavigation::uploadFinished()
{
    IPlayModel::Controller::uploadFinished();
    sendChangeMessage();
}

//==============================================================================
void GuitarNavigation::enterMenuMode()
{
    menuMode = true;
    menuBroadcaster.sendChangeMessage();
}

void GuitarNavigation::leaveMenuMode()
{
    // Changes the flag alone; clearMenuMode also tells the menu listeners. Both keep selected, so
    // the menu opens again at the same place.
    menuMode = false;
}

void GuitarNavigation::clearMenuMode()
{
    menuMode = false;
    menuBroadcaster.sendChangeMessage();
}

void GuitarNavigation::buttonPressed (int button)
{
    pendingButton = button;
    buttonState = pressed;
    // If the button is still down when this runs out, the press becomes a hold. An earlier release
    // stops the timer and leads to a click.
    startTimer (holdTimer, holdDelayMs);
}

void GuitarNavigation::buttonReleased()
{
    stopTimer (holdTimer);

    if (buttonState == held)
    {
        // The hold has been handled; a release after it is not also a click.
        buttonState = idle;
        pendingButton = noButton;
        return;
    }

    // A release without a press before it is ignored.
    if (buttonState != pressed)
        return;

    buttonState = released;
    startTimer (releaseTimer, releaseDelayMs);
}

void GuitarNavigation::queueButton (int button)
{
    {
        // The lock taken here covers the append alone and is released before the timer is started.
        const juce::ScopedLock sl (queueLock);
        queuedButtons.add (button);
    }

    startTimer (queueTimer, queueDelayMs);
}

void GuitarNavigation::timerCallback (int timerId)
{
    // JUCE timers repeat until stopped, and each of these is meant to fire once per start.
    // Stopping before the handling lets a handler start the same timer again.
    stopTimer (timerId);

    switch (timerId)
    {
        case holdTimer:
            // The state is checked because it may have moved on since the timer was started. It
            // becomes held before the handler runs, so that the release that follows is not taken
            // for a click.
            if (buttonState == pressed)
            {
                buttonState = held;
                handleButton (pendingButton, hold);
            }
            break;

        case releaseTimer:
            if (buttonState == released)
            {
                handleButton (pendingButton, click);
                buttonState = idle;
                pendingButton = noButton;
            }
            break;

        case queueTimer:
        {
            // The lock stays held while the presses are handled, so another thread waits in
            // queueButton until the list is cleared, and its press goes into the next batch. A
            // handler on this thread can still append, since the lock is re-entrant.
            const juce::ScopedLock sl (queueLock);

            // By index: a button queued from within a handler lands behind the others.
            for (int i = 0; i < queuedButtons.size(); ++i)
                handleButton (queuedButtons[i], queuedPress);

            queuedButtons.clearQuick();
            break;
        }

        default:
            break;
    }
}
