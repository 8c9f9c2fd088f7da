// The tree window's ribbon: its seven button groups, the draw-flag actions and the render-mode
// shortcuts, the refresh that writes the window's state into the buttons, the compressed form with
// its stored preference, the resolution buttons and the background-image commands.
#include "render/TreeWindow.h"

#include "eye/EyeImage.h"
#include "eye/EyeProperty.h"
#include "eye/EyeSysApp.h"
#include "model/graph/Generator.h"
#include "render/3dDisplaySystem.h"
#include "render/DisplaySystemGroupWidget.h"
#include "render/TransformManipulator.h"
#include "widgets/FlowLayout.h"

#include <QAction>
#include <QBitmap>
#include <QCursor>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QMetaObject>
#include <QPushButton>
#include <QSettings>
#include <QToolBar>

#include <cmath>
#include <memory>

namespace
{
// CreateToolbar reads this key and ApplyToolbarCompression writes it. Changing the text would
// orphan the preference users have already stored.
const char* const c_szCompressedKey = "preferences/m_bCompressedToolbar";

// The result ends in a slash, so callers append a bare file name. Without an application object
// the path starts from the working directory.
QString ToolbarFolder()
{
    const std::string strApp = g_pSysApp != nullptr ? g_pSysApp->GetApplicationFolder() : std::string(".");
    return QString::fromStdString(strApp) + "/../app_data/Tree Window ToolBar/";
}

// One button of the ribbon: its group, style name, icon file (empty: none), creation text, whether it
// can be checked, the slot its click reaches, its expanded label and its tooltip.
struct SButtonRecord
{
    // Index into m_apToolbarButtons, through which the refresh methods find the button later.
    int m_nButton;
    // Index into the group boxes, and so into c_aszGroupTitles.
    int m_nGroup;
    // Becomes the button's object name, which a Qt style sheet can select on.
    const char* m_szStyle;
    const char* m_szIcon;
    const char* m_szText;
    bool m_bCheckable;
    // SLOT() text, which Qt starts with a marker character. CreateToolbar skips that character
    // when it looks the slot up, but passes the full text to connect().
    const char* m_szSlot;
    // Null means that folding the ribbon leaves the button's text alone, as for the resolution
    // levels and the compute style, whose texts are set elsewhere.
    const char* m_szLabel;
    const char* m_szTooltip;
};

// The titles stand in the order of the enum below. A new group needs an entry in both, and the
// fixed count of 7 in CreateToolbar must grow with them.
const char* const c_aszGroupTitles[] = {"View", "Scene", "Resolution", "Mode", "Edit", "Misc", "Post"};
enum
{
    eGroupView,
    eGroupScene,
    eGroupResolution,
    eGroupMode,
    eGroupEdit,
    eGroupMisc,
    eGroupPost
};

// Rows in the order the buttons stand inside their groups.
const SButtonRecord c_asButtons[] = {
    {CTreeWindow::eButtonRender, eGroupView, "RibbonButton", "render_icon.png", "", false,
     SLOT(SlotNewRenderModeMenu()), "Render", "Specify the style in which the scene is rendered."},
    {CTreeWindow::eButtonShow, eGroupView, "RibbonButton", "show_icon.png", "", false,
     SLOT(SlotNewShowMenu()), "Show", "Control which geometry types are shown in the viewport."},
    {CTreeWindow::eButtonZoom, eGroupView, "RibbonButton", "zoom_icon.png", "", false, SLOT(SlotZoomSmart()),
     "Zoom",
     "Zoom the camera view to show the selection.  If nothing is selected, zoom out far enough to show the "
     "whole model.\n\nHot key: Z"},
    {CTreeWindow::eButtonTarget, eGroupView, "RibbonButton", "view_target_icon.png", "", false,
     SLOT(SlotNavigationFocus()), "Target",
     "Click this button and then click any spot on the model to set the view's\npivot point on that part of "
     "the model.  The camera will zoom to and pivot around\nthe selected point.\n\n"
     "('double-clicking' anywhere on the model is a shortcut for this action)"},
    {CTreeWindow::eButtonForces, eGroupScene, "RibbonButton", "forces_icon.png", "", false,
     SLOT(SlotNewForcesMenu()), "Forces",
     "Access force functions.  Forces are modeling tools that manipulate growth in world-space.  "
     "Examples\nof "
     "their use include gravity (downward direction forces) and growing geometry around 3d\ngeometry "
     "(geometry forces)\n\nHot key: 6 (toggles forces in the viewport)"},
    {CTreeWindow::eButtonCollisionObjects, eGroupScene, "RibbonButton", "collision_icon.png", "", false,
     SLOT(SlotNewCollisionObjectsMenu()), "Collision Objects",
     "Access collision object functions.  Collision objects are simple geometric primitives\nthat can be "
     "accessed via the SDK to assist with collision at run-time.\n\nHot key: 7 (toggles collision objects in "
     "the viewport)"},
    {CTreeWindow::eButtonWind, eGroupScene, "RibbonButton", "wind_icon.png", "", false,
     SLOT(SlotNewWindMenu()), "Wind",
     "Access high level wind functions.  Wind is controlled by a combination of properties in the\nmodel "
     "(typically in the 'Wind' group) and properties of the fan object.\n\nHot key: 8 (toggles wind)"},
    {CTreeWindow::eButtonLight, eGroupScene, "RibbonButton", "light_icon.png", "Light", false,
     SLOT(SlotNewLightMenu()), "Light", "Access light properties."},
    {CTreeWindow::eButtonCameras, eGroupScene, "RibbonButton", "scene_camera_icon.png", "", false,
     SLOT(SlotNewCameraMenu()), "Cameras",
     "Access scene camera functions.  Scene cameras can be added, selected, shown or hidden,\nand any view "
     "can look through one of them."},
    {CTreeWindow::eButtonResolutionMenu, eGroupResolution, "RibbonButton", "resolution_icon.png", "", false,
     SLOT(SlotResolutionMenu()), nullptr, "Set the polygonal resolution for this model."},
    {CTreeWindow::eButtonHigh, eGroupResolution, "LeftRibbon", "", "High", true, SLOT(SlotHighResolution()),
     nullptr, "High resolution (full segments in the branches, highest LOD meshes, all nodes computed)."},
    {CTreeWindow::eButtonMedium, eGroupResolution, "MiddleRibbon", "", "Medium", true,
     SLOT(SlotMediumResolution()), nullptr,
     "Medium resolution (reduced segments in the branches, second LOD meshes, some nodes removed)."},
    {CTreeWindow::eButtonLow, eGroupResolution, "MiddleRibbon", "", "Low", true, SLOT(SlotLowResolution()),
     nullptr,
     "Low resolution (significantly reduced segments in the branches, lowest LOD meshes, many nodes "
     "removed)."},
    {CTreeWindow::eButtonDraft, eGroupResolution, "RightRibbon", "", "Draft", true,
     SLOT(SlotDraftResolution()), nullptr,
     "Draft resolution (ultra low resolution everywhere, intended for fast computing and workflow "
     "acceleration only)."},
    {CTreeWindow::eButtonGenerators, eGroupMode, "LeftRibbon", "generator_mode_icon.png", "Generators", true,
     SLOT(SlotGeneratorEdit()), "Generator",
     "All property edits apply to the selected generator(s).  This mode affects all of the individuals "
     "nodes\ncreated by the generator(s) and allows parent curve editing.\n\nHot key: Tab"},
    {CTreeWindow::eButtonNodes, eGroupMode, "MiddleRibbon", "node_edit_icon.png", "Nodes", true,
     SLOT(SlotNodeEdit()), "Node",
     "All property edits apply to the selected node(s).  Property edits in this mode are offsets to the\nthe "
     "value computed by the generator and should be used for fine tuning only.\n\nHot key: Tab"},
    {CTreeWindow::eButtonFreehand, eGroupMode, "RightRibbon", "Freehand_mode_icon.png", "", true,
     SLOT(SlotFreehandEdit()), "Freehand",
     "Use the freehand tools to shape and edit individual nodes manually.\n\nHot key: Tab"},
    {CTreeWindow::eButtonComputeStyle, eGroupMode, "RibbonButton", "", "Compute Style", false,
     SLOT(SlotComputeStyle()), nullptr, "Change the algorithm by which the model is computed.\n"},
    {CTreeWindow::eButtonAdd, eGroupEdit, "RibbonButton", "edit_add_icon.png", "", false,
     SLOT(SlotAddGeometry()), "Add",
     "Add geometry to the model based on a set of predefined templates.  Once a template has been added,\n"
     "select any of the new generators to edit the model."},
    {CTreeWindow::eButtonVisibility, eGroupEdit, "RibbonButton", "edit_visibility_icon.png", "", false,
     SLOT(SlotVisibilityMenu()), "Visibility",
     "Control how much of the model is visible.  Use these options to\ntemporarily reduce computing and "
     "rendering complexity."},
    {CTreeWindow::eButtonGizmo, eGroupEdit, "RibbonButton", "edit_gizmo_icon.png", "", false,
     SLOT(SlotGizmo()), "Gizmo", "Set options for the transform gizmo.\n"},
    {CTreeWindow::eButtonSeason, eGroupEdit, "RibbonButton", "edit_season_icon.png", "", false,
     SLOT(SlotSeason()), "Season",
     "Set the season of the current model.  This is applicable to any models that makes use of the "
     "season\nproperties on generators and the season curves on materials.\n\nHot key: Alt+S"},
    {CTreeWindow::eButtonFastEdit, eGroupMisc, "RibbonButton", "focus_icon.png", "", true,
     SLOT(SlotFastEdit(bool)), "Fast Edit", "Enable this option to speed up computation time during edits."},
    {CTreeWindow::eButtonTool, eGroupMisc, "RibbonButton", "selection_only.png", "", false,
     SLOT(SlotTransformMenu()), "Tool", "Select which tool is used for selected scene objects."},
    {CTreeWindow::eButtonWindow, eGroupMisc, "RibbonButton", "tree_window_properties.png", "", false,
     SLOT(SlotWindowMenu()), "Window",
     "Show or hide the viewport's overlays, indicators, ground and grid, and edit the window's\nproperties "
     "and background."},
    {CTreeWindow::eButtonAO, eGroupPost, "RibbonButton", "ao_icon.png", "", false, SLOT(SlotAO()), "AO",
     "Compute ambient occlusion on the model. Once computed, ambient occlusion settings can be edited\nby "
     "selecting the light.  Recomputing the tree will clear AO values."},
    {CTreeWindow::eButtonCollision, eGroupPost, "RibbonButton", "leaf_collision_icon.png", "", false,
     SLOT(SlotCollision()), "Collision",
     "Eliminate colliding leaf meshes.  Meshes are removed in the background according to the quality "
     "setting:\n\nHigh:\t\tleaf-leaf and leaf-branch collisions are eliminated, as many leaves as possible "
     "remain (slowest)\nMedium:\tleaf-leaf and leaf-branch collisions are eliminated, more leaves are "
     "removed "
     "in favor of faster execution\nLow:\t\tmost leaf-leaf collision are eliminated, leaf-branch collisions "
     "are ignored\nNone:\t\tcollisions are ignored"},
    {CTreeWindow::eButtonExport, eGroupPost, "RibbonButton", "export_icon.png", "", false, SLOT(SlotExport()),
     "Export",
     "Export the model as a mesh (including animation, unwrapped textures, hierarchy, and other features if "
     "desired)."},
    {CTreeWindow::eButtonCollapse, eGroupPost, "RibbonButton", "", "", false, SLOT(SlotCompress()), nullptr,
     "Collapse or expand the toolbar."},
};

// Leaves, Fronds, Branches, Zones / Meshes, Proxies, Targets.
struct SDrawFlagAction
{
    const char* m_szText;
    // May hold several bits. The action shows as checked when at least one of them is set.
    uint32_t m_uiBits;
};
// An action's position here is also its index in m_apDrawFlagActions, so UpdateToolbar can pair
// the two arrays by the same counter.
const SDrawFlagAction c_asDrawFlagActions[6] = {{"Leaves\t1", 3},     {"Fronds\t2", 8},
                                                {"Branches\t3", 4},   {"Zones / Meshes (no wind)\t4", 512},
                                                {"Proxies\t9", 4096}, {"Targets\t5", 1024}};

// The tolerance lets a computed third match the rounded constant: 1/3 against 0.333 differs by
// about 0.0003 and counts as equal, while 0.34 differs by 0.007 and does not.
bool SameLevel(float a, float b)
{
    return std::fabs(a - b) < 1e-3f;
}
} // namespace

