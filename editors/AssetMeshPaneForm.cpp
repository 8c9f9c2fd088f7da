// The mesh pane's widgets: the name row, the geometry group with the three level rows, the preview
// with its level choice and counts, and the settings groups below.
#include "platform/QtOpenGL.h"

#include "editors/AssetMeshPane.h"

#include "editors/OpenGLPreview.h"
#include "widgets/DragSpinBox.h"
#include "widgets/NoWheelComboBox.h"

#include <QAction>
#include <QCheckBox>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace
{
// Makes a caption that sits against the field to its right. The parent owns the label, so a caller
// that only passes the result to a layout need not keep the pointer.
QLabel* RightLabel(const char* szText, const char* szObjectName, QWidget* pParent)
{
    auto* pLabel = new QLabel(szText, pParent);
    pLabel->setObjectName(szObjectName);
    pLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return pLabel;
}

// Creates a widget from its parent alone, so TWidget needs a constructor that takes just a QWidget
// pointer. Text, sizes and items are left to the caller.
template <class TWidget>
TWidget* Named(const char* szObjectName, QWidget* pParent, const char* szToolTip = "")
{
    auto* pWidget = new TWidget(pParent);
    pWidget->setObjectName(szObjectName);
    // The first character is read without a null test, so a caller with no tooltip passes an empty
    // string or leaves the argument out, but not a null pointer.
    if (szToolTip[0] != '\0')
        pWidget->setToolTip(szToolTip);
    return pWidget;
}

// The layout constructor installs the form on the group at once, so the group must not have a
// layout yet. With bRightLabels false the label alignment stays at the default of the platform
// style.
QFormLayout* GroupForm(QGroupBox* pGroup, bool bRightLabels)
{
    auto* pForm = new QFormLayout(pGroup);
    pForm->setHorizontalSpacing(5);
    pForm->setVerticalSpacing(3);
    pForm->setContentsMargins(5, 5, 5, 5);
    if (bRightLabels)
        pForm->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return pForm;
}

// Makes a spin box that starts at zero and shows three decimals. The value is given as a double
// here, while ValueDragged and FinishValue narrow it to the float field of the mesh.
CDoubleSpinBox* Spin(const char* szObjectName, QWidget* pParent, const char* szToolTip, double dMaximum,
                     double dStep, double dValue)
{
    auto* pSpin = Named<CDoubleSpinBox>(szObjectName, pParent, szToolTip);
    // Decimals and range come before the value, because Qt rounds a value to the decimals in force
    // and clamps it to the current range. With Qt's default of two decimals a step of 0.001 would
    // round away and the arrows would do nothing.
    pSpin->setDecimals(3);
    pSpin->setRange(0.0, dMaximum);
    pSpin->setSingleStep(dStep);
    pSpin->setValue(dValue);
    return pSpin;
}
} // namespace

