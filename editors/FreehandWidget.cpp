/*
 * Builds the freehand editing pane, a column of tool buttons beside a stack of option pages, and
 * keeps it in step with the edit tools of the current tree window. The edit tools hold the
 * settings: UpdateGUI reads them into the controls, and SaveGUI and the smaller slots write them
 * back. A tool button goes through ChangePane, which switches page and tool together, while
 * SyncToolPane follows a tool chosen elsewhere. Filling a control can emit the same signals as a
 * user's edit, so m_bUpdating is raised meanwhile and the writing slots return early. Edits to a
 * node's click placements or control points record an undo step first.
 */
#include "editors/FreehandWidget.h"
#include "editors/FreehandPaintWidget.h"
#include "eye/EyeProperty.h"
#include "eye/EyeSysApp.h"
#include "model/graph/Generator.h"
#include "model/graph/Node.h"
#include "model/graph/NodeHandData.h"
#include "model/tree/TreeModel.h"
#include "render/EditTools.h"
#include "render/TreeWindow.h"
#include "widgets/DragSpinBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QStackedWidget>
#include <QTextBrowser>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <cmath>
#include <set>

namespace
{
// Shared by the bend and vertex pages, which both show it when the edit tools have no active node.
const char* const c_szSelectNode = "Pleaes select a node";
// Property path that RefitNode looks up on the node. A node without this property gets no control
// point changes from the buttons.
const char* const c_szCurveFitScalar = "Hand Drawn:Resample:Curve fit scalar";

// Falls back to the current directory while there is no application object, so the pane can still
// be built; icon paths then start at "./../app_data".
QString FreehandApplicationFolder()
{
    return QString::fromStdString(g_pSysApp != nullptr ? g_pSysApp->GetApplicationFolder()
                                                       : std::string("."));
}

// The label belongs to its Qt parent. Word wrap lets long messages grow downwards instead of
// forcing the pane wider.
QLabel* WrappedLabel(const QString& strText, QWidget* pParent, const char* szName = nullptr)
{
    auto* pLabel = new QLabel(strText, pParent);
    pLabel->setAlignment(Qt::AlignCenter);
    pLabel->setWordWrap(true);
    if (szName != nullptr)
        pLabel->setObjectName(szName);
    return pLabel;
}

QPushButton* Button(const QString& strText, QWidget* pParent, const char* szName)
{
    auto* pButton = new QPushButton(strText, pParent);
    pButton->setObjectName(szName);
    // Inside a dialog an auto-default button would answer the Enter key, so typing a value and
    // pressing Enter could trigger a clear or convert action.
    pButton->setAutoDefault(false);
    return pButton;
}

// "Auto" / "Change ID" followed by the list IDs 1 to 10.
QComboBox* ClickIdCombo(const QString& strFirst, QWidget* pParent, const char* szName)
{
    auto* pCombo = new QComboBox(pParent);
    pCombo->setObjectName(szName);
    // The extra first entry takes index 0, which makes each later index equal to its ID: index 3
    // is ID 3. ChangeClick and ChangeNextClick use the index as the ID without converting it.
    pCombo->addItem(strFirst);
    for (int i = 1; i <= 10; ++i)
        pCombo->addItem(QString::number(i));
    return pCombo;
}

// Does nothing without an application object, so the slots can call it unconditionally.
void Redraw()
{
    if (g_pSysApp != nullptr)
        g_pSysApp->RequestRedraw();
}

// The edit node's click placements, null without any list.
std::vector<SClickSpot>* ClickSpots(CNode* pNode)
{
    // Points at the node's own vector, not a copy, so whatever is written through it changes the
    // node. The pointer must not be kept beyond the life of the node's freehand data.
    return pNode != nullptr && pNode->m_pFreeHand != nullptr ? &pNode->m_pFreeHand->m_vClickSpots : nullptr;
}

// Callers record the step before they touch the node. A null node or a missing application object
// is skipped, and the edit itself still goes ahead.
void RecordNodeUndo(CNode* pNode, const char* szAction)
{
    if (g_pSysApp != nullptr && pNode != nullptr)
        g_pSysApp->AddUndo(pNode, szAction, false);
}
} // namespace