// Builds the ribbon once: group boxes, then buttons from the table, then the draw-flag actions and
// shortcuts. The stored preference and the current state are applied last, because those steps
// write into buttons that must already exist.
void CTreeWindow::CreateToolbar(CDisplaySystemGroupWidget* pHost)
{
    if (pHost == nullptr || m_pToolbarHost != nullptr)
        return;
    // Set before anything else, since ApplyToolbarCompression, UpdateResolutionButtons and
    // UpdateToolbar all return early while the host is null.
    m_pToolbarHost = pHost;
    const QString strFolder = ToolbarFolder();
    const std::string strApp = g_pSysApp != nullptr ? g_pSysApp->GetApplicationFolder() : std::string(".");
    const QString strCursors = QString::fromStdString(strApp) + "/../app_data/cursors/";
    QBitmap cPicture(strCursors + "target.bmp");
    QBitmap cMask(strCursors + "target_mask.bmp");
    // A picture that did not load gives the standard cross cursor. Otherwise the hot spot lies at
    // pixel (9, 12) of the bitmap.
    m_pTargetCursor = cPicture.isNull() ? std::make_unique<QCursor>(Qt::CrossCursor)
                                        : std::make_unique<QCursor>(cPicture, cMask, 9, 12);

    QWidget* pRibbon = pHost->GetRibbon();
    QLayout* pRibbonLayout = pRibbon->layout();
    QGroupBox* apGroups[7] = {};
    for (int g = 0; g < 7; ++g)
    {
        QGroupBox* pGroup = new QGroupBox(c_aszGroupTitles[g], pRibbon);
        pGroup->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        // The title keeps a line of its own above the buttons.
        pGroup->setContentsMargins(4, pGroup->fontMetrics().height(), 4, 0);
        // Constructed with the group as parent, the layout installs itself there. The button loop
        // relies on this when it calls pGroup->layout().
        QHBoxLayout* pLayout = new QHBoxLayout(pGroup);
        pLayout->setContentsMargins(0, 0, 0, 0);
        pLayout->setSpacing(1);
        apGroups[g] = pGroup;
    }
    apGroups[eGroupMisc]->setObjectName("ToolsGroup");

    for (const SButtonRecord& r : c_asButtons)
    {
        QGroupBox* pGroup = apGroups[r.m_nGroup];
        QPushButton* pButton = new QPushButton(QString::fromUtf8(r.m_szText), pGroup);
        pButton->setObjectName(r.m_szStyle);
        const bool bRaised =
            r.m_nButton == eButtonCollapse || r.m_nButton == eButtonTool || r.m_nButton == eButtonWindow;
        // Collapse, Tool and Window keep a raised frame; the other buttons are flat.
        pButton->setFlat(!bRaised);
        if (r.m_nGroup == eGroupMode)
            pButton->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        // An empty file name means a text-only button, or one such as Collapse whose icon is set
        // later.
        if (r.m_szIcon[0] != '\0')
            pButton->setIcon(QIcon(strFolder + r.m_szIcon));
        pButton->setCheckable(r.m_bCheckable);
        pButton->setToolTip(QString::fromUtf8(r.m_szTooltip));
        // The slots are reached by name: the view and selection commands that live with the key map
        // connect as soon as the window has them.
        const bool bHasSlot =
            metaObject()->indexOfSlot(QMetaObject::normalizedSignature(r.m_szSlot + 1)) >= 0;
        // The +1 above drops the SLOT() marker, so "1SlotSeason()" is looked up as "SlotSeason()".
        // A button whose slot is not found is still created, just not connected. Fast Edit uses
        // toggled(bool) to pass its new state, and that signal also fires when code changes the
        // check, which is why UpdateToolbar blocks it.
        if (bHasSlot)
            connect(pButton, r.m_nButton == eButtonFastEdit ? SIGNAL(toggled(bool)) : SIGNAL(clicked()), this,
                    r.m_szSlot);
        pGroup->layout()->addWidget(pButton);
        // Stored even for buttons hidden below, because the update methods write to them without
        // testing for null.
        m_apToolbarButtons[r.m_nButton] = pButton;
    }
    // Hidden, not left out: UpdateResolutionButtons, for example, still sets this button's text.
    m_apToolbarButtons[eButtonResolutionMenu]->hide();
    m_apToolbarButtons[eButtonTarget]->hide();
    m_apToolbarButtons[eButtonExport]->hide();
    m_apToolbarButtons[eButtonComputeStyle]->setVisible(false);
    apGroups[eGroupMisc]->hide();
    // The groups enter the ribbon in array order, so the order of the enum is also the order on
    // screen.
    for (QGroupBox* pGroup : apGroups)
        pRibbonLayout->addWidget(pGroup);

    QToolBar* pToolBar = pHost->GetToolBar();
    for (int i = 0; i < 6; ++i)
    {
        QAction* pAction = pToolBar->addAction(c_asDrawFlagActions[i].m_szText);
        pAction->setCheckable(true);
        // The bits travel with the action, so one slot can serve all six.
        pAction->setData(c_asDrawFlagActions[i].m_uiBits);
        // triggered() is used because setChecked() does not emit it. UpdateToolbar can therefore
        // set the checks without calling the slot.
        connect(pAction, &QAction::triggered, this, &CTreeWindow::SlotToggleDrawFlag);
        m_apDrawFlagActions[i] = pAction;
    }
    pToolBar->hide();
    apGroups[eGroupResolution]->hide();

    // Ctrl+1 to Ctrl+9 choose the program's render modes while the window or one of its children has
    // the focus; the action lives on the host, which is shown (the tool bar is not).
    for (int i = 0; i < 9; ++i)
    {
        QAction* pShortcut = new QAction(QString("Render mode %1").arg(i + 1), pHost);
        // The digit keys have consecutive codes, so i = 0 gives Ctrl+1 and i = 8 gives Ctrl+9.
        pShortcut->setShortcut(QKeySequence(Qt::CTRL | (Qt::Key_1 + i)));
        pShortcut->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        pShortcut->setObjectName(QString("RenderModeShortcut%1").arg(i + 1));
        // i is captured by value, so each shortcut keeps its own zero-based index: Ctrl+3 passes
        // 2.
        connect(pShortcut, &QAction::triggered, this, [this, i] { SelectRenderModeShortcut(i); });
        pHost->addAction(pShortcut);
    }

    QSettings cSettings;
    // With no stored value the member keeps the state it already had.
    if (cSettings.contains(c_szCompressedKey))
        m_bCompressedToolbar = cSettings.value(c_szCompressedKey).toBool();
    // Also brings the resolution buttons up to date, which UpdateToolbar does not do, and writes
    // the preference back to the settings.
    ApplyToolbarCompression();
    UpdateToolbar();
}

