#pragma once
// CMdiAreaWithImage: the main window's document area. It paints the texture of its background brush
// once, centred and unscaled, over the brush's colour, and a left double-click on the free area opens
// the file-open command of the window it sits in.

#include <QMdiArea>

class CMdiAreaWithImage : public QMdiArea
{
    Q_OBJECT

  public:
    explicit CMdiAreaWithImage(QWidget* pParent = nullptr);

  protected:
    void paintEvent(QPaintEvent* pEvent) override;
    void mouseDoubleClickEvent(QMouseEvent* pEvent) override;
};
