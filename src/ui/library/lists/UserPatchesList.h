#pragma once

// The user patches list that the patches and songs windows build. It is
// built as UserPatchesList (owner, context, height, name); the drag-and-copy
// user patches list takes the same arguments and replaces it here.
#include "UserPatchesListBox.h"

using UserPatchesList = UserPatchesListBox;
