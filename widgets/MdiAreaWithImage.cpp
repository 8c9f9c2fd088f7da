/*
 * Draws a colour and a centred picture behind the document windows and passes a double-click on to
 * the enclosing window by method name.
 */
#include "widgets/MdiAreaWithImage.h"

#include <QMetaObject>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include <cmath>

CMdiAreaWithImage::CMdiAreaWithImage(QWidget* pParent) : QMdiArea(pParent) {}

void CMdiAreaWithImage::paintEvent(QPaintEvent* pEvent)
{
    QPainter cPainter(viewport());
    const QBrush cBrush = background();
    for (const QRect& rcPart : pEvent->region())
        cPainter.fillRect(rcPart, cBrush.color());
    const QPixmap cPicture = cBrush.texture();
    // A brush without a texture leaves the plain colour.
    if (cPicture.isNull())
        return;
    // A picture larger than the area gets a negative offset and is cropped on both sides.
    const int nX = static_cast<int>(std::lround((width() - cPicture.width()) / 2.0));
    const int nY = static_cast<int>(std::lround((height() - cPicture.height()) / 2.0));
    cPainter.drawPixmap(nX, nY, cPicture);
}

void CMdiAreaWithImage::mouseDoubleClickEvent(QMouseEvent* pEvent)
{
    if (pEvent->button() != Qt::LeftButton)
    {
        // Ignored events go on to the parent widget.
        pEvent->ignore();
        return;
    }
    // The window's own open command; this folder knows nothing of the window's class.
    QMetaObject::invokeMethod(window(), "fileOpen", Qt::DirectConnection);
    pEvent->accept();
}