// The pages are built before the signals are connected, because the connections need the control
// pointers which the Build methods fill in. It also means that filling the combo boxes here cannot
// reach the saving slots.
CFreehandWidget::CFreehandWidget(QWidget* pParent) : QWidget(pParent)
{
    setObjectName("Freehand");
    resize(553, 440);
    auto* pOuter = new QHBoxLayout(this);
    pOuter->setSpacing(4);
    pOuter->setContentsMargins(4, 4, 4, 4);

    // The tool buttons, in their three groups.
    auto* pTools = new QVBoxLayout();
    pTools->setSpacing(4);
    const QString strIcons = FreehandApplicationFolder() + "/../app_data/Property Bar/";
    auto AddGroupLabel = [&](const char* szText, const char* szName)
    {
        auto* pLabel = new QLabel(szText, this);
        pLabel->setObjectName(szName);
        QFont cFont = pLabel->font();
        cFont.setBold(false);
        pLabel->setFont(cFont);
        pTools->addWidget(pLabel);
    };
    auto AddTool = [&](const char* szText, const char* szName, const char* szIcon)
    {
        auto* pButton = new QToolButton(this);
        pButton->setObjectName(szName);
        pButton->setText(szText);
        pButton->setIcon(QIcon(strIcons + szIcon));
        pButton->setCheckable(true);
        // Exclusivity works among buttons with the same parent. All the tools are children of this
        // widget, so one choice spans the three labelled groups.
        pButton->setAutoExclusive(true);
        pButton->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        pButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        pTools->addWidget(pButton);
        // clicked comes from a user's press and not from setChecked, so SyncToolPane can check a
        // button without running ChangePane again.
        connect(pButton, &QToolButton::clicked, this, &CFreehandWidget::ChangePane);
        return pButton;
    };
    AddGroupLabel("Edit", "label_7");
    m_pBend = AddTool("Bend", "m_pBend", "bend_brush_icon.png");
    m_pPaintDisplacement = AddTool("Displacement", "m_pPaintDisplacement", "displacement_brush_icon.png");
    AddGroupLabel("Create", "label_8");
    m_pHandDraw = AddTool("Hand Draw", "m_pHandDraw", "hand_draw_icon.png");
    m_pClickPlacement = AddTool("Click Place", "m_pClickPlacement", "click_place_icon.png");
    AddGroupLabel("Vertex", "label_5");
    m_pVertexEdit = AddTool("Edit", "m_pVertexEdit", "vertex_brush_icon.png");
    m_pPaintVertices = AddTool("Features", "m_pPaintVertices", "vertex_edit_icon.png");
    m_pPaintVertexColors = AddTool("Colors", "m_pPaintVertexColors", "vertexcolor_brush_icon.png");
    pTools->addStretch(1);
    pOuter->addLayout(pTools);

    auto* pRight = new QVBoxLayout();
    m_pwModeMessage = WrappedLabel("Mode Message", this, "m_pwModeMessage");
    // Stays hidden until UpdateGUI finds growth turned on and shows it in place of the pages.
    m_pwModeMessage->hide();
    pRight->addWidget(m_pwModeMessage);
    // Must exist before the pages are built, since each Build method uses it as the parent of its
    // page.
    m_pStack = new QStackedWidget(this);
    m_pStack->setObjectName("m_pStack");
    m_pStack->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // The order of these addWidget calls gives the pages their stack indices, and the ePage
    // constants must match it. The three paint pages come first because ChangePane also passes
    // their index on as the paint layer.
    m_pStack->addWidget(BuildPaintPage(m_pPaintWidget, "PaintDisplacement", "m_pPaintWidget", false));
    m_pStack->addWidget(BuildPaintPage(m_pPaintWidget_2, "PaintVertices", "m_pPaintWidget_2", false));
    m_pStack->addWidget(BuildPaintPage(m_pPaintWidget_3, "PaintVertexColors", "m_pPaintWidget_3", true));
    m_pStack->addWidget(BuildBendPage());
    m_pStack->addWidget(BuildHandDrawPage());
    m_pStack->addWidget(BuildVertexPage());
    m_pStack->addWidget(BuildClickPage());
    pRight->addWidget(m_pStack, 1);
    pOuter->addLayout(pRight, 1);

    // Only sets the starting look. No clicked signal follows, so the edit tools keep their own
    // tool until a button is pressed or SyncToolPane runs.
    m_pPaintDisplacement->setChecked(true);
    m_pStack->setCurrentIndex(ePagePaintDisplacement);

    // All these controls share one slot, and SaveGUI writes the whole set each time, whichever
    // control changed.
    for (QSlider* pSlider : {m_pwBendBrushSize, m_pwBendBrushCurvature})
        connect(pSlider, &QSlider::valueChanged, this, qOverload<int>(&CFreehandWidget::SaveGUI));
    for (QComboBox* pCombo : {m_pwVertexFalloffCurve, m_pwVertexSkin})
        connect(pCombo, qOverload<int>(&QComboBox::currentIndexChanged), this,
                qOverload<int>(&CFreehandWidget::SaveGUI));
    connect(m_pwVertexFalloffDistance, qOverload<double>(&QDoubleSpinBox::valueChanged), this,
            qOverload<double>(&CFreehandWidget::SaveGUI));
    // Uses clicked, which setChecked in UpdateGUI does not emit. The lambda drops the checked
    // argument, since SaveGUI reads the box itself.
    connect(m_pwVertexSoftSelection, &QCheckBox::clicked, this, [this] { SaveGUI(); });
    connect(m_pwBendClear, &QPushButton::clicked, this, &CFreehandWidget::BendClear);
    connect(m_pwBendIndexLeft, &QPushButton::clicked, this, &CFreehandWidget::BendIndexLeft);
    connect(m_pwBendIndexRight, &QPushButton::clicked, this, &CFreehandWidget::BendIndexRight);
    // Uses toggled, which setChecked does emit, so BendGizmo depends on the m_bUpdating test to
    // ignore refreshes.
    connect(m_pwBendGizmo, &QCheckBox::toggled, this, &CFreehandWidget::BendGizmo);
    connect(m_pwVertexClearSelected, &QPushButton::clicked, this, &CFreehandWidget::VertexClearSelected);
    connect(m_pwVertexClearAll, &QPushButton::clicked, this, &CFreehandWidget::VertexClearAll);
    connect(m_pwClearClicks, &QPushButton::clicked, this, &CFreehandWidget::ClearClicks);
    connect(m_pwRemoveClick, &QPushButton::clicked, this, &CFreehandWidget::RemoveClick);
    connect(m_pwSelectecClickID, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &CFreehandWidget::ChangeClick);
    connect(m_pwNextClickID, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &CFreehandWidget::ChangeNextClick);
    connect(m_pwClickList, &QListWidget::itemSelectionChanged, this,
            &CFreehandWidget::UpdateClickListOptions);
    connect(m_pwConvertButton, &QPushButton::clicked, this, &CFreehandWidget::ConvertToHandDrawn);
    connect(m_pwConvertGeneratorButton, &QPushButton::clicked, this,
            &CFreehandWidget::ConvertGeneratorToHandDrawn);
    connect(m_pwMoreControlPoints, &QPushButton::clicked, this, &CFreehandWidget::MoreControlPoints);
    connect(m_pwFewerControlPoints, &QPushButton::clicked, this, &CFreehandWidget::FewerControlPoints);
    connect(m_pwRedistributeControlPoints, &QPushButton::clicked, this,
            &CFreehandWidget::RedistributeControlPoints);
}

