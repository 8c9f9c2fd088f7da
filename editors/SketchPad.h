#pragma once
// The modal dialog in which the user sketches a new tree: the sketch surface above a group that
// places a reference image and a group of attributes. OK turns the sketch into generators; the
// reference image and its placement are remembered in the user's settings.

#include <QDialog>

class CSketch;
class CThumbWheel;
class CTreeModel;
class CTreeWindow;
class QDialogButtonBox;
class QPushButton;

class CSketchPad : public QDialog
{
    Q_OBJECT

  public:
    explicit CSketchPad(QWidget* pParent = nullptr);
    // Writes the image and its placement to the settings, accepted or not.
    ~CSketchPad() override;

    void SetTreeModel(CTreeModel* pModel);
    void SetTreeWindow(CTreeWindow* pWindow);
    CSketch* GetSketch() const { return m_pwSketch; }

  public slots:
    void MakeGenerators();
    void ChooseImage();
    void XMoved(int nAmount);
    void YMoved(int nAmount);
    void ScaleMoved(int nAmount);

  private:
    CSketch* m_pwSketch = nullptr;
    QPushButton* m_pwChooseImage = nullptr;
    CThumbWheel* m_pwXWheel = nullptr;
    CThumbWheel* m_pwYWheel = nullptr;
    CThumbWheel* m_pwScaleWheel = nullptr;
    QDialogButtonBox* m_pwButtonBox = nullptr;
};