// Creates the whole widget tree and fills the member pointers that the slots read later, so it has
// to run before any of them. It connects no signals itself; filling the combos and setting start
// values here is only preparation of the form.
void CAssetMeshPane::BuildForm()
{
    // A name that was set before this call is kept; the default only fills in an empty one.
    if (objectName().isEmpty())
        setObjectName("AssetMeshPane");
    setWindowTitle("Meshes");
    // Lets the pane itself take the focus on a click. Clicking an empty part then moves the focus
    // out of a field, which ends the editing there.
    setFocusPolicy(Qt::StrongFocus);
    resize(390, 680);

    // Parent of the top row's widgets, the groups and the preview holder. It becomes the pane's
    // widget only in the setWidget call further down, once its layout is complete.
    m_pContents = new QWidget(this);
    m_pContents->setObjectName("dockWidgetContents");
    auto* pMain = new QVBoxLayout(m_pContents);
    pMain->setSpacing(4);
    pMain->setContentsMargins(4, 2, 4, 4);

    // Top row.
    auto* pTop = new QHBoxLayout;
    pTop->setSpacing(4);
    m_pwDrag = Named<QPushButton>("m_pwDrag", m_pContents,
                                  "Drag this mesh and drop it on the model or a generator to use it.");
    // Tall enough to stand beside both the name row and the line under it, which share the column
    // to its right.
    m_pwDrag->setFixedSize(42, 40);
    m_pwDrag->setCursor(Qt::OpenHandCursor);
    pTop->addWidget(m_pwDrag);
    auto* pNameColumn = new QVBoxLayout;
    auto* pNameRow = new QHBoxLayout;
    pNameRow->setSpacing(3);
    m_pwNameCombo = Named<CNoWheelComboBox>(
        "m_pwNameCombo", m_pContents,
        "Select a mesh to edit.\nMeshes are used as leaf, frond, and terrain geometry.  They can also be "
        "used\nwith force meshes to shape tree geometry or become part of the model.");
    m_pwNameCombo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_pwNameCombo->setMaximumHeight(21);
    pNameRow->addWidget(m_pwNameCombo, 1);
    m_pwAddRemove = Named<QPushButton>("m_pwAddRemove", m_pContents, "Manage the meshes.");
    m_pwAddRemove->setText("+/-");
    m_pwAddRemove->setMinimumSize(20, 23);
    m_pwAddRemove->setMaximumSize(25, 23);
    // The button can be reached with Tab, but a click does not give it the focus.
    m_pwAddRemove->setFocusPolicy(Qt::TabFocus);
    pNameRow->addWidget(m_pwAddRemove);
    m_pwAddSpecial = Named<QPushButton>("m_pwAddSpecial", m_pContents,
                                        "Browse for a mesh and add it to the list automatically...");
    m_pwAddSpecial->setFixedSize(25, 23);
    // With this direction an icon, if one is set, is drawn to the right of the text.
    m_pwAddSpecial->setLayoutDirection(Qt::RightToLeft);
    m_pwAddSpecial->setText("+");
    pNameRow->addWidget(m_pwAddSpecial);
    m_pwCopyPaste = Named<QToolButton>("m_pwCopyPaste", m_pContents, "Copy/Paste menu...");
    m_pwCopyPaste->setFixedSize(25, 23);
    // The menu opens on the press itself. Its entries are the actions added to the button at the
    // end of this method.
    m_pwCopyPaste->setPopupMode(QToolButton::InstantPopup);
    pNameRow->addWidget(m_pwCopyPaste);
    pNameColumn->addLayout(pNameRow);
    auto* pLine = Named<QFrame>("line", m_pContents);
    pLine->setFrameShape(QFrame::HLine);
    pLine->setFrameShadow(QFrame::Sunken);
    pNameColumn->addWidget(pLine);
    pTop->addLayout(pNameColumn);
    pMain->addLayout(pTop);

    // The geometry group: one row per level.
    auto* pGeometry = Named<QGroupBox>("m_pwGeometryGroupBox", m_pContents,
                                       "Specify the mesh file and what processing should be applied to it.");
    pGeometry->setTitle("Geometry");
    // Columns are caption, field, browse, reload and export. Rows 0, 4 and 7 hold nothing, and an
    // empty grid row takes up no height, so the visible rows follow each other closely.
    auto* pGrid = new QGridLayout(pGeometry);
    pGrid->setSpacing(4);
    pGrid->setContentsMargins(4, 4, 4, 4);
    m_pMakeCutout = Named<QPushButton>("m_pMakeCutout", pGeometry);
    m_pMakeCutout->setText("Edit Mesh...");
    pGrid->addWidget(m_pMakeCutout, 1, 1);
    // The tables here are parallel: index i picks the same level in each, from High at 0 to Low at
    // 2. The columns of this one are the caption, the object name and the caption's tooltip; an
    // empty tooltip shows nothing.
    static const char* const c_aszLevelLabels[3][3] = {{"   High", "m_pwMainLabel", ""},
                                                       {"Med", "m_pwLOD1Label", "Middle LOD mesh file."},
                                                       {"Low", "m_pwLOD2Label", "Lowest LOD mesh file."}};
    static const char* const c_aszFieldTips[3] = {"Highest LOD mesh file.", "Middle LOD mesh file.",
                                                  "Lowest LOD mesh file."};
    // Appended to the object names of a level's widgets. For i = 1 the field is named
    // "m_pwFilenameLevel1" and its button "m_pwBrowseLevel1", while the High level keeps the bare
    // names.
    static const char* const c_aszSuffix[3] = {"", "Level1", "Level2"};
    // Grid row of each level. Low goes to row 5, which leaves row 4 empty and row 6 free for the
    // further levels.
    static const int c_anRows[3] = {2, 3, 5};
    for (int i = 0; i < 3; ++i)
    {
        QLabel* pLabel = RightLabel(c_aszLevelLabels[i][0], c_aszLevelLabels[i][1], pGeometry);
        pLabel->setToolTip(c_aszLevelLabels[i][2]);
        pGrid->addWidget(pLabel, c_anRows[i], 0);
        const QString strSuffix = c_aszSuffix[i];
        m_apFilename[i] = new CMyLineEdit(pGeometry);
        m_apFilename[i]->setObjectName("m_pwFilename" + strSuffix);
        m_apFilename[i]->setToolTip(c_aszFieldTips[i]);
        m_apFilename[i]->setMaximumHeight(21);
        pGrid->addWidget(m_apFilename[i], c_anRows[i], 1);
        m_apBrowse[i] = new QPushButton("...", pGeometry);
        m_apBrowse[i]->setObjectName("m_pwBrowse" + strSuffix);
        m_apBrowse[i]->setToolTip("Browse...");
        m_apBrowse[i]->setMinimumSize(21, 23);
        m_apBrowse[i]->setMaximumSize(25, 23);
        pGrid->addWidget(m_apBrowse[i], c_anRows[i], 2);
        // The caption is one character outside ASCII, so its bytes are decoded explicitly as
        // UTF-8.
        m_apReload[i] = new QPushButton(QString::fromUtf8("\u21bb"), pGeometry);
        m_apReload[i]->setObjectName("m_pwReload" + strSuffix);
        m_apReload[i]->setToolTip("Reload this mesh.");
        m_apReload[i]->setFixedSize(25, 23);
        pGrid->addWidget(m_apReload[i], c_anRows[i], 3);
        // Created without a caption, unlike the browse and reload buttons beside it.
        m_apExport[i] = new QPushButton(pGeometry);
        m_apExport[i]->setObjectName("m_pwExport" + strSuffix);
        m_apExport[i]->setToolTip("Export this mesh...");
        m_apExport[i]->setFixedSize(25, 23);
        pGrid->addWidget(m_apExport[i], c_anRows[i], 4);
    }
    pGrid->addWidget(RightLabel("More", "m_pMoreLodsLabel", pGeometry), 6, 0);
    // Stays empty here. MoreChanged reads a mesh id from the data of the current item, so whoever
    // fills this list must attach the id to each entry and not rely on its position.
    m_pMoreLods = Named<CNoWheelComboBox>("m_pMoreLods", pGeometry);
    pGrid->addWidget(m_pMoreLods, 6, 1);
    m_pDraftLabel = RightLabel("Draft", "m_pDraftLabel", pGeometry);
    pGrid->addWidget(m_pDraftLabel, 8, 0);
    // A container of its own for the check box and its spacer, so that one hide or show call
    // covers the whole field. The caption sits in another grid cell and has to be switched
    // separately.
    m_pDraft = Named<QWidget>("m_pDraft", pGeometry);
    auto* pDraftRow = new QHBoxLayout(m_pDraft);
    pDraftRow->setSpacing(5);
    pDraftRow->setContentsMargins(0, 0, 0, 0);
    m_pSimpleAtDraft = Named<QCheckBox>("m_pSimpleAtDraft", m_pDraft);
    m_pSimpleAtDraft->setText("Switch to simple mesh");
    pDraftRow->addWidget(m_pSimpleAtDraft);
    // Takes up the spare width, so the check box stays at the left.
    pDraftRow->addSpacerItem(new QSpacerItem(109, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    pGrid->addWidget(m_pDraft, 8, 1);
    pMain->addWidget(pGeometry);

    // The preview goes here once a model is bound; the row under it.
    m_pPreviewHolder = Named<QWidget>("m_pwPreviewHolder", m_pContents);
    m_pPreviewHolder->setMinimumSize(20, 20);
    m_pPreviewHolder->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // The layout is installed while the holder is still empty, so the preview can simply be added
    // to it later. Without margins it then fills the holder completely.
    auto* pHolderLayout = new QVBoxLayout(m_pPreviewHolder);
    pHolderLayout->setContentsMargins(0, 0, 0, 0);
    // The only item of the main layout with a stretch factor, so extra height in the pane goes to
    // the preview and not to the groups.
    pMain->addWidget(m_pPreviewHolder, 1);
    auto* pShowRow = new QHBoxLayout;
    pShowRow->setSpacing(4);
    auto* pShow = Named<QLabel>("label_8", m_pContents);
    pShow->setText("Show");
    pShowRow->addWidget(pShow);
    m_pwLodCombo =
        Named<CNoWheelComboBox>("m_pwLodCombo", m_pContents, "Choose which LOD mesh is displayed.");
    // Same order as the level rows above: High is 0, Med is 1 and Low is 2.
    m_pwLodCombo->addItems({"High", "Med", "Low"});
    pShowRow->addWidget(m_pwLodCombo);
    m_pwShowAlignmentHelp = Named<QCheckBox>(
        "m_pwShowAlignmentHelp", m_pContents,
        "For best results, use the \"Orientation\" and \"Flip\" options to orient\nthe mesh based on its "
        "intended use as indicated by the figure.");
    m_pwShowAlignmentHelp->setText("Alignment");
    // Start state of the form only. SlotAlignmentHelp is what carries a changed choice to the
    // previews' shared flag and to the stored preferences.
    m_pwShowAlignmentHelp->setChecked(true);
    pShowRow->addWidget(m_pwShowAlignmentHelp);
    // Pushes the counts to the right edge of the row.
    pShowRow->addStretch(10);
    m_pwStats = Named<QLabel>("m_pwStats", m_pContents, "Reports the number of vertices in the mesh.");
    m_pwStats->setText("V:0 F:0");
    m_pwStats->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    pShowRow->addWidget(m_pwStats);
    pMain->addLayout(pShowRow);

    // The settings, in two columns.
    auto* pColumns = new QHBoxLayout;
    auto* pLeft = new QVBoxLayout;
    pLeft->setSpacing(4);
    auto* pRight = new QVBoxLayout;
    pRight->setSpacing(4);
    pColumns->addLayout(pLeft);
    pColumns->addLayout(pRight);
    pMain->addLayout(pColumns);

    auto* pTransform = Named<QGroupBox>("groupBox_2", m_pContents);
    pTransform->setTitle("Transform");
    QFormLayout* pTransformForm = GroupForm(pTransform, true);
    // Second half of two tooltips. Because it is joined to a different first sentence each time,
    // the orient and flip lists set their tooltips separately instead of passing them to Named.
    const char* const szAlign = "Often used to convert coordinate systems and align the mesh for use as a "
                                "frond or leaf.";
    m_pwOrient = Named<CNoWheelComboBox>("m_pwOrient", pTransform);
    m_pwOrient->setToolTip(QString("Reorient the mesh, if necessary.  ") + szAlign);
    pTransformForm->addRow(RightLabel("Orient", "label_3", pTransform), m_pwOrient);
    m_pwFlip = Named<CNoWheelComboBox>("m_pwFlip", pTransform);
    m_pwFlip->setToolTip(QString("Flip the model around the specified axis.  ") + szAlign);
    // FlipChange stores the position in this list as the mesh's m_nFlip, so the order is part of
    // the data: "X Y -Z" is 3. Inserting or moving an entry would change what existing meshes
    // mean.
    m_pwFlip->addItems({"X Y Z", "-X Y Z", "X -Y Z", "X Y -Z", "-X -Y Z", "-X Y -Z", "X -Y -Z", "-X -Y -Z"});
    pTransformForm->addRow(RightLabel("Flip", "label_7", pTransform), m_pwFlip);
    m_pwFlipNormals = Named<QCheckBox>("m_pwFlipNormals", pTransform,
                                       "Make the models normals point in the opposite direction.");
    pTransformForm->addRow(RightLabel("Flip normals", "label_6", pTransform), m_pwFlipNormals);
    m_pwFixWinding = Named<QCheckBox>("m_pwFixWinding", pTransform,
                                      "Ensure that the winding of each face matches the surface normals "
                                      "(ensures proper face culling in real-time rendering).");
    pTransformForm->addRow(RightLabel("Fix winding", "label_4", pTransform), m_pwFixWinding);
    pLeft->addWidget(pTransform, 1);

    m_pwCollectionGroupBox = Named<QGroupBox>(
        "m_pwCollectionGroupBox", m_pContents,
        "Collections are meshes built dynamically when a tree is computed.\nUse them for things like making "
        "vines cling to a mesh generated from the trunk.\nMake generators contribute to collections by "
        "checking them in the \"Generation\" group.");
    m_pwCollectionGroupBox->setTitle("Collection");
    // The title carries a check box, and Qt disables the widgets inside the group while it is not
    // checked.
    m_pwCollectionGroupBox->setCheckable(true);
    m_pwCollectionGroupBox->setChecked(false);
    m_pwCollectionGroupBox->setAlignment(Qt::AlignLeft);
    QFormLayout* pCollectionForm = GroupForm(m_pwCollectionGroupBox, true);
    m_pwSpineCollectionStyle = Named<QComboBox>("m_pwSpineCollectionStyle", m_pwCollectionGroupBox,
                                                "Specifies which type of spine geometry is collected.");
    // SlotSpineStyle stores the position as it is, so "Fronds" is saved as 1. New entries can only
    // go at the end without altering stored meshes.
    m_pwSpineCollectionStyle->addItems({"Branches", "Fronds", "Both"});
    pCollectionForm->addRow(RightLabel("Spines", "m_pwSpineLabel", m_pwCollectionGroupBox),
                            m_pwSpineCollectionStyle);
    m_pwPivotStyle = Named<QComboBox>(
        "m_pwPivotStyle", m_pwCollectionGroupBox,
        "Use \"Origin\" if you want the collected mesh to lie on top of the originating geometry.\nUse "
        "\"First\" to make the pivot relative to the first object in the collection.");
    // Saved by position as well, through SlotPivotStyle: "Origin" is 0 and "First" is 1.
    m_pwPivotStyle->addItems({"Origin", "First"});
    pCollectionForm->addRow(RightLabel("Pivot", "m_pwPivotLabel", m_pwCollectionGroupBox), m_pwPivotStyle);
    pLeft->addWidget(m_pwCollectionGroupBox, 1);

    auto* pWindGroup = Named<QGroupBox>("m_pwWindGroupBox", m_pContents,
                                        "These options provide data about this mesh to the wind system.");
    pWindGroup->setTitle("Wind direction");
    QFormLayout* pWindForm = GroupForm(pWindGroup, true);
    const char* const szGrowthTip = "Specifies the axis that will align with the wind direction.";
    const char* const szRippleTip = "Specifies the vector along which rippling will occur.";
    m_pwWind = Named<CNoWheelComboBox>("m_pwWind", pWindGroup, szGrowthTip);
    // WindPosition and WindChange compute with this order: the axis number, plus 3 for a negative
    // direction. "-Y" is therefore 1 + 3 = 4.
    m_pwWind->addItems({"+X", "+Y", "+Z", "-X", "-Y", "-Z"});
    QLabel* pGrowth = RightLabel("Growth", "label_11", pWindGroup);
    pGrowth->setToolTip(szGrowthTip);
    pWindForm->addRow(pGrowth, m_pwWind);
    m_pwRipple = Named<CNoWheelComboBox>("m_pwRipple", pWindGroup, szRippleTip);
    // Position 0 stands for the surface normal and the axes follow from 1, so an axis number is
    // the position less one. RipplePosition and RippleChange depend on this.
    m_pwRipple->addItems({"Normal", "X", "Y", "Z"});
    QLabel* pRippleLabel = RightLabel("Ripple", "label_12", pWindGroup);
    pRippleLabel->setToolTip(szRippleTip);
    pWindForm->addRow(pRippleLabel, m_pwRipple);
    pRight->addWidget(pWindGroup, 1);

    auto* pScaleGroup = Named<QGroupBox>("groupBox", m_pContents);
    pScaleGroup->setTitle("Scale");
    QFormLayout* pScaleForm = GroupForm(pScaleGroup, false);
    m_pwScale = Spin("m_pwScale", pScaleGroup, "Each instance of this mesh is scaled by this amount", 99.99,
                     0.01, 0.0);
    auto* pValue = Named<QLabel>("label", pScaleGroup);
    pValue->setText("Value");
    pScaleForm->addRow(pValue, m_pwScale);
    m_pwComputeScale =
        Named<QPushButton>("m_pwComputeScale", pScaleGroup, "Computes a scale based on UV area");
    m_pwComputeScale->setText("Compute");
    // A single widget passed to addRow spans both the caption and the field column.
    pScaleForm->addRow(m_pwComputeScale);
    pRight->addWidget(pScaleGroup);

    m_pwProxyGroupBox = Named<QGroupBox>(
        "m_pwProxyGroupBox", m_pContents,
        "These properties are relevant only when this mesh is used as a proxy for world-building.");
    m_pwProxyGroupBox->setTitle("Proxy collision");
    QFormLayout* pProxyForm = GroupForm(m_pwProxyGroupBox, true);
    const char* const szCollisionTip = "Multiplies the collision distance for each instance of this mesh.";
    const char* const szWeightTip = "Multiplies the weight (likelihood) that this mesh will be chosen when "
                                    "it collides with another mesh.";
    // Both values in this group are multipliers, so they start at 1.0, which changes nothing.
    m_pwCollisionScale = Spin("m_pwCollisionScale", m_pwProxyGroupBox, szCollisionTip, 100.0, 0.001, 1.0);
    QLabel* pCollisionLabel = RightLabel("Scale", "label_5", m_pwProxyGroupBox);
    pCollisionLabel->setToolTip(szCollisionTip);
    pProxyForm->addRow(pCollisionLabel, m_pwCollisionScale);
    m_pwWeight = Spin("m_pwWeight", m_pwProxyGroupBox, szWeightTip, 100.0, 0.001, 1.0);
    QLabel* pWeightLabel = RightLabel("Weight", "label_2", m_pwProxyGroupBox);
    pWeightLabel->setToolTip(szWeightTip);
    pProxyForm->addRow(pWeightLabel, m_pwWeight);
    pRight->addWidget(m_pwProxyGroupBox, 1);

    setWidget(m_pContents);

    // The pane's own changes to the form: hidden groups, the orientation list, the menu.
    m_pwCollectionGroupBox->hide();
    m_pwProxyGroupBox->hide();
    m_pwOrient->clear();
    // The display order differs from the stored codes, so each code travels as item data: the
    // first entry shown has code 6, while code 0, "XYZ", is at position 4. A selection must be
    // looked up by its data, not by using the code as a position.
    static const std::pair<const char*, int> c_asOrient[10] = {{"Z-Up Right-handed", 6},
                                                               {"Y-Up Right-handed", 7},
                                                               {"Z-Up Left-handed", 8},
                                                               {"Y-Up Left-handed", 9},
                                                               {"XYZ", 0},
                                                               {"XZY", 1},
                                                               {"YXZ", 2},
                                                               {"YZX", 3},
                                                               {"ZXY", 4},
                                                               {"ZYX", 5}};
    for (const auto& [szText, nCode] : c_asOrient)
        m_pwOrient->addItem(szText, nCode);
    // Without this Qt would not deliver drag and drop events to the pane.
    setAcceptDrops(true);
    static const char* const c_aszActions[4] = {"Copy", "Paste", "Paste new", "Duplicate"};
    for (int i = 0; i < 4; ++i)
    {
        m_apCopyPaste[i] = new QAction(c_aszActions[i], this);
        // The number identifies the command independently of its caption: 0 is Copy, 1 Paste, 2
        // Paste new and 3 Duplicate. The pane owns the actions; the button only shows them.
        m_apCopyPaste[i]->setData(i);
        m_pwCopyPaste->addAction(m_apCopyPaste[i]);
    }
    // Each file name field gets a plain pointer back to the pane. This has to follow the loop that
    // creates the fields.
    for (CMyLineEdit* pEdit : m_apFilename)
        pEdit->m_pBuddy = this;
    // The field and its caption are hidden together; hiding only one would leave half a row
    // standing.
    m_pDraft->hide();
    m_pDraftLabel->hide();
}
