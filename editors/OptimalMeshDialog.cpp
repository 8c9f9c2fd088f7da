/*
 * Builds and runs the editor window in which one mesh's cut-out is drawn over a material's texture
 * and stored into any of three levels. Binding a mesh fixes the library and mesh id; choosing a
 * material or moving the band then reads the pictures, bends them straight for the view and
 * samples the opacity into a grid. An edit that changes the shape triangulates the outline again
 * from the view's points and the form's switches, which also refreshes the counts under the view.
 * Two flags tie the slots together: one silences them while the form is being filled, the other
 * remembers edits that no level holds yet. Loading copies a level into the view, and saving writes
 * the freshly built mesh back under one undo step per session.
 */
#include "editors/OptimalMeshDialog.h"

#include "assets/TextureStreamer.h"
#include "editors/AssetMeshPane.h"
#include "editors/OpenGLPreview.h"
#include "editors/OptimalMeshWidget.h"
#include "eye/EyeSysApp.h"
#include "model/file/TreeDocument.h"
#include "model/tree/TreeModel.h"
#include "widgets/ColorButton.h"
#include "widgets/MiniColorDialog.h"
#include "widgets/NoWheelComboBox.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSlider>
#include <QSplitter>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace
{
// The index is the level's place in m_vLods and in the load, save and preview arrays. The names
// also end up in the widgets' object names, such as m_pLoadHigh, so a new wording renames those
// widgets too.
const char* const c_aszSlotNames[3] = {"High", "Med", "Low"};

// The document the library's undo steps go to; null outside the main window.
CTreeDocument* ActiveDocumentToMesh()
{
    return g_pSysApp != nullptr ? dynamic_cast<CTreeDocument*>(g_pSysApp->GetActiveDisplaySystem()) : nullptr;
}

QToolButton* MakeTool(QWidget* pParent, const char* szName, const char* szTip, const char* szText,
                      bool bCheckable)
{
    auto* p = new QToolButton(pParent);
    p->setObjectName(szName);
    p->setToolTip(szTip);
    p->setText(szText);
    p->setCheckable(bCheckable);
    p->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return p;
}

// The range 0 to 10000 stands for a fraction from 0 to 1: SaveButton divides by 10000 and
// LoadButton multiplies again, so 2500 is stored as 0.25. A page step is one hundredth of the
// range.
QSlider* MakeSlider(QWidget* pParent, const char* szName, const char* szTip)
{
    auto* p = new QSlider(Qt::Horizontal, pParent);
    p->setObjectName(szName);
    p->setRange(0, 10000);
    p->setPageStep(100);
    p->setToolTip(szTip);
    return p;
}

// setLayout hands the layout to the box and moves the widgets in it under the box, so controls
// created with the dialog as parent end up as children of their group. The layout must not belong
// to another widget yet.
QGroupBox* MakeGroup(const char* szTitle, QWidget* pParent, QLayout* pLayout)
{
    auto* p = new QGroupBox(szTitle, pParent);
    pLayout->setSpacing(4);
    pLayout->setContentsMargins(4, 0, 4, 4);
    p->setLayout(pLayout);
    return p;
}

// Clamps first, so values beyond [0, 1] cannot wrap, then rounds to the nearest step: 0.5 gives
// 127.5 + 0.5 = 128, and 1 gives 255.5, cut to 255.
int ToByte(float f)
{
    return int(std::clamp(f, 0.0f, 1.0f) * 255.0f + 0.5f);
}

// A picture as QImage holds it (its top row at v = 1), sampled at the nearest texel; outside [0, 1] the
// teal border.
QRgb SampleImage(const QImage& img, float u, float v)
{
    if (u < 0.0f || u > 1.0f || v < 0.0f || v > 1.0f)
        return qRgb(0, 153, 153);
    // The picture must have at least one texel, because the clamps below need an upper limit that
    // is not below zero.
    const int w = img.width(), h = img.height();
    // The clamp matters at the far edge: with w = 4, u = 0.5 gives column 2, while u = 1 gives 4,
    // which is past the row and becomes 3.
    const int x = std::clamp(int(u * float(w)), 0, w - 1);
    const int y = std::clamp(int(v * float(h)), 0, h - 1);
    return img.pixel(x, h - 1 - y);
}
} // namespace

// The form has to exist before anything else here, since the later lines use the colour button,
// the view and the point tool that BuildForm creates.
COptimalMeshDialog::COptimalMeshDialog(QWidget* pParent) : CClickAwayDialog(pParent)
{
    m_bHideOnDeactivate = false;
    BuildForm();
    m_pColorPopup = new CMiniColorDialog(this);
    m_pPaintColor->SetColor(QColor(255, 0, 0));
    // The dialog filters its own events, so a key press that a focused child leaves unhandled and
    // that travels up to the dialog gets the same treatment in eventFilter as one made in the
    // view.
    installEventFilter(this);
    // Tab would move the focus away from the view before the dialog saw it.
    m_pwPreview->installEventFilter(this);
    // Puts the view into the add-points mode through ModeChange, as a user's click would. The
    // click is delivered by a timer about 100 ms later, so it needs a running event loop and no
    // mode is set before then.
    m_pAddPoints->animateClick(100);
}

COptimalMeshDialog::~COptimalMeshDialog() = default;

