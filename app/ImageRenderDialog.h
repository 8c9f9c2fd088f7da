#pragma once
#include <QDialog>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <string>
#include <vector>

class CColorButton;
class CDoubleSpinBox;
class CMiniColorDialog;
class CNoWheelComboBox;
class CSceneCamera;
class CTreeWindow;
class QCheckBox;
class QGroupBox;
class QImage;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;
class QDialogButtonBox;
class QSettings;

// The render modes image rendering offers: paths of the ".fx" files relative to the application's
// "render_modes" folder and their display names, in the same order. Entries of a folder are visited
// sorted by name (case-insensitive), sub-folders depth first where they are met, so the list is the
// same on every machine.
struct SRenderModeList
{
    QStringList m_astrPaths;
    QStringList m_astrNames;
};
SRenderModeList& RenderModeList();
// Rebuilds the list; an empty folder starts at the top.
void RefreshRenderModeList(const QString& strFolder = QString());
// The display name of a relative render-mode path: every ".fx" match (any character, then "fx", case
// ignored) removed, then every "_", and each "/" becomes " / ".
QString RenderModeDisplayName(const QString& strRelativePath);
class QComboBox;
void SelectRenderModeByName(QComboBox* pBox, const QString& strName);

// One render pass of the image dialog: a colour mode, an optional alpha mode, a file-name suffix and
// the two background colours.
class CRenderModeImage : public QWidget
{
    Q_OBJECT
  public:
    explicit CRenderModeImage(QWidget* pParent);

    int m_nIndex = 0;
    QToolButton* m_pDelete = nullptr;
    QGroupBox* m_pName = nullptr;
    QLineEdit* m_pSuffix = nullptr;
    CNoWheelComboBox* m_pRGB = nullptr;
    CNoWheelComboBox* m_pAlpha = nullptr;
    CColorButton* m_pBackgroundRGB = nullptr;
    CColorButton* m_pBackgroundAlpha = nullptr;
};

// The image file names of one render: extension from the text after the last "." (lower case, empty
// without one), the suffix joined with "_" (outside EXR files), and with a frame number in the
// frame-number format (for example "_%04d") when nFrame is not negative.
QString ImageOutputFileName(const QString& strName, const QString& strSuffix, int nFrame,
                            const QString& strFrameFormat, bool bExr);
// "_%0Nd" with N = max(4, digits of nFrames).
QString FrameNumberFormat(int nFrames);
// The file's format is one FreeImage writes (by its extension) or OpenEXR; false with a reason for a
// name without an extension or with an unknown one.
bool IsWritableImageName(const QString& strName, bool bAllowExr, QString* pReason);

// The modal dialog that renders images of a tree window's model: a tree image (kind 0), the material
// maps (kind 1) or an image sequence (kind 2). The settings of each kind are kept in their own group
// of the settings store ("ExportImage_TreeImage", "ExportImage_Material", "ExportImage_Sequence").
class CRenderModeImageDialog : public QDialog
{
    Q_OBJECT
  public:
    explicit CRenderModeImageDialog(QWidget* pParent);
    ~CRenderModeImageDialog() override;

    static const char* KindName(int nKind);

    // Attaches a scene camera for the next showing; its resolution then fixes the size.
    void SetCamera(CSceneCamera* pCamera);
    // Prepares the dialog for the window and kind and runs it modally. A kind prepared for the first
    // time is reset and gets the settings stored for it; the dialog keeps each kind's rows and options
    // apart, so switching kinds never mixes them.
    void Setup(CTreeWindow* pWindow, int nKind);
    // Prepares without running (the thumbnail's hidden dialog and tests).
    void Prepare(CTreeWindow* pWindow, int nKind);

    // Renders every row into files named after strFileName, or, with pOutput, the first rows into that
    // image (32-bit, rows bottom-up) and writes nothing. Returns the number of files written; a name
    // that no writer takes is refused with a message before anything is rendered. The window, the
    // model's wind and the user's selection are as before on every path.
    int RenderImages(const QString& strFileName, QImage* pOutput, bool bCropToSafeFrame);

    void LoadSettings(const QString& strKind);
    void SaveSettings(const QString& strKind);
    void ReadSettings(QSettings& rSettings);
    void WriteSettings(QSettings& rSettings);

    int RowCount() const;
    CRenderModeImage* Row(int nIndex) const;
    // Why a row cannot be rendered: the first row without a colour render mode (one named at reset that
    // the render_modes folder does not hold, or none chosen), as a message; empty when every row has one.
    QString MissingRenderModeMessage() const;

  public slots:
    void Accepted();
    void AddImage();
    void DeleteImage();
    void ColorButton();
    void ColorChanged(QColor cColor);
    void WidthHeightChange(double dValue);
    void AspectChanged(bool bOn);
    void ComputeFrames(double dValue);
    void TimelineChanged(bool bOn);
    void TurntableChanged();
    void Reset();

  public:
    int m_eKind = 0;
    CTreeWindow* m_pTreeWindow = nullptr;
    CMiniColorDialog* m_pColorDialog = nullptr;
    CRenderModeImage* m_pColorRow = nullptr;
    bool m_bColorRGB = true;
    bool m_bUpdating = false;
    CSceneCamera* m_pSceneCamera = nullptr;

    QCheckBox* m_pAspectRatio = nullptr;
    CDoubleSpinBox* m_pWidth = nullptr;
    CDoubleSpinBox* m_pHeight = nullptr;
    QCheckBox* m_pMultisampling = nullptr;
    QCheckBox* m_pOverrideBackground = nullptr;
    QCheckBox* m_pShadows = nullptr;
    QCheckBox* m_pStreak = nullptr;
    QCheckBox* m_pGround = nullptr;
    QCheckBox* m_pClipGround = nullptr;
    QGroupBox* m_pSequence = nullptr;
    QCheckBox* m_pUseTimeline = nullptr;
    QCheckBox* m_pWind = nullptr;
    CDoubleSpinBox* m_pLength = nullptr;
    CDoubleSpinBox* m_pFps = nullptr;
    CDoubleSpinBox* m_pFrames = nullptr;
    QCheckBox* m_pTurntable = nullptr;
    CDoubleSpinBox* m_pRotations = nullptr;
    QScrollArea* m_pImageScroll = nullptr;
    QWidget* m_pImageHolder = nullptr;
    QVBoxLayout* m_pHolderLayout = nullptr;
    QPushButton* m_pAddImage = nullptr;
    QDialogButtonBox* m_pButtonBox = nullptr;

  private:
    void DeriveSizeFromView(bool bPowerOfTwo);
    void ClearRows();
    // Why the last RenderImages wrote nothing or not everything (empty when all was written); Accepted
    // shows it to the user.
    QString m_strLastError;
};
