/*
 * Renders a tree window through a dialog that is never shown and returns the picture as JPEG
 * bytes. RenderModelThumbnail sets size and mode on the dialog's own widgets, then calls
 * RenderImages with an image instead of a file name. InstallModelThumbnailRenderer registers a
 * callback that hands those bytes on as a vector.
 */
#include "app/ImageRenderThumbnail.h"

#include "app/ImageRenderDialog.h"
#include "model/file/ModelFile.h"
#include "render/TreeWindow.h"
#include "widgets/DragSpinBox.h"
#include "widgets/NoWheelComboBox.h"

#include <QBuffer>
#include <QCheckBox>
#include <QImage>

#include <vector>

QByteArray RenderModelThumbnail(EyeDisplaySystem* pWindow)
{
    auto* pTree = dynamic_cast<CTreeWindow*>(pWindow);
    if (pTree == nullptr)
        return QByteArray();
    CRenderModeImageDialog cDialog(nullptr);
    cDialog.m_pTreeWindow = pTree;
    cDialog.m_eKind = 0;
    cDialog.m_bUpdating = true;
    cDialog.m_pAspectRatio->setChecked(false);
    cDialog.m_pWidth->setValue(512);
    cDialog.m_pHeight->setValue(512);
    cDialog.m_bUpdating = false;
    RefreshRenderModeList();
    cDialog.AddImage();
    // With an empty mode list nothing can be selected, so this ends before any rendering.
    if (cDialog.Row(0) == nullptr || cDialog.Row(0)->m_pRGB->currentIndex() != 0)
        return QByteArray();
    QImage cImage;
    cDialog.RenderImages(QString(), &cImage, false);
    if (cImage.isNull())
        return QByteArray();
    // The render's rows run bottom-up; the file keeps the picture upright.
    cImage = cImage.mirrored(false, true);
    QByteArray aJpeg;
    QBuffer cBuffer(&aJpeg);
    cBuffer.open(QIODevice::WriteOnly);
    if (!cImage.save(&cBuffer, "JPG"))
        return QByteArray();
    return aJpeg;
}

void InstallModelThumbnailRenderer()
{
    SetThumbnailRenderer(
        [](CTreeDocument* pDocument, std::vector<unsigned char>& vJpeg)
        {
            // A document that is no tree window casts to null, which yields empty bytes and a
            // false result.
            const QByteArray aJpeg = RenderModelThumbnail(dynamic_cast<CTreeWindow*>(pDocument));
            vJpeg.assign(aJpeg.begin(), aJpeg.end());
            return !vJpeg.empty();
        });
}