// Copies the window's and the model's state into the buttons, never the other way. Call it after a
// change to the manipulator mode, edit mode, compute style, degradation or draw flags.
void CTreeWindow::UpdateToolbar()
{
    if (m_pToolbarHost == nullptr)
        return;
    const QString strFolder = ToolbarFolder();
    // Marks the changes below as coming from the program and not from the user. It must be lowered
    // again at the end, so an early return added in between would leave it set.
    m_bUpdatingToolbar = true;
    const int32_t nMode = m_vProperties[ePropManipulatorMode]->GetInt();
    // Modes other than 1, 2 and 3 show the plain selection icon.
    const char* szToolIcon = nMode == 1   ? "translate.png"
                             : nMode == 2 ? "rotate.png"
                             : nMode == 3 ? "scale.png"
                                          : "selection_only.png";
    m_apToolbarButtons[eButtonTool]->setIcon(QIcon(strFolder + szToolIcon));
    // The file name is kept as a dynamic property beside the icon, so the picture in use can be
    // read back from the button.
    m_apToolbarButtons[eButtonTool]->setProperty("iconFile", QString(szToolIcon));

    // A second, narrower mark that covers only the edit-mode buttons and the compute style.
    m_bUpdatingModeButtons = true;
    const int32_t nEditMode = GetEditMode();
    // The three tests exclude one another, so at most one mode button ends up checked, whatever a
    // click had toggled before.
    m_apToolbarButtons[eButtonGenerators]->setChecked(nEditMode == 0);
    m_apToolbarButtons[eButtonNodes]->setChecked(nEditMode == 1);
    m_apToolbarButtons[eButtonFreehand]->setChecked(nEditMode == 2);
    // Style 1 reads "Quantized" and any other value "Standard".
    m_apToolbarButtons[eButtonComputeStyle]->setText(m_cTreeModel.m_eComputeStyle == 1 ? "Quantized"
                                                                                       : "Standard");
    m_bUpdatingModeButtons = false;

    QPushButton* pFastEdit = m_apToolbarButtons[eButtonFastEdit];
    // setChecked() would emit toggled(bool) and run SlotFastEdit as if the user had clicked. The
    // earlier blocking state is saved and put back, so a block set by a caller survives.
    const bool bBlocked = pFastEdit->blockSignals(true);
    const bool bDegradation = m_cTreeModel.m_sDegradation.m_bEnabled;
    pFastEdit->setChecked(bDegradation);
    pFastEdit->setIcon(QIcon(strFolder + (bDegradation ? "big_checked.png" : "big_unchecked.png")));
    pFastEdit->blockSignals(bBlocked);

    const uint32_t uiFlags = m_cTreeModel.m_uiDrawFlags;
    // With flags of 513, "Leaves" is checked because 513 & 3 is 1, and "Zones / Meshes" because
    // 513 & 512 is 512, while "Fronds" stays off because 513 & 8 is 0.
    for (int i = 0; i < 6; ++i)
        m_apDrawFlagActions[i]->setChecked((uiFlags & c_asDrawFlagActions[i].m_uiBits) != 0);
    m_bUpdatingToolbar = false;
}