// Creates the controls, arranges them, and connects the signals last. Filling a combo box moves
// its current index from -1 to 0 and emits a change; with IntChanged already connected, that would
// start a mesh build before the view and the label exist.
void COptimalMeshDialog::BuildForm()
{
    setObjectName("OptimalMeshDialog");
    setWindowTitle("Edit Mesh");
    resize(892, 596);
    setMinimumHeight(300);
    auto* pOuter = new QVBoxLayout(this);
    pOuter->setSpacing(5);
    pOuter->setContentsMargins(5, 5, 5, 5);
    auto* pGrid = new QGridLayout();
    pGrid->setSpacing(4);
    pOuter->addLayout(pGrid);

    auto* pPointsLayout = new QHBoxLayout();
    m_pAddPoints = MakeTool(this, "m_pAddPoints", "Add/Move points", "Add", true);
    m_pSelectMove = MakeTool(this, "m_pSelectMove", "Add/Move points", "Select", true);
    m_pRemovePoints = MakeTool(this, "m_pRemovePoints", "Remove points", "Remove", true);
    m_pResetPoints = MakeTool(this, "m_pResetPoints", "Reset/Clear points", "Reset", false);
    m_pMirror =
        MakeTool(this, "m_pMirror", "Mirror the points across the middle of the texture", "Mirror", true);
    m_pMirror->setIcon(
        QIcon(QString::fromStdString(g_pSysApp != nullptr ? g_pSysApp->GetApplicationFolder() : "") +
              "/../app_data/Asset Bars/Mirror.png"));
    m_pMirror->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    for (QWidget* p : {m_pAddPoints, m_pSelectMove, m_pRemovePoints, m_pResetPoints})
        pPointsLayout->addWidget(p);
    pPointsLayout->addStretch();
    pPointsLayout->addWidget(m_pMirror);
    pGrid->addWidget(MakeGroup("Points", this, pPointsLayout), 0, 0, 1, 2);

    auto* pStraightenLayout = new QHBoxLayout();
    m_pStraighten = MakeTool(this, "m_pStraighten", "Focus and straighten a particular part of the texture",
                             "Band", true);
    m_pStraightenStraighten =
        MakeTool(this, "m_pStraightenStraighten", "Make straighten linear", "Linear", false);
    m_pResetStraighten =
        MakeTool(this, "m_pResetStraighten", "Reset straighten to whole texture", "Reset", false);
    for (QWidget* p : {m_pStraighten, m_pStraightenStraighten, m_pResetStraighten})
        pStraightenLayout->addWidget(p);
    pGrid->addWidget(MakeGroup("Straighten", this, pStraightenLayout), 0, 2);

    auto* pMaterialLayout = new QGridLayout();
    m_pMaterial = new CNoWheelComboBox(this);
    m_pMaterial->setObjectName("m_pMaterial");
    m_pMaterial->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_pMaterial->setToolTip("The material whose texture the cut-out follows");
    m_pShowColor = new QCheckBox("Show color", this);
    m_pShowColor->setObjectName("m_pShowColor");
    m_pShowColor->setChecked(true);
    m_pShowOpacity = new QCheckBox("Show opacity", this);
    m_pShowOpacity->setObjectName("m_pShowOpacity");
    m_pShowOpacity->setChecked(true);
    m_pShowHeight = new QCheckBox("Show height", this);
    m_pShowHeight->setObjectName("m_pShowHeight");
    m_pUVWarnings = new CNoWheelComboBox(this);
    m_pUVWarnings->setObjectName("m_pUVWarnings");
    // The order is the meaning: UpdateMainLabel hands the index to the view as its warning level,
    // from 0 for Off to 3 for Always.
    m_pUVWarnings->addItems({"Off", "Low", "High", "Always"});
    m_pUVWarnings->setToolTip(
        "Marks the triangles whose straight texture mapping strays from the band's curve");
    m_pShowAllMeshes = new QCheckBox("Show all meshes", this);
    m_pShowAllMeshes->setObjectName("m_pShowAllMeshes");
    m_pShowAllMeshes->setToolTip("Shows the material's other cut-out meshes under this one");
    pMaterialLayout->addWidget(m_pMaterial, 0, 0, 1, 3);
    pMaterialLayout->addWidget(m_pShowColor, 1, 0);
    pMaterialLayout->addWidget(m_pShowOpacity, 2, 0);
    pMaterialLayout->addWidget(m_pShowHeight, 3, 0);
    pMaterialLayout->addWidget(new QLabel("UV warnings", this), 1, 1);
    pMaterialLayout->addWidget(m_pUVWarnings, 1, 2);
    pMaterialLayout->addWidget(m_pShowAllMeshes, 2, 1, 1, 2);
    pGrid->addWidget(MakeGroup("Material", this, pMaterialLayout), 0, 3, 2, 1);

    auto* pOptions = new QFormLayout();
    pOptions->setLabelAlignment(Qt::AlignRight);
    m_pSnapThreshold = MakeSlider(
        this, "m_pSnapThreshold",
        "Snaps outline points onto nearly straight edges (0: off; right: up to a tenth of the edge)");
    m_pTessellation =
        MakeSlider(this, "m_pTessellation",
                   "Adds inner points (0: none; right: up to 10000) and trims triangles over clear texels");
    m_pTesselationStyle = new CNoWheelComboBox(this);
    m_pTesselationStyle->setObjectName("m_pTesselationStyle");
    // BuildMesh tests for index 1 to choose the grid, so the order of the two entries must stay.
    m_pTesselationStyle->addItems({"Triangular", "Grid"});
    m_pwDoubleSided = new QCheckBox(this);
    m_pwDoubleSided->setObjectName("m_pwDoubleSided");
    m_pwDoubleSided->setToolTip("Adds a back face with the texture's second half");
    pOptions->addRow("Snap threshold", m_pSnapThreshold);
    pOptions->addRow("Tessellation", m_pTessellation);
    pOptions->addRow("Tess. style", m_pTesselationStyle);
    pOptions->addRow("Double-sided", m_pwDoubleSided);
    pGrid->addWidget(MakeGroup("Mesh options", this, pOptions), 0, 4, 2, 1);

    auto* pGenerate = new QVBoxLayout();
    auto* pEnds = new QHBoxLayout();
    pEnds->addWidget(new QLabel("low", this));
    pEnds->addStretch();
    pEnds->addWidget(new QLabel("high", this));
    pGenerate->addLayout(pEnds);
    m_pGenerateVertices =
        MakeSlider(this, "m_pGenerateVertices", "How many outline points generation places: 4 to 20");
    m_pGenerateVertices->setSingleStep(1);
    // Read only when an outline is generated, which BindMesh also does unasked for a mesh whose
    // first level is empty; this value then decides the number of points. Moving the slider alone
    // changes nothing.
    m_pGenerateVertices->setValue(4000);
    pGenerate->addWidget(m_pGenerateVertices);
    pGenerate->addSpacing(10);
    auto* pGenerateButtons = new QHBoxLayout();
    m_pGenerateSlices =
        MakeTool(this, "m_pGenerateSlices", "Generate the outline in rows on both sides", "Slices", false);
    m_pGenerateLRSlices = MakeTool(this, "m_pGenerateLRSlices",
                                   "Generate the outline in rows with a centre column", "Centre", false);
    m_pGenerateAdaptive =
        MakeTool(this, "m_pGenerateAdaptive", "Generate the outline by shrinking the hull onto the shape",
                 "Adaptive", false);
    for (QWidget* p : {m_pGenerateSlices, m_pGenerateLRSlices, m_pGenerateAdaptive})
        pGenerateButtons->addWidget(p);
    pGenerate->addLayout(pGenerateButtons);
    pGrid->addWidget(MakeGroup("Generate", this, pGenerate), 0, 5, 2, 1);

    auto* pAnchors = new QHBoxLayout();
    m_pAddAnchors = MakeTool(this, "m_pAddAnchors", "Add/Move anchor", "Add", true);
    m_pRemoveAnchors = MakeTool(this, "m_pRemoveAnchors", "Remove anchors", "Remove", true);
    m_pResetAnchors = MakeTool(this, "m_pResetAnchors", "Reset/Clear anchors", "Reset", false);
    for (QWidget* p : {m_pAddAnchors, m_pRemoveAnchors, m_pResetAnchors})
        pAnchors->addWidget(p);
    pGrid->addWidget(MakeGroup("Anchors", this, pAnchors), 1, 0);

    auto* pMask = new QHBoxLayout();
    m_pAddMask = MakeTool(this, "m_pAddMask", "Paint mask to remove triangles", "Paint", true);
    m_pRemoveMask = MakeTool(this, "m_pRemoveMask", "Erase mask", "Erase", true);
    m_pResetMask = MakeTool(this, "m_pResetMask", "Reset/Clear mask", "Reset", false);
    for (QWidget* p : {m_pAddMask, m_pRemoveMask, m_pResetMask})
        pMask->addWidget(p);
    pGrid->addWidget(MakeGroup("Mask", this, pMask), 1, 1);

    auto* pColor = new QHBoxLayout();
    m_pPaint = MakeTool(this, "m_pPaint", "Paint vertex colors", "Paint", true);
    m_pPaintColor = new CColorButton(this, QColor(255, 0, 0));
    m_pPaintColor->setObjectName("m_pPaintColor");
    m_pPaintColor->setToolTip("The color to paint");
    m_pPaintColor->setFixedSize(24, 20);
    m_pResetColor = MakeTool(this, "m_pResetColor", "Reset/Clear vertex colors", "Reset", false);
    // The casts give the braced list a single element type; a tool button pointer and a colour
    // button pointer side by side would not compile.
    for (QWidget* p : {static_cast<QWidget*>(m_pPaint), static_cast<QWidget*>(m_pPaintColor),
                       static_cast<QWidget*>(m_pResetColor)})
        pColor->addWidget(p);
    pGrid->addWidget(MakeGroup("Color", this, pColor), 1, 2);
    // The spare width goes to the Material, Mesh options and Generate columns in the ratio 3 : 2 :
    // 2, while the tool columns on the left keep a stretch of zero.
    pGrid->setColumnStretch(3, 3);
    pGrid->setColumnStretch(4, 2);
    pGrid->setColumnStretch(5, 2);

    m_pSplitter = new QSplitter(Qt::Horizontal, this);
    m_pSplitter->setObjectName("m_pSplitter");
    auto* pLeft = new QWidget(m_pSplitter);
    auto* pLeftLayout = new QVBoxLayout(pLeft);
    pLeftLayout->setContentsMargins(0, 0, 0, 0);
    m_pwPreview = new COptimalMeshWidget(pLeft);
    m_pwPreview->setObjectName("m_pwPreview");
    m_pMainLabel = new QLabel("v:  f:", pLeft);
    m_pMainLabel->setObjectName("m_pMainLabel");
    m_pMainLabel->setAlignment(Qt::AlignCenter);
    pLeftLayout->addWidget(m_pwPreview, 1);
    pLeftLayout->addWidget(m_pMainLabel);
    auto* pRight = new QWidget(m_pSplitter);
    auto* pRightLayout = new QVBoxLayout(pRight);
    pRightLayout->setContentsMargins(0, 0, 0, 0);
    // Each pass makes one row of the right-hand column: the buttons and the preview of level i.
    // SenderSlot and UpdatePreviews rely on the same index.
    for (int i = 0; i < 3; ++i)
    {
        auto* pSlot = new QHBoxLayout();
        auto* pButtons = new QVBoxLayout();
        m_apLoad[i] = new QPushButton("Load", this);
        m_apLoad[i]->setObjectName(QString("m_pLoad") + c_aszSlotNames[i]);
        m_apLoad[i]->setToolTip(QString("Loads the ") + c_aszSlotNames[i] + " level into the editor");
        m_apSave[i] = new QPushButton("Save", this);
        m_apSave[i]->setObjectName(QString("m_pSave") + c_aszSlotNames[i]);
        m_apSave[i]->setToolTip(QString("Stores the edited cut-out as the ") + c_aszSlotNames[i] + " level");
        pButtons->addStretch();
        pButtons->addWidget(m_apLoad[i]);
        pButtons->addStretch();
        pButtons->addWidget(m_apSave[i]);
        pButtons->addStretch();
        pSlot->addLayout(pButtons);
        auto* pPreviewColumn = new QVBoxLayout();
        m_apSlotPreview[i] = new COpenGLPreview(this);
        m_apSlotPreview[i]->setObjectName(QString("m_pwMeshPreview") + c_aszSlotNames[i]);
        m_apSlotPreview[i]->setMinimumWidth(100);
        m_apSlotLabel[i] = new QLabel("v:  f:", this);
        m_apSlotLabel[i]->setObjectName(QString("m_pLabel") + c_aszSlotNames[i]);
        m_apSlotLabel[i]->setAlignment(Qt::AlignCenter);
        pPreviewColumn->addWidget(m_apSlotPreview[i], 1);
        pPreviewColumn->addWidget(m_apSlotLabel[i]);
        pSlot->addLayout(pPreviewColumn, 1);
        pRightLayout->addWidget(MakeGroup(c_aszSlotNames[i], pRight, pSlot), 1);
    }
    // Both panes were created as children of the splitter; adding them explicitly settles their
    // order, view on the left and levels on the right.
    m_pSplitter->addWidget(pLeft);
    m_pSplitter->addWidget(pRight);
    // The numbers act as weights once the splitter has its real width, so the view starts with
    // about six sevenths of it.
    m_pSplitter->setSizes({600, 100});
    pOuter->addWidget(m_pSplitter, 1);
    auto* pBottom = new QHBoxLayout();
    m_pDone = new QPushButton("Done", this);
    m_pDone->setObjectName("m_pDone");
    // Keeps the dialog from choosing Done as the button that Return presses.
    m_pDone->setAutoDefault(false);
    pBottom->addStretch();
    pBottom->addWidget(m_pDone);
    pBottom->addStretch();
    pOuter->addLayout(pBottom);

    // Mode numbers are the view's: 0 straighten, 1 select, 2 add points ... 8 paint.
    m_apModes[0] = m_pStraighten;
    m_apModes[1] = m_pSelectMove;
    m_apModes[2] = m_pAddPoints;
    m_apModes[3] = m_pRemovePoints;
    m_apModes[4] = m_pAddMask;
    m_apModes[5] = m_pRemoveMask;
    m_apModes[6] = m_pAddAnchors;
    m_apModes[7] = m_pRemoveAnchors;
    m_apModes[8] = m_pPaint;
    // The signal is clicked, not toggled, so that the setChecked calls in ModeChange do not call
    // ModeChange again.
    for (QToolButton* p : m_apModes)
        connect(p, &QToolButton::clicked, this, &COptimalMeshDialog::ModeChange);

    // These signals also fire when code sets a value, so LoadButton sets off IntChanged while it
    // fills the form. The loading flag then holds back the rebuild, and LoadButton clears the
    // unsaved mark at its end.
    connect(m_pSnapThreshold, &QSlider::valueChanged, this, &COptimalMeshDialog::IntChanged);
    connect(m_pTessellation, &QSlider::valueChanged, this, &COptimalMeshDialog::IntChanged);
    connect(m_pwDoubleSided, &QCheckBox::stateChanged, this, &COptimalMeshDialog::IntChanged);
    connect(m_pTesselationStyle, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &COptimalMeshDialog::IntChanged);
    connect(m_pUVWarnings, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &COptimalMeshDialog::IntChanged);
    connect(m_pwPreview, &COptimalMeshWidget::PivotMoved, this, &COptimalMeshDialog::Other);
    connect(m_pwPreview, &COptimalMeshWidget::CenterMoved, this, &COptimalMeshDialog::CenterMoved);
    // From here on the buttons and check boxes report clicked, which setChecked does not emit.
    // Code that switches them itself, as GenerateOutline does with the mirror, has to update the
    // label or the view on its own.
    connect(m_pMirror, &QToolButton::clicked, this, &COptimalMeshDialog::Other);
    connect(m_pShowAllMeshes, &QCheckBox::clicked, this, &COptimalMeshDialog::Other);
    connect(m_pResetPoints, &QToolButton::clicked, this, &COptimalMeshDialog::ResetPoints);
    connect(m_pResetMask, &QToolButton::clicked, this, &COptimalMeshDialog::ResetMask);
    connect(m_pPaintColor, &QPushButton::clicked, this, &COptimalMeshDialog::ColorClicked);
    connect(m_pResetColor, &QToolButton::clicked, this, &COptimalMeshDialog::ResetColor);
    connect(m_pResetAnchors, &QToolButton::clicked, this, &COptimalMeshDialog::ResetAnchors);
    for (QCheckBox* p : {m_pShowColor, m_pShowOpacity, m_pShowHeight})
        connect(p, &QCheckBox::clicked, this, &COptimalMeshDialog::ColorTypeChanged);
    // Clearing and refilling the list changes the current index as well, which is why BindMesh
    // sets the loading flag around it.
    connect(m_pMaterial, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &COptimalMeshDialog::MaterialChanged);
    for (int i = 0; i < 3; ++i)
    {
        connect(m_apSave[i], &QPushButton::clicked, this, &COptimalMeshDialog::SaveButton);
        connect(m_apLoad[i], &QPushButton::clicked, this, &COptimalMeshDialog::LoadButton);
    }
    connect(m_pStraightenStraighten, &QToolButton::clicked, this, &COptimalMeshDialog::StraightenLinear);
    connect(m_pResetStraighten, &QToolButton::clicked, this, &COptimalMeshDialog::StraghtenReset);
    connect(m_pGenerateSlices, &QToolButton::clicked, this, &COptimalMeshDialog::GenerateSlices);
    connect(m_pGenerateLRSlices, &QToolButton::clicked, this, &COptimalMeshDialog::GenerateSlicesCenter);
    connect(m_pGenerateAdaptive, &QToolButton::clicked, this, &COptimalMeshDialog::GenerateAdaptive);
    connect(m_pDone, &QPushButton::clicked, this, &COptimalMeshDialog::Done);
}

