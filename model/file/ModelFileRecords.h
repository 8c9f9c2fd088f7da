#pragma once
// The record walk shared by the readers of model files, templates, undo snapshots and the clipboard.

#include "eye/EyeXMLInterface.h"

// Calls fnRead, in document order, for each child of the root's section that carries the record name,
// with the cursor on that child (fnRead leaves it there); other children are passed over. The cursor
// starts and ends at the root. False when the root has no such section.
template <class TRead>
bool ForEachRecord(EyeXMLInterface& xml, const char* szSection, const char* szRecord, TRead fnRead)
{
    xml.GoToBase();
    if (!xml.EnterChild(szSection))
        return false;
    if (xml.FirstChild())
    {
        do
        {
            if (xml.IsNamed(szRecord))
                fnRead();
        } while (xml.NextSibling());
    }
    xml.GoToBase();
    return true;
}
