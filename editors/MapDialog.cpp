/*
 * Runs a popup that edits the image file and adjustments of one map of a material, with a preview
 * beside the controls. EditMap points it at a map, fills the controls from the record and connects
 * a receiver; edits then set pending flags and start a short timer, which sends them on as one
 * MapEdited(undo, reload) signal. The edits are not written into the material here: StoreMap turns
 * the controls back into a record, and Retarget uses it to notice that the record was changed
 * elsewhere. While controls are filled by code, m_bLoading keeps the timer from starting. Losing
 * the activation sends a report still due, drops the receiver and hides the popup.
 */
#include "platform/QtOpenGL.h"

#include "editors/MapDialog.h"

#include "editors/AssetPaneCommon.h"
#include "editors/OpenGLPreview.h"
#include "eye/EyeImage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QSplitter>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace
{
// The step of the sliders' encoding: a float, as the stored adjustments are.
constexpr float c_fSliderStep = 0.0001f;

// The default answer of the file question: the main window's open dialog, started at the file.
QString OpenThroughMainWindow(QWidget* pParent, const QString& strCaption, const QString& strFilter,
                              const QString& strStart)
{
    // The main window's method is called by name, so its class need not be known here, but the
    // argument types and their order must match its declaration. The direct connection runs it
    // before invokeMethod returns, so strFile is filled by then. Without a main window, or if the
    // call fails, the result stays empty, which Browse treats as a cancelled question.
    QWidget* pMain = GetApplicationMainWindow();
    QString strFile;
    if (pMain != nullptr)
        QMetaObject::invokeMethod(pMain, "GetOpenFileNameRemembered", Qt::DirectConnection,
                                  Q_RETURN_ARG(QString, strFile), Q_ARG(QWidget*, pParent),
                                  Q_ARG(QString, strCaption), Q_ARG(QString, strFilter),
                                  Q_ARG(QString, strStart), Q_ARG(int, 0));
    return strFile;
}

QLabel* Label(const char* szText, const char* szName, QWidget* pParent)
{
    auto* pLabel = new QLabel(szText, pParent);
    pLabel->setObjectName(szName);
    return pLabel;
}

QCheckBox* CheckBox(const char* szName, QWidget* pParent)
{
    auto* pCheck = new QCheckBox(pParent);
    pCheck->setObjectName(szName);
    return pCheck;
}
} // namespace

// The order matters: BuildForm creates the widgets that the rest uses, and the slots are connected
// after it, so the start values set while building report nothing.
CMapDialog::CMapDialog(QWidget* pParent) : CClickAwayDialog(pParent)
{
    m_fnOpenFileName = OpenThroughMainWindow;
    BuildForm();
    hide();
    setFocusPolicy(Qt::StrongFocus);
    m_pSplitter->setSizes({300, 500});

    connect(m_pBrowse, &QPushButton::clicked, this, &CMapDialog::Browse);
    connect(m_pFilename, &QLineEdit::editingFinished, this, &CMapDialog::FilenameEdited);
    connect(m_pReload, &QPushButton::clicked, this, &CMapDialog::Reload);
    connect(m_pResetFilename, &QPushButton::clicked, this, &CMapDialog::ResetFilename);
    // One slot serves all eight sliders and one all eight reset buttons; SliderMoved and
    // ResetSlider find out through sender() which widget called.
    for (int i = 0; i < eSliderCount; ++i)
    {
        connect(m_apSliders[i], &QSlider::sliderPressed, this, &CMapDialog::SliderPressed);
        connect(m_apSliders[i], &QSlider::valueChanged, this, &CMapDialog::SliderMoved);
        connect(m_apResets[i], &QPushButton::clicked, this, &CMapDialog::ResetSlider);
    }
    // clicked comes from the user, not from setChecked(), so filling the check boxes by code never
    // reaches Checkbox(). The valueChanged and currentIndexChanged signals do fire on changes made
    // by code, which is why m_bLoading is needed.
    for (QCheckBox* pCheck : m_apChecks)
        connect(pCheck, &QCheckBox::clicked, this, &CMapDialog::Checkbox);
    connect(m_pChannel, qOverload<int>(&QComboBox::currentIndexChanged), this, &CMapDialog::Combobox);
    connect(m_pCopyPaste, &QToolButton::pressed, this, &CMapDialog::CopyPaste);
    // QIcon reports no error for a file that is missing or unreadable; an empty size list is the
    // sign of it, and the button then shows dots instead.
    const QIcon cIcon(AssetDataFolder() + "Asset Bars/copy_paste.png");
    if (!cIcon.availableSizes().isEmpty())
        m_pCopyPaste->setIcon(cIcon);
    else
        m_pCopyPaste->setText("...");
}

CMapDialog::~CMapDialog() = default;