// Shows the ribbon folded or expanded according to m_bCompressedToolbar. Folding empties the
// labels and leaves the icons, so it changes no button's visibility.
void CTreeWindow::ApplyToolbarCompression()
{
    if (m_pToolbarHost == nullptr)
        return;
    UpdateResolutionButtons();
    // Each text is replaced outright, so the creation text from the table lasts only for rows
    // without a label.
    for (const SButtonRecord& r : c_asButtons)
        if (r.m_szLabel != nullptr)
            m_apToolbarButtons[r.m_nButton]->setText(m_bCompressedToolbar ? QString() : QString(r.m_szLabel));
    // The arrow points the way the ribbon will move: right to expand when folded, left to fold
    // when expanded.
    const char* szCollapse = m_bCompressedToolbar ? "arrow_right.png" : "arrow_left.png";
    const QString strCollapse = ToolbarFolder() + szCollapse;
    m_apToolbarButtons[eButtonCollapse]->setIcon(QIcon(strCollapse));
    // Without its picture the button still shows which way it folds.
    if (!QFileInfo::exists(strCollapse))
        m_apToolbarButtons[eButtonCollapse]->setText(m_bCompressedToolbar ? ">>" : "<<");
    m_apToolbarButtons[eButtonCollapse]->setProperty("iconFile", QString(szCollapse));
    // Written on every call, the one from CreateToolbar included, so the key exists after the
    // first start even if the user never folds the ribbon.
    QSettings().setValue(c_szCompressedKey, m_bCompressedToolbar);
}