// Makes one of the three paint pages and hands the new panel back through rpPanel, so the same
// code fills three different members. Only the colour page gets the extra message label, which
// UpdateGUI fills with the edit tools' vertex colour message.
QWidget* CFreehandWidget::BuildPaintPage(CFreehandPaintWidget*& rpPanel, const char* szPage,
                                         const char* szPanel, bool bColor)
{
    auto* pPage = new QWidget(m_pStack);
    pPage->setObjectName(szPage);
    auto* pLayout = new QVBoxLayout(pPage);
    pLayout->setSpacing(4);
    pLayout->setContentsMargins(4, 4, 4, 4);
    rpPanel = new CFreehandPaintWidget(pPage);
    rpPanel->setObjectName(szPanel);
    rpPanel->SetColorMode(bColor);
    pLayout->addWidget(rpPanel, 1);
    if (bColor)
    {
        m_pwVertexColorMessage = WrappedLabel(QString(), pPage, "m_pwVertexColorMessage");
        pLayout->addWidget(m_pwVertexColorMessage);
    }
    return pPage;
}

// Lays out the bend controls and their labels. The labels are kept as members too, because
// UpdateGUI greys them out together with the controls when the node cannot be bent.
QWidget* CFreehandWidget::BuildBendPage()
{
    auto* pPage = new QWidget(m_pStack);
    pPage->setObjectName("Bend");
    auto* pLayout = new QVBoxLayout(pPage);
    auto* pGrid = new QGridLayout();
    auto Slider = [&](const char* szName)
    {
        auto* pSlider = new QSlider(Qt::Horizontal, pPage);
        pSlider->setObjectName(szName);
        // The sliders stand for fractions from 0 to 1 in 999 steps. UpdateGUI and SaveGUI scale by
        // maximum(), so the range can change here without touching them, as long as it starts at 0
        // and the maximum is not 0.
        pSlider->setRange(0, 999);
        pSlider->setPageStep(100);
        return pSlider;
    };
    m_pwBendSizeLabel = new QLabel("Brush size", pPage);
    m_pwBendSizeLabel->setObjectName("m_pwBendSizeLabel");
    m_pwBendBrushSize = Slider("m_pwBendBrushSize");
    m_pwBendCurvatureLabel = new QLabel("Brush curvature", pPage);
    m_pwBendCurvatureLabel->setObjectName("m_pwBendCurvatureLabel");
    m_pwBendBrushCurvature = Slider("m_pwBendBrushCurvature");
    m_pwBendRotateLabel = new QLabel("Rotate gizmo", pPage);
    m_pwBendRotateLabel->setObjectName("m_pwBendRotateLabel");
    m_pwBendGizmo = new QCheckBox(pPage);
    m_pwBendGizmo->setObjectName("m_pwBendGizmo");
    pGrid->addWidget(m_pwBendSizeLabel, 0, 0);
    pGrid->addWidget(m_pwBendBrushSize, 0, 1);
    pGrid->addWidget(m_pwBendCurvatureLabel, 1, 0);
    pGrid->addWidget(m_pwBendBrushCurvature, 1, 1);
    pGrid->addWidget(m_pwBendRotateLabel, 2, 0);
    pGrid->addWidget(m_pwBendGizmo, 2, 1);
    pLayout->addLayout(pGrid);

    auto* pIndexRow = new QHBoxLayout();
    m_pwBendIndexLeft = Button("<", pPage, "m_pwBendIndexLeft");
    m_pwBendIndexLeft->setMaximumWidth(30);
    // Placeholder text until UpdateGUI asks the edit tools for the real wording.
    m_pwBendIndexLabel = new QLabel("Bend: 1 of 1", pPage);
    m_pwBendIndexLabel->setObjectName("m_pwBendIndexLabel");
    m_pwBendIndexLabel->setAlignment(Qt::AlignCenter);
    m_pwBendIndexRight = Button(">", pPage, "m_pwBendIndexRight");
    m_pwBendIndexRight->setMaximumWidth(30);
    m_pwBendClear = Button("Clear", pPage, "m_pwBendClear");
    pIndexRow->addWidget(m_pwBendIndexLeft);
    pIndexRow->addWidget(m_pwBendIndexLabel, 1);
    pIndexRow->addWidget(m_pwBendIndexRight);
    pIndexRow->addWidget(m_pwBendClear);
    pLayout->addLayout(pIndexRow);
    m_pwBendMessage = WrappedLabel(QString(), pPage, "m_pwBendMessage");
    pLayout->addWidget(m_pwBendMessage);
    pLayout->addStretch(1);
    return pPage;
}

// Holds instructions and action buttons but no stored settings, so SaveGUI has nothing to read
// from this page; UpdateGUI only enables or disables its buttons.
QWidget* CFreehandWidget::BuildHandDrawPage()
{
    auto* pPage = new QWidget(m_pStack);
    pPage->setObjectName("HandDraw");
    auto* pLayout = new QVBoxLayout(pPage);

    auto* pNew = new QGroupBox("New branches", pPage);
    auto* pNewLayout = new QVBoxLayout(pNew);
    for (const char* szText :
         {"Step 1: Hold \"Space\" and click in the scene to start a new branch",
          "Step 2: Hold \"Space\" then click+drag the diamond at the end to trace out the "
          "branch's shape."})
    {
        auto* pLabel = new QLabel(szText, pNew);
        pLabel->setWordWrap(true);
        pNewLayout->addWidget(pLabel);
    }
    pLayout->addWidget(pNew);

    auto* pConversion = new QGroupBox("Conversion", pPage);
    auto* pConversionLayout = new QVBoxLayout(pConversion);
    pConversionLayout->setSpacing(5);
    m_pwConvertButton = Button("Convert to hand drawn", pConversion, "m_pwConvertButton");
    m_pwConvertGeneratorButton =
        Button("Convert generator to hand drawn", pConversion, "m_pwConvertGeneratorButton");
    pConversionLayout->addWidget(m_pwConvertButton);
    pConversionLayout->addWidget(m_pwConvertGeneratorButton);
    pLayout->addWidget(pConversion);

    auto* pPoints = new QGroupBox("Control points", pPage);
    auto* pPointsLayout = new QHBoxLayout(pPoints);
    pPointsLayout->setSpacing(5);
    m_pwMoreControlPoints = Button("More", pPoints, "m_pwMoreControlPoints");
    m_pwFewerControlPoints = Button("Fewer", pPoints, "m_pwFewerControlPoints");
    m_pwRedistributeControlPoints = Button("Redistribute", pPoints, "m_pwRedistributeControlPoints");
    for (QPushButton* pButton :
         {m_pwMoreControlPoints, m_pwFewerControlPoints, m_pwRedistributeControlPoints})
        pPointsLayout->addWidget(pButton);
    pLayout->addWidget(pPoints);
    pLayout->addStretch(1);
    return pPage;
}

