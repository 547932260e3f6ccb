// The patch cache: which patch each patch graph of the switcher holds, the
// rebuild around the current entry, and the number of cache slots chosen
// for the next start. Message thread.
#include "PlayModel.h"

#include "base/AppSettings.h"
#include "base/KVContext.h"
#include "audio/graphs/PatchSwitcher.h"
#include "patches/record/Patch.h"
#include "patches/store/PatchPersistence.h"
#include "patches/lists/SlottedRefPatchList.h"

#include <algorithm>
#include <map>

namespace
{
    // One rebuild at a time in the whole process; a request meanwhile waits for timer 0.
    std::atomic<bool> cacheRebuildRunning { false };

    // The destructor clears the flag on each way out of updateCache(), including the early return
    // for a missing list. A flag left set would turn later rebuilds into nothing but timer
    // restarts.
    struct RebuildMark
    {
        RebuildMark()   { cacheRebuildRunning = true; }
        ~RebuildMark()  { cacheRebuildRunning = false; }
    };

    constexpr int slotsInUnloadOrder[] = { Patch::sound1Slot, Patch::sound2Slot, Patch::sound3Slot,
                                           Patch::sound4Slot, Patch::holdSlot, Patch::vgrSlot };

    // Refreshes between the last step of the cache count and its save.
    constexpr int cacheSaveDelay = 50;

    bool sameName (const juce::String& a, const juce::String& b)
    {
        return a == b || a.equalsIgnoreCase (b);
    }

    void logMissingCandidate (const juce::String& name)
    {
        const auto line = "PlayModel::updateCache() CACHE - candidate MISSING from master list:" + name;

        if (juce::Logger::getCurrentLogger() != nullptr)
            juce::Logger::writeToLog (line);
        else
            juce::Logger::outputDebugString (line);
    }
}

//==============================================================================
int PlayModel::cacheScore (int d) const noexcept
{
    // d is the distance from the current entry. With u = 4, distance 0 scores 8000, 1 scores 240,
    // -1 scores 160, 2 scores 58, 3 scores 27 and -2 scores 18, so entries ahead are preferred to
    // those behind. Far entries stop at 0 and cannot lower a sum.
    const int u = numPatchCaches_;

    if (d == 0)       return u * 2000;
    if (d == 1)       return u * 60;
    if (d == -1)      return u * 40;
    if (d < -1)       return juce::jmax (0, d + 20);
    if (d <= u - 2)   return juce::jmax (0, 60 - d);

    return juce::jmax (0, 30 - d);
}

