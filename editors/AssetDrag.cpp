/*
 * Packs an asset's kind, row and id into MIME data and runs the copy drag that carries it.
 */
#include "editors/AssetDrag.h"

#include "eye/EyeSysApp.h"
#include "model/tree/AssetDrop.h"

#include <QByteArray>
#include <QDrag>
#include <QMimeData>
#include <QPixmap>
#include <QString>

QMimeData* MakeAssetDragData(const char* szMimeType, int32_t nKind, int32_t nRow, int32_t nId)
{
    SAssetDrop sDrop;
    sDrop.m_nKind = nKind;
    sDrop.m_nRow = nRow;
    sDrop.m_nId = nId;
    char aBytes[SAssetDrop::c_nSize];
    sDrop.Write(aBytes);
    auto* pData = new QMimeData;
    // QByteArray copies the bytes, so the payload outlives the local buffer.
    pData->setData(szMimeType, QByteArray(aBytes, int(sizeof(aBytes))));
    return pData;
}

void ExecAssetDrag(QWidget* pSource, QMimeData* pData)
{
    const QString strFolder =
        QString::fromStdString(g_pSysApp != nullptr ? g_pSysApp->GetApplicationFolder() : std::string());
    // Qt deletes the drag object itself after the drag, so it is created with new and not deleted
    // here.
    auto* pDrag = new QDrag(pSource);
    pDrag->setMimeData(pData);
    pDrag->setDragCursor(QPixmap(strFolder + "/../app_data/Cursors/dragdrop_true.png"), Qt::CopyAction);
    pDrag->exec(Qt::CopyAction);
}