// Finds the mesh by id at every call, so that no pointer is kept across operations that may
// rebuild the library, such as an undo. The result can be null, and the methods that start an
// operation check it first.
CAssets::SMesh* COptimalMeshDialog::Mesh() const
{
    return m_pAssets != nullptr ? m_pAssets->GetMesh(m_nMeshId) : nullptr;
}

// Opening ---------------------------------------------------------------------------------------------

void COptimalMeshDialog::BindMesh(CAssets* pAssets, CAssets::SMesh* pMesh)
{
    // Ties the editor to one mesh. The order counts: the cut-out levels are prepared, the material
    // list is filled in silence, and only then is the picture read and, if needed, an outline
    // made. With a null mesh the id becomes -1 and nothing after the lookup runs.
    m_pAssets = pAssets;
    m_nMeshId = pMesh != nullptr ? pMesh->m_nID : -1;
    // Zero means that this session has no undo step yet; SaveButton then opens one at its first
    // save.
    m_nSessionUndoState = 0;
    if (Mesh() == nullptr)
        return;
    // The step of the action that opened the editor (a mesh made for a material, a mesh embedded) is
    // still open: the saves join it, so that one undo gives back what the leaves showed before.
    if (CTreeDocument* pDocument = ActiveDocumentToMesh();
        pDocument != nullptr && pDocument->HasPendingUndo())
    {
        // Adds under the pending step's own name and remembers the resulting undo state. As long
        // as SaveButton finds that state unchanged, it opens no further step. g_pSysApp cannot be
        // null here, since the document was reached through it.
        g_pSysApp->AddUndo(m_pAssets, pDocument->GetUndoName(), false);
        m_nSessionUndoState = pDocument->GetUndoState();
    }
    // Has to come before UpdatePreviews and the check of m_vLods[0] below, both of which index the
    // levels without asking how many there are.
    Mesh()->InitCutouts();
    setWindowTitle(QString("Edit Mesh - ") + QString::fromStdString(Mesh()->m_strName));
    UpdatePreviews();
    // Without the flag, adding "None" would make it the current entry and run MaterialChanged,
    // which writes -1 into m_nCutoutMaterialID, the very id the loop below looks for.
    m_bLoading = true;
    m_pMaterial->clear();
    // Each entry carries an index into the library's material list, not an id and not its own row.
    // Groups are left out, so rows and indices drift apart: for a material, a group and a
    // material, the rows after "None" carry 0 and 2.
    m_pMaterial->addItem("None", -1);
    const std::vector<CAssets::SMaterial>& vMaterials = m_pAssets->GetMaterials();
    for (size_t i = 0; i < vMaterials.size(); ++i)
    {
        if (vMaterials[i].m_bIsGroup)
            continue;
        m_pMaterial->addItem(QString::fromStdString(vMaterials[i].m_strName), int(i));
        if (vMaterials[i].m_nID == Mesh()->m_nCutoutMaterialID)
            m_pMaterial->setCurrentIndex(m_pMaterial->count() - 1);
    }
    m_bLoading = false;
    m_pwPreview->ResetView();
    // Called by hand because the index changes above were ignored. The argument is unused; the
    // material comes from the list's current entry.
    MaterialChanged(0);
    if (Mesh()->m_vLods[0].m_vVertices.empty())
        GenerateSlices();
    // GenerateSlices marks the dialog as changed; an outline made on opening does not count as the
    // user's edit, so the mark is taken back last.
    m_bUnsaved = false;
}

