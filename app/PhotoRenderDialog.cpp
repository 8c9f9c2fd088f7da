// The photo dialog: its form, settle timer, size controls and outputs, and the many-sample render
// behind it.
#include "platform/QtOpenGL.h"

#include "app/PhotoRenderDialog.h"

#include "app/ImageRenderDialog.h"
#include "app/MainWindow.h"
#include "eye/ConstantBuffer.h"
#include "eye/EyeImageBudget.h"
#include "eye/EyeProperty.h"
#include "eye/EyeSysApp.h"
#include "eye/EyeTimer.h"
#include "eye/ImageBlur.h"
#include "eye/ViewState.h"
#include "export/ExportProgressDialog.h"
#include "render/Projection.h"
#include "render/TreeWindow.h"
#include "scene/EyeLight.h"
#include "scene/Fan.h"
#include "scene/SceneCamera.h"
#include "widgets/ColorButton.h"
#include "widgets/DragSpinBox.h"
#include "widgets/MiniColorDialog.h"
#include "widgets/ThumbWheel.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QOpenGLFramebufferObject>
#include <QPainter>
#include <QPushButton>
#include <QSplitter>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <FreeImage.h>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace
{
// Null when the application object is not set or is not a MainWindow; Accepted tests for that
// before it asks for a file name.
MainWindow* ThePhotoMainWindow()
{
    return dynamic_cast<MainWindow*>(g_pSysApp);
}

// Read from the steady clock, so a change of the system time cannot disturb the progress
// intervals. Only differences between two readings mean anything.
double NowSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The constant buffer is one flat float array with four values to a register: Register(105, 2) is
// element 105 * 4 + 2 = 422. The result is a reference into the global buffer, so an assignment
// changes the shared state at once.
float& Register(int nRegister, int nComponent)
{
    return g_cConstantBuffer.m_afValues[nRegister * 4 + nComponent];
}

// Zeroes just the components that RenderPhoto writes and leaves the neighbours in the same
// registers alone. The buffer is global, so values left here would still be in place for the draws
// that follow a photo.
void ClearPhotoRegisters()
{
    Register(103, 3) = 0.0f;
    Register(104, 0) = 0.0f;
    Register(105, 0) = 0.0f;
    Register(105, 1) = 0.0f;
    Register(105, 2) = 0.0f;
    Register(105, 3) = 0.0f;
    Register(106, 0) = 0.0f;
    Register(106, 1) = 0.0f;
}

// Reads H rows of the bound framebuffer, beginning at row E, into tightly packed rows. OpenGL
// counts rows from the bottom, so row 0 of pData is the lowest row of the picture. With H = 50 and
// E = 10 the framebuffer rows 10 to 59 are read. pData must have room for W * H * nBytesPerPixel
// bytes.
void ReadRows(int W, int H, int E, GLenum eFormat, GLenum eType, int nBytesPerPixel, uint8_t* pData)
{
    glPixelStorei(GL_UNPACK_LSB_FIRST, GL_FALSE);
    glPixelStorei(GL_PACK_ROW_LENGTH, W);
    glPixelStorei(GL_PACK_SKIP_ROWS, 0);
    glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
    // Without an alignment of 1, OpenGL would assume that rows start at multiples of four bytes.
    // The default of 4 is put back at the end, because pixel store settings belong to the context
    // and outlive this call.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    for (int r = 0; r < H; ++r)
        glReadPixels(0, E + r, W, 1, eFormat, eType, pData + size_t(r) * size_t(W) * size_t(nBytesPerPixel));
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
}

// The constructor calls this before it connects the wheels, so setting the defaults does not
// request a render.
CThumbWheelNumber* Wheel(QWidget* pParent, const char* pName, float fMin, float fMax, float fDefault)
{
    auto* p = new CThumbWheelNumber(pParent);
    p->setObjectName(pName);
    p->SetRange(fMin, fMax);
    p->SetValue(fDefault, true);
    return p;
}

QFormLayout* GroupForm(QGroupBox* pGroup)
{
    auto* p = new QFormLayout(pGroup);
    p->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    p->setSpacing(5);
    p->setContentsMargins(5, 5, 5, 5);
    return p;
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Preview

CPhotoPreview::CPhotoPreview(QWidget* pParent) : QWidget(pParent)
{
    setObjectName("m_pPreview");
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void CPhotoPreview::paintEvent(QPaintEvent*)
{
    // The picture is drawn unscaled and centred; a widget 600 wide puts a 400 wide picture at x =
    // 100. A picture larger than the widget starts at 0 and is cut off at the right and bottom.
    if (m_cImage.isNull())
        return;
    QPainter cPainter(this);
    cPainter.fillRect(rect(), Qt::black);
    const int ox = std::max(0, width() - m_cImage.width()) / 2, oy = std::max(0, height() - m_cImage.height()) / 2;
    cPainter.drawImage(ox, oy, m_cImage);
}

void CPhotoPreview::mousePressEvent(QMouseEvent* pEvent)
{
    if (m_cImage.isNull())
        return;
    // The offsets must be computed as in paintEvent, or a click would land beside the point the
    // user sees.
    const int ox = std::max(0, width() - m_cImage.width()) / 2, oy = std::max(0, height() - m_cImage.height()) / 2;
    // Turns the click into fractions of the picture. With a 400 by 400 picture in a 600 by 400
    // widget, a click at (200, 100) gives (200 - 100) / 400 = 0.25 and 100 / 400 = 0.25. Clicks in
    // the margin are pulled to the nearest edge.
    const float fX = std::max(0.0f, std::min(1.0f, float(pEvent->pos().x() - ox) / float(m_cImage.width())));
    const float fY = std::max(0.0f, std::min(1.0f, float(pEvent->pos().y() - oy) / float(m_cImage.height())));
    // The vertical fraction is turned over because widget rows count from the top and the rows of
    // the depth image from the bottom; 0.25 from the top is sent as 0.75.
    emit Clicked(fX, 1.0f - fY);
}

// ---------------------------------------------------------------------------------------------
// Dialog

CRenderPhotoDialog::CRenderPhotoDialog(QWidget* pParent)
    : QDialog(pParent, Qt::WindowTitleHint | Qt::WindowSystemMenuHint)
{
    setObjectName("CRenderPhotoDialog");
    resize(968, 651);
    setWindowTitle("Render Photo");
    auto* pMain = new QVBoxLayout(this);
    pMain->setSpacing(5);
    pMain->setContentsMargins(5, 5, 5, 5);
    auto* pSplitter = new QSplitter(Qt::Horizontal, this);
    pMain->addWidget(pSplitter, 1);

    auto* pPreviewGroup = new QGroupBox("Preview", pSplitter);
    auto* pPreviewLayout = new QVBoxLayout(pPreviewGroup);
    pPreviewLayout->setContentsMargins(1, 1, 1, 0);
    pPreviewLayout->setSpacing(0);
    m_pPreview = new CPhotoPreview(pPreviewGroup);
    pPreviewLayout->addWidget(m_pPreview, 1);
    auto* pHint = new QLabel("Click to set focus", pPreviewGroup);
    pHint->setAlignment(Qt::AlignCenter);
    pPreviewLayout->addWidget(pHint);

    auto* pRight = new QWidget(pSplitter);
    auto* pRightLayout = new QVBoxLayout(pRight);
    pRightLayout->setSpacing(5);
    pRightLayout->setContentsMargins(0, 0, 0, 0);

    auto* pSize = new QGroupBox("Size", pRight);
    QFormLayout* pSizeForm = GroupForm(pSize);
    m_pCameraMessage = new QLabel("From Camera...", pSize);
    m_pCameraMessage->setObjectName("m_pCameraMessage");
    pSizeForm->addRow(QString(), m_pCameraMessage);
    m_pKeepLabel = new QLabel("Keep aspect ratio", pSize);
    m_pAspectRatio = new QCheckBox(pSize);
    m_pAspectRatio->setObjectName("m_pAspectRatio");
    m_pAspectRatio->setChecked(true);
    m_pDouble = new QToolButton(pSize);
    m_pDouble->setObjectName("m_pDouble");
    m_pDouble->setText("x2");
    m_pDouble->setFixedSize(24, 24);
    m_pHalf = new QToolButton(pSize);
    m_pHalf->setObjectName("m_pHalf");
    // The literal is split in two because a hex escape takes every hex digit that follows, and the
    // "2" would otherwise be read as part of it.
    m_pHalf->setText(QString::fromUtf8("\xC3\xB7" "2"));
    m_pHalf->setFixedSize(24, 24);
    m_pCurrent = new QToolButton(pSize);
    m_pCurrent->setObjectName("m_pCurrent");
    m_pCurrent->setText("Current");
    m_pCurrent->setFixedHeight(24);
    auto* pKeepRow = new QHBoxLayout();
    pKeepRow->addWidget(m_pAspectRatio);
    pKeepRow->addWidget(m_pDouble);
    pKeepRow->addWidget(m_pHalf);
    pKeepRow->addWidget(m_pCurrent);
    pSizeForm->addRow(m_pKeepLabel, pKeepRow);
    m_pWidth = new CDoubleSpinBox(pSize);
    m_pWidth->setObjectName("m_pWidth");
    m_pWidth->setDecimals(0);
    // A provisional range: the maximum becomes m_nMaxSize further down, and Prepare raises the
    // minimum to 16.
    m_pWidth->setRange(8, 4096);
    m_pHeight = new CDoubleSpinBox(pSize);
    m_pHeight->setObjectName("m_pHeight");
    m_pHeight->setDecimals(0);
    m_pHeight->setRange(8, 4096);
    pSizeForm->addRow("Width", m_pWidth);
    pSizeForm->addRow("Height", m_pHeight);
    pRightLayout->addWidget(pSize);

    auto* pFocus = new QGroupBox("Focus", pRight);
    QFormLayout* pFocusForm = GroupForm(pFocus);
    m_pFocusDistance = new CDoubleSpinBox(pFocus);
    m_pFocusDistance->setObjectName("m_pFocusDistance");
    m_pFocusDistance->setDecimals(3);
    m_pFocusDistance->setRange(0, 9999999);
    m_pFocusDistance->setSingleStep(0.001);
    m_pApertureShape = new QComboBox(pFocus);
    m_pApertureShape->setObjectName("m_pApertureShape");
    m_pApertureShape->addItems({"Circle", "Octogon", "Heptagon", "Hexagon", "Pentagon", "Square", "Triangle"});
    m_pFocusRange = Wheel(pFocus, "m_pFocusRange", 0, 1, 0.1f);
    m_pFocusMaxBlur = Wheel(pFocus, "m_pFocusMaxBlur", 0, 1, 0.25f);
    m_pShadowSharpness = Wheel(pFocus, "m_pShadowSharpness", 0, 1, 0.85f);
    pFocusForm->addRow("Distance", m_pFocusDistance);
    pFocusForm->addRow("Aperture", m_pApertureShape);
    pFocusForm->addRow("Range", m_pFocusRange);
    pFocusForm->addRow("Blur", m_pFocusMaxBlur);
    pFocusForm->addRow("Shadow sharpness", m_pShadowSharpness);
    pRightLayout->addWidget(pFocus);

    auto* pBloom = new QGroupBox("Bloom", pRight);
    QFormLayout* pBloomForm = GroupForm(pBloom);
    m_pBloomAmount = Wheel(pBloom, "m_pBloomAmount", 0, 10, 0.5f);
    m_pBloomCutoff = Wheel(pBloom, "m_pBloomCutoff", 0, 1, 0.75f);
    m_pBloomBlur = Wheel(pBloom, "m_pBloomBlur", 0, 1, 0.1f);
    pBloomForm->addRow("Amount", m_pBloomAmount);
    pBloomForm->addRow("Cutoff", m_pBloomCutoff);
    pBloomForm->addRow("Blur", m_pBloomBlur);
    pRightLayout->addWidget(pBloom);

    auto* pEffects = new QGroupBox("Image Effects", pRight);
    QFormLayout* pEffectsForm = GroupForm(pEffects);
    m_pExposure = Wheel(pEffects, "m_pExposure", 0, 10, 1.0f);
    m_pBrightness = Wheel(pEffects, "m_pBrightness", -1, 1, 0.0f);
    m_pContrast = Wheel(pEffects, "m_pContrast", -1, 1, 0.0f);
    m_pSaturation = Wheel(pEffects, "m_pSaturation", -1, 1, 0.0f);
    m_pVignette = Wheel(pEffects, "m_pVignette", 0, 1, 0.1f);
    m_pSepia = Wheel(pEffects, "m_pSepia", 0, 1, 0.0f);
    m_pSepiaColor = new CColorButton(pEffects);
    m_pSepiaColor->setObjectName("m_pSepiaColor");
    m_pSepiaColor->setAutoDefault(false);
    pEffectsForm->addRow("Exposure", m_pExposure);
    pEffectsForm->addRow("Brightness", m_pBrightness);
    pEffectsForm->addRow("Contrast", m_pContrast);
    pEffectsForm->addRow("Saturation", m_pSaturation);
    pEffectsForm->addRow("Vignette", m_pVignette);
    pEffectsForm->addRow("Sepia", m_pSepia);
    pEffectsForm->addRow("Sepia color", m_pSepiaColor);
    pRightLayout->addWidget(pEffects);
    pRightLayout->addStretch(1);
    pSplitter->setSizes({500, 200});

    auto* pButtons = new QHBoxLayout();
    m_pToClipboard = new QPushButton("To Clipboard", this);
    m_pToClipboard->setObjectName("m_pToClipboard");
    m_pOk = new QPushButton("Ok", this);
    m_pOk->setObjectName("m_pOk");
    m_pCancel = new QPushButton("Cancel", this);
    m_pCancel->setObjectName("m_pCancel");
    for (QPushButton* p : {m_pToClipboard, m_pOk, m_pCancel})
    {
        // Without auto-default, pressing Enter in a number field does not trigger one of these
        // buttons. They stay disabled until OnTimer has a finished preview to show.
        p->setAutoDefault(false);
        p->setEnabled(false);
    }
    pButtons->addWidget(m_pToClipboard);
    pButtons->addStretch(1);
    pButtons->addWidget(m_pOk);
    pButtons->addWidget(m_pCancel);
    pMain->addLayout(pButtons);

    m_pColorDialog = new CMiniColorDialog(this);
    setMouseTracking(true);
    m_pFocusDistance->setValue(100);
    m_pSepiaColor->SetColor(QColor::fromRgbF(0.75, 0.625, 0.3));
    m_pCameraMessage->hide();
    // The size limit is asked from OpenGL, which needs a current context. Without one m_nMaxSize
    // keeps the value it already had.
    if (g_pSysApp != nullptr)
        g_pSysApp->MakeGLContextCurrent();
    if (QOpenGLContext::currentContext() != nullptr)
    {
        GLint nMax = 4096;
        glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &nMax);
        // The floor of 16 matches the minimum that Prepare gives the size fields, so their range
        // cannot turn upside down.
        m_nMaxSize = std::max(PhotoSizeLimit(int(nMax), FreeVideoMemoryKilobytes()), 16);
    }
    m_pWidth->setMaximum(m_nMaxSize);
    m_pHeight->setMaximum(m_nMaxSize);

    // The signals are connected after all starting values and limits are set; earlier, each
    // setValue above would already have started the settle timer.
    connect(m_pWidth, qOverload<double>(&QDoubleSpinBox::valueChanged), this, &CRenderPhotoDialog::WidthHeightChange);
    connect(m_pHeight, qOverload<double>(&QDoubleSpinBox::valueChanged), this, &CRenderPhotoDialog::WidthHeightChange);
    connect(m_pAspectRatio, &QCheckBox::toggled, this, &CRenderPhotoDialog::AspectChanged);
    connect(m_pSepiaColor, &QPushButton::clicked, this, &CRenderPhotoDialog::ColorButton);
    connect(m_pApertureShape, qOverload<int>(&QComboBox::currentIndexChanged), this, &CRenderPhotoDialog::NeedsRender);
    connect(m_pFocusDistance, qOverload<double>(&QDoubleSpinBox::valueChanged), this, &CRenderPhotoDialog::NeedsRender);
    connect(m_pFocusDistance, &QDoubleSpinBox::editingFinished, this, &CRenderPhotoDialog::NeedsRender);
    // These controls change the samples themselves, so they need a full render. The wheels of the
    // next group only change how the stored photo is processed, which is much cheaper.
    for (CThumbWheelNumber* p : {m_pFocusMaxBlur, m_pFocusRange, m_pShadowSharpness})
        connect(p, &CThumbWheelNumber::ValueChanged, this, &CRenderPhotoDialog::NeedsRender);
    for (CThumbWheelNumber* p : {m_pBloomAmount, m_pBloomCutoff, m_pBloomBlur, m_pExposure, m_pBrightness,
                                 m_pContrast, m_pSaturation, m_pVignette, m_pSepia})
        connect(p, &CThumbWheelNumber::ValueChanged, this, &CRenderPhotoDialog::NeedsProcess);
    connect(m_pPreview, &CPhotoPreview::Clicked, this, &CRenderPhotoDialog::PreviewClicked);
    connect(m_pOk, &QPushButton::clicked, this, &CRenderPhotoDialog::Accepted);
    connect(m_pCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_pToClipboard, &QPushButton::clicked, this, &CRenderPhotoDialog::ToClipboard);
    connect(m_pDouble, &QToolButton::clicked, this, &CRenderPhotoDialog::DoubleClicked);
    connect(m_pHalf, &QToolButton::clicked, this, &CRenderPhotoDialog::HalfClicked);
    connect(m_pCurrent, &QToolButton::clicked, this, &CRenderPhotoDialog::CurrentClicked);

    // The wheels take the keyboard focus by click and by Tab; Tab walks the form in reading order.
    QList<QWidget*> apTabOrder = {m_pWidth, m_pHeight, m_pFocusDistance};
    for (CThumbWheelNumber* p : {m_pFocusRange, m_pFocusMaxBlur, m_pExposure, m_pBrightness, m_pContrast,
                                 m_pSaturation, m_pVignette, m_pSepia})
    {
        p->m_pwWheel->setFocusPolicy(Qt::StrongFocus);
        apTabOrder << p->m_pwWheel;
    }
    apTabOrder << m_pSepiaColor << m_pOk << m_pCancel << m_pToClipboard;
    for (int i = 0; i + 1 < apTabOrder.size(); ++i)
        setTabOrder(apTabOrder[i], apTabOrder[i + 1]);
}

CRenderPhotoDialog::~CRenderPhotoDialog() = default;

// Dropping the depth image has a consequence beyond memory: the next RenderPhoto finds none,
// measures the depth only and returns without a photo. OnTimer then focuses on the centre and asks
// for the real render.
void CRenderPhotoDialog::ReleaseImages()
{
    m_pDepthImage.reset();
    m_pPhotoImage.reset();
}

void CRenderPhotoDialog::Prepare(CTreeWindow* pWindow, CSceneCamera* pCamera)
{
    // Remembered for RenderPhoto, which crops to the window's proportions only when the size does
    // not come from a camera.
    m_bCameraSize = pCamera != nullptr;
    // Only the first use takes the size from the view. Later runs without a camera keep the size
    // that the user last entered.
    const bool bFirst = m_pTreeWindow == nullptr;
    m_pTreeWindow = pWindow;
    int32_t w = 1, h = 1;
    pWindow->GetSize(&w, &h, true);
    float fw = float(std::max(w, 1)), fh = float(std::max(h, 1));
    const float fMax = float(m_nMaxSize);
    // Scales the view size down to the limit with its proportions kept. For a limit of 4096, a
    // view of 6000 by 3000 becomes 4096 wide and 3000 * 4096 / 6000 = 2048 high. The second test
    // does the same for a view that is still too tall.
    if (fw > fMax)
    {
        fh = float(int(fh * fMax / fw));
        fw = fMax;
    }
    if (fh > fMax)
    {
        fw = float(int(fw * fMax / fh));
        fh = fMax;
    }
    m_nViewWidth = uint32_t(fw);
    m_nViewHeight = uint32_t(fh);
    if (pCamera != nullptr)
    {
        int32_t cw = 100, ch = 100;
        pCamera->GetOutputSize(cw, ch);
        m_nViewWidth = uint32_t(std::max(cw, 1));
        m_nViewHeight = uint32_t(std::max(ch, 1));
    }
    if (bFirst)
    {
        m_nViewWidth = std::min<uint32_t>(m_nViewWidth, uint32_t(m_nMaxSize));
        m_nViewHeight = std::min<uint32_t>(m_nViewHeight, uint32_t(m_nMaxSize));
    }
    // Keeps WidthHeightChange out while both fields are filled; otherwise setting the width would
    // recompute the height halfway through. The flag must be cleared again before the explicit
    // call below, which would return at once.
    m_bSyncingSize = true;
    if (bFirst || pCamera != nullptr)
    {
        m_pWidth->setValue(m_nViewWidth);
        m_pHeight->setValue(m_nViewHeight);
    }
    m_pWidth->setMinimum(16);
    m_pHeight->setMinimum(16);
    m_bSyncingSize = false;
    const bool bFree = pCamera == nullptr;
    m_pWidth->setEnabled(bFree);
    m_pHeight->setEnabled(bFree);
    // A camera prescribes both sides, so the ratio must not be kept: WidthHeightChange would
    // otherwise refit the camera's size to the proportions of the window.
    if (!bFree)
        m_pAspectRatio->setChecked(false);
    for (QWidget* p : std::initializer_list<QWidget*>{m_pAspectRatio, m_pDouble, m_pHalf, m_pCurrent})
    {
        p->setEnabled(bFree);
        p->setVisible(bFree);
    }
    m_pKeepLabel->setVisible(bFree);
    if (bFree)
    {
        m_pAspectRatio->setChecked(true);
        m_pCameraMessage->hide();
    }
    else
    {
        m_pCameraMessage->setText(QString("Set by camera '%1'").arg(QString::fromStdString(pCamera->GetName())));
        m_pCameraMessage->show();
    }
    WidthHeightChange(0.0);
    NeedsRender();
    // What the buttons act on is about to be released. OnTimer enables them again when the new
    // preview is there.
    for (QPushButton* p : {m_pOk, m_pCancel, m_pToClipboard})
        p->setEnabled(false);
    ReleaseImages();
}

void CRenderPhotoDialog::Run(CTreeWindow* pWindow, CSceneCamera* pCamera)
{
    Prepare(pWindow, pCamera);
    exec();
}

void CRenderPhotoDialog::StartTimer(int nMilliseconds)
{
    // The timer is created at the first request and belongs to the dialog. It fires once per
    // start, and starting it while it runs begins the wait anew.
    if (m_pTimer == nullptr)
    {
        m_pTimer = new QTimer(this);
        m_pTimer->setObjectName("PhotoSettleTimer");
        m_pTimer->setSingleShot(true);
        connect(m_pTimer, &QTimer::timeout, this, &CRenderPhotoDialog::OnTimer);
    }
    m_pTimer->start(nMilliseconds);
}

// A request made while the timer runs or a render is under way is remembered: the running timer (or
// the one started when the render ends) picks it up with the values of its moment.
void CRenderPhotoDialog::NeedsRender()
{
    m_bNeedsRender = true;
    // A later request does not push the running timer back, so a stream of changes is rendered
    // about a second after its first one. OnTimer puts the work off itself while a mouse button is
    // down.
    if (m_bBusy || (m_pTimer != nullptr && m_pTimer->isActive()))
        return;
    StartTimer(1000);
}

void CRenderPhotoDialog::NeedsProcess()
{
    // Sets only the processing flag. OnTimer then skips RenderPhoto and applies the current look
    // to the photo already held.
    m_bNeedsProcess = true;
    if (m_bBusy || (m_pTimer != nullptr && m_pTimer->isActive()))
        return;
    StartTimer(1000);
}

void CRenderPhotoDialog::ColorChanged(QColor cColor)
{
    m_pSepiaColor->SetColor(cColor);
    NeedsProcess();
}

void CRenderPhotoDialog::ColorButton()
{
    // ColorChanged is handed over by name as text, so a change of its name or signature must be
    // repeated here; the compiler does not notice a mismatch.
    m_pColorDialog->PopUp(QString(), m_pSepiaColor->GetColor(), this, SLOT(ColorChanged(QColor)),
                          m_pSepiaColor->mapToGlobal(m_pSepiaColor->rect().bottomLeft()));
}

void CRenderPhotoDialog::ShowPreview(const std::vector<uint8_t>& vPixels, int nWidth, int nHeight)
{
    // The QImage only wraps the caller's pixels, so copy() is needed for a picture that outlives
    // them. The row length is given because QImage would otherwise expect rows padded to four
    // bytes: 304 instead of 303 for a width of 101.
    QImage cImage(vPixels.data(), nWidth, nHeight, nWidth * 3, QImage::Format_RGB888);
    m_pPreview->m_cImage = cImage.copy();
    m_pPreview->update();
}

void CRenderPhotoDialog::OnTimer()
{
    // While a button is held a wheel is probably still being dragged. The flags stay set and the
    // state is looked at again after half a second.
    if (QGuiApplication::mouseButtons() != Qt::NoButton)
    {
        StartTimer(500);
        return;
    }
    if (m_bNeedsRender)
    {
        // Cleared before the render, because RenderPhoto processes events: a change made meanwhile
        // sets the flag again and is picked up at the end of this method.
        m_bNeedsRender = false;
        const float W = float(m_pWidth->value()), H = float(m_pHeight->value());
        const int w = std::max(m_pPreview->width(), 16), h = std::max(m_pPreview->height(), 16);
        // Fits the photo's proportions into the preview area. The side with the larger ratio fills
        // the area and the other shrinks: a photo of 2048 by 1024 in an area of 512 by 512 gives a
        // = 4 and b = 2, so the height becomes 2 / 4 * 512 = 256.
        const float a = W / float(w), b = H / float(h);
        int nW = w, nH = h;
        if (a > b)
            nH = std::max(1, int(b / a * float(h)));
        else
            nW = std::max(1, int(a / b * float(w)));
        RenderPhoto(nW, nH, true);
    }
    // Cleared after the render and just before ProcessPhoto reads the controls, so look changes
    // made during the render are covered by this pass.
    m_bNeedsProcess = false;
    const std::vector<uint8_t> vPixels = ProcessPhoto(true);
    if (!vPixels.empty())
    {
        ShowPreview(vPixels, m_pPhotoImage->m_nWidth, m_pPhotoImage->m_nHeight);
        for (QPushButton* p : {m_pOk, m_pCancel, m_pToClipboard})
            p->setEnabled(true);
    }
    else if (m_pDepthImage != nullptr)
    {
        // No photo but a depth image is the state after the first, measuring render. The centre of
        // the picture becomes the focus distance. The flag is set by hand as well, because
        // setValue sends no signal when the distance happens to be unchanged.
        m_pFocusDistance->setValue(DepthAt(0.5f, 0.5f));
        m_bNeedsRender = true;
    }
    // Requests that came in while the render ran start the next update.
    if ((m_bNeedsRender || m_bNeedsProcess) && (m_pTimer == nullptr || !m_pTimer->isActive()))
        StartTimer(1000);
}

// Takes fractions of the picture, with fY counted from the bottom, and returns the distance stored
// by RenderPhoto. The clamp matters at the far edge: for a width of 512, fX = 1 gives 512, which
// becomes 511. The depth image must exist and hold data.
float CRenderPhotoDialog::DepthAt(float fX, float fY) const
{
    const SPhotoImage& r = *m_pDepthImage;
    const int x = std::clamp(int(float(r.m_nWidth) * fX + 0.5f), 0, r.m_nWidth - 1);
    const int y = std::clamp(int(float(r.m_nHeight) * fY + 0.5f), 0, r.m_nHeight - 1);
    return r.Row(y)[x];
}

void CRenderPhotoDialog::PreviewClicked(float fX, float fY)
{
    if (m_pDepthImage == nullptr || m_pDepthImage->m_vData.empty())
        return;
    m_pFocusDistance->setValue(DepthAt(fX, fY));
    // Needed when the clicked point has the distance already set, as valueChanged is then not
    // sent.
    NeedsRender();
}

// The argument is not used, because the method reads both fields and finds the edited one through
// sender(). It also serves direct calls and the aspect check box, where neither field is the
// sender.
void CRenderPhotoDialog::WidthHeightChange(double)
{
    if (m_bSyncingSize)
        return;
    if (m_pAspectRatio->isChecked() && m_pTreeWindow != nullptr)
    {
        int32_t vw = 1, vh = 1;
        m_pTreeWindow->GetSize(&vw, &vh, true);
        const float fw = float(std::max(vw, 1)), fh = float(std::max(vh, 1));
        int W = int(m_pWidth->value()), H = int(m_pHeight->value());
        // The field the user edited leads and the other follows. When neither was edited the
        // larger side leads, and with equal sides the height does.
        const bool bWidthLeads = sender() == m_pWidth || (sender() != m_pHeight && W > H);
        if (bWidthLeads)
        {
            // For a view of 1600 by 800, a width of 1000 gives a height of 1000 * 800 / 1600 =
            // 500. If the following side passes the limit, it is set to the limit and the leading
            // side is derived from it: in a view of 800 by 1600 a width of 3000 asks for 6000,
            // which becomes 2048 by 4096.
            H = int(float(W) * fh / fw);
            if (H > m_nMaxSize)
            {
                H = m_nMaxSize;
                W = int(float(m_nMaxSize) * fw / fh);
            }
        }
        else
        {
            W = int(float(H) * fw / fh);
            if (W > m_nMaxSize)
            {
                W = m_nMaxSize;
                H = int(float(m_nMaxSize) * fh / fw);
            }
        }
        // Each setValue would call this method again with the other field as sender, and rounding
        // could then shift the pair just computed.
        m_bSyncingSize = true;
        m_pWidth->setValue(W);
        m_pHeight->setValue(H);
        m_bSyncingSize = false;
    }
    NeedsRender();
}

void CRenderPhotoDialog::AspectChanged(bool)
{
    WidthHeightChange(0.0);
}

void CRenderPhotoDialog::DoubleClicked()
{
    // With the ratio kept, the width's change signal runs WidthHeightChange, which sets the
    // height; doubling it here too would apply the factor twice. Results beyond the limits are
    // held by the range of the fields.
    m_pWidth->setValue(int(m_pWidth->value()) * 2);
    if (!m_pAspectRatio->isChecked())
        m_pHeight->setValue(int(m_pHeight->value()) * 2);
}

void CRenderPhotoDialog::HalfClicked()
{
    // Halving drops the remainder, so 101 becomes 50. As in DoubleClicked, the height follows by
    // itself when the ratio is kept.
    m_pWidth->setValue(int(m_pWidth->value()) >> 1);
    if (!m_pAspectRatio->isChecked())
        m_pHeight->setValue(int(m_pHeight->value()) >> 1);
}

void CRenderPhotoDialog::CurrentClicked()
{
    // The stored view size, as Prepare found it, is put in as a pair without refitting. The
    // blocked change signals request nothing, so the render is requested explicitly.
    m_bSyncingSize = true;
    m_pWidth->setValue(m_nViewWidth);
    m_pHeight->setValue(m_nViewHeight);
    m_bSyncingSize = false;
    NeedsRender();
}

// Collects the settings at the moment of the call. RenderPhoto uses none of them, which is why a
// change of look needs no new samples.
SPhotoLook CRenderPhotoDialog::ReadLook() const
{
    SPhotoLook s;
    s.m_fBloomAmount = m_pBloomAmount->GetValue();
    s.m_fBloomCutoff = m_pBloomCutoff->GetValue();
    s.m_fBloomBlur = m_pBloomBlur->GetValue();
    s.m_fExposure = m_pExposure->GetValue();
    s.m_fBrightness = m_pBrightness->GetValue();
    s.m_fContrast = m_pContrast->GetValue();
    s.m_fSaturation = m_pSaturation->GetValue();
    s.m_fVignette = m_pVignette->GetValue();
    s.m_fSepia = m_pSepia->GetValue();
    const QColor c = m_pSepiaColor->GetColor();
    s.m_afSepiaColor[0] = float(c.redF());
    s.m_afSepiaColor[1] = float(c.greenF());
    s.m_afSepiaColor[2] = float(c.blueF());
    // The tonemapper is not a control of this dialog but comes from the light of the model;
    // without a light it is 0.
    s.m_nTonemapper = 0;
    if (m_pTreeWindow != nullptr && m_pTreeWindow->m_cTreeModel.m_pLight != nullptr)
        s.m_nTonemapper = m_pTreeWindow->m_cTreeModel.m_pLight->GetTonemapper();
    return s;
}

// An empty result means that there is no photo yet, and callers rely on that. The preview and the
// clipboard ask for the screen layout and wrap it as an RGB888 QImage; SavePhoto asks for the
// other one and hands it to FreeImage.
std::vector<uint8_t> CRenderPhotoDialog::ProcessPhoto(bool bScreenLayout)
{
    if (m_pPhotoImage == nullptr)
        return {};
    return ProcessPhotoPixels(*m_pPhotoImage, ReadLook(), bScreenLayout);
}

bool CRenderPhotoDialog::SavePhoto(const QString& strFile)
{
    QString strReason;
    // The name is checked before the full-size render, so an unusable name does not cost the user
    // a long wait.
    if (!IsWritableImageName(strFile, false, &strReason))
    {
        EyePrintf(g_pSysApp, "<error>%s\n", strReason.toUtf8().constData());
        if (isVisible())
            QMessageBox::warning(this, "Warning", strReason, QMessageBox::Ok);
        return false;
    }
    // This gives a photo only if a depth image exists from an earlier render; the dialog sees to
    // that by keeping its buttons disabled until a preview is shown.
    RenderPhoto(int(m_pWidth->value()), int(m_pHeight->value()), false);
    const std::vector<uint8_t> vPixels = ProcessPhoto(false);
    if (vPixels.empty())
        return false;
    const int W = m_pPhotoImage->m_nWidth, H = m_pPhotoImage->m_nHeight;
    // The final FALSE tells FreeImage that the first row is the bottom one. The bitmap is
    // FreeImage's own copy and must be unloaded whether or not the save succeeds.
    FIBITMAP* pBitmap = FreeImage_ConvertFromRawBits(const_cast<BYTE*>(vPixels.data()), W, H, W * 3, 24,
                                                     FI_RGBA_RED_MASK, FI_RGBA_GREEN_MASK, FI_RGBA_BLUE_MASK, FALSE);
    const QByteArray aName = strFile.toLocal8Bit();
    const FREE_IMAGE_FORMAT eFormat = ImageFormatFromFileName(aName.constData());
    const bool bSaved = pBitmap != nullptr && FreeImage_Save(eFormat, pBitmap, aName.constData(), 0);
    if (pBitmap != nullptr)
        FreeImage_Unload(pBitmap);
    if (!bSaved)
    {
        const QString strMessage = QString("The photo [%1] could not be written.").arg(strFile);
        // The message always goes to the log, but the box appears only when the dialog is on
        // screen.
        EyePrintf(g_pSysApp, "<error>%s\n", strMessage.toUtf8().constData());
        if (isVisible())
            QMessageBox::warning(this, "Warning", strMessage, QMessageBox::Ok);
    }
    return bSaved;
}

void CRenderPhotoDialog::Accepted()
{
    QString strProposed;
    if (m_pTreeWindow != nullptr)
    {
        QString strModel = QString::fromStdString(m_pTreeWindow->m_strFileName);
        // Proposes the model's name as a picture: "C:/trees/oak.gxm" loses its ending, then its
        // folder, and becomes "oak.png". Without a separator both searches give -1, and mid(0)
        // keeps the whole name.
        const int nDot = strModel.lastIndexOf('.');
        if (nDot >= 0)
            strModel = strModel.left(nDot);
        strModel = strModel.mid(std::max(strModel.lastIndexOf('/'), strModel.lastIndexOf('\\')) + 1);
        strProposed = strModel + ".png";
    }
    MainWindow* pMain = ThePhotoMainWindow();
    QString strSelected = "Portable Network Graphics (*.png)";
    const QString strFile =
        pMain == nullptr ? QString()
                         : pMain->GetSaveFileNameRemembered(
                               this, "Save Image",
                               "Bitmap (*.bmp);;JPEG (*.jpg *.jpeg);;Portable Network Graphics (*.png);;"
                               "Targa (*.tga);;TIFF (*.tif *.tiff);;",
                               strProposed, 0, &strSelected);
    if (pMain != nullptr)
        pMain->m_bImageDialogRunning = true;
    // Also reached without a main window. The dialog stays open, with its preview and images
    // untouched.
    if (strFile.isEmpty())
        return;
    // A name no writer takes leaves the dialog open with its preview.
    if (!SavePhoto(strFile))
        return;
    m_pPreview->m_cImage = QImage();
    m_pPreview->update();
    ReleaseImages();
    accept();
}

void CRenderPhotoDialog::ToClipboard()
{
    // Renders at the full photo size, since the image held so far has the size of the preview.
    RenderPhoto(int(m_pWidth->value()), int(m_pHeight->value()), false);
    const std::vector<uint8_t> vPixels = ProcessPhoto(true);
    if (!vPixels.empty())
    {
        const int W = m_pPhotoImage->m_nWidth, H = m_pPhotoImage->m_nHeight;
        // The copy is needed because the clipboard keeps the image after vPixels is gone.
        QApplication::clipboard()->setImage(QImage(vPixels.data(), W, H, W * 3, QImage::Format_RGB888).copy(),
                                            QClipboard::Clipboard);
    }
    m_pPreview->m_cImage = QImage();
    m_pPreview->update();
    ReleaseImages();
    close();
}

void CRenderPhotoDialog::closeEvent(QCloseEvent* pEvent)
{
    // RenderPhoto processes events, so a close can arrive in the middle of a render. The images
    // must stay then, because the render still reads the depth image when it mixes in the blur.
    if (m_bBusy)
        return;
    // A pending timer would otherwise start a render for a dialog that is already closed.
    if (m_pTimer != nullptr)
        m_pTimer->stop();
    m_pPreview->m_cImage = QImage();
    m_pPreview->update();
    ReleaseImages();
    QDialog::closeEvent(pEvent);
}

void CRenderPhotoDialog::resizeEvent(QResizeEvent* pEvent)
{
    QDialog::resizeEvent(pEvent);
    // The preview is rendered to fit its widget, so a new dialog size calls for a new picture.
    NeedsRender();
}

// ---------------------------------------------------------------------------------------------
// Render

void CRenderPhotoDialog::RenderPhoto(int W, int H, bool bPreview)
{
    // Draws the scene once per sample, adds the results up, and stores their average in
    // m_pPhotoImage, with out-of-focus parts blurred a little more. m_bBusy turns away a nested
    // call, which could come from the event processing below.
    if (m_pTreeWindow == nullptr || W <= 0 || H <= 0 || m_bBusy)
        return;
    CTreeWindow& rWindow = *m_pTreeWindow;
    CTreeModel& rModel = rWindow.m_cTreeModel;
    // R is the height rendered and E the first row kept. When the window's two sizes differ and
    // the photo is wider in proportion than the window, the scene is rendered taller and its
    // middle band is read. For a photo of 1600 by 400 and a window ratio of 2, R is 800 and E is
    // 200, so rows 200 to 599 are used.
    int R = H, E = 0;
    if (!m_bCameraSize)
    {
        int32_t w0 = 0, h0 = 0, w1 = 0, h1 = 0;
        rWindow.GetSize(&w0, &h0, false);
        rWindow.GetSize(&w1, &h1, true);
        if ((w0 != w1 || h0 != h1) && w1 > 0 && h1 > 0 && float(W) / float(H) > float(w1) / float(h1))
            R = int(float(W) / (float(w1) / float(h1)) + 0.5f);
        E = (R - H) / 2;
    }
    m_bBusy = true;
    QApplication::setOverrideCursor(Qt::WaitCursor);

    // The wind stands still for the photo and is running again afterwards as it was.
    bool bWindSwitched = false;
    if (rModel.m_pFan != nullptr)
        if (EyeProperty* pEnabled = rModel.m_pFan->FindProperty("Settings:Enabled"))
        {
            // ToggleEnabled only flips the state, so the current one is read first. bWindSwitched
            // records that the fan was really stopped here; a fan that was off must not be started
            // by Finish.
            pEnabled->Refresh();
            if (pEnabled->GetBool())
            {
                rModel.m_pFan->ToggleEnabled();
                bWindSwitched = true;
            }
        }

    // Taken once, so that all samples share one focus distance even if the field changes while
    // events are processed.
    const float d = float(m_pFocusDistance->value());
    // Maps the wheels to the values used for rendering. A range of 0.1 gives 0.1 * 10 + 1 = 2, the
    // exponent of the final mix; a blur of 0.25 gives 0.025, the spread of the sample pattern; a
    // sharpness of 0.25 gives 5 - 4.99 * 0.5 = 2.505, and 1 gives 0.01.
    Register(105, 1) = m_pFocusRange->GetValue() * 10.0f + 1.0f;
    Register(105, 2) = m_pFocusMaxBlur->GetValue() * 0.1f;
    Register(106, 1) = 5.0f - 4.99f * std::sqrt(m_pShadowSharpness->GetValue());
    const std::vector<std::pair<float, float>> vSamples =
        PhotoSamplePattern(W, R, Register(105, 2), ApertureSides(m_pApertureShape->currentIndex()), !bPreview);
    const int M = int(vSamples.size());

    auto pProgress = std::make_unique<CProgressDialog>(this, M, true);
    pProgress->setWindowTitle("Rendering photo");
    double t = NowSeconds();
    QApplication::processEvents();

    // Undoes everything changed above: cursor, registers, wind and busy flag. Each return from
    // here on must call it first, or the dialog would refuse all further renders.
    const auto Finish = [&]()
    {
        QApplication::restoreOverrideCursor();
        ClearPhotoRegisters();
        if (bWindSwitched && rModel.m_pFan != nullptr)
            rModel.m_pFan->ToggleEnabled();
        m_bBusy = false;
        pProgress->close();
    };

    // Events were processed just before, and code run there may have made another context current.
    if (g_pSysApp != nullptr)
        g_pSysApp->MakeGLContextCurrent();
    QOpenGLFramebufferObjectFormat cSampleFormat;
    // A multisampled framebuffer cannot be read or used as an ordinary texture, so each sample is
    // drawn into this one and then resolved into a second one without multisampling.
    cSampleFormat.setSamples(8);
    cSampleFormat.setAttachment(QOpenGLFramebufferObject::Depth);
    cSampleFormat.setTextureTarget(GL_TEXTURE_2D);
    cSampleFormat.setInternalTextureFormat(GL_RGBA16F);
    QOpenGLFramebufferObjectFormat cResolveFormat = cSampleFormat;
    cResolveFormat.setSamples(0);
    QOpenGLFramebufferObjectFormat cAccumulationFormat;
    cAccumulationFormat.setAttachment(QOpenGLFramebufferObject::NoAttachment);
    cAccumulationFormat.setTextureTarget(GL_TEXTURE_2D);
    // Full 32-bit floats, because many samples are summed here and half floats would lose small
    // contributions as the total grows. No depth buffer is needed for adding flat pictures.
    cAccumulationFormat.setInternalTextureFormat(GL_RGBA32F);
    std::unique_ptr<QOpenGLFramebufferObject> pSample, pResolve, pAccumulation;
    if (QOpenGLContext::currentContext() != nullptr)
    {
        pSample = std::make_unique<QOpenGLFramebufferObject>(W, R, cSampleFormat);
        pResolve = std::make_unique<QOpenGLFramebufferObject>(W, R, cResolveFormat);
        pAccumulation = std::make_unique<QOpenGLFramebufferObject>(W, R, cAccumulationFormat);
    }
    // The three framebuffers are created together, so a null test of the first one covers the
    // others.
    if (pSample == nullptr || !pSample->isValid() || !pResolve->isValid() || !pAccumulation->isValid())
    {
        EyePrintf(g_pSysApp, "<error>Initialization of rendering framebuffers failed.\n");
        if (isVisible())
            QMessageBox::warning(this, "Warning", "Initialization of rendering framebuffers failed.", QMessageBox::Ok);
        Finish();
        return;
    }

    // Must be noted before the image is created or replaced below. A mere change of size still
    // counts as having had depth, so a full-size photo after a preview is rendered in one go.
    const bool bHadDepth = m_pDepthImage != nullptr;
    if (m_pDepthImage == nullptr || m_pDepthImage->m_nWidth != W || m_pDepthImage->m_nHeight != H)
    {
        m_pDepthImage = std::make_unique<SPhotoImage>();
        m_pDepthImage->m_nWidth = W;
        m_pDepthImage->m_nHeight = H;
        m_pDepthImage->m_nChannels = 1;
        m_pDepthImage->m_vData.assign(size_t(W) * size_t(H), 0.0f);
    }
    // Depth pass.
    pResolve->bind();
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    rWindow.RenderImageWithRenderMode(uint32_t(W), uint32_t(R), true, true, std::string(), false, nullptr, pResolve.get());
    glFinish();
    pResolve->bind();
    // Only the H rows from E are read, so the depth image matches the photo pixel for pixel.
    ReadRows(W, H, E, GL_DEPTH_COMPONENT, GL_FLOAT, 4, reinterpret_cast<uint8_t*>(m_pDepthImage->m_vData.data()));
    pResolve->release();
    // These stand in when there is no active projection or view state to ask.
    float fNear = 0.1f, fFar = 100.0f;
    if (CProjection* pProjection = rWindow.GetActiveProjection())
        if (pProjection->m_pViewState != nullptr)
        {
            fNear = pProjection->m_pViewState->m_fNearPlane;
            fFar = pProjection->m_pViewState->m_fFarPlane;
        }
    {
        std::vector<float>& v = m_pDepthImage->m_vData;
#pragma omp parallel for schedule(static)
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
            {
                float& z = v[size_t(y) * size_t(W) + size_t(x)];
                // Turns the non-linear depth buffer value into a distance from the eye, the unit
                // of the focus field. A value of 0 gives the near plane and 1 the far plane; with
                // planes at 0.1 and 100, a value of 0.5 gives 20 / 100.1, about 0.2.
                z = 2.0f * fNear * fFar / (fFar + fNear - (2.0f * z - 1.0f) * (fFar - fNear));
            }
    }
    if (!bHadDepth)
    {
        // The first render only measures the depth (the dialog focuses on the centre first).
        Finish();
        return;
    }

    pAccumulation->bind();
    // The sum must start from zero, as the loop only adds to it.
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    pAccumulation->release();
    for (int k = 0; k < M; ++k)
    {
        const double dNow = NowSeconds();
        // The progress window appears only when a render takes more than three seconds, and is
        // then updated about once a second. Events are handled only at these points, so this is
        // also where a click on cancel comes in.
        if ((pProgress->isVisible() && dNow - t > 1.0) || (!pProgress->isVisible() && dNow - t > 3.0))
        {
            if (!pProgress->isVisible())
            {
                pProgress->show();
                pProgress->repaint();
            }
            pProgress->SetProgress(k, "Computing focus");
            QApplication::processEvents();
            t = NowSeconds();
        }
        if (pProgress->IsCanceled())
        {
            // The sums so far are dropped; m_pPhotoImage is replaced only after the last sample.
            Finish();
            return;
        }
        if (g_pSysApp != nullptr)
            g_pSysApp->MakeGLContextCurrent();
        pSample->bind();
        Register(105, 0) = d;
        // Each pass differs from the others only in this pair of offsets from the sample pattern.
        Register(105, 3) = vSamples[size_t(k)].first;
        Register(106, 0) = vSamples[size_t(k)].second;
        Register(103, 3) = 1.0f;
        Register(104, 0) = 1.0f;
        rWindow.RenderImageWithRenderMode(uint32_t(W), uint32_t(R), true, true, std::string(), false, nullptr,
                                          pSample.get());
        glFinish();
        // Reset after every pass, because the event processing of a later round may draw other
        // views with the same global registers. Register(105, 1) is left alone, as the final mix
        // still reads it.
        Register(105, 0) = Register(105, 3) = Register(106, 0) = Register(103, 3) = Register(104, 0) = 0.0f;
        pSample->release();
        // The quad below is drawn with the fixed pipeline, which a bound shader program would
        // override.
        UnbindShaderProgram();
        // Copying from the multisampled to the plain framebuffer averages the samples of each
        // pixel. Both rectangles must have the same size for this.
        QOpenGLFramebufferObject::blitFramebuffer(pResolve.get(), QRect(0, 0, W, R), pSample.get(),
                                                  QRect(0, 0, W, R), GL_COLOR_BUFFER_BIT, GL_NEAREST);
        pAccumulation->bind();
        glViewport(0, 0, W, R);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0, 1, 0, 1, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, pResolve->texture());
        // Texture and target have the same size, so nearest filtering carries each pixel over
        // unchanged.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glEnable(GL_BLEND);
        // Adds the source to what is already there. After 64 passes a pixel that was 0.5 in each
        // holds 32, and the division by the sample count at the end brings it back to 0.5.
        glBlendFunc(GL_ONE, GL_ONE);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_ALPHA_TEST);
        glDisable(GL_LIGHTING);
        glColor4f(1, 1, 1, 1);
        glBegin(GL_QUADS);
        glTexCoord2f(0, 0);
        glVertex2f(0, 0);
        glTexCoord2f(1, 0);
        glVertex2f(1, 0);
        glTexCoord2f(1, 1);
        glVertex2f(1, 1);
        glTexCoord2f(0, 1);
        glVertex2f(0, 1);
        glEnd();
        // Blending and texturing are switched off again so that the scene render of the next pass
        // does not inherit them.
        glDisable(GL_BLEND);
        glBindTexture(GL_TEXTURE_2D, 0);
        glDisable(GL_TEXTURE_2D);
        pAccumulation->release();
    }

    pProgress->SetProgress(M, "Saving image");
    QApplication::processEvents();
    auto pPhoto = std::make_unique<SPhotoImage>();
    pPhoto->m_nWidth = W;
    pPhoto->m_nHeight = H;
    pPhoto->m_vData.assign(size_t(W) * size_t(H) * 3, 0.0f);
    if (g_pSysApp != nullptr)
        g_pSysApp->MakeGLContextCurrent();
    pAccumulation->bind();
    ReadRows(W, H, E, GL_BGR, GL_FLOAT, 12, reinterpret_cast<uint8_t*>(pPhoto->m_vData.data()));
    pAccumulation->release();
    // A second, softly blurred copy of the sum. It is taken before the averaging, so both images
    // are on the same scale when they are mixed.
    SPhotoImage cBlurred = *pPhoto;
    GaussianBlurImage(2.0f, cBlurred.m_vData.data(), W, H, W * 12, false, false);
    const float fExponent = Register(105, 1);
    const SPhotoImage& rDepth = *m_pDepthImage;
    const float fInverse = 1.0f / float(std::max(M, 1));
#pragma omp parallel for schedule(static)
    for (int i = 0; i < H; ++i)
    {
        float* p = pPhoto->Row(i);
        const float* q = cBlurred.Row(i);
        // The depth image was brought to W by H above, so this index is i itself; the scaling and
        // the limit only keep it within the rows.
        const float* pDepthRow = rDepth.Row(std::min(rDepth.m_nHeight - 1, i * rDepth.m_nHeight / H));
        for (int j = 0; j < W; ++j)
        {
            const float z = pDepthRow[std::min(rDepth.m_nWidth - 1, j * rDepth.m_nWidth / W)];
            // The share of the blurred copy: 0 at the focus distance, rising with the distance
            // from it. For d = 100, z = 200 and an exponent of 2 it is (100 / 200) squared = 0.25,
            // while z = 50 gives 2, held at 1 and so fully blurred. A larger exponent widens the
            // zone that stays sharp.
            const float f = z > 0.0f ? std::pow(std::min(1.0f, std::max(0.0f, std::fabs(z - d) / z)), fExponent) : 0.0f;
            float* px = p + 3 * j;
            for (int c = 0; c < 3; ++c)
                px[c] = (px[c] * (1.0f - f) + q[3 * j + c] * f) * fInverse;
            // The pixels were read as blue, green, red and are stored as red, green, blue. The
            // swap must follow the mix, because the blurred copy is still in the old order.
            std::swap(px[0], px[2]);
        }
    }
    // The new photo takes the place of the old one only now that it is complete.
    m_pPhotoImage = std::move(pPhoto);
    Finish();
}