void CMapDialog::BuildForm()
{
    setObjectName("CMapDialog");
    resize(605, 444);
    setWindowTitle("Form");
    auto* pOuter = new QVBoxLayout(this);
    pOuter->setObjectName("verticalLayout_2");
    pOuter->setSpacing(4);
    // Room for the popup's painted title strip above the file row.
    pOuter->setContentsMargins(4, Margin() * 5, 4, 4);

    auto* pFiles = new QGridLayout;
    pFiles->setObjectName("gridLayout");
    pFiles->setSpacing(2);
    pFiles->setContentsMargins(4, 0, 4, 0);
    pFiles->addWidget(Label("Filename ", "label", this), 0, 0);
    m_pFilename = new QLineEdit(this);
    m_pFilename->setObjectName("m_pFilename");
    m_pFilename->setToolTip("The image file of the map. Typed names are read when the map is rebuilt.");
    pFiles->addWidget(m_pFilename, 0, 1);
    m_pBrowse = new QPushButton("...", this);
    m_pBrowse->setObjectName("m_pBrowse");
    m_pBrowse->setToolTip("Browse...");
    // Without this, Return typed in the filename field could click a button, as dialogs do with
    // auto-default buttons.
    m_pBrowse->setAutoDefault(false);
    // Spans columns 2 and 3, so the button is as wide as Reload and Clear together in the row
    // below.
    pFiles->addWidget(m_pBrowse, 0, 2, 1, 2);
    m_pReload = new QPushButton(QString::fromUtf8("\u21bb"), this);
    m_pReload->setObjectName("m_pReload");
    m_pReload->setToolTip("Reload");
    m_pReload->setAutoDefault(false);
    pFiles->addWidget(m_pReload, 1, 2);
    m_pResetFilename = new QPushButton("X", this);
    m_pResetFilename->setObjectName("m_pResetFilename");
    m_pResetFilename->setToolTip("Clear");
    m_pResetFilename->setAutoDefault(false);
    pFiles->addWidget(m_pResetFilename, 1, 3);
    pOuter->addLayout(pFiles);

    m_pSplitter = new QSplitter(Qt::Horizontal, this);
    m_pSplitter->setObjectName("m_pSplitter");
    pOuter->addWidget(m_pSplitter, 1);

    m_pAdjustmentsLabel = new QGroupBox("Adjustments", m_pSplitter);
    m_pAdjustmentsLabel->setObjectName("m_pAdjustmentsLabel");
    m_pAdjustmentsLabel->setFocusPolicy(Qt::NoFocus);
    auto* pForm = new QFormLayout(m_pAdjustmentsLabel);
    pForm->setObjectName("formLayout");
    pForm->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    pForm->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    pForm->setSpacing(4);
    pForm->setContentsMargins(4, 4, 4, 4);

    auto* pChannelRow = new QHBoxLayout;
    pChannelRow->setObjectName("horizontalLayout");
    pChannelRow->setSpacing(2);
    m_pChannel = new QComboBox(m_pAdjustmentsLabel);
    m_pChannel->setObjectName("m_pChannel");
    // The order is part of the stored format: m_nTexSource is the index plus one, so Red is 1 and
    // Gray is 5. Inserting or reordering entries would change what existing records mean.
    m_pChannel->addItems({"Red", "Green", "Blue", "Alpha", "Gray"});
    m_pChannel->setToolTip("The channel of the image a single-value map takes.");
    pChannelRow->addWidget(m_pChannel);
    pChannelRow->addStretch(1);
    m_pCopyPaste = new QToolButton(m_pAdjustmentsLabel);
    m_pCopyPaste->setObjectName("m_pCopyPaste");
    m_pCopyPaste->setToolTip("Copy, paste or reset the adjustments.");
    pChannelRow->addWidget(m_pCopyPaste);
    m_pChannelLabel = Label("Channel", "m_pChannelLabel", m_pAdjustmentsLabel);
    pForm->addRow(m_pChannelLabel, pChannelRow);

    m_pToLinear = CheckBox("m_pToLinear", m_pAdjustmentsLabel);
    m_pToLinearLabel = Label("sRGB to Linear", "m_pToLinearLabel", m_pAdjustmentsLabel);
    pForm->addRow(m_pToLinearLabel, m_pToLinear);
    m_pNormalize = CheckBox("m_pNormalize", m_pAdjustmentsLabel);
    m_pNormalizeLabel = Label("Normalize", "m_pNormalizeLabel", m_pAdjustmentsLabel);
    m_pNormalize->setToolTip("Stretch the image's values to the full range before the adjustments.");
    pForm->addRow(m_pNormalizeLabel, m_pNormalize);
    m_pInvert = CheckBox("m_pInvert", m_pAdjustmentsLabel);
    pForm->addRow(Label("Invert", "m_pInvertLabel", m_pAdjustmentsLabel), m_pInvert);
    auto* pInvertRow = new QHBoxLayout;
    pInvertRow->setObjectName("horizontalLayout_3");
    m_pInvertRed = CheckBox("m_pInvertRed", m_pAdjustmentsLabel);
    m_pInvertGreen = CheckBox("m_pInvertGreen", m_pAdjustmentsLabel);
    m_pInvertBlue = CheckBox("m_pInvertBlue", m_pAdjustmentsLabel);
    m_pInvertRed->setToolTip("Invert red");
    m_pInvertGreen->setToolTip("Invert green");
    m_pInvertBlue->setToolTip("Invert blue");
    pInvertRow->addWidget(m_pInvertRed);
    pInvertRow->addWidget(m_pInvertGreen);
    pInvertRow->addWidget(m_pInvertBlue);
    pInvertRow->addStretch(1);
    m_pInvertRGBLabel = Label("Invert RGB", "m_pInvertRGBLabel", m_pAdjustmentsLabel);
    pForm->addRow(m_pInvertRGBLabel, pInvertRow);
    // The same order as the c_auiBits tables in FillControls and PasteAdjustments, which pair box
    // i with bit i. A change here must be made in both tables too.
    m_apChecks[0] = m_pToLinear;
    m_apChecks[1] = m_pNormalize;
    m_apChecks[2] = m_pInvert;
    m_apChecks[3] = m_pInvertRed;
    m_apChecks[4] = m_pInvertGreen;
    m_apChecks[5] = m_pInvertBlue;

    struct SSliderRow
    {
        const char* m_szName;
        const char* m_szLabel;
        const char* m_szTip;
    };
    // Indexed by the slider constants, so the rows must follow their order. The name also forms
    // the object names: "Red" gives m_pRed, m_pResetRed, m_pRedLabel and m_pRedGroup.
    static const SSliderRow c_asRows[eSliderCount] = {
        {"Brightness", "Brightness", "Brightness, -1 to 1 (square-root scale; 0 leaves the map)."},
        {"Contrast", "Contrast", "Contrast, -1 to 1 (square-root scale; 0 leaves the map)."},
        {"Saturation", "Saturation", "Saturation, -1 (grey) to 1 (square-root scale; 0 leaves the map)."},
        {"Red", "Red", "Red factor, -1 to 1 (square-root scale; 0 leaves the map)."},
        {"Green", "Green", "Green factor, -1 to 1 (square-root scale; 0 leaves the map)."},
        {"Blue", "Blue", "Blue factor, -1 to 1 (square-root scale; 0 leaves the map)."},
        {"Minimum", "Minimum", "The value the map's black becomes, 0 to 1."},
        {"Maximum", "Maximum", "The value the map's white becomes, 0 to 1."}};
    for (int i = 0; i < eSliderCount; ++i)
    {
        const QString strName = c_asRows[i].m_szName;
        auto* pRow = new QHBoxLayout;
        pRow->setObjectName("m_p" + strName + "Group");
        auto* pSlider = new QSlider(Qt::Horizontal, m_pAdjustmentsLabel);
        pSlider->setObjectName("m_p" + strName);
        pSlider->setToolTip(c_asRows[i].m_szTip);
        // The sliders before eMinimum are signed, and their positions stand for -1 to 1 on a
        // square-root scale; the last two run linearly from 0 to 1. In both cases a page step is a
        // twentieth of the range: 1000 of 20000, or 500 of 10000.
        if (i < eMinimum)
        {
            pSlider->setRange(-10000, 10000);
            pSlider->setPageStep(1000);
        }
        else
        {
            pSlider->setRange(0, 10000);
            pSlider->setPageStep(500);
        }
        // The neutral maximum is 1, while the other sliders are neutral at 0, where a new slider
        // with these ranges already stands.
        if (i == eMaximum)
            pSlider->setValue(10000);
        auto* pReset = new QPushButton(QString::fromUtf8("\u21ba"), m_pAdjustmentsLabel);
        pReset->setObjectName("m_pReset" + strName);
        pReset->setToolTip("Reset");
        pReset->setAutoDefault(false);
        pReset->setFixedWidth(24);
        pRow->addWidget(pSlider, 1);
        pRow->addWidget(pReset);
        // The byte array made by toUtf8() lives until the end of this statement; that is long
        // enough, since Label copies the text into a QString.
        QLabel* pLabel = Label(c_asRows[i].m_szLabel, ("m_p" + strName + "Label").toUtf8().constData(),
                               m_pAdjustmentsLabel);
        pForm->addRow(pLabel, pRow);
        m_apSliders[i] = pSlider;
        m_apResets[i] = pReset;
        m_apSliderLabels[i] = pLabel;
    }

    m_pMapLabel = new QGroupBox("Map", m_pSplitter);
    m_pMapLabel->setObjectName("m_pMapLabel");
    m_pMapLabel->setMouseTracking(true);
    auto* pMapLayout = new QVBoxLayout(m_pMapLabel);
    pMapLayout->setObjectName("verticalLayout");
    pMapLayout->setSpacing(4);
    pMapLayout->setContentsMargins(4, 4, 4, 4);
    m_pPreview = new COpenGLPreview(m_pMapLabel);
    m_pPreview->setObjectName("m_pPreview");
    pMapLayout->addWidget(m_pPreview);
}