// Returns 0 without showing anything when the mesh is not found. Otherwise the result is that of
// the modal dialog: 1 after Done, 0 after Escape. Levels saved meanwhile stay in the mesh in both
// cases, as SaveButton writes them at once.
int COptimalMeshDialog::EditMesh(CAssets* pAssets, CAssets::SMesh* pMesh)
{
    BindMesh(pAssets, pMesh);
    if (Mesh() == nullptr)
        return 0;
    setModal(true);
    return exec();
}

void COptimalMeshDialog::showEvent(QShowEvent* pEvent)
{
    CClickAwayDialog::showEvent(pEvent);
    // Loads the High level by clicking its button instead of calling LoadButton, so that the slot
    // has a sender to find its level from. With the button as context object, the timer does
    // nothing once the button is gone.
    QTimer::singleShot(100, m_apLoad[0], [this] { m_apLoad[0]->click(); });
}

// Slots -----------------------------------------------------------------------------------------------

void COptimalMeshDialog::IntChanged(int)
{
    // Returns at once while a level is being loaded; otherwise it builds the mesh again from the
    // new settings.
    UpdateMainLabel();
    m_bUnsaved = true;
}

void COptimalMeshDialog::SpinnerChange(double)
{
    if (m_bLoading)
        return;
    UpdateMainLabel();
    m_bUnsaved = true;
}

void COptimalMeshDialog::Other()
{
    // "Show all meshes" shows or hides the material's other cut-outs at once; it changes nothing to save.
    if (sender() == m_pShowAllMeshes)
    {
        UpdateViewTexture();
        return;
    }
    // Reached for the mirror switch and a moved pivot, both of which call for a new mesh.
    UpdateMainLabel();
    m_bUnsaved = true;
}

// Keeps the nine mode tools exclusive by hand and passes the index of the clicked one to the view
// as its mode.
void COptimalMeshDialog::ModeChange()
{
    auto* pSender = qobject_cast<QToolButton*>(sender());
    for (int nMode = 0; nMode < 9; ++nMode)
    {
        if (m_apModes[nMode] == pSender)
        {
            // A click on the tool that is already active has just switched it off; checking it
            // again keeps one mode selected.
            pSender->setChecked(true);
            m_pwPreview->SetMode(nMode);
        }
        else
            m_apModes[nMode]->setChecked(false);
    }
    // The previews draw vertex colours only while Paint is checked, so they are set up again after
    // the loop has settled which tool is on.
    UpdatePreviews();
}

void COptimalMeshDialog::ResetPoints()
{
    m_pwPreview->ResetPoints();
    // Goes through ModeChange, so after a reset the view is ready for new points whichever tool
    // was active.
    m_pAddPoints->animateClick(100);
}

void COptimalMeshDialog::ResetMask()
{
    m_pwPreview->ResetMask();
    m_pAddMask->animateClick(100);
}

void COptimalMeshDialog::ColorClicked()
{
    // The popup reports back through the slot's name as text. Renaming ColorChanged or changing
    // its parameter breaks the link without a compile error.
    m_pColorPopup->PopUp(QString(), m_pPaintColor->GetColor(), this, SLOT(ColorChanged(QColor)),
                         m_pPaintColor->mapToGlobal(m_pPaintColor->rect().bottomLeft()));
}

void COptimalMeshDialog::ColorChanged(QColor cColor)
{
    m_pPaintColor->SetColor(cColor);
    const uint32_t r = uint32_t(cColor.redF() * 255.0 + 0.5), g = uint32_t(cColor.greenF() * 255.0 + 0.5),
                   b = uint32_t(cColor.blueF() * 255.0 + 0.5);
    // Packs red into the lowest byte and full alpha into the highest, unlike QRgb, which keeps
    // blue lowest. Orange (255, 128, 0) becomes 0xFF0080FF.
    m_pwPreview->m_uiPaintColor = r | (g << 8) | (b << 16) | (255u << 24);
    m_bUnsaved = true;
}

void COptimalMeshDialog::ResetColor()
{
    m_pwPreview->ResetColor();
    m_pPaintColor->animateClick(100);
    m_bUnsaved = true;
}

void COptimalMeshDialog::ResetAnchors()
{
    m_pwPreview->ResetAnchors();
    m_pAddAnchors->animateClick(100);
    m_bUnsaved = true;
}

// Keeps the height picture apart from colour and opacity. Only ticking a box changes the others:
// Height clears the two, and either of the two, ticked while Height is on, clears Height and
// brings both back. Unticking leaves the rest alone, so all three can be off.
void COptimalMeshDialog::ColorTypeChanged()
{
    auto* pBox = qobject_cast<QCheckBox*>(sender());
    if (pBox != nullptr && pBox->isChecked())
    {
        if (pBox == m_pShowHeight)
        {
            m_pShowColor->setChecked(false);
            m_pShowOpacity->setChecked(false);
        }
        else if (m_pShowHeight->isChecked())
        {
            m_pShowHeight->setChecked(false);
            m_pShowColor->setChecked(true);
            m_pShowOpacity->setChecked(true);
        }
    }
    UpdateViewTexture();
}