// Ranks the names around the current entry, keeps cache entries whose names rank high enough and
// refills the others with the best names left. The budget limits how many entries one call may
// replace; kept ones cost nothing.
void PlayModel::updateCache (int budget)
{
    if (cacheRebuildRunning)
    {
        // The timer comes back through refreshSongCache(), so the retry has the full budget and
        // takes place just for a song list with more than one cache. A nested call made while this
        // method is loading also ends here.
        startTimer (cacheRebuildTimer, 3000);
        return;
    }

    const RebuildMark mark;
    auto* list = clientList();

    if (list == nullptr)
        return;

    auto* slotted = dynamic_cast<SlottedRefPatchList*> (list);
    const int current = persistence_->getClientValue (getStoreClient());
    const int size = slotted != nullptr ? slotted->getSlotCount() : list->size();
    const int u = numPatchCaches_;
    // With u = 4 and current = 10 the window covers entries 6 to 13. With current = 1 it starts at
    // 0 and still spans eight entries; at the end of the list it is cut short.
    const int first = juce::jmax (0, current - u);
    const int last = juce::jmin (size, first + 2 * u);

    // A name named by several entries of the window collects all their scores.
    std::map<juce::String, int> scores;

    for (int e = first; e < last; ++e)
    {
        const auto name = slotted != nullptr ? slotted->getSlotName (e) : list->getName (e);

        // Empty slots do not compete. With u = 4, a name both just before and just after the
        // current entry scores 160 + 240 = 400.
        if (name.isNotEmpty())
            scores[name] += cacheScore (e - current);
    }

    std::vector<std::pair<juce::String, int>> candidates (scores.begin(), scores.end());
    // The map delivers the names in sorted order and the stable sort keeps that order among equal
    // scores, so equal input gives an equal ranking.
    std::stable_sort (candidates.begin(), candidates.end(),
                      [] (const auto& a, const auto& b) { return a.second > b.second; });

    auto isHeld = [this] (const juce::String& name)
    {
        for (int i = 0; i < patchCache_.size(); ++i)
            if (auto* p = patchCache_.getUnchecked (i); p != nullptr && p->getName() == name)
                return i;

        return -1;
    };

    // The window is how many top candidates may save an entry, and it shrinks by one per entry
    // visited. With u = 3, entries A, B, C and ranking B, D, A, C: A is found among three and
    // kept, B among the remaining two and kept, and C is compared with D alone, so D replaces it.
    int loads = 0, window = u;
    int start = 0;

    // A switch fills an empty entry first, so the patches around stay loaded.
    if (budget == 1)
        start = juce::jmax (0, patchCache_.indexOf (nullptr));

    for (int b = start; b < patchCache_.size(); ++b)
    {
        bool keeps = false;

        if (auto* held = patchCache_.getUnchecked (b))
        {
            const int considered = juce::jmin (window, (int) candidates.size());

            for (int c = 0; c < considered; ++c)
            {
                if (held->getName() == candidates[(size_t) c].first)
                {
                    candidates.erase (candidates.begin() + c);
                    keeps = true;
                    break;
                }
            }
        }

        --window;

        if (keeps)
            continue;

        ++loads;
        // Emptied before the search so that isHeld() does not count the patch this entry is giving
        // up.
        patchCache_.set (b, nullptr);

        for (size_t c = 0; c < candidates.size(); ++c)
        {
            const auto name = candidates[c].first;

            if (const int heldAt = isHeld (name); heldAt >= 0)
            {
                // The name is left to the entry that has it, so it is not loaded twice. For the
                // current patch that entry is pointed at currentPatch_, which may be another
                // object of the same name.
                if (currentPatch_ != nullptr && sameName (name, currentPatch_->getName()))
                    patchCache_.set (heldAt, currentPatch_);

                continue;
            }

            // Taken off the list before the lookup, so the next entry does not try the same name
            // again. The loop ends on each path below, so the erased position is not used any
            // more.
            candidates.erase (candidates.begin() + (long) c);

            Patch* patch = currentPatch_ != nullptr && currentPatch_->getName().equalsIgnoreCase (name)
                               ? currentPatch_
                               : persistence_->findPatch (name);

            // The entry stays empty for this call and still counts against the budget.
            if (patch == nullptr)
            {
                logMissingCandidate (name);
                break;
            }

            patchCache_.set (b, patch);

            // A failed load uses up the whole budget and so ends the rebuild after this entry.
            if (! loadPatchIntoMixer (patch, b))
                loads = budget;

            break;
        }

        if (loads >= budget)
            break;
    }
}

//==============================================================================
int PlayModel::getCacheIndexOfPatch (Patch* patch)
{
    // Empty entries hold nullptr, so searching for a null patch would return a free entry as if it
    // were a match.
    return patch != nullptr ? patchCache_.indexOf (patch) : -1;
}

int PlayModel::getCacheIndexByName (const juce::String& name)
{
    return getCacheIndexOfPatch (findPatchByName (name));
}

// Clears the first matching entry and leaves the plugins loaded. Whoever wants them gone calls
// unloadCacheSlots() first, while the index is still known.
void PlayModel::removeFromCache (const juce::String& name)
{
    for (int i = 0; i < patchCache_.size(); ++i)
    {
        if (auto* patch = patchCache_.getUnchecked (i); patch != nullptr && sameName (patch->getName(), name))
        {
            patchCache_.set (i, nullptr);
            return;
        }
    }
}

void PlayModel::refreshSongCache()
{
    if (persistence_ != nullptr && persistence_->getClientListType (getStoreClient()) == songListType
         && numPatchCaches_ > 1)
        updateCache (numPatchCaches_);
}

void PlayModel::refreshCurrentPatchCache()
{
    // Also -1 without a current patch. Both calls below address the patch by its cache index, so
    // an uncached one has nothing to refresh.
    const int cacheIndex = getCacheIndexOfPatch (currentPatch_);

    if (cacheIndex < 0)
        return;

    applySlotChannelRanges (currentPatch_, cacheIndex);
    applyHardwareSynthChannels (currentPatch_, cacheIndex);
}