// Checks the level button that matches the model's preview resolution and names that level on the
// menu button. The scale runs backwards: 0 is high resolution and 1 is draft.
void CTreeWindow::UpdateResolutionButtons()
{
    if (m_pToolbarHost == nullptr)
        return;
    // The entries, the texts below and the buttons from eButtonHigh onwards share one order, so
    // all three must change together.
    static constexpr float c_afLevels[4] = {0.0f, 0.333f, 0.667f, 1.0f};
    static const char* const c_aszTexts[4] = {"Resolution: HIGH", "Resolution: MEDIUM", "Resolution: LOW",
                                              "Resolution: DRAFT"};
    const float fResolution = m_cTreeModel.m_fPreviewResolution;
    QPushButton* pMenuButton = m_apToolbarButtons[eButtonResolutionMenu];
    // The neutral text stays when no level matches. A resolution of 0.5 is about 0.167 from its
    // nearest levels, so all four buttons are unchecked and the menu button reads just
    // "Resolution".
    pMenuButton->setText("Resolution");
    for (int i = 0; i < 4; ++i)
    {
        const bool bLevel = SameLevel(fResolution, c_afLevels[i]);
        // Relies on the High, Medium, Low and Draft enumerators having consecutive values.
        m_apToolbarButtons[eButtonHigh + i]->setChecked(bLevel);
        if (bLevel)
            pMenuButton->setText(c_aszTexts[i]);
    }
    pMenuButton->setStyleSheet("QPushButton { font-weight: bold; }");
}