void COptimalMeshDialog::CenterMoved()
{
    // A moved band changes which texels lie under the outline, so the straightened picture and the
    // opacity grid are both made again. The files are not read again, because the picture key has
    // not changed.
    MaterialChanged(0);
}

// Turns the list's current entry into a material. An empty list gives invalid data and "None"
// gives -1; both lead to null, as does an index past the end of the library's list. The pointer
// leads into that list, so it is good only until the list changes.
CAssets::SMaterial* COptimalMeshDialog::CurrentMaterial()
{
    const int nIndex = m_pMaterial->currentData().isValid() ? m_pMaterial->currentData().toInt() : -1;
    if (m_pAssets == nullptr || nIndex < 0 || size_t(nIndex) >= m_pAssets->GetMaterials().size())
        return nullptr;
    return &m_pAssets->GetMaterials()[size_t(nIndex)];
}

// Brings everything that depends on the material or the band up to date, in the order of
// dependence: pictures, band, view texture, label, opacity grid, label again. Callers also use it
// when only the band has changed.
void COptimalMeshDialog::MaterialChanged(int)
{
    if (m_bLoading || Mesh() == nullptr)
        return;
    // Emptied first so that no build runs against the previous material's opacity. The first label
    // update below works with this empty grid, the second with the new one.
    m_cAlpha.Clear();
    CAssets::SMaterial* pMaterial = CurrentMaterial();
    if (pMaterial == nullptr)
    {
        Mesh()->m_nCutoutMaterialID = -1;
        m_bOpacityUsable = false;
        // An id that is meant to match no material, so the next one chosen has its pictures read
        // even if it is the one shown last.
        m_nPictureMaterial = -2;
        m_pwPreview->SetTexture(QImage(), QImage(), 1.0f);
        UpdateViewTexture();
        UpdateMainLabel();
        return;
    }
    // The choice is recorded in the mesh immediately, not when a level is saved.
    Mesh()->m_nCutoutMaterialID = pMaterial->m_nID;
    LoadMaterialPictures(*pMaterial);
    m_pwPreview->UpdateStraighten();
    UpdateViewTexture();
    UpdateMainLabel();
    // 512 rows, with the painted mask left out: BuildMesh passes the mask to the builder
    // separately.
    BuildAlphaGrid(512, false, m_cAlpha);
    UpdateMainLabel();
    // The other cut-outs are drawn at their plain texture coordinates, which agree with this view
    // only while the band covers the whole texture.
    m_pShowAllMeshes->setEnabled(m_pwPreview->GetBand().IsIdentity());
}

// Reads the colour, opacity and height maps into m_cColor, m_sOpacity and m_cHeight with
// adjustments applied, and settles whether the opacity can be used. A key of all the inputs lets
// repeated calls return early, which matters because each band change comes through here.
void COptimalMeshDialog::LoadMaterialPictures(CAssets::SMaterial& rMaterial)
{
    const CAssets::SMaterialMap& rColor = rMaterial.m_aMaps[CAssets::eMapColor];
    const CAssets::SMaterialMap& rOpacity = rMaterial.m_aMaps[CAssets::eMapOpacity];
    const CAssets::SMaterialMap& rHeight = rMaterial.m_aMaps[CAssets::eMapHeight];
    // A map that is switched off yields an empty name and is thereby treated exactly like a map
    // without a file.
    const auto FileOf = [](const CAssets::SMaterialMap& r)
    { return (r.m_uiFlags & CAssets::c_uiTexEnabled) != 0 ? r.m_strTexFilename : std::string(); };
    // The maps' adjustments as the preview shader takes them, and their tints: the colour's to-linear
    // step is for lighting, and the flat view shows the picture as it is seen.
    float afColorAdjust[16], afOpacityAdjust[16], afHeightAdjust[16];
    rColor.GetShaderAdjustments(afColorAdjust, true, false);
    // Element 12 is a set of bits stored as a float. It is rounded to an integer, loses the bit of
    // value 8 and is written back: 13.0 becomes 5.0, with the other bits intact.
    afColorAdjust[12] = float(int(std::floor(afColorAdjust[12] + 0.5f)) & ~8);
    rOpacity.GetShaderAdjustments(afOpacityAdjust, true, true);
    rHeight.GetShaderAdjustments(afHeightAdjust, true, true);
    // The key must name everything that shapes the stored pictures; an input left out would leave
    // an old picture on show after it changed. The opacity map's colour is missing on purpose,
    // since UpdateViewTexture applies it afresh each time.
    std::string strKey = FileOf(rColor) + "|" + FileOf(rOpacity) + "|" +
                         std::to_string(rOpacity.m_nTexSource) + "|" + FileOf(rHeight) + "|" +
                         std::to_string(rHeight.m_nTexSource);
    for (const float* pBlock : {afColorAdjust, afOpacityAdjust, afHeightAdjust})
        for (int i = 0; i < 16; ++i)
            strKey += "|" + std::to_string(pBlock[i]);
    for (const EyeVec3& v : {rColor.m_vColor, rHeight.m_vColor})
        strKey += "|" + std::to_string(v.x) + "," + std::to_string(v.y) + "," + std::to_string(v.z);
    if (m_nPictureMaterial == rMaterial.m_nID && m_strPictureKey == strKey)
        return;
    m_nPictureMaterial = rMaterial.m_nID;
    m_strPictureKey = strKey;

    // Both loads share this request: the first path supplies the colour, the second the value that
    // arrives in the alpha byte, taken from the given channel of its file.
    const auto Load =
        [](const std::string& strFirst, const std::string& strSecond, int nChannel, STextureRequest& r)
    {
        r.m_nSizeLimit = 1024;
        r.m_strFirstPath = strFirst;
        r.m_strSecondPath = strSecond;
        r.m_nAlphaChannel = nChannel;
        CTextureStreamer::LoadTexture(r);
    };
    STextureRequest sColor;
    Load(FileOf(rColor), FileOf(rOpacity), rOpacity.m_nTexSource, sColor);
    const int w = int(sColor.m_fWidth), h = int(sColor.m_fHeight);
    // The opacity is usable when its map is on, names a file and the file was read.
    m_bOpacityUsable = !FileOf(rOpacity).empty() && !sColor.m_bSecondFailed && sColor.m_pPixels != nullptr &&
                       (rOpacity.m_uiFlags & CAssets::c_uiLoadFailed) == 0;
    // Both are emptied before the copy, so a failed read leaves no picture instead of the previous
    // material's.
    m_sOpacity = SCutoutOpacity();
    m_cColor = QImage();
    if (sColor.m_pPixels != nullptr && w > 0 && h > 0)
    {
        const float afTint[3] = {rColor.m_vColor.x, rColor.m_vColor.y, rColor.m_vColor.z};
        m_cColor = QImage(w, h, QImage::Format_ARGB32);
        if (m_bOpacityUsable)
        {
            m_sOpacity.m_nWidth = w;
            m_sOpacity.m_nHeight = h;
            m_sOpacity.m_vValues.resize(size_t(w) * size_t(h));
        }
        for (int y = 0; y < h; ++y)
        {
            QRgb* pLine = reinterpret_cast<QRgb*>(m_cColor.scanLine(h - 1 - y));
            for (int x = 0; x < w; ++x)
            {
                const uint8_t* p = sColor.m_pPixels + 4 * (size_t(y) * size_t(w) + size_t(x));
                const float fOpacity = AdjustOpacity(float(p[3]) / 255.0f, afOpacityAdjust);
                // The loader's bytes lie in the order blue, green, red, alpha, hence the reversed
                // indices.
                const float afTexel[3] = {float(p[2]) / 255.0f, float(p[1]) / 255.0f, float(p[0]) / 255.0f};
                float afShown[3];
                AdjustColor(afTexel, afColorAdjust, afShown);
                // The tint multiplies after the adjustment, and ToByte cuts off whatever then
                // exceeds 1. The opacity travels in the alpha byte for UpdateViewTexture to use.
                pLine[x] = qRgba(ToByte(afShown[0] * afTint[0]), ToByte(afShown[1] * afTint[1]),
                                 ToByte(afShown[2] * afTint[2]), ToByte(fOpacity));
                if (m_bOpacityUsable)
                    m_sOpacity.m_vValues[size_t(y) * size_t(w) + size_t(x)] = fOpacity;
            }
        }
    }
    // The loader leaves the buffer to its caller. All the values have been copied by now, and
    // deleting a null pointer after a failed load does nothing.
    delete[] sColor.m_pPixels;

    m_cHeight = QImage();
    if (!FileOf(rHeight).empty())
    {
        STextureRequest sHeight;
        // The height goes in as the second picture with no first one, so its values are found in
        // the alpha byte of each texel.
        Load(std::string(), FileOf(rHeight), rHeight.m_nTexSource, sHeight);
        const int hw = int(sHeight.m_fWidth), hh = int(sHeight.m_fHeight);
        if (sHeight.m_pPixels != nullptr && !sHeight.m_bSecondFailed && hw > 0 && hh > 0)
        {
            m_cHeight = QImage(hw, hh, QImage::Format_ARGB32);
            for (int y = 0; y < hh; ++y)
            {
                QRgb* pLine = reinterpret_cast<QRgb*>(m_cHeight.scanLine(hh - 1 - y));
                for (int x = 0; x < hw; ++x)
                {
                    const float v =
                        float(sHeight.m_pPixels[4 * (size_t(y) * size_t(hw) + size_t(x)) + 3]) / 255.0f;
                    const float afTexel[3] = {v, v, v};
                    float afShown[3];
                    AdjustColor(afTexel, afHeightAdjust, afShown);
                    // One component of the tint scales all three channels, so the tint changes the
                    // brightness of the height picture and adds no hue.
                    const float fTint = rHeight.m_vColor.x;
                    pLine[x] = qRgb(ToByte(afShown[0] * fTint), ToByte(afShown[1] * fTint),
                                    ToByte(afShown[2] * fTint));
                }
            }
        }
        delete[] sHeight.m_pPixels;
    }
}