// Builds the soft selection row, the mesh choice with its clear buttons, and the report on the
// selected vertex. The mesh combo box starts empty, because its entries depend on the node and are
// filled in by UpdateGUI.
QWidget* CFreehandWidget::BuildVertexPage()
{
    auto* pPage = new QWidget(m_pStack);
    pPage->setObjectName("VertexEdit");
    auto* pLayout = new QVBoxLayout(pPage);

    auto* pSoftRow = new QHBoxLayout();
    m_pwVertexSoftSelection = new QCheckBox("Soft-Selection", pPage);
    m_pwVertexSoftSelection->setObjectName("m_pwVertexSoftSelection");
    m_pwVertexFalloffDistance = new CDoubleSpinBox(pPage);
    m_pwVertexFalloffDistance->setObjectName("m_pwVertexFalloffDistance");
    // Four decimals are set before the range, since a QDoubleSpinBox rounds its limits and values
    // to the current precision. A distance of 0.12345 is therefore shown with four decimals, and
    // the next SaveGUI stores that rounded number.
    m_pwVertexFalloffDistance->setDecimals(4);
    m_pwVertexFalloffDistance->setRange(0.0, 100000.0);
    m_pwVertexFalloffDistance->setSingleStep(0.01);
    // The step follows the size of the value, one power of ten below it: at 250 one step is 10, at
    // 1100 it is 100. That keeps the wide range usable for small and large distances alike.
    m_pwVertexFalloffDistance->setStepType(QAbstractSpinBox::AdaptiveDecimalStepType);
    m_pwVertexFalloffCurve = new QComboBox(pPage);
    m_pwVertexFalloffCurve->setObjectName("m_pwVertexFalloffCurve");
    // The index is passed to and from the edit tools as the curve number, so the entries must keep
    // the order of those numbers. Inserting one in the middle would change the meaning of the ones
    // after it.
    m_pwVertexFalloffCurve->addItems({"S-Curve", "Linear", "Sharp", "Round", "Constant"});
    pSoftRow->addWidget(m_pwVertexSoftSelection);
    pSoftRow->addWidget(m_pwVertexFalloffDistance, 1);
    pSoftRow->addWidget(m_pwVertexFalloffCurve);
    pLayout->addLayout(pSoftRow);

    auto* pSkinRow = new QHBoxLayout();
    m_pwVertexSkin = new QComboBox(pPage);
    m_pwVertexSkin->setObjectName("m_pwVertexSkin");
    m_pwVertexClearSelected = Button("Clear selected", pPage, "m_pwVertexClearSelected");
    m_pwVertexClearAll = Button("Clear all", pPage, "m_pwVertexClearAll");
    pSkinRow->addWidget(m_pwVertexSkin, 1);
    pSkinRow->addWidget(m_pwVertexClearSelected);
    pSkinRow->addWidget(m_pwVertexClearAll);
    pLayout->addLayout(pSkinRow);

    m_pwVertexEditMessage = WrappedLabel(QString(), pPage, "m_pwVertexEditMessage");
    pLayout->addWidget(m_pwVertexEditMessage);
    m_pwVertexSelectedGroup = new QGroupBox("Selected vertex", pPage);
    m_pwVertexSelectedGroup->setObjectName("m_pwVertexSelectedGroup");
    auto* pGroupLayout = new QVBoxLayout(m_pwVertexSelectedGroup);
    m_pwVertexReport = new QTextBrowser(m_pwVertexSelectedGroup);
    m_pwVertexReport->setObjectName("m_pwVertexReport");
    pGroupLayout->addWidget(m_pwVertexReport);
    pLayout->addWidget(m_pwVertexSelectedGroup, 1);
    return pPage;
}

// Builds the list of the active node's placements, the ID for the next placement, and the actions
// on the selected rows. Row n of the list stands for entry n of the node's vector, a link
// RefreshClickList sets up and IsClickRowSelected relies on.
QWidget* CFreehandWidget::BuildClickPage()
{
    auto* pPage = new QWidget(m_pStack);
    pPage->setObjectName("ClickPlacement");
    auto* pLayout = new QVBoxLayout(pPage);
    auto* pNextRow = new QHBoxLayout();
    auto* pNextLabel =
        new QLabel("Hold \"Space\" and click on an object to manually place a child with ID", pPage);
    pNextLabel->setWordWrap(true);
    m_pwNextClickID = ClickIdCombo("Auto", pPage, "m_pwNextClickID");
    pNextRow->addWidget(pNextLabel, 1);
    pNextRow->addWidget(m_pwNextClickID);
    pLayout->addLayout(pNextRow);
    pLayout->addWidget(new QLabel("Selected node's click placements:", pPage));
    m_pwClickList = new QListWidget(pPage);
    m_pwClickList->setObjectName("m_pwClickList");
    // Several rows may be selected, so removing and changing the ID work on a whole set at once
    // and make a single undo step.
    m_pwClickList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    pLayout->addWidget(m_pwClickList, 1);
    auto* pRow = new QHBoxLayout();
    pRow->addWidget(new QLabel("Selected:", pPage));
    m_pwRemoveClick = Button("Remove", pPage, "m_pwRemoveClick");
    m_pwSelectecClickID = ClickIdCombo("Change ID", pPage, "m_pwSelectecClickID");
    m_pwClearClicks = Button("Clear all", pPage, "m_pwClearClicks");
    pRow->addWidget(m_pwRemoveClick);
    pRow->addWidget(m_pwSelectecClickID);
    pRow->addWidget(m_pwClearClicks);
    pLayout->addLayout(pRow);
    return pPage;
}