// ---------------------------------------------------------------------------------------------
// The encodings

bool CMapDialog::IsSingleChannelMap(int nIndex)
{
    // Names the maps that take one value from a chosen channel instead of a colour. EnableByKind
    // bases most of its decisions on this, so a new single-value map has to be listed here to get
    // the channel box and Normalize.
    switch (nIndex)
    {
    case CAssets::eMapOpacity:
    case CAssets::eMapGloss:
    case CAssets::eMapMetallic:
    case CAssets::eMapSubsurfaceAmount:
    case CAssets::eMapAO:
    case CAssets::eMapHeight:
        return true;
    default:
        return false;
    }
}

float CMapDialog::SignedSliderValue(int nPosition)
{
    const float s = float(nPosition) * c_fSliderStep;
    return nPosition < 0 ? -(s * s) : s * s;
}

// The inverse of SignedSliderValue: 0.25 has the root 0.5 and gives 5000. The fraction is cut
// toward zero, so a value between two positions moves a little: 0.3 gives 5477, which reads back
// as about 0.29998.
int CMapDialog::SignedSliderPosition(float fValue)
{
    const double d = std::sqrt(std::fabs(double(fValue))) * 10000.0;
    return fValue < 0.0f ? -int(d) : int(d);
}

// Compares the image's own size with the size it is held at. A 1024 x 512 image held at that size
// gives "Map  ( 1024 x 512 )"; held at 512 x 512 it gives "Map  ( 512 x 512 ) (Orig: 1024 x 512
// )". If neither side exceeds 16, no size is shown.
QString CMapDialog::MapGroupTitle(float fTexSizeX, float fTexSizeY, float fHeldX, float fHeldY)
{
    QString strTitle = "Map";
    if (std::max(fTexSizeX, fTexSizeY) <= 16.0f)
        return strTitle;
    if (fHeldX == fTexSizeX && fHeldY == fTexSizeY)
        return strTitle + QString("  ( %1 x %2 )").arg(int(fTexSizeX)).arg(int(fTexSizeY));
    return strTitle + QString("  ( %1 x %2 ) (Orig: %3 x %4 )")
                          .arg(int(fHeldX))
                          .arg(int(fHeldY))
                          .arg(int(fTexSizeX))
                          .arg(int(fTexSizeY));
}

