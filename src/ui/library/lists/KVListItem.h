#pragma once

/** What the row components of a drag-and-copy list have in common: a row
    shows its slot either as a field or, while its name is edited, as an
    editor, and the list tells the two apart from other components by this
    base.
*/
class KVListItem
{
public:
    virtual ~KVListItem() = default;
};