// Returns the active node and sets rpTools in every case. Callers can thus tell a missing tree
// window, where both are null, from edit tools that have no active node.
CNode* CFreehandWidget::EditNode(CEditTools*& rpTools) const
{
    rpTools = FreehandEditTools();
    return rpTools != nullptr ? rpTools->GetActiveNode() : nullptr;
}

// Finds the page from the button that sent the signal, so it has to run as a slot. The
// displacement button has no test of its own and is covered by the starting value of nPage.
void CFreehandWidget::ChangePane()
{
    QObject* pSender = sender();
    int nPage = ePagePaintDisplacement;
    if (pSender == m_pClickPlacement)
        nPage = ePageClickPlacement;
    else if (pSender == m_pVertexEdit)
        nPage = ePageVertexEdit;
    else if (pSender == m_pHandDraw)
        nPage = ePageHandDraw;
    else if (pSender == m_pBend)
        nPage = ePageBend;
    else if (pSender == m_pPaintVertexColors)
        nPage = ePagePaintVertexColors;
    else if (pSender == m_pPaintVertices)
        nPage = ePagePaintVertices;
    // Switched before the edit tools are looked up, so the pages can be browsed even when there
    // are none.
    m_pStack->setCurrentIndex(nPage);

    CEditTools* pTools = FreehandEditTools();
    if (pTools == nullptr || m_bUpdating)
        return;
    switch (nPage)
    {
    case ePageBend:
        pTools->SetFreehandTool(CEditTools::eBend);
        break;
    case ePageHandDraw:
        pTools->SetFreehandTool(CEditTools::eHandDraw);
        break;
    case ePageVertexEdit:
        pTools->SetFreehandTool(CEditTools::eVertex);
        break;
    case ePageClickPlacement:
        pTools->SetFreehandTool(CEditTools::eClickPlace);
        break;
    default:
        pTools->SetFreehandTool(CEditTools::ePaint);
        // The page index doubles as the layer number for the three paint pages. These pages must
        // therefore stay at the stack positions that equal the edit tools' layer values.
        pTools->SetPaintLayer(uint32_t(nPage));
        break;
    }
    // The new tool may need other texts and enabled states, so the page is refreshed after the
    // edit tools have changed and not before.
    UpdateGUI();
    Redraw();
}

// The reverse of ChangePane: takes the tool and paint layer from the edit tools and shows the
// matching button and page without writing anything back.
void CFreehandWidget::SyncToolPane()
{
    CEditTools* pTools = FreehandEditTools();
    if (pTools == nullptr)
        return;
    m_bUpdating = true;
    QToolButton* apButtons[] = {m_pBend,       m_pPaintDisplacement, m_pHandDraw,         m_pClickPlacement,
                                m_pVertexEdit, m_pPaintVertices,     m_pPaintVertexColors};
    // Auto-exclusive buttons keep one checked: lift the exclusivity while all are cleared.
    for (QToolButton* pButton : apButtons)
    {
        pButton->setAutoExclusive(false);
        pButton->setChecked(false);
    }
    // Stays null for a tool or paint layer that has no button here. In that case no button is
    // checked and the visible page stays as it was.
    QToolButton* pChosen = nullptr;
    int nPage = -1;
    switch (pTools->GetFreehandTool())
    {
    case CEditTools::eBend:
        pChosen = m_pBend, nPage = ePageBend;
        break;
    case CEditTools::ePaint:
        if (pTools->GetPaintLayer() == CEditTools::eLayerDisplacement)
            pChosen = m_pPaintDisplacement, nPage = ePagePaintDisplacement;
        else if (pTools->GetPaintLayer() == CEditTools::eLayerFeatures)
            pChosen = m_pPaintVertices, nPage = ePagePaintVertices;
        else if (pTools->GetPaintLayer() == CEditTools::eLayerColors)
            pChosen = m_pPaintVertexColors, nPage = ePagePaintVertexColors;
        break;
    case CEditTools::eVertex:
        pChosen = m_pVertexEdit, nPage = ePageVertexEdit;
        break;
    case CEditTools::eHandDraw:
        pChosen = m_pHandDraw, nPage = ePageHandDraw;
        break;
    case CEditTools::eClickPlace:
        pChosen = m_pClickPlacement, nPage = ePageClickPlacement;
        break;
    default:
        break;
    }
    if (pChosen != nullptr)
    {
        pChosen->setChecked(true);
        m_pStack->setCurrentIndex(nPage);
    }
    // Restored only after the chosen button is checked, so that later clicks again release the
    // previous button.
    for (QToolButton* pButton : apButtons)
        pButton->setAutoExclusive(true);
    // Lowered before the refresh, which raises the flag itself and restores it on leaving.
    m_bUpdating = false;
    UpdateGUI();
}