// ---------------------------------------------------------------------------------------------
// Opening, filling and storing

void CMapDialog::EditMap(CAssets::SMaterial* pMaterial, int nIndex, QObject* pReceiver, const char* szSlot,
                         const QPoint& ptTopRight)
{
    // A report still due belongs to the map shown so far.
    if (IsEmitPending())
    {
        // Must happen before the material and the index change below: the controls still show the
        // old map, and its receiver is still connected. Stopping the timer keeps the same report
        // from going out twice.
        m_pEmitTimer->stop();
        EmitNow(m_bPendingUndo, m_bPendingReload);
    }
    // The material is borrowed, not owned. Retarget replaces or clears the pointer while the popup
    // is visible.
    m_pMaterial = pMaterial;
    // An index out of range is pulled to the nearest valid slot, so it can be used on m_aMaps
    // without further checks.
    m_nMapIndex = std::clamp(nIndex, 0, CAssets::eMapCount - 1);
    m_pPreview->SetMap(nullptr, COpenGLPreview::MapIndexOfSlot(m_nMapIndex), false);
    setWindowTitle(QString("Edit Map - ") + QString::fromStdString(GetMaterialMapName(m_nMapIndex)));
    // The caller gives the top right corner. With a width of 605 and a point at x = 1000, the
    // popup starts at x = 395; KeepWidgetOnScreen then has the last word.
    move(ptTopRight - QPoint(width(), 0));
    KeepWidgetOnScreen(this);
    showNormal();
    raise();
    activateWindow();
    setFocus();

    // Without a material the popup is open with an empty preview, the controls keep their earlier
    // contents and no receiver is connected.
    if (m_pMaterial == nullptr)
        return;
    const CAssets::SMaterialMap& rMap = m_pMaterial->m_aMaps[m_nMapIndex];
    FillControls(rMap);
    EnableByKind();
    m_pPreview->SetMap(m_pMaterial, COpenGLPreview::MapIndexOfSlot(m_nMapIndex), false);
    // The size the map is held at: that of the combined texture that holds it.
    int nHeld = 0;
    // Each combined texture is asked which map it carries in its colour part and which in its
    // alpha. The -1 defaults match nothing, since the index is at least 0. If several textures
    // hold the map the last one counts, and if none does, texture 0 gives the size.
    for (int t = 0; t < CAssets::eTexCount; ++t)
    {
        int nRgb = -1, nAlpha = -1;
        CAssets::GetCombinedMaps(t, nRgb, nAlpha);
        if (nRgb == m_nMapIndex || nAlpha == m_nMapIndex)
            nHeld = t;
    }
    const EyeVec2& vHeld = m_pMaterial->m_avTextureSizes[nHeld];
    m_pMapLabel->setTitle(MapGroupTitle(rMap.m_fTexSizeX, rMap.m_fTexSizeY, vHeld.x, vHeld.y));
    // The unique connection keeps an edit from arriving twice when the popup is opened again for
    // the same receiver and slot. szSlot has to come from the SLOT() macro, because this is the
    // string-based form of connect.
    if (pReceiver != nullptr && szSlot != nullptr)
        connect(this, SIGNAL(MapEdited(bool, bool)), pReceiver, szSlot, Qt::UniqueConnection);
    // A map without a file asks for one at once. Cancelling that question leaves the popup open
    // with the name still empty.
    if (rMap.m_strTexFilename.empty())
        Browse();
}

