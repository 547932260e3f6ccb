#pragma once

#include "PatchList.h"

/** The kind of patch list that the patch store and the importer hold. */
class PersistentPatchList : public PatchList
{
public:
    PersistentPatchList() = default;
};