// Copies the state of the edit tools and the active node into every page, visible or not. It
// changes neither of them, and without a tree window or edit tools it leaves the pane as it is.
void CFreehandWidget::UpdateGUI()
{
    CTreeWindow* pWindow = FreehandTreeWindow();
    CEditTools* pTools = FreehandEditTools();
    if (pWindow == nullptr || pTools == nullptr)
        return;
    // Growth and freehand editing exclude each other here, so the pages give way to a message and
    // nothing else is refreshed. The next call with growth off shows them again and goes on to
    // fill them.
    if (pWindow->m_cTreeModel.m_sTimelineData.m_bGrowth)
    {
        m_pStack->setEnabled(false);
        m_pStack->hide();
        m_pwModeMessage->setText("Disable growth to use freehand editing.");
        m_pwModeMessage->show();
        return;
    }
    m_pStack->setEnabled(true);
    m_pStack->show();
    m_pwModeMessage->hide();

    // The earlier value is put back at the end instead of false. A nested refresh, such as
    // RefreshClickList further down, would otherwise lower the flag while the rest is still being
    // filled.
    const bool bWasUpdating = m_bUpdating;
    m_bUpdating = true;
    for (CFreehandPaintWidget* pPanel : {m_pPaintWidget, m_pPaintWidget_2, m_pPaintWidget_3})
        pPanel->UpdateGUI();
    CNode* pNode = pTools->GetActiveNode();

    // Bend page.
    m_pwBendBrushSize->setValue(
        int(std::trunc(float(m_pwBendBrushSize->maximum()) * pTools->GetBendSize() + 0.5f)));
    m_pwBendBrushCurvature->setValue(
        int(std::trunc(float(m_pwBendBrushCurvature->maximum()) * pTools->GetBendCurvature() + 0.5f)));
    m_pwBendGizmo->setChecked(CEditTools::IsRotateGizmoShown());
    m_pwBendIndexLabel->setText(QString::fromStdString(pTools->GetBendIndexText()));
    const bool bCanBend = pNode != nullptr && pNode->SupportsBends();
    m_pwBendMessage->setText(bCanBend           ? "Tip: Hold down Ctrl to make the tool follow the pointer."
                             : pNode != nullptr ? "The selected node cannot be bent with this tool."
                                                : c_szSelectNode);
    // The element type is spelled out because the list mixes sliders, labels, buttons and a check
    // box, from which no common type can be deduced.
    for (QWidget* pWidget : std::initializer_list<QWidget*>{
             m_pwBendBrushSize, m_pwBendSizeLabel, m_pwBendBrushCurvature, m_pwBendCurvatureLabel,
             m_pwBendGizmo, m_pwBendRotateLabel, m_pwBendIndexLeft, m_pwBendIndexRight, m_pwBendIndexLabel,
             m_pwBendClear})
        pWidget->setEnabled(bCanBend);

    // Vertex page.
    m_pwVertexFalloffDistance->setValue(double(pTools->GetVertexFalloffDistance()));
    m_pwVertexFalloffCurve->setCurrentIndex(int(pTools->GetVertexFalloffCurve()));
    m_pwVertexSoftSelection->setChecked(pTools->GetSoftSelection());
    m_pwVertexSelectedGroup->setTitle(QString::fromStdString(pTools->GetVertexSelectionTitle()));
    m_pwVertexReport->setText(QString::fromStdString(pTools->GetVertexReport()));
    // The meshes belong to the active node's state, so the list is rebuilt on each refresh.
    // Clearing and refilling changes the current index, and without m_bUpdating SaveGUI would
    // store a passing index as the chosen mesh.
    m_pwVertexSkin->clear();
    for (int32_t i = 0; i < pTools->GetVertexMeshCount(); ++i)
        m_pwVertexSkin->addItem(QString::fromStdString(pTools->GetVertexMeshName(i)));
    // Set after the entries exist, since an index beyond the current count would not select the
    // intended mesh.
    m_pwVertexSkin->setCurrentIndex(pTools->GetVertexMesh());
    const bool bCanEdit = pNode != nullptr && pNode->SupportsVertexEdits();
    m_pwVertexEditMessage->setVisible(!bCanEdit);
    m_pwVertexEditMessage->setText(pNode != nullptr ? "Vertex editing is not available for the selected node."
                                                    : c_szSelectNode);
    for (QWidget* pWidget : std::initializer_list<QWidget*>{
             m_pwVertexFalloffCurve, m_pwVertexFalloffDistance, m_pwVertexSoftSelection,
             m_pwVertexSelectedGroup, m_pwVertexClearSelected, m_pwVertexClearAll, m_pwVertexSkin})
        pWidget->setEnabled(bCanEdit);

    // Click page.
    RefreshClickList();
    // The combo box holds "Auto" and ten IDs, so a list number of 12 is shown as 10. The raised
    // flag stops ChangeNextClick from storing the clamped number.
    m_pwNextClickID->setCurrentIndex(
        std::clamp(pTools->GetForcedClickList(), 0, m_pwNextClickID->count() - 1));
    UpdateClickListOptions();

    // Colours page.
    m_pwVertexColorMessage->setText(QString::fromStdString(pTools->GetVertexColorMessage()));
    m_pPaintWidget_3->setEnabled(pTools->AreVertexColorsEnabled());

    // Hand-draw page.
    const bool bDrawable = pNode != nullptr && pNode->CanBeHandDrawn();
    // bDrawable already implies a node, and testing it first keeps the calls through pNode from
    // running on null. The generator test on the following button works the same way.
    m_pwConvertButton->setEnabled(bDrawable && !pNode->IsHandDrawn());
    m_pwConvertGeneratorButton->setEnabled(bDrawable && pNode->GetGenerator() != nullptr &&
                                           !pNode->GetGenerator()->m_bHandDrawn);
    // The control point buttons need a node that is already hand drawn, while the button for
    // converting the node needs one that is not yet, so the two sets are never enabled together.
    const bool bHandDrawn = pNode != nullptr && pNode->IsHandDrawn();
    for (QPushButton* pButton :
         {m_pwMoreControlPoints, m_pwFewerControlPoints, m_pwRedistributeControlPoints})
        pButton->setEnabled(bHandDrawn);
    m_bUpdating = bWasUpdating;
}