// Composes the flat picture from the switches, then resamples it along the band into the
// straightened one, and hands both to the view. It works only on pictures already in memory, so
// switching a box reads no file.
void COptimalMeshDialog::UpdateViewTexture()
{
    CAssets::SMaterial* pMaterial = CurrentMaterial();
    if (pMaterial == nullptr || m_cColor.isNull())
    {
        m_pwPreview->SetTexture(QImage(), QImage(), 1.0f);
        m_pwPreview->SetOtherMeshes({});
        return;
    }
    // The picture as the switches choose it: colour, opacity as grey, their product, or the height.
    const bool bColor = m_pShowColor->isChecked(), bOpacity = m_pShowOpacity->isChecked();
    // The opacity shows in the grey of its map's colour.
    const float fOpacityTint = std::clamp(pMaterial->m_aMaps[CAssets::eMapOpacity].m_vColor.x, 0.0f, 1.0f);
    // Three outcomes: the height picture itself; a black picture of the colour's size when height
    // is asked for but was not read; or, with Height off, a null image that the branch below
    // replaces by a mix of colour and opacity.
    QImage cPlain;
    if (m_pShowHeight->isChecked())
        cPlain = m_cHeight.isNull() ? QImage(m_cColor.size(), QImage::Format_ARGB32) : m_cHeight;
    if (cPlain.isNull() || !m_pShowHeight->isChecked())
    {
        cPlain = QImage(m_cColor.size(), QImage::Format_ARGB32);
        for (int y = 0; y < m_cColor.height(); ++y)
        {
            const QRgb* pIn = reinterpret_cast<const QRgb*>(m_cColor.constScanLine(y));
            QRgb* pOut = reinterpret_cast<QRgb*>(cPlain.scanLine(y));
            for (int x = 0; x < m_cColor.width(); ++x)
            {
                // The map's grey weakens the opacity here: alpha 200 with a tint of 0.5 gives
                // 100.5, cut to 100. In the combined view a red of 255 then becomes 255 * 100 /
                // 255 = 100.
                const int a = int(float(qAlpha(pIn[x])) * fOpacityTint + 0.5f);
                if (bColor && bOpacity)
                    pOut[x] = qRgb(qRed(pIn[x]) * a / 255, qGreen(pIn[x]) * a / 255, qBlue(pIn[x]) * a / 255);
                else if (bOpacity)
                    pOut[x] = qRgb(a, a, a);
                else if (bColor)
                    pOut[x] = qRgb(qRed(pIn[x]), qGreen(pIn[x]), qBlue(pIn[x]));
                else
                    pOut[x] = qRgba(0, 0, 0, 0);
            }
        }
    }
    else if (m_cHeight.isNull())
        cPlain.fill(Qt::black);

    const float fMaterialAspect = m_pAssets != nullptr ? m_pAssets->GetMaterialAspect(pMaterial->m_nID, -10)
                                                       : float(m_cColor.width()) / float(m_cColor.height());
    // The view is given its texture twice. The first call supplies the aspect before
    // UpdateStraighten brings the band up to date; the straightened picture can only be sampled
    // from that band, so it follows in the second call.
    m_pwPreview->SetTexture(cPlain, QImage(), fMaterialAspect);
    m_pwPreview->UpdateStraighten();
    const CStraightenBand& rBand = m_pwPreview->GetBand();
    // Between 16 and 512 rows: a picture 1024 high gives 512, one 8 high gives 16. The width
    // follows the band's aspect, so 512 rows at aspect 2 make 1024 columns, while aspect 5 would
    // make 2560 and is held at 2048.
    const int nHeight = std::min(512, std::max(cPlain.height(), 16));
    const int nWidth = std::clamp(int(float(nHeight) * rBand.GetAspect()), 1, 2048);
    // The rows are filled in parallel. Each pass writes its own line and only reads the band and
    // the flat picture, and cStraight must not be shared with another QImage meanwhile, or
    // scanLine would detach it.
    QImage cStraight(nWidth, nHeight, QImage::Format_ARGB32);
#pragma omp parallel for schedule(static)
    for (int y = 0; y < nHeight; ++y)
    {
        QRgb* pOut = reinterpret_cast<QRgb*>(cStraight.scanLine(nHeight - 1 - y));
        for (int x = 0; x < nWidth; ++x)
        {
            // Samples at texel centres: with 4 columns the first lies at 0.125. Where the band
            // reaches beyond the texture, the mapped point leaves [0, 1] and SampleImage returns
            // its border colour.
            const EyeVec3 t = rBand.Map(
                EyeVec3((float(x) + 0.5f) / float(nWidth), (float(y) + 0.5f) / float(nHeight), 0.0f));
            pOut[x] = SampleImage(cPlain, t.x, t.y);
        }
    }
    m_pwPreview->m_fWarningTint = pMaterial->m_aMaps[CAssets::eMapOpacity].m_vColor.x;
    m_pwPreview->SetTexture(cPlain, cStraight, fMaterialAspect);

    // The material's other cut-out meshes, while the band is the whole texture.
    std::vector<EyeVec3> vOthers;
    // The band is tested directly as well, because MaterialChanged updates the switch's enabled
    // state only after this call.
    if (m_pShowAllMeshes->isEnabled() && m_pShowAllMeshes->isChecked() && rBand.IsIdentity() &&
        m_pAssets != nullptr)
    {
        // The material's main cut-out and its supplemental ones, from which the loop leaves out
        // the mesh being edited and those without levels. Only level 0 of each is shown.
        std::vector<int32_t> vIds = {pMaterial->m_nCutoutMeshID};
        vIds.insert(vIds.end(), pMaterial->m_vSupplementalCutoutMeshIDs.begin(),
                    pMaterial->m_vSupplementalCutoutMeshIDs.end());
        for (int32_t nId : vIds)
        {
            const SMeshInfo* pInfo = nId == Mesh()->m_nID ? nullptr : m_pAssets->GetMeshInfo(nId);
            if (pInfo == nullptr || pInfo->m_vLods.empty())
                continue;
            const SMeshData& rLevel = pInfo->m_vLods[0];
            // Unrolls the index list into plain corner points, three to a triangle, so shared
            // vertices repeat: a quad of 4 vertices and 6 indices gives 6 points.
            for (uint32_t i : rLevel.m_vIndices)
                if (i < rLevel.m_vVertices.size())
                    vOthers.emplace_back(rLevel.m_vVertices[i].m_vTexCoords.x,
                                         rLevel.m_vVertices[i].m_vTexCoords.y, 0.0f);
        }
    }
    m_pwPreview->SetOtherMeshes(vOthers);
}

