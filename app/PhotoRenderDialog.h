#pragma once
#include <QDialog>
#include <QImage>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <vector>

class CColorButton;
class CDoubleSpinBox;
class CMiniColorDialog;
class CSceneCamera;
class CThumbWheelNumber;
class CTreeWindow;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTimer;
class QToolButton;

// A float image of nChannels per pixel, bottom row first.
struct SPhotoImage
{
    int m_nWidth = 0;
    int m_nHeight = 0;
    int m_nChannels = 3;
    std::vector<float> m_vData;
    float* Row(int y) { return m_vData.data() + size_t(y) * size_t(m_nWidth) * size_t(m_nChannels); }
    const float* Row(int y) const
    {
        return m_vData.data() + size_t(y) * size_t(m_nWidth) * size_t(m_nChannels);
    }
};

// The controls that shape the post-processing of a photo.
struct SPhotoLook
{
    float m_fBloomAmount = 0.5f, m_fBloomCutoff = 0.75f, m_fBloomBlur = 0.1f;
    float m_fExposure = 1.0f, m_fBrightness = 0.0f, m_fContrast = 0.0f, m_fSaturation = 0.0f;
    float m_fVignette = 0.1f, m_fSepia = 0.0f;
    float m_afSepiaColor[3] = {0.75f, 0.625f, 0.3f}; // 0..1, as the colour button shows it
    int m_nTonemapper = 0;                          // the scene light's choice
};

// The lens sample offsets of a photo of W x H pixels: a grid of half-size N (truncated
// sqrt(max(W, H)) * lens size * 8, doubled for a final render, at least 1) kept inside the aperture
// (a disc for 0 sides, else a regular polygon with a corner on +x), scaled to the picture's aspect.
std::vector<std::pair<float, float>> PhotoSamplePattern(int W, int H, float fLensSize, int nSides, bool bFinal);
// The largest photo side the graphics card can take: the renderbuffer maximum, lowered to the side of a
// square picture whose pixels at 32 bytes each fill the free video memory the vendor reports
// (kilobytes; 0 or less when there is no answer); a limit of 9 or less becomes 4096 and one above
// 1,000,000 becomes 16384.
int PhotoSizeLimit(int nRenderbufferMax, int nFreeKilobytes);
// The free video memory in kilobytes through the vendor's own query ("NVIDIA": 0x9049, "AMD" or
// "ATI": 0x87FD, first value); 0 for other vendors or without an answer. GL thread, context current.
int FreeVideoMemoryKilobytes();
// The number of sides of each aperture choice: Circle, Octogon, Heptagon, Hexagon, Pentagon, Square,
// Triangle.
int ApertureSides(int nChoice);
// The 24-bit picture of a photo image: file layout (bottom row first, bytes B, G, R) or screen layout
// (top row first, bytes R, G, B); rows are 3 * width bytes.
std::vector<uint8_t> ProcessPhotoPixels(const SPhotoImage& rPhoto, const SPhotoLook& rLook, bool bScreenLayout);

// Shows the processed photo centred on black; a click reports its position in the picture (0..1,
// y from the bottom).
class CPhotoPreview : public QWidget
{
    Q_OBJECT
  public:
    explicit CPhotoPreview(QWidget* pParent);
    QImage m_cImage; // RGB888, top row first; null when there is no preview

  signals:
    void Clicked(float fX, float fY);

  protected:
    void paintEvent(QPaintEvent* pEvent) override;
    void mousePressEvent(QMouseEvent* pEvent) override;
};

// The photo dialog: a many-sample render of a tree window's view with depth of field and soft
// shadows, post-processed, saved to a file or put on the clipboard.
class CRenderPhotoDialog : public QDialog
{
    Q_OBJECT
  public:
    explicit CRenderPhotoDialog(QWidget* pParent);
    ~CRenderPhotoDialog() override;

    // Prepares the dialog for the window (and camera, which fixes the size) and runs it modally.
    void Run(CTreeWindow* pWindow, CSceneCamera* pCamera);
    // Run without the modal loop (tests drive the dialog themselves).
    void Prepare(CTreeWindow* pWindow, CSceneCamera* pCamera);

    void RenderPhoto(int nWidth, int nHeight, bool bPreview);
    // A new picture of the current photo image (see ProcessPhotoPixels), or an empty one without it.
    std::vector<uint8_t> ProcessPhoto(bool bScreenLayout);
    SPhotoLook ReadLook() const;
    // Writes the picture of a final render to the file; false, with a message, when the name has no
    // known image format or the file could not be written.
    bool SavePhoto(const QString& strFile);

  public slots:
    void NeedsRender();
    void NeedsProcess();
    void ColorChanged(QColor cColor);
    void ColorButton();
    void OnTimer();
    void PreviewClicked(float fX, float fY);
    void WidthHeightChange(double dValue);
    void AspectChanged(bool bOn);
    void DoubleClicked();
    void HalfClicked();
    void CurrentClicked();
    void Accepted();
    void ToClipboard();

  protected:
    void closeEvent(QCloseEvent* pEvent) override;
    void resizeEvent(QResizeEvent* pEvent) override;

  public:
    CTreeWindow* m_pTreeWindow = nullptr;
    CMiniColorDialog* m_pColorDialog = nullptr;
    QTimer* m_pTimer = nullptr;
    std::unique_ptr<SPhotoImage> m_pDepthImage;
    std::unique_ptr<SPhotoImage> m_pPhotoImage;
    uint32_t m_nViewWidth = 0, m_nViewHeight = 0;
    bool m_bBusy = false;
    bool m_bNeedsRender = true;
    bool m_bNeedsProcess = true;
    int m_nMaxSize = 4096;
    bool m_bCameraSize = false;
    bool m_bSyncingSize = false;

    CPhotoPreview* m_pPreview = nullptr;
    QLabel* m_pCameraMessage = nullptr;
    QLabel* m_pKeepLabel = nullptr;
    QCheckBox* m_pAspectRatio = nullptr;
    QToolButton* m_pDouble = nullptr;
    QToolButton* m_pHalf = nullptr;
    QToolButton* m_pCurrent = nullptr;
    CDoubleSpinBox* m_pWidth = nullptr;
    CDoubleSpinBox* m_pHeight = nullptr;
    CDoubleSpinBox* m_pFocusDistance = nullptr;
    QComboBox* m_pApertureShape = nullptr;
    CThumbWheelNumber* m_pFocusRange = nullptr;
    CThumbWheelNumber* m_pFocusMaxBlur = nullptr;
    CThumbWheelNumber* m_pShadowSharpness = nullptr;
    CThumbWheelNumber* m_pBloomAmount = nullptr;
    CThumbWheelNumber* m_pBloomCutoff = nullptr;
    CThumbWheelNumber* m_pBloomBlur = nullptr;
    CThumbWheelNumber* m_pExposure = nullptr;
    CThumbWheelNumber* m_pBrightness = nullptr;
    CThumbWheelNumber* m_pContrast = nullptr;
    CThumbWheelNumber* m_pSaturation = nullptr;
    CThumbWheelNumber* m_pVignette = nullptr;
    CThumbWheelNumber* m_pSepia = nullptr;
    CColorButton* m_pSepiaColor = nullptr;
    QPushButton* m_pToClipboard = nullptr;
    QPushButton* m_pOk = nullptr;
    QPushButton* m_pCancel = nullptr;

  private:
    void StartTimer(int nMilliseconds);
    void ReleaseImages();
    void ShowPreview(const std::vector<uint8_t>& vPixels, int nWidth, int nHeight);
    float DepthAt(float fX, float fY) const;
};