// The flag must flip first, because ApplyToolbarCompression both displays and stores the new
// value.
void CTreeWindow::SlotCompress()
{
    m_bCompressedToolbar = !m_bCompressedToolbar;
    ApplyToolbarCompression();
}

void CTreeWindow::SlotSelectBackgroundImage()
{
    // A cross-cast: it succeeds only if the concrete application class is also a QObject.
    // Otherwise the result is null and the command does nothing.
    QObject* pMain = g_pSysApp != nullptr ? dynamic_cast<QObject*>(g_pSysApp) : nullptr;
    if (pMain == nullptr)
        return;
    QString strChosen;
    // Called by name, so this code needs no declaration of the method. The direct connection runs
    // it before invokeMethod returns, so strChosen is already filled in below. If no method
    // matches the name and argument types, strChosen stays empty.
    QMetaObject::invokeMethod(pMain, "GetOpenFileNameRemembered", Qt::DirectConnection,
                              Q_RETURN_ARG(QString, strChosen), Q_ARG(QWidget*, nullptr),
                              Q_ARG(QString, tr("Background image")),
                              Q_ARG(QString, QString::fromStdString(EyeImage::GetFileFilter())),
                              Q_ARG(QString, QString()), Q_ARG(int, 0));
    // An empty result keeps the present background image.
    if (strChosen.isEmpty())
        return;
    m_vProperties[ePropBackgroundImage]->SetString(strChosen.toStdString());
    // The qualified name calls the base class's own Update, even where a derived class overrides
    // it.
    EyePropertyContainer::Update();
    RequestRedraw();
}