// The counterpart of StoreMap: the encodings of both must stay in step, or Retarget would find
// differences where nothing was edited. m_bLoading is set around the filling because the sliders
// and the channel box signal changes made by code as well.
void CMapDialog::FillControls(const CAssets::SMaterialMap& rMap)
{
    m_bLoading = true;
    m_pFilename->setText(QString::fromStdString(rMap.m_strTexFilename));
    // A source of 0 selects index -1, which shows no channel; StoreMap turns it back into 0, so an
    // unset channel survives the round trip.
    m_pChannel->setCurrentIndex(rMap.m_nTexSource - 1);
    const float afSigned[eMinimum] = {rMap.m_fTexBrightness, rMap.m_fTexContrast, rMap.m_fTexSaturation,
                                      rMap.m_vTexTint.x,     rMap.m_vTexTint.y,   rMap.m_vTexTint.z};
    for (int i = 0; i < eMinimum; ++i)
        m_apSliders[i]->setValue(SignedSliderPosition(afSigned[i]));
    // Minimum and maximum are linear, without the square: 0.25 becomes 2500.
    m_apSliders[eMinimum]->setValue(int(rMap.m_fTexMin * 10000.0f));
    m_apSliders[eMaximum]->setValue(int(rMap.m_fTexMax * 10000.0f));
    static const uint32_t c_auiBits[6] = {CAssets::c_uiTexToLinear,    CAssets::c_uiNormalize,
                                          CAssets::c_uiTexInvert,      CAssets::c_uiTexInvertRed,
                                          CAssets::c_uiTexInvertGreen, CAssets::c_uiTexInvertBlue};
    for (int i = 0; i < 6; ++i)
        m_apChecks[i]->setChecked((rMap.m_uiFlags & c_auiBits[i]) != 0);
    m_bLoading = false;
}

// Sorts the maps into three kinds. Single-value maps get the channel and Normalize but no
// saturation, tint, sRGB or per-channel invert; the normal map gets contrast and the inverts, but
// no brightness or range sliders; the others get everything except the channel and Normalize. This
// is more than looks: PasteAdjustments and ResetAdjustments skip controls that are disabled here.
void CMapDialog::EnableByKind()
{
    const bool bSingle = IsSingleChannelMap(m_nMapIndex);
    const bool bNormal = m_nMapIndex == CAssets::eMapNormal;
    for (QWidget* p : {static_cast<QWidget*>(m_pChannel), static_cast<QWidget*>(m_pChannelLabel),
                       static_cast<QWidget*>(m_pNormalize), static_cast<QWidget*>(m_pNormalizeLabel)})
        p->setEnabled(bSingle);
    for (int i : {int(eSaturation), int(eRed), int(eGreen), int(eBlue)})
        for (QWidget* p : {static_cast<QWidget*>(m_apSliders[i]), static_cast<QWidget*>(m_apResets[i]),
                           static_cast<QWidget*>(m_apSliderLabels[i])})
            p->setEnabled(!bSingle && !bNormal);
    m_pToLinear->setEnabled(!bSingle && !bNormal);
    m_pToLinearLabel->setEnabled(!bSingle && !bNormal);
    for (QWidget* p : {static_cast<QWidget*>(m_pInvertRed), static_cast<QWidget*>(m_pInvertGreen),
                       static_cast<QWidget*>(m_pInvertBlue), static_cast<QWidget*>(m_pInvertRGBLabel)})
        p->setEnabled(!bSingle);
    for (int i : {int(eBrightness), int(eMinimum), int(eMaximum)})
    {
        m_apSliders[i]->setEnabled(!bNormal);
        m_apSliderLabels[i]->setEnabled(!bNormal);
        m_apResets[i]->setEnabled(true);
    }
    // Contrast and Invert apply to each kind. They are switched on explicitly, so their state does
    // not depend on the map shown before.
    m_apSliders[eContrast]->setEnabled(true);
    m_apResets[eContrast]->setEnabled(true);
    m_apSliderLabels[eContrast]->setEnabled(true);
    m_pInvert->setEnabled(true);
}

