#pragma once
// The drag every asset pane starts from its drag button: a payload naming the asset (SAssetDrop,
// under the kind's MIME type) and the program's drop cursor.

#include <cstdint>

class QMimeData;
class QWidget;

// The payload of a drag of the asset at the row of its kind's list; the caller owns it.
QMimeData* MakeAssetDragData(const char* szMimeType, int32_t nKind, int32_t nRow, int32_t nId);
// Runs a copy drag of the payload (taken over) from the pane, with the drop cursor of the data folder.
void ExecAssetDrag(QWidget* pSource, QMimeData* pData);