// Writes the bend and vertex settings from their controls in one go. The paint panels save their
// own brush, and the gizmo, the next click ID and the actions have separate slots.
void CFreehandWidget::SaveGUI()
{
    CEditTools* pTools = FreehandEditTools();
    if (m_bUpdating || pTools == nullptr)
        return;
    pTools->SetBendSize(float(m_pwBendBrushSize->value()) / float(m_pwBendBrushSize->maximum()));
    pTools->SetBendCurvature(float(m_pwBendBrushCurvature->value()) /
                             float(m_pwBendBrushCurvature->maximum()));
    pTools->SetVertexFalloffDistance(float(m_pwVertexFalloffDistance->value()));
    // An empty combo box reports index -1, which would wrap to a huge unsigned number, so it is
    // raised to 0. The mesh index below gets the same floor for when the node offers no meshes.
    pTools->SetVertexFalloffCurve(uint32_t(std::max(m_pwVertexFalloffCurve->currentIndex(), 0)));
    pTools->SetSoftSelection(m_pwVertexSoftSelection->isChecked());
    pTools->SetVertexMesh(std::max(m_pwVertexSkin->currentIndex(), 0));
    if (g_pSysApp != nullptr)
    {
        g_pSysApp->UpdateToolHover();
        g_pSysApp->RequestRedraw();
    }
}

// Records undo only for a node that supports bends, and does so ahead of the clearing. The refresh
// then updates the bend counter text.
void CFreehandWidget::BendClear()
{
    CEditTools* pTools = nullptr;
    CNode* pNode = EditNode(pTools);
    if (pTools == nullptr)
        return;
    if (pNode != nullptr && pNode->SupportsBends())
        RecordNodeUndo(pNode, "Clear bends");
    pTools->ClearNodeBends();
    UpdateGUI();
}

// The edit tools keep the index and decide what a step of -1 leads to; the label is simply read
// back from them afterwards.
void CFreehandWidget::BendIndexLeft()
{
    if (CEditTools* pTools = FreehandEditTools())
    {
        pTools->StepBendIndex(-1);
        UpdateGUI();
    }
}

void CFreehandWidget::BendIndexRight()
{
    if (CEditTools* pTools = FreehandEditTools())
    {
        pTools->StepBendIndex(1);
        UpdateGUI();
    }
}

// UpdateGUI sets the box as well and that emits toggled, so the flag test keeps a refresh from
// switching the gizmo.
void CFreehandWidget::BendGizmo(bool bChecked)
{
    CEditTools* pTools = FreehandEditTools();
    if (m_bUpdating || pTools == nullptr)
        return;
    pTools->SetRotateGizmo(bChecked);
}

void CFreehandWidget::VertexClearSelected()
{
    if (CEditTools* pTools = FreehandEditTools())
        pTools->ClearSelectedVertexEdits();
}

void CFreehandWidget::VertexClearAll()
{
    if (CEditTools* pTools = FreehandEditTools())
        pTools->ClearAllVertexEdits();
}

// Rebuilds the rows from the node's placements in vector order. Clearing the list also drops the
// selection, so callers that need the selected rows must read them first. Without a node or
// freehand data the list is left empty.
void CFreehandWidget::RefreshClickList()
{
    const bool bWasUpdating = m_bUpdating;
    m_bUpdating = true;
    m_pwClickList->clear();
    CEditTools* pTools = nullptr;
    if (const std::vector<SClickSpot>* pSpots = ClickSpots(EditNode(pTools)))
        for (const SClickSpot& rSpot : *pSpots)
            m_pwClickList->addItem(
                rSpot.m_bOnMesh ? QString::asprintf("ID: %d\t(tri: %d)", rSpot.m_nGroup, rSpot.m_nTriangle)
                                : QString::asprintf("ID: %d\t(p: %4.2f, r: %4.2f)", rSpot.m_nGroup,
                                                    double(rSpot.m_fPercent), double(rSpot.m_fAngle)));
    m_bUpdating = bWasUpdating;
    UpdateClickListOptions();
}

// Runs on each selection change and after each rebuild, so the row actions are enabled only while
// something is selected.
void CFreehandWidget::UpdateClickListOptions()
{
    const bool bSelected = !m_pwClickList->selectedItems().isEmpty();
    m_pwRemoveClick->setEnabled(bSelected);
    m_pwSelectecClickID->setEnabled(bSelected);
    const bool bWasUpdating = m_bUpdating;
    m_bUpdating = true;
    // Going back to "Change ID" lets the same ID be picked twice in a row, because a combo box
    // reports only changes of its index. The raised flag, and the test for 0 in ChangeClick, keep
    // this reset from being taken as an edit.
    m_pwSelectecClickID->setCurrentIndex(0);
    m_bUpdating = bWasUpdating;
}

// Common frame for edits to the selected placements: record undo, let fnEdit change the vector,
// rebuild the list, then invalidate the node and redraw. With no placements data or no selection
// it returns before recording, so no empty undo step appears.
void CFreehandWidget::EditSelectedClicks(const std::function<void(std::vector<SClickSpot>&)>& fnEdit)
{
    CEditTools* pTools = nullptr;
    CNode* pNode = EditNode(pTools);
    std::vector<SClickSpot>* pSpots = ClickSpots(pNode);
    if (pSpots == nullptr || m_pwClickList->selectedItems().isEmpty())
        return;
    RecordNodeUndo(pNode, "Click placement");
    // Must come before the list is rebuilt, since fnEdit asks IsClickRowSelected and the rebuild
    // discards the selection.
    fnEdit(*pSpots);
    RefreshClickList();
    pNode->Invalidate();
    Redraw();
}

// Takes the index of a placement and looks at the list row with the same number. An entry beyond
// the listed rows counts as not selected, so RemoveClick keeps it and ChangeClick leaves it alone.
bool CFreehandWidget::IsClickRowSelected(size_t nRow) const
{
    const QListWidgetItem* pItem = int(nRow) < m_pwClickList->count() ? m_pwClickList->item(int(nRow)) : nullptr;
    return pItem != nullptr && pItem->isSelected();
}

void CFreehandWidget::ChangeClick(int nValue)
{
    // Index 0 is the "Change ID" caption and -1 means no entry, so only real IDs from 1 upwards go
    // on.
    if (nValue <= 0 || m_bUpdating)
        return;
    EditSelectedClicks(
        [&](std::vector<SClickSpot>& rSpots)
        {
            for (size_t i = 0; i < rSpots.size(); ++i)
                if (IsClickRowSelected(i))
                    rSpots[i].m_nGroup = nValue;
        });
}