// Overwrites the edited fields of the record it is given and leaves the rest, such as the texture
// size, alone; pass a copy of the current record, not an empty one. Disabled controls are read
// too, and they carry the values FillControls put there.
void CMapDialog::StoreMap(CAssets::SMaterialMap& rMap) const
{
    rMap.m_strTexFilename = m_pFilename->text().toStdString();
    rMap.m_nTexSource = m_pChannel->currentIndex() + 1;
    rMap.m_fTexBrightness = SignedSliderValue(m_apSliders[eBrightness]->value());
    rMap.m_fTexContrast = SignedSliderValue(m_apSliders[eContrast]->value());
    rMap.m_fTexSaturation = SignedSliderValue(m_apSliders[eSaturation]->value());
    rMap.m_vTexTint = EyeVec3(SignedSliderValue(m_apSliders[eRed]->value()),
                              SignedSliderValue(m_apSliders[eGreen]->value()),
                              SignedSliderValue(m_apSliders[eBlue]->value()));
    rMap.m_fTexMin = float(m_apSliders[eMinimum]->value()) * c_fSliderStep;
    rMap.m_fTexMax = float(m_apSliders[eMaximum]->value()) * c_fSliderStep;
    // Sets or clears a single bit, so flags that have no check box here keep their state.
    const auto Bit = [&](const QCheckBox* pCheck, uint32_t uiBit)
    { rMap.m_uiFlags = pCheck->isChecked() ? rMap.m_uiFlags | uiBit : rMap.m_uiFlags & ~uiBit; };
    Bit(m_pInvert, CAssets::c_uiTexInvert);
    Bit(m_pInvertRed, CAssets::c_uiTexInvertRed);
    Bit(m_pInvertGreen, CAssets::c_uiTexInvertGreen);
    Bit(m_pInvertBlue, CAssets::c_uiTexInvertBlue);
    Bit(m_pToLinear, CAssets::c_uiTexToLinear);
    Bit(m_pNormalize, CAssets::c_uiNormalize);
}

// update() only queues a repaint, so several calls in a row cost one drawing.
void CMapDialog::UpdatePreview()
{
    m_pPreview->update();
}

// Keeps an open popup in step with the active material. Null closes it and drops the receiver,
// another material is shown at the same map slot, and the same material is checked for changes
// made elsewhere.
void CMapDialog::Retarget(CAssets::SMaterial* pMaterial)
{
    // A hidden popup needs no care, since EditMap sets the material anew at the next opening.
    if (!isVisible())
        return;
    if (pMaterial == nullptr)
    {
        m_pMaterial = nullptr;
        m_pPreview->SetMap(nullptr, 0, false);
        disconnect(this, SIGNAL(MapEdited(bool, bool)), nullptr, nullptr);
        hide();
        return;
    }
    if (pMaterial != m_pMaterial)
    {
        m_pMaterial = pMaterial;
        m_pPreview->SetMap(m_pMaterial, COpenGLPreview::MapIndexOfSlot(m_nMapIndex), false);
    }
    // The record holds what the controls would write unless something else changed it (undo).
    const CAssets::SMaterialMap& rMap = m_pMaterial->m_aMaps[m_nMapIndex];
    // Starting from a copy of the record makes the fields StoreMap does not touch equal by
    // themselves. The comparison is exact, so a value between two slider positions counts as
    // different; that merely refills the controls and reports nothing.
    CAssets::SMaterialMap sFromControls = rMap;
    StoreMap(sFromControls);
    const bool bSame =
        sFromControls.m_strTexFilename == rMap.m_strTexFilename &&
        sFromControls.m_nTexSource == rMap.m_nTexSource &&
        sFromControls.m_fTexBrightness == rMap.m_fTexBrightness &&
        sFromControls.m_fTexContrast == rMap.m_fTexContrast &&
        sFromControls.m_fTexSaturation == rMap.m_fTexSaturation &&
        sFromControls.m_vTexTint == rMap.m_vTexTint && sFromControls.m_fTexMin == rMap.m_fTexMin &&
        sFromControls.m_fTexMax == rMap.m_fTexMax &&
        (sFromControls.m_uiFlags & CAssets::c_uiStoredFlags) == (rMap.m_uiFlags & CAssets::c_uiStoredFlags);
    // With a report still due, the controls are newer than the record, and filling them now would
    // throw away the user's last edit.
    if (!bSame && !IsEmitPending())
        FillControls(rMap);
    UpdatePreview();
}

// ---------------------------------------------------------------------------------------------
// Bursts of changes

bool CMapDialog::IsEmitPending() const
{
    // The timer is created by the first ScheduleEmit, so until then the pointer is null.
    return m_pEmitTimer != nullptr && m_pEmitTimer->isActive();
}

// Limits the rate instead of waiting for quiet: a running timer is not restarted, so a long drag
// keeps reporting about every 100 ms. Moves at 0, 30 and 90 ms go out together at 100 ms, and one
// at 120 ms goes out at 220 ms. Callers set their pending flags first, as the timer picks up
// whatever is set when it fires.
void CMapDialog::ScheduleEmit()
{
    if (m_bLoading)
        return;
    if (m_pEmitTimer == nullptr)
    {
        m_pEmitTimer = new QTimer(this);
        m_pEmitTimer->setSingleShot(true);
        m_pEmitTimer->setInterval(100);
        connect(m_pEmitTimer, &QTimer::timeout, this, &CMapDialog::EmitTimer);
    }
    if (!m_pEmitTimer->isActive())
        m_pEmitTimer->start();
}

// The flags are cleared before the signal, so those set while a receiver runs belong to the next
// report. The arguments are copies, so passing the members themselves, as callers do, still sends
// their old values.
void CMapDialog::EmitNow(bool bSaveForUndo, bool bForceReload)
{
    m_bPendingUndo = false;
    m_bPendingReload = false;
    emit MapEdited(bSaveForUndo, bForceReload);
    UpdatePreview();
}