void CTreeWindow::SlotClearBackgroundImage()
{
    // An empty path stands for no image. The background style is left as it is.
    m_vProperties[ePropBackgroundImage]->SetString(std::string());
    EyePropertyContainer::Update();
    RequestRedraw();
}

void CTreeWindow::SlotEditBackground()
{
    if (g_pSysApp == nullptr)
        return;
    // The window's properties are shown first, and the filter then narrows the property bar to the
    // background entries.
    g_pSysApp->ShowWindowProperties();
    g_pSysApp->SetPropertyBarFilter("Background");
}

// Drops the image path only when the style is below 2 and the path contains the gradient file. The
// test is a substring search, so the folder in front of it does not matter. Other images, and
// styles from 2 up, are kept.
void CTreeWindow::ClearLegacyGradientImage()
{
    EyeProperty* pImage = m_vProperties[ePropBackgroundImage];
    if (m_vProperties[ePropBackgroundStyle]->GetInt() < 2 &&
        pImage->GetString().find("app_data/background_gradient.png") != std::string::npos)
        pImage->SetString(std::string());
}

void CTreeWindow::RefreshMessages()
{
    // The callback is optional; while none is set the request is dropped.
    if (m_fnRefreshMessages)
        m_fnRefreshMessages();
}

bool CTreeWindow::UpdateToolHover()
{
    return m_p3dDisplaySystem->UpdateToolHover();
}

void CTreeWindow::RequestPropertyRefresh()
{
    if (g_pSysApp != nullptr)
        g_pSysApp->RequestPropertyBarUpdate(true, false);
}