// Samples the material's opacity along the band into a grid of nHeight rows, with the painted mask
// taken into account if bMask is set. Without a material or usable opacity the grid stays empty,
// which is how GenerateOutline learns that there is no shape to follow.
void COptimalMeshDialog::BuildAlphaGrid(int nHeight, bool bMask, SCutoutBitGrid& rOut)
{
    rOut.Clear();
    if (CurrentMaterial() == nullptr || !m_bOpacityUsable)
        return;
    // The band read below must reflect the latest handles.
    m_pwPreview->UpdateStraighten();
    const SCutoutBitGrid& rMask = m_pwPreview->GetEdit().m_cMask;
    ::BuildAlphaGrid(m_sOpacity, m_pwPreview->GetBand(), nHeight, bMask ? &rMask : nullptr, rOut);
}

// Collects the outline, mask and form settings, has the cut-out built, and returns the final
// points and indices. It also gives the view the triangulated and the tessellated stage to draw,
// so a call changes what is shown. The double-sided switch plays no part here; SaveButton passes
// it on when it stores the level.
void COptimalMeshDialog::BuildMesh(std::vector<EyeVec3>& vPoints, std::vector<uint32_t>& vIndices)
{
    m_pwPreview->UpdateStraighten();
    SCutoutBuildInput sInput;
    m_pwPreview->GetPoints(sInput.m_vPoints);
    sInput.m_bMirror = m_pMirror->isChecked();
    m_pwPreview->GetMask(sInput.m_cMask);
    // Lent, not copied: m_cAlpha has to stay unchanged until the build returns.
    sInput.m_pAlpha = &m_cAlpha;
    sInput.m_nSnapSlider = m_pSnapThreshold->value();
    sInput.m_nTessellationSlider = m_pTessellation->value();
    sInput.m_bGridTessellation = m_pTesselationStyle->currentIndex() == 1;
    sInput.m_fAspect = m_pwPreview->GetBand().GetAspect();
    SCutoutBuildResult sResult;
    BuildCutoutMesh(sInput, sResult);
    m_pwPreview->SetTriangulatedMesh(sResult.m_vTriangulatedPoints, sResult.m_vTriangulatedIndices);
    m_pwPreview->SetTessellatedMesh(sResult.m_vTessellatedPoints, sResult.m_vTessellatedIndices);
    vPoints = std::move(sResult.m_vPoints);
    vIndices = std::move(sResult.m_vIndices);
}

// Rebuilds the whole mesh for its counts, which makes this the general refresh after an edit and
// not merely a change of text. While the form is being filled it does nothing, since half of the
// settings would still be the old ones.
void COptimalMeshDialog::UpdateMainLabel()
{
    if (m_bLoading)
        return;
    std::vector<EyeVec3> vPoints;
    std::vector<uint32_t> vIndices;
    BuildMesh(vPoints, vIndices);
    // Set ahead of the search for strained triangles and the repaint, so that both work with the
    // level now chosen.
    m_pwPreview->m_nUVWarningLevel = m_pUVWarnings->currentIndex();
    // Three indices make a face: 12 indices are shown as F:4.
    QString strText = QString("V:%1  F:%2").arg(vPoints.size()).arg(vIndices.size() / 3);
    if (m_pwPreview->FindTrianglesNeedingPoints(nullptr))
    {
        strText += "   More points may be needed to represent straightened texture";
        m_pMainLabel->setStyleSheet("color:#DA0;");
    }
    else
        m_pMainLabel->setStyleSheet(QString());
    m_pMainLabel->setText(strText);
    m_pwPreview->update();
}

// Finds the level by comparing the signal's sender with the three buttons. It works only inside a
// slot that a signal has started; without a match it answers 0, the High level.
int COptimalMeshDialog::SenderSlot(QPushButton* const (&apButtons)[3]) const
{
    for (int i = 0; i < 3; ++i)
        if (sender() == apButtons[i])
            return i;
    return 0;
}

// Copies one stored level into the form and the view, replacing the edit in progress without
// asking. The mesh itself is only read for this.
void COptimalMeshDialog::LoadButton()
{
    if (Mesh() == nullptr)
        return;
    const int nSlot = SenderSlot(m_apLoad);
    const SMeshData& rLevel = Mesh()->m_vLods[size_t(nSlot)];
    // Each control set below may emit a change; the flag keeps those from building a mesh out of a
    // mixture of old and new values.
    m_bLoading = true;
    m_pSnapThreshold->setValue(int(rLevel.m_fSnapTolerance * 10000.0f));
    m_pTessellation->setValue(int(rLevel.m_fTessellation * 10000.0f));
    m_pwDoubleSided->setChecked(rLevel.m_bTwoSided);
    SCutoutEdit sEdit;
    // Recovers the editable parts from the stored level: pivot, mask, colours, outline points and
    // anchors. The setters below hand them to the view.
    ReadCutoutEdit(rLevel, sEdit);
    m_pwPreview->SetPivot(sEdit.m_vPivot);
    m_pwPreview->SetMask(sEdit.m_cMask);
    m_pwPreview->SetColors(sEdit.m_vColors);
    m_pwPreview->SetPoints(sEdit.m_vPoints);
    m_pwPreview->SetAnchors(sEdit.m_vAnchors, sEdit.m_vAnchorIds, sEdit.m_vAnchorSides);
    // The handles take effect in MaterialChanged below, which brings the band up to date before
    // sampling anything through it.
    m_pwPreview->GetBand().SetHandles(rLevel.m_afStraighten);
    // A stored angle only brings up this notice; its value is not carried over into the band.
    if (rLevel.m_fAngle != 0.0f || std::isnan(rLevel.m_fAngle))
    {
        QMessageBox cBox(
            QMessageBox::Information, "Angle",
            "<p>This mesh previously used Angle, which has been replaced with the Straighten tool.</p>"
            "<p>See <a style=\"color: #93B479\" href=\"https://grovix.invalid/docs/cutout-editor\">"
            "documentation</a> for more information.</p>",
            QMessageBox::Ok, this);
        cBox.setTextFormat(Qt::RichText);
        cBox.exec();
    }
    // Must be off before the next line, because MaterialChanged returns at once while it is set.
    m_bLoading = false;
    MaterialChanged(0);
    m_pwPreview->ResetView();
    // Last on purpose: setting the sliders and the box above ran IntChanged, which marked the
    // dialog as changed although it now matches the level.
    m_bUnsaved = false;
}