void CMapDialog::EmitTimer()
{
    EmitNow(m_bPendingUndo, m_bPendingReload);
}

// Only marks the step; the first move starts the report. That report carries the undo flag and
// clears it, so later reports of the same drag arrive without it and the whole drag is one undo
// step.
void CMapDialog::SliderPressed()
{
    m_bPendingUndo = true;
}

void CMapDialog::SliderMoved(int)
{
    // A move without a drag (arrow keys, the wheel, a click beside the handle) is an edit of its own;
    // the moves of a drag belong to the step its press asked for.
    auto* pSlider = qobject_cast<QSlider*>(sender());
    if (!m_bLoading && pSlider != nullptr && !pSlider->isSliderDown())
        m_bPendingUndo = true;
    ScheduleEmit();
}

void CMapDialog::Checkbox()
{
    m_bPendingUndo = true;
    ScheduleEmit();
}

// A new channel asks for a reload as well as an undo step, unlike the sliders and check boxes,
// which leave the reload flag alone.
void CMapDialog::Combobox(int)
{
    m_bPendingUndo = true;
    m_bPendingReload = true;
    ScheduleEmit();
}

void CMapDialog::ResetSlider()
{
    auto* pButton = qobject_cast<QPushButton*>(sender());
    for (int i = 0; i < eSliderCount; ++i)
        if (pButton != nullptr && m_apResets[i] == pButton)
        {
            m_bPendingUndo = true;
            // The resulting valueChanged already runs SliderMoved. The ScheduleEmit below covers a
            // slider that was at its default, where setValue signals nothing; otherwise it finds
            // the timer running and does nothing.
            m_apSliders[i]->setValue(i == eMaximum ? 10000 : 0);
            ScheduleEmit();
            return;
        }
}

// ---------------------------------------------------------------------------------------------
// The file

void CMapDialog::FilenameEdited()
{
    m_nIgnoreCloseKeys = 2;
    // A changed name needs the image read again, hence the reload flag. The line edit signals the
    // end of editing on Return and also when it loses the focus.
    m_bPendingUndo = true;
    m_bPendingReload = true;
    ScheduleEmit();
}

void CMapDialog::ResetFilename()
{
    m_pResetFilename->setDown(false);
    // clear() does not raise editingFinished, so the flags and the report have to be handled here.
    m_pFilename->clear();
    m_bPendingUndo = true;
    m_bPendingReload = true;
    ScheduleEmit();
}

// Sends its signal directly: reading the file again is no undo step, and a report still due keeps
// its timer and flags.
void CMapDialog::Reload()
{
    m_pReload->setDown(false);
    emit MapEdited(false, true);
}

void CMapDialog::Browse()
{
    m_pBrowse->setDown(false);
    QString strStart = m_pFilename->text();
    // With no name of its own, the question starts at the first file found among the material's
    // maps, probably near the one wanted.
    if (strStart.isEmpty() && m_pMaterial != nullptr)
        for (const CAssets::SMaterialMap& rMap : m_pMaterial->m_aMaps)
            if (!rMap.m_strTexFilename.empty())
            {
                strStart = QString::fromStdString(rMap.m_strTexFilename);
                break;
            }
    // The file dialog takes the activation: the popup stays open behind it.
    m_bHideOnDeactivate = false;
    // m_fnOpenFileName can be replaced by another function; if it is empty, this counts as a
    // cancelled question.
    const QString strFile =
        m_fnOpenFileName
            ? m_fnOpenFileName(this, "Open Map", QString::fromStdString(EyeImage::GetFileFilter()), strStart)
            : QString();
    if (!strFile.isEmpty())
    {
        // Like clear(), setText() raises no editingFinished, so the edit is reported from here.
        m_pFilename->setText(strFile);
        m_bPendingUndo = true;
        m_bPendingReload = true;
        ScheduleEmit();
    }
    // The popup takes the activation back before the flag is restored; in the other order, a
    // deactivation during the switch could close it.
    activateWindow();
    setFocus();
    m_bHideOnDeactivate = true;
}

// ---------------------------------------------------------------------------------------------
// Closing

bool CMapDialog::event(QEvent* pEvent)
{
    // m_bHideOnDeactivate is off while Browse or the adjustments menu holds the activation, so
    // those do not count as clicking away.
    if (m_bHideOnDeactivate && pEvent->type() == QEvent::WindowDeactivate && CanClickAway())
    {
        // A change made just before the popup closes is reported before it lets go of its receiver.
        if (IsEmitPending())
        {
            m_pEmitTimer->stop();
            EmitNow(m_bPendingUndo, m_bPendingReload);
        }
        // Removes every receiver of MapEdited, so the next EditMap has to connect its own and an
        // earlier receiver gets no edits of another map.
        disconnect(this, SIGNAL(MapEdited(bool, bool)), nullptr, nullptr);
        hide();
    }
    return CClickAwayDialog::event(pEvent);
}

// ---------------------------------------------------------------------------------------------
// The adjustments menu