bool PlayModel::refreshPatchInMixer (Patch* patch, bool reRead)
{
    // Synchronous, so the listeners have finished before the patch is re-read or loaded. They are
    // told even when the patch is null.
    preSwitchBroadcaster.sendSynchronousChangeMessage();

    if (patch == nullptr)
        return false;

    if (reRead)
        patch->reloadFromStoredXml();

    // A patch outside the cache is not loaded, but the messages below still go out.
    if (const int cacheIndex = getCacheIndexOfPatch (patch); cacheIndex >= 0)
        loadPatchIntoMixer (patch, cacheIndex);

    patchBroadcaster.sendChangeMessage();

    if (patch == currentPatch_)
        currentPatchBroadcaster.sendChangeMessage();
    sendListTypeChange();
    return true;
}

// True means that the patch was cached and has been taken out, so it must be loaded again to
// sound. False covers both an unmodified patch, which is left alone, and an uncached one that was
// re-read.
bool PlayModel::reloadPatchSounds (Patch* patch)
{
    if (patch == nullptr)
        return false;

    bool anyChanged = patch->getVgrSound().isModified();

    for (int slotType = Patch::holdSlot; slotType <= Patch::sound4Slot; ++slotType)
        anyChanged = anyChanged || patch->getSlot (slotType).isModified();

    if (! anyChanged)
        return false;

    bool wasCached = false;

    if (const int cacheIndex = getCacheIndexOfPatch (patch); cacheIndex >= 0)
    {
        // The plugins go first, while the entry and its index exist; the patch is re-read after
        // that.
        unloadCacheSlots (cacheIndex);
        removeFromCache (patch->getName());
        wasCached = true;
    }

    patch->reloadFromStoredXml();
    return wasCached;
}

void PlayModel::unloadCacheSlots (int cacheIndex)
{
    for (int slotType : slotsInUnloadOrder)
        if (patchSwitcher_ != nullptr)
            loadSlotPlugin (cacheIndex, slotType, nullptr, {});
}

void PlayModel::reloadAllCachedPatches()
{
    for (int i = 0; i < patchCache_.size(); ++i)
        if (auto* patch = patchCache_.getUnchecked (i))
            refreshPatchInMixer (patch, false);
}

// The entries keep their patch pointers, so reloadAllCachedPatches() can load the same patches
// again later.
void PlayModel::unloadCachedPatches()
{
    for (int i = 0; i < patchCache_.size(); ++i)
        if (auto* patch = patchCache_.getUnchecked (i); patch != nullptr && patchCache_.indexOf (patch) == i)
            unloadCacheSlots (i);
}

//==============================================================================
void PlayModel::setNumberOfPatchCaches (int step)
{
    // 0 means that no step has been taken yet. A save does not set it back, so later steps go on
    // from the saved count and not from the one still running.
    if (pendingCacheCount_ == 0)
        pendingCacheCount_ = numPatchCaches_;

    if (step < 0 && pendingCacheCount_ == 1)
    {
        if (context_ != nullptr)
            context_->setStatusText ("1 patch cache (min)");

        return;
    }

    // A step below 1 would never be saved: the settings refuse it.
    pendingCacheCount_ = juce::jmax (1, pendingCacheCount_ + step);

    if (context_ != nullptr)
        context_->setStatusText ("Number of patch caches: " + juce::String (pendingCacheCount_));

    // Each step restarts the wait: going quickly from 4 to 5 to 6 saves once, with 6.
    cacheSaveCountdown_ = cacheSaveDelay;
}

void PlayModel::applyPendingCacheCount()
{
    // Starting at 50, the first 49 calls return here and the fiftieth reaches 0 and saves. At 0
    // the first test blocks further saves until another step is taken.
    if (cacheSaveCountdown_ < 1 || --cacheSaveCountdown_ != 0)
        return;

    AppSettings::getInstance()->setCacheSize (pendingCacheCount_);

    if (context_ != nullptr)
    {
        context_->showAlert ("The app must be restarted for the new patch cache size to take effect.",
                             "Restart required", "Ok", "closeAlert", juce::Colour (0xffff0000));
        context_->setStatusText ("Number of patch caches: " + juce::String (pendingCacheCount_) + " saved.");
    }
}