// Index 0, "Auto", is passed on as 0, and 1 to 10 as the list ID itself. It affects later
// placements and leaves the existing ones as they are.
void CFreehandWidget::ChangeNextClick(int nValue)
{
    CEditTools* pTools = FreehandEditTools();
    if (m_bUpdating || pTools == nullptr)
        return;
    pTools->SetForcedClickList(nValue);
}

void CFreehandWidget::RemoveClick()
{
    // The rows number the entries as they were listed: keep the unselected ones in order.
    EditSelectedClicks(
        [&](std::vector<SClickSpot>& rSpots)
        {
            // Erasing in place would shift the later entries away from their row numbers. With
            // three placements and rows 0 and 2 selected, only entry 1 is copied, and it becomes
            // row 0 after the rebuild.
            std::vector<SClickSpot> vKept;
            for (size_t i = 0; i < rSpots.size(); ++i)
                if (!IsClickRowSelected(i))
                    vKept.push_back(rSpots[i]);
            rSpots = std::move(vKept);
        });
}

// Works on all the placements whatever the selection, so it does not go through
// EditSelectedClicks.
void CFreehandWidget::ClearClicks()
{
    CEditTools* pTools = nullptr;
    CNode* pNode = EditNode(pTools);
    if (pNode == nullptr)
        return;
    // An undo step is recorded only when there is something to remove, so pressing the button on
    // an empty list adds none.
    if (const std::vector<SClickSpot>* pSpots = ClickSpots(pNode); pSpots != nullptr && !pSpots->empty())
        RecordNodeUndo(pNode, "Click placement");
    pNode->ClearClickSpots();
    m_pwClickList->clear();
    UpdateClickListOptions();
}

// Converts only the active node. The property bar is asked to update along with the view, and the
// closing UpdateGUI brings the conversion and control point buttons in line with the node's new
// state.
void CFreehandWidget::ConvertToHandDrawn()
{
    CEditTools* pTools = nullptr;
    CNode* pNode = EditNode(pTools);
    CTreeWindow* pWindow = FreehandTreeWindow();
    if (pNode == nullptr || pWindow == nullptr)
        return;
    pWindow->m_cTreeModel.SetHandDrawn(pNode, false, false, false);
    if (g_pSysApp != nullptr)
    {
        g_pSysApp->RequestRedraw();
        g_pSysApp->RequestPropertyBarUpdate(true, true);
    }
    UpdateGUI();
}

// Acts on the generator of the active node, and a node without one is left alone. The model call
// is a toggle; UpdateGUI enables the button only while the generator is not marked as hand drawn,
// so a press from that state turns it on.
void CFreehandWidget::ConvertGeneratorToHandDrawn()
{
    CEditTools* pTools = nullptr;
    CNode* pNode = EditNode(pTools);
    CTreeWindow* pWindow = FreehandTreeWindow();
    if (pNode == nullptr || pWindow == nullptr || pNode->GetGenerator() == nullptr)
        return;
    pWindow->m_cTreeModel.ToggleHandDrawn(pNode->GetGenerator());
    Redraw();
    UpdateGUI();
}

// Common start of the control point actions. It hands back the tree window and the curve fit
// property, and despite being const it changes the node: undo is recorded and the control points
// are removed. A null result means that nothing was touched.
CNode* CFreehandWidget::RefitNode(CTreeWindow*& rpWindow, EyeProperty*& rpScalar) const
{
    CEditTools* pTools = nullptr;
    CNode* pNode = EditNode(pTools);
    rpWindow = FreehandTreeWindow();
    rpScalar = pNode != nullptr ? pNode->FindProperty(c_szCurveFitScalar) : nullptr;
    // A null node leaves rpScalar null as well, so the test stops there and m_pHandDrawn is not
    // read through a null pointer.
    if (rpWindow == nullptr || rpScalar == nullptr || pNode->m_pHandDrawn == nullptr)
        return nullptr;
    // The control point objects go; the next compute makes them for the new fit.
    RecordNodeUndo(pNode, "Control points");
    rpWindow->m_cTreeModel.RemoveControlPoints(pNode, false);
    return pNode;
}

// Moves the curve fit property up for a direction of 1 and down for -1. RefitNode has already
// recorded undo at this point, so the step covers the property change too.
void CFreehandWidget::StepControlPoints(float fDirection)
{
    CTreeWindow* pWindow = nullptr;
    EyeProperty* pProperty = nullptr;
    CNode* pNode = RefitNode(pWindow, pProperty);
    if (pNode == nullptr)
        return;
    // The node's curve-fit scalar (for a branch, the property's own value clamped at 0) sets the step.
    const float fScalar = pNode->GetControlPointSpacing();
    const float fValue = float(pProperty->GetReal());
    // This works out as fValue + 0.5 * fDirection * fScalar, so the step is half the node's scalar
    // while any offset between scalar and property survives. With both at 1.0, More gives 1.5 and
    // Fewer 0.5; with the property at 0.4 and the scalar at 1.0, More gives 0.9. A scalar of 0
    // leaves the property unchanged in both directions.
    pProperty->SetReal(double((1.0f + 0.5f * fDirection) * fScalar - (fScalar - fValue)));
    Redraw();
}

void CFreehandWidget::MoreControlPoints()
{
    StepControlPoints(1.0f);
}

void CFreehandWidget::FewerControlPoints()
{
    StepControlPoints(-1.0f);
}

// Refits with the curve fit property left as it is, unlike More and Fewer. RefitNode supplies the
// property as well, but here it only serves as a condition: a node without it is not refitted.
void CFreehandWidget::RedistributeControlPoints()
{
    CTreeWindow* pWindow = nullptr;
    EyeProperty* pProperty = nullptr;
    if (CNode* pNode = RefitNode(pWindow, pProperty))
    {
        pNode->RefitHandDrawn();
        Redraw();
    }
}