// Stores the current edit as the level of the clicked button and spreads the news to everything
// that uses the mesh. The undo step comes first, while the mesh still has its old contents.
void COptimalMeshDialog::SaveButton()
{
    if (Mesh() == nullptr || m_pAssets == nullptr)
        return;
    const int nSlot = SenderSlot(m_apSave);
    // The saves of one editing session are one step, the mesh as it was when the editor opened; an undo
    // taken while the editor is open ends it, and the next save starts another.
    CTreeDocument* pDocument = ActiveDocumentToMesh();
    // An undo state equal to the remembered one means that this session's step is still the
    // latest, so the document is only marked as modified. Saving High, Med and Low in a row thus
    // costs one undo.
    if (pDocument != nullptr && m_nSessionUndoState != 0 && pDocument->GetUndoState() == m_nSessionUndoState)
        pDocument->m_bModified = true;
    else if (g_pSysApp != nullptr)
    {
        g_pSysApp->AddUndo(m_pAssets, "edit mesh", false);
        // Without a document the state stays 0, so every save then adds a step of its own.
        m_nSessionUndoState = pDocument != nullptr ? pDocument->GetUndoState() : 0;
    }
    std::vector<EyeVec3> vPoints;
    std::vector<uint32_t> vIndices;
    BuildMesh(vPoints, vIndices);
    Mesh()->m_bEmbedded = true;
    Mesh()->m_bFixWinding = false;
    Mesh()->m_bFlipNormals = false;
    // All levels give up their file names, not just the one being saved, because the embedded flag
    // above applies to the mesh as a whole.
    for (SMeshData& rLevel : Mesh()->m_vLods)
        rLevel.m_strFilename.clear();
    // Keeps the slider positions along with the geometry, as fractions, so that LoadButton can
    // restore them: 2500 is stored as 0.25 and comes back as 2500.
    StoreCutoutLevel(m_pwPreview->GetEdit(), vPoints, vIndices, m_pwDoubleSided->isChecked(),
                     float(m_pTessellation->value()) / 10000.0f, float(m_pSnapThreshold->value()) / 10000.0f,
                     Mesh()->m_vLods[size_t(nSlot)]);
    // From here on the steps depend on the stored level: the library processes the mesh and its
    // index maps first, and only then are the generators, the mesh pane and the previews told to
    // use it.
    m_pAssets->LoadMeshFile(*Mesh(), -1);
    m_pAssets->RebuildIndexMaps();
    if (CTreeModel* pModel = m_pAssets->GetTreeModel())
    {
        // The generators that use the mesh, directly or through a material, build it again.
        CAssetMeshPane::InvalidateUsers(*pModel, *m_pAssets, {m_nMeshId});
        pModel->RefreshMeshChoices(true, true);
    }
    if (g_pSysApp != nullptr)
        g_pSysApp->RequestMeshPaneRefresh(1);
    UpdatePreviews();
    m_bUnsaved = false;
}

void COptimalMeshDialog::UpdatePreviews()
{
    if (Mesh() == nullptr)
        return;
    for (int i = 0; i < 3; ++i)
    {
        // After a save the mesh has the same address but different contents, so the preview is
        // emptied before it is given the mesh again.
        m_apSlotPreview[i]->SetMesh(nullptr, false);
        m_apSlotPreview[i]->SetMesh(Mesh(), m_pPaint->isChecked());
        m_apSlotPreview[i]->SetLod(i);
        const SMeshData& rLevel = Mesh()->m_vLods[size_t(i)];
        m_apSlotLabel[i]->setText(
            QString("V:%1  F:%2").arg(rLevel.m_vVertices.size()).arg(rLevel.m_vIndices.size() / 3));
    }
}

void COptimalMeshDialog::StraightenLinear()
{
    m_pwPreview->GetBand().MakeLinear(m_pwPreview->GetMaterialAspect());
    m_pStraighten->animateClick(100);
    m_bUnsaved = true;
    // The band has changed, so the straightened picture, the opacity grid and the mesh are all
    // made anew.
    MaterialChanged(0);
}

void COptimalMeshDialog::StraghtenReset()
{
    m_pwPreview->GetBand().Reset();
    m_pStraighten->animateClick(100);
    m_bUnsaved = true;
    // With the band back on the whole texture, this also makes "Show all meshes" available again.
    MaterialChanged(0);
}

void COptimalMeshDialog::GenerateSlices()
{
    GenerateOutline(false, false);
}

void COptimalMeshDialog::GenerateSlicesCenter()
{
    GenerateOutline(false, true);
}

void COptimalMeshDialog::GenerateAdaptive()
{
    GenerateOutline(true, false);
}

void COptimalMeshDialog::GenerateAdaptiveCenter()
{
    GenerateOutline(true, true);
}

// Replaces the outline by one generated from the opacity and the painted mask. Without usable
// opacity it returns early and keeps the points already there.
void COptimalMeshDialog::GenerateOutline(bool bAdaptive, bool bCentre)
{
    // The generated outline describes the whole shape, so mirroring it on top would double it.
    // setChecked emits no click, and the rebuild waits for the label update at the end.
    m_pMirror->setChecked(false);
    const int nCount = CutoutPointCount(m_pGenerateVertices->value());
    SCutoutBitGrid cCoarse, cFine;
    // The generator gets two masked samplings of the same shape, 128 and 512 rows high, along with
    // the unmasked grid in m_cAlpha. Both must be taken before the mask is reset below.
    BuildAlphaGrid(128, true, cCoarse);
    if (cCoarse.IsEmpty())
        return;
    BuildAlphaGrid(512, true, cFine);
    bool bPivot = false;
    EyeVec3 vPivot;
    std::vector<EyeVec3> vOutline;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    GenerateCutoutOutline(bAdaptive, bCentre, nCount, cCoarse, cFine, m_cAlpha, bPivot, vPivot, vOutline);
    // Override cursors are stacked, so each one set needs exactly one restore; a return added
    // between the two calls would leave the wait cursor on.
    QApplication::restoreOverrideCursor();
    // The pivot moves only if the generator supplies one; otherwise the present one stays.
    if (bPivot)
        m_pwPreview->SetPivot(vPivot);
    m_pwPreview->SetPoints(vOutline);
    // The mask has already shaped the grids and thereby the outline, so it is cleared and not
    // applied a second time by the build in UpdateMainLabel.
    m_pwPreview->ResetMask();
    UpdateMainLabel();
    m_bUnsaved = true;
}

// Closing ---------------------------------------------------------------------------------------------

bool COptimalMeshDialog::ConfirmClose()
{
    // The question appears only when there is something to lose. Any answer other than Yes,
    // including closing the box, keeps the editor open.
    if (m_bUnsaved &&
        QMessageBox::question(
            this, "Unsaved Changes",
            "Changes have not been assigned to High, Med, or Low slots.\n\nDiscard unsaved changes?",
            QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return false;
    // The user has given up the edits, so a further call does not ask again.
    m_bUnsaved = false;
    return true;
}

// Closes with an accepted result but stores nothing: the edit reaches the mesh only through the
// Save buttons, and ConfirmClose asks about the rest.
void COptimalMeshDialog::Done()
{
    if (ConfirmClose())
        accept();
}

// Handles keys for the dialog and the view before they do. Space and Tab step through the tools of
// the active group, Escape closes after the unsaved check, and everything else goes to the base
// class.
bool COptimalMeshDialog::eventFilter(QObject* pObject, QEvent* pEvent)
{
    if ((pObject == this || pObject == m_pwPreview) && pEvent->type() == QEvent::KeyPress)
    {
        auto* pKey = static_cast<QKeyEvent*>(pEvent);
        if (pKey->key() == Qt::Key_Space || pKey->key() == Qt::Key_Tab)
        {
            // Points cycle Add, Select, Remove and back to Add; mask and anchor tools swap within
            // their pair. Band and Paint have no partner, so pNext stays null and the key does
            // nothing.
            QToolButton* pNext = nullptr;
            if (m_pAddPoints->isChecked())
                pNext = m_pSelectMove;
            else if (m_pSelectMove->isChecked())
                pNext = m_pRemovePoints;
            else if (m_pRemovePoints->isChecked())
                pNext = m_pAddPoints;
            else if (m_pAddMask->isChecked())
                pNext = m_pRemoveMask;
            else if (m_pRemoveMask->isChecked())
                pNext = m_pAddMask;
            else if (m_pAddAnchors->isChecked())
                pNext = m_pRemoveAnchors;
            else if (m_pRemoveAnchors->isChecked())
                pNext = m_pAddAnchors;
            if (pNext != nullptr)
                pNext->animateClick(100);
            // Taken even when no tool changes, so that Tab does not move the focus out of the
            // view.
            return true;
        }
        if (pKey->key() == Qt::Key_Escape)
        {
            if (ConfirmClose())
                reject();
            // Taken also when the user declines, otherwise the dialog's own handling of Escape
            // would close it all the same.
            return true;
        }
    }
    return CClickAwayDialog::eventFilter(pObject, pEvent);
}