void CMapDialog::CopyPaste()
{
    // The menu opens on the press and can swallow the release, so the button is raised by hand.
    m_pCopyPaste->setDown(false);
    QMenu cMenu(this);
    QAction* pCopy = cMenu.addAction("Copy adjustments");
    QAction* pPaste = cMenu.addAction("Paste adjustments");
    pPaste->setEnabled(m_bClipboardFull);
    cMenu.addSeparator();
    QAction* pReset = cMenu.addAction("Reset adjustments");
    m_bHideOnDeactivate = false;
    // exec() blocks until the menu closes and gives null when it is dismissed, which matches none
    // of the actions below. The actions belong to cMenu and live until this method ends.
    QAction* pChosen = cMenu.exec(m_pCopyPaste->mapToGlobal(m_pCopyPaste->rect().bottomLeft()));
    m_bHideOnDeactivate = true;
    if (pChosen == pCopy)
        CopyAdjustments();
    else if (pChosen == pPaste)
        PasteAdjustments();
    else if (pChosen == pReset)
        ResetAdjustments();
}

void CMapDialog::CopyAdjustments()
{
    if (m_pMaterial == nullptr)
        return;
    // Copies the complete record, file name included, though PasteAdjustments never takes the
    // name. The copy is independent of the material, so it can be pasted onto another map later.
    m_sClipboard = m_pMaterial->m_aMaps[m_nMapIndex];
    m_bClipboardFull = true;
}

// Pastes into the controls rather than the record, and just into the enabled ones: a colour map's
// copy pasted onto a gloss map leaves saturation and tint as they were. With m_bLoading set, the
// many changes start no timer and end in a single report that is one undo step.
void CMapDialog::PasteAdjustments()
{
    if (!m_bClipboardFull)
        return;
    m_bLoading = true;
    bool bReload = false;
    // A copied source of 0 means no channel was set, so the current one stays. A reload is
    // requested only if the channel really changes.
    if (m_pChannel->isEnabled() && m_sClipboard.m_nTexSource != 0 &&
        m_sClipboard.m_nTexSource != m_pChannel->currentIndex() + 1)
    {
        m_pChannel->setCurrentIndex(m_sClipboard.m_nTexSource - 1);
        bReload = true;
    }
    const float afSigned[eMinimum] = {m_sClipboard.m_fTexBrightness, m_sClipboard.m_fTexContrast,
                                      m_sClipboard.m_fTexSaturation, m_sClipboard.m_vTexTint.x,
                                      m_sClipboard.m_vTexTint.y,     m_sClipboard.m_vTexTint.z};
    for (int i = 0; i < eMinimum; ++i)
        if (m_apSliders[i]->isEnabled())
            m_apSliders[i]->setValue(SignedSliderPosition(afSigned[i]));
    if (m_apSliders[eMinimum]->isEnabled())
        m_apSliders[eMinimum]->setValue(int(m_sClipboard.m_fTexMin * 10000.0f));
    if (m_apSliders[eMaximum]->isEnabled())
        m_apSliders[eMaximum]->setValue(int(m_sClipboard.m_fTexMax * 10000.0f));
    static const uint32_t c_auiBits[6] = {CAssets::c_uiTexToLinear,    CAssets::c_uiNormalize,
                                          CAssets::c_uiTexInvert,      CAssets::c_uiTexInvertRed,
                                          CAssets::c_uiTexInvertGreen, CAssets::c_uiTexInvertBlue};
    for (int i = 0; i < 6; ++i)
        if (m_apChecks[i]->isEnabled())
            m_apChecks[i]->setChecked((m_sClipboard.m_uiFlags & c_auiBits[i]) != 0);
    m_bLoading = false;
    // Reported at once; flags the filling left pending go out with the next report.
    emit MapEdited(true, bReload);
    UpdatePreview();
}

// Works like PasteAdjustments, with neutral values in place of a copy: channel Red, sliders at 0,
// maximum at 1, inverts and Normalize off. Disabled controls and the file name are left alone.
void CMapDialog::ResetAdjustments()
{
    m_bLoading = true;
    bool bReload = false;
    if (m_pChannel->isEnabled() && m_pChannel->currentIndex() != 0)
    {
        m_pChannel->setCurrentIndex(0);
        bReload = true;
    }
    for (int i = 0; i < eMinimum; ++i)
        if (m_apSliders[i]->isEnabled())
            m_apSliders[i]->setValue(0);
    if (m_apSliders[eMinimum]->isEnabled())
        m_apSliders[eMinimum]->setValue(0);
    if (m_apSliders[eMaximum]->isEnabled())
        m_apSliders[eMaximum]->setValue(10000);
    for (QCheckBox* pCheck : {m_pInvert, m_pInvertRed, m_pInvertGreen, m_pInvertBlue, m_pNormalize})
        if (pCheck->isEnabled())
            pCheck->setChecked(false);
    // The exception among the check boxes: the neutral state of sRGB to Linear is on, so it is
    // kept out of the loop above.
    if (m_pToLinear->isEnabled())
        m_pToLinear->setChecked(true);
    m_bLoading = false;
    // Reported at once; flags the filling left pending go out with the next report.
    emit MapEdited(true, bReload);
    UpdatePreview();
}
