/*
 * Runs the mesh export options dialog: builds the form in code, shows the parts that fit the file
 * extension and turns the controls into export options. State moves in a round: ControlState reads
 * the controls into a settings struct, ApplyExportMeshRules takes it with the target and returns
 * what is enabled, and ShowState writes both back with signals blocked. Setup has to run before
 * the dialog is used, since it supplies the model and extension that Target needs. The same struct
 * goes to the application's settings on OK and to an option file on request; the option file
 * loader at the end takes a reader callback, so it is not tied to this dialog.
 */
#include "export/dialogs/ExportMeshDialog.h"

#include "export/dialogs/ExportDialogHooks.h"
#include "export/dialogs/ExportMeshSettings.h"
#include "export/dialogs/OptionValues.h"
#include "eye/EyeProperty.h"
#include "eye/EyeSysApp.h"
#include "eye/LengthUnits.h"
#include "model/tree/TreeModel.h"
#include "scene/Fan.h"
#include "widgets/NoWheelComboBox.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QRadioButton>
#include <QSettings>
#include <QStandardItemModel>
#include <QToolButton>
#include <QVBoxLayout>
#include <cstdio>
#include <vector>

namespace
{
// Constructing the layout with the group box as parent also installs it there. Widgets added to it
// later become children of that box, which then owns them.
QFormLayout* NewFormLayout(QGroupBox* pGroup)
{
    QFormLayout* pLayout = new QFormLayout(pGroup);
    pLayout->setContentsMargins(15, 5, 5, 5);
    return pLayout;
}

// Adds a label and a check box as one row and hands the label out through ppLabel when the caller
// has to hide or disable it later; with a null ppLabel the label is simply left to the form. The
// label's object name is derived, so "m_pIncludeBones" gives "m_pIncludeBonesLabel".
QCheckBox* AddCheckRow(QFormLayout* pLayout, const char* szObject, const char* szLabel, bool bChecked,
                       QLabel** ppLabel = nullptr)
{
    QCheckBox* pBox = new QCheckBox;
    pBox->setObjectName(szObject);
    pBox->setChecked(bChecked);
    QLabel* pLabel = new QLabel(szLabel);
    pLabel->setObjectName(QString(szObject) + "Label");
    pLayout->addRow(pLabel, pBox);
    if (ppLabel != nullptr)
        *ppLabel = pLabel;
    return pBox;
}

// The combo class is a template parameter so that one helper serves both CNoWheelComboBox and the
// plain QComboBox of the unit choice. nCurrent is an index into astrEntries; with an empty list,
// -1 leaves nothing selected.
template <class TCombo>
TCombo* AddComboRow(QFormLayout* pLayout, const char* szObject, const char* szLabel,
                    const QStringList& astrEntries, int nCurrent, QLabel** ppLabel = nullptr)
{
    TCombo* pCombo = new TCombo;
    pCombo->setObjectName(szObject);
    // The entries go in before the index is set, since an index beyond the entries present would
    // select nothing.
    pCombo->addItems(astrEntries);
    pCombo->setCurrentIndex(nCurrent);
    QLabel* pLabel = new QLabel(szLabel);
    pLayout->addRow(pLabel, pCombo);
    if (ppLabel != nullptr)
        *ppLabel = pLabel;
    return pCombo;
}

QDoubleSpinBox* NewNumberBox(const char* szObject, double fMin, double fMax, int nDecimals, double fStep,
                             double fValue)
{
    QDoubleSpinBox* pBox = new QDoubleSpinBox;
    pBox->setObjectName(szObject);
    // Range and decimals come before the value, because a QDoubleSpinBox clamps and rounds what it
    // is given. Set first, the value would be fitted to Qt's default range of 0 to 99.99 with two
    // decimals.
    pBox->setRange(fMin, fMax);
    pBox->setDecimals(nDecimals);
    pBox->setSingleStep(fStep);
    pBox->setValue(fValue);
    return pBox;
}

// A row shown or hidden with its label.
void ShowRow(QWidget* pControl, QWidget* pLabel, bool bVisible)
{
    pControl->setVisible(bVisible);
    if (pLabel != nullptr)
        pLabel->setVisible(bVisible);
}

// A control enabled or disabled with its label (the values already obey the rules).
void EnableControl(QWidget* pControl, bool bEnabled, QWidget* pLabel = nullptr)
{
    pControl->setEnabled(bEnabled);
    if (pLabel != nullptr)
        pLabel->setEnabled(bEnabled);
}
} // namespace

CExportMeshDialog::CExportMeshDialog(QWidget* pParent)
    : QDialog(pParent, Qt::WindowTitleHint | Qt::WindowSystemMenuHint), m_pUi(new Ui_CExportMeshDialog)
{
    BuildForm();
    Ui_CExportMeshDialog& u = *m_pUi;
    // BuildForm creates the size list empty, so its first entry can be selected only after this
    // call has filled it.
    FillSizeChoice(u.m_pTextureMaxSize, true);
    u.m_pTextureMaxSize->setCurrentIndex(0);

    // The connections are made after the form has its defaults, so filling it does not run the
    // slots before Setup has supplied a target. Accepting is what stores the settings; cancelling
    // stores nothing.
    connect(this, &QDialog::accepted, this, &CExportMeshDialog::WasAccepted);
    // These buttons and the two combo boxes below rerun the rules when they change. A further
    // control that the rules should react to has to be connected here and also added to the
    // blocker list in ShowState, or showing a state would start the rules again.
    for (QAbstractButton* pButton : std::initializer_list<QAbstractButton*>{
             u.m_pAnimationWind, u.m_pAnimationGrowth, u.m_pAnimationWindLoop, u.m_pIncludeBranchSpines,
             u.m_pIncludeLeafReferences, u.m_pGroupGeometryType, u.m_pGroupHierarchy, u.m_pGroupMaterial,
             u.m_pIncludeBones})
        connect(pButton, &QAbstractButton::toggled, this, qOverload<bool>(&CExportMeshDialog::UpdateGui));
    for (QComboBox* pCombo : {static_cast<QComboBox*>(u.m_pAnimationWindStrengthFrom),
                              static_cast<QComboBox*>(u.m_pGroupHierarchyLevel)})
        connect(pCombo, qOverload<int>(&QComboBox::currentIndexChanged), this,
                qOverload<int>(&CExportMeshDialog::UpdateGui));
    // Length and frame rate take a shorter path: they refresh the frame count without running the
    // rules.
    for (QDoubleSpinBox* pBox : {u.m_pAnimationLength, u.m_pAnimationFPS})
        connect(pBox, qOverload<double>(&QDoubleSpinBox::valueChanged), this,
                &CExportMeshDialog::AnimationChange);

    QMenu* pMenu = new QMenu(u.m_pSaveLoad);
    QAction* pSave = pMenu->addAction("Save options...");
    pSave->setData(0);
    connect(pSave, &QAction::triggered, this, &CExportMeshDialog::Save);
    QAction* pLoad = pMenu->addAction("Load options...");
    pLoad->setData(1);
    connect(pLoad, &QAction::triggered, this, &CExportMeshDialog::Load);
    u.m_pSaveLoad->setMenu(pMenu);
}

CExportMeshDialog::~CExportMeshDialog()
{
    // Frees only the struct of pointers. The widgets it points to are children in the dialog's Qt
    // object tree and are destroyed by the base class.
    delete m_pUi;
}

// Creates the controls with their defaults and places the groups in a grid of two columns; Setup
// later hides what the extension does not use. Object names repeat the member names, so controls
// can be looked up with findChild. The order of the combo entries matters beyond the display,
// because ControlState stores indices and not texts: an entry inserted in the middle shifts the
// meaning of those after it.
void CExportMeshDialog::BuildForm()
{
    Ui_CExportMeshDialog& u = *m_pUi;
    setObjectName("CExportMeshDialog");
    setWindowTitle("Export Mesh");
    setWindowModality(Qt::ApplicationModal);
    resize(568, 640);
    u.m_pGrid = new QGridLayout(this);
    u.m_pGrid->setContentsMargins(5, 5, 5, 5);
    u.m_pGrid->setSpacing(5);

    // Group By: a vertical list, the level choice indented below "Hierarchy".
    u.m_pGroupByGroup = new QGroupBox("Group By");
    u.m_pGroupByGroup->setObjectName("m_pGroupByGroup");
    QVBoxLayout* pGroupBy = new QVBoxLayout(u.m_pGroupByGroup);
    pGroupBy->setContentsMargins(15, 5, 5, 5);
    u.m_pGroupHierarchy = new QRadioButton("Hierarchy");
    u.m_pGroupHierarchy->setObjectName("m_pGroupHierarchy");
    u.m_pGroupHierarchy->setChecked(true);
    u.m_pGroupHierarchyLevel = new CNoWheelComboBox;
    u.m_pGroupHierarchyLevel->setObjectName("m_pGroupHierarchyLevel");
    QStringList astrLevels = {"0 - All", "1 - Trunk", "2 - Major branches"};
    // Three named entries followed by 3 to 16 make 17, so the index equals the level: index 2 is
    // "2 - Major branches" and index 7 is "7".
    for (int i = 3; i <= 16; ++i)
        astrLevels << QString::number(i);
    u.m_pGroupHierarchyLevel->addItems(astrLevels);
    u.m_pGroupMaterial = new QRadioButton("Material");
    u.m_pGroupMaterial->setObjectName("m_pGroupMaterial");
    u.m_pGroupGeometryType = new QRadioButton("Geometry type");
    u.m_pGroupGeometryType->setObjectName("m_pGroupGeometryType");
    pGroupBy->addWidget(u.m_pGroupHierarchy);
    QHBoxLayout* pIndent = new QHBoxLayout;
    pIndent->addSpacing(20);
    pIndent->addWidget(u.m_pGroupHierarchyLevel);
    pGroupBy->addLayout(pIndent);
    pGroupBy->addWidget(u.m_pGroupMaterial);
    pGroupBy->addWidget(u.m_pGroupGeometryType);
    pGroupBy->addStretch(1);
    // Covers clicks by the user. The level box starts enabled, which agrees with "Hierarchy" being
    // checked above, before this connection exists.
    connect(u.m_pGroupHierarchy, &QRadioButton::toggled, u.m_pGroupHierarchyLevel, &QWidget::setEnabled);

    u.m_pIncludeGroup = new QGroupBox("Include");
    u.m_pIncludeGroup->setObjectName("m_pIncludeGroup");
    QFormLayout* pInclude = NewFormLayout(u.m_pIncludeGroup);
    u.m_pInclude3dGeometry =
        AddCheckRow(pInclude, "m_pInclude3dGeometry", "Geometry", true, &u.m_pInclude3dGeometryLabel);
    u.m_pIncludeBones =
        AddCheckRow(pInclude, "m_pIncludeBones", "Bones/Skeleton", false, &u.m_pIncludeBonesLabel);
    u.m_pIncludeLeafReferences = AddCheckRow(pInclude, "m_pIncludeLeafReferences", "Leaf references", false,
                                             &u.m_pIncludeLeafReferencesLabel);
    u.m_pIncludeBranchSpines = AddCheckRow(pInclude, "m_pIncludeBranchSpines", "Branch spines", false,
                                           &u.m_pIncludeBranchSpinesLabel);
    u.m_pIncludeVertexBlends =
        AddComboRow<CNoWheelComboBox>(pInclude, "m_pIncludeVertexBlends", "Vertex blends",
                                      {"Exclude", "Include", "Separate"}, 1, &u.m_pIncludeVertexBlendsLabel);

    u.m_pOrientationGroup = new QGroupBox("Transform");
    u.m_pOrientationGroup->setObjectName("m_pOrientationGroup");
    QFormLayout* pTransform = NewFormLayout(u.m_pOrientationGroup);
    u.m_pSceneUnit = new QLabel;
    u.m_pSceneUnit->setObjectName("m_pSceneUnit");
    pTransform->addRow("Scene unit", u.m_pSceneUnit);
    u.m_pConvertUnit = AddComboRow<QComboBox>(
        pTransform, "m_pConvertUnit", "Convert to unit",
        {"None", "Kilometer", "Meter", "Centimeter", "Mile", "Yard", "Foot", "Inch"}, 0);
    u.m_pTransformScale = NewNumberBox("m_pTransformScale", 0.0, 1e9, 2, 0.001, 1.0);
    pTransform->addRow("+Scale", u.m_pTransformScale);
    u.m_pTransformSwapYZ = AddCheckRow(pTransform, "m_pTransformSwapYZ", "Swap YZ", true);
    u.m_pTransformFlipX = AddCheckRow(pTransform, "m_pTransformFlipX", "Flip X", false);
    u.m_pTransformFlipY = AddCheckRow(pTransform, "m_pTransformFlipY", "Flip Y", false);
    u.m_pTransformFlipZ = AddCheckRow(pTransform, "m_pTransformFlipZ", "Flip Z", false);
    u.m_pTextureFlipV = AddCheckRow(pTransform, "m_pTextureFlipV", "Flip V texcoord", false);

    u.m_pTexturesGroup = new QGroupBox("Textures");
    u.m_pTexturesGroup->setObjectName("m_pTexturesGroup");
    QFormLayout* pTextures = NewFormLayout(u.m_pTexturesGroup);
    // Index 4 preselects "PNG", after BMP 0, DDS 1, EXR 2 and JPEG 3.
    u.m_pTextureSaveFormat = AddComboRow<CNoWheelComboBox>(
        pTextures, "m_pTextureSaveFormat", "Format", {"BMP", "DDS", "EXR", "JPEG", "PNG", "TGA", "TIFF"}, 4);
    u.m_pTextureMaxSize = AddComboRow<CNoWheelComboBox>(pTextures, "m_pTextureMaxSize", "Max size", {}, -1);
    u.m_pTextureUnwrapUVs =
        AddCheckRow(pTextures, "m_pTextureUnwrapUVs", "Unwrap UVs", false, &u.m_pTextureUnwrapUVsLabel);
    u.m_pTextureVariations = AddCheckRow(pTextures, "m_pTextureVariations", "Include variations", true,
                                         &u.m_pTextureVariationsLabel);
    u.m_pTextureFlipOpacity = AddCheckRow(pTextures, "m_pTextureFlipOpacity", "Flip opacity", false);
    u.m_pTextureFlipNormalG = AddCheckRow(pTextures, "m_pTextureFlipNormalG", "Flip normal G", false);
    u.m_pTextureSkipWriting = AddCheckRow(pTextures, "m_pTextureSkipWriting", "Skip texture save", false);

    u.m_pAnimationGroup = new QGroupBox("Animation");
    u.m_pAnimationGroup->setObjectName("m_pAnimationGroup");
    QFormLayout* pAnimation = NewFormLayout(u.m_pAnimationGroup);
    u.m_pAnimationGrowth =
        AddCheckRow(pAnimation, "m_pAnimationGrowth", "Growth", false, &u.m_pAnimationGrowthLabel);
    u.m_pAnimationWind = AddCheckRow(pAnimation, "m_pAnimationWind", "Wind", false, &u.m_pAnimationWindLabel);
    u.m_pAnimationWindLoop =
        AddCheckRow(pAnimation, "m_pAnimationWindLoop", "Loop", false, &u.m_pAnimationWindLoopLabel);
    u.m_pAnimationWindGusting = AddCheckRow(pAnimation, "m_pAnimationWindGusting", "Wind gusting", false,
                                            &u.m_pAnimationWindGustingLabel);
    u.m_pAnimationWindStrengthFrom = new CNoWheelComboBox;
    u.m_pAnimationWindStrengthFrom->setObjectName("m_pAnimationWindStrengthFrom");
    // "Timeline" has to stay at index 2, because ShowState enables or disables that item by its
    // number.
    u.m_pAnimationWindStrengthFrom->addItems({"Current", "Custom", "Timeline"});
    u.m_pAnimationWindStrength = NewNumberBox("m_pAnimationWindStrength", 0.0, 1.0, 3, 0.001, 0.3);
    u.m_pAnimationWindStrength->setMinimumWidth(60);
    // This row holds two controls, which the row helpers do not cover, so its label and layout are
    // made by hand. The stretch factors 1 and 100 give the number box nearly all the spare width.
    QHBoxLayout* pStrength = new QHBoxLayout;
    pStrength->addWidget(u.m_pAnimationWindStrengthFrom, 1);
    pStrength->addWidget(u.m_pAnimationWindStrength, 100);
    u.m_pAnimationWindStrengthLabel = new QLabel("Wind strength");
    u.m_pAnimationWindStrengthLabel->setObjectName("m_pAnimationWindStrengthLabel");
    pAnimation->addRow(u.m_pAnimationWindStrengthLabel, pStrength);
    u.m_pAnimationFPS = NewNumberBox("m_pAnimationFPS", 1.0, 1000.0, 1, 0.1, 30.0);
    u.m_pAnimationFPS->setMinimumWidth(75);
    u.m_pAnimationFPSLabel = new QLabel("Frame rate (fps)");
    pAnimation->addRow(u.m_pAnimationFPSLabel, u.m_pAnimationFPS);
    u.m_pAnimationLength = NewNumberBox("m_pAnimationLength", 0.1, 600.0, 1, 0.1, 5.0);
    u.m_pAnimationLength->setMinimumWidth(75);
    u.m_pAnimationLengthLabel = new QLabel("Length(sec)");
    pAnimation->addRow(u.m_pAnimationLengthLabel, u.m_pAnimationLength);
    // A label and not an input, since the count is calculated from other settings. ShowState only
    // enables or disables it; the text comes from Setup, ApplyRules, AnimationChange and
    // ReadSettings.
    u.m_pAnimationTotalFrames = new QLabel("0");
    u.m_pAnimationTotalFrames->setObjectName("m_pAnimationTotalFrames");
    u.m_pAnimationTotalFramesLabel = new QLabel("Total frames");
    pAnimation->addRow(u.m_pAnimationTotalFramesLabel, u.m_pAnimationTotalFrames);

    u.m_pCacheOptions = new QGroupBox("Format Options");
    u.m_pCacheOptions->setObjectName("m_pCacheOptions");
    // Rows for several file types share this group: axis, cache format, file per frame, compatible
    // and smooth bones belong to fbx, velocity and extra attributes to abc and usd, leaf
    // references to abc. Setup shows those that apply.
    QFormLayout* pFormat = NewFormLayout(u.m_pCacheOptions);
    u.m_pFBXAxis = AddComboRow<CNoWheelComboBox>(
        pFormat, "m_pFBXAxis", "Axis",
        {"Maya Y-Up", "Maya Z-Up", "3D Studio Max", "Lightwave", "Motionbuilder", "OpenGL", "DirectX"}, 0,
        &u.m_pFBXAxisLabel);
    // Index 1 preselects MCX, the format the tooltip recommends.
    u.m_pCacheFBXFormat = AddComboRow<CNoWheelComboBox>(pFormat, "m_pCacheFBXFormat", "Cache format",
                                                        {"MCC", "MCX", "PC2"}, 1, &u.m_pCacheFBXFormatLabel);
    u.m_pCacheFBXFormat->setToolTip("Format of the point cache saved. MCX is recommended, as it can handle "
                                    "very large files native to FBX.");
    u.m_pCacheAlembicLeafRefs =
        AddComboRow<CNoWheelComboBox>(pFormat, "m_pCacheAlembicLeafRefs", "Leaf references",
                                      {"Transforms", "Particles"}, 0, &u.m_pCacheAlembicLeafRefsLabel);
    u.m_pCacheFBXCompatible =
        AddCheckRow(pFormat, "m_pCacheFBXCompatible", "Compatible", false, &u.m_pCacheFBXCompatibleLabel);
    u.m_pCacheFBXCompatibleLabel->setToolTip(
        "Save the FBX file in a format more compatible with older versions");
    u.m_pCacheFBXCompatible->setToolTip(
        "Save an older version of the point cache that may be more compatible with certain applications");
    u.m_pAnimationVelocities = AddCheckRow(pFormat, "m_pAnimationVelocities", "Include velocity", false,
                                           &u.m_pAnimationVelocitiesLabel);
    u.m_pAnimationVelocities->setToolTip(
        "When vertices are moving due to wind or growth, include velocity vector informaiton");
    u.m_pCacheFBXFilePerFrame = AddCheckRow(pFormat, "m_pCacheFBXFilePerFrame", "File per frame", false,
                                            &u.m_pCacheFBXFilePerFrameLabel);
    u.m_pCacheAlembicExtraAttributes =
        AddCheckRow(pFormat, "m_pCacheAlembicExtraAttributes", "Extra attributes", false,
                    &u.m_pCacheAlembicExtraAttributesLabel);
    u.m_pCacheAlembicExtraAttributes->setToolTip(
        "Include extra attributes such as geometry type and hierarchy information");
    u.m_pBonesSmooth = AddCheckRow(pFormat, "m_pBonesSmooth", "Smooth bones", true, &u.m_pBonesSmoothLabel);
    u.m_pBonesSmooth->setToolTip("Adjust bone weighting for a smoother rigging");

    u.m_pGrid->addWidget(u.m_pGroupByGroup, 0, 0);
    u.m_pGrid->addWidget(u.m_pIncludeGroup, 0, 1);
    u.m_pGrid->addWidget(u.m_pOrientationGroup, 1, 0);
    u.m_pGrid->addWidget(u.m_pTexturesGroup, 1, 1);
    u.m_pGrid->addWidget(u.m_pAnimationGroup, 2, 0);
    u.m_pGrid->addWidget(u.m_pCacheOptions, 2, 1);
    // The three rows of groups share spare height equally. The button row keeps stretch 0 and with
    // it its own height.
    for (int i = 0; i < 3; ++i)
        u.m_pGrid->setRowStretch(i, 1);
    u.m_pGrid->setColumnStretch(0, 1);
    u.m_pGrid->setColumnStretch(1, 1);

    QHBoxLayout* pBottom = new QHBoxLayout;
    pBottom->setSpacing(0);
    u.m_pSaveLoad = new QToolButton;
    u.m_pSaveLoad->setObjectName("m_pSaveLoad");
    u.m_pSaveLoad->setText("Save / Load");
    u.m_pSaveLoad->setToolButtonStyle(Qt::ToolButtonTextOnly);
    u.m_pSaveLoad->setMinimumHeight(23);
    // The button does nothing itself, so a click opens the menu at once; the constructor attaches
    // that menu.
    u.m_pSaveLoad->setPopupMode(QToolButton::InstantPopup);
    u.m_pShowSummary = new QCheckBox("Show summary");
    u.m_pShowSummary->setObjectName("m_pShowSummary");
    // Right to left puts the tick box after its text. The equal stretches on both sides keep it
    // midway between the menu button and the OK and Cancel buttons.
    u.m_pShowSummary->setLayoutDirection(Qt::RightToLeft);
    u.buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    u.buttonBox->setObjectName("buttonBox");
    // OK reaches WasAccepted by this route: accept closes the dialog and emits QDialog::accepted,
    // which the constructor connects.
    connect(u.buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(u.buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    pBottom->addWidget(u.m_pSaveLoad);
    pBottom->addStretch(1);
    pBottom->addWidget(u.m_pShowSummary);
    pBottom->addStretch(1);
    pBottom->addWidget(u.buttonBox);
    u.m_pGrid->addLayout(pBottom, 3, 0, 1, 2);
}

QString CExportMeshDialog::SettingsGroup(const QString& strExtension)
{
    return ExportMeshSettingsGroup(strExtension);
}

// Builds the target anew for each caller from the stored model and extension. ExportMeshTarget
// takes a file name, but the dialog keeps just the extension, so "fbx" is passed as ".fbx".
SExportMeshTarget CExportMeshDialog::Target() const
{
    return ExportMeshTarget(m_pModel, "." + m_strExtension);
}

// Hidden and disabled controls are read like the others; nothing is filtered here by file type.
// This is the counterpart of ShowState: a new option needs a line in both, or the next round
// through the rules would lose the user's choice.
SExportMeshSettings CExportMeshDialog::ControlState() const
{
    const Ui_CExportMeshDialog& u = *m_pUi;
    SExportMeshSettings s;
    // The radio buttons become one number: hierarchy 0, material 1, and geometry type 2 as the
    // remaining case. The button array in ShowState has to keep the same order.
    s.m_nGroupBy = u.m_pGroupHierarchy->isChecked() ? 0 : (u.m_pGroupMaterial->isChecked() ? 1 : 2);
    s.m_nGroupHierarchyLevel = u.m_pGroupHierarchyLevel->currentIndex();
    s.m_bInclude3dGeometry = u.m_pInclude3dGeometry->isChecked();
    s.m_bIncludeBones = u.m_pIncludeBones->isChecked();
    s.m_bIncludeLeafReferences = u.m_pIncludeLeafReferences->isChecked();
    s.m_bIncludeBranchSpines = u.m_pIncludeBranchSpines->isChecked();
    s.m_nIncludeVertexBlends = u.m_pIncludeVertexBlends->currentIndex();
    s.m_nConvertUnit = u.m_pConvertUnit->currentIndex();
    s.m_fTransformScale = u.m_pTransformScale->value();
    s.m_bTransformSwapYZ = u.m_pTransformSwapYZ->isChecked();
    s.m_bTransformFlipX = u.m_pTransformFlipX->isChecked();
    s.m_bTransformFlipY = u.m_pTransformFlipY->isChecked();
    s.m_bTransformFlipZ = u.m_pTransformFlipZ->isChecked();
    s.m_bTextureFlipV = u.m_pTextureFlipV->isChecked();
    s.m_nTextureSaveFormat = u.m_pTextureSaveFormat->currentIndex();
    s.m_nTextureMaxSize = u.m_pTextureMaxSize->currentIndex();
    s.m_bTextureUnwrapUVs = u.m_pTextureUnwrapUVs->isChecked();
    s.m_bTextureVariations = u.m_pTextureVariations->isChecked();
    s.m_bTextureFlipOpacity = u.m_pTextureFlipOpacity->isChecked();
    s.m_bTextureFlipNormalG = u.m_pTextureFlipNormalG->isChecked();
    s.m_bTextureSkipWriting = u.m_pTextureSkipWriting->isChecked();
    s.m_bAnimationGrowth = u.m_pAnimationGrowth->isChecked();
    s.m_bAnimationWind = u.m_pAnimationWind->isChecked();
    s.m_bAnimationWindLoop = u.m_pAnimationWindLoop->isChecked();
    s.m_bAnimationWindGusting = u.m_pAnimationWindGusting->isChecked();
    s.m_nAnimationWindStrengthFrom = u.m_pAnimationWindStrengthFrom->currentIndex();
    s.m_fAnimationWindStrength = u.m_pAnimationWindStrength->value();
    s.m_fAnimationFPS = u.m_pAnimationFPS->value();
    s.m_fAnimationLength = u.m_pAnimationLength->value();
    s.m_nFBXAxis = u.m_pFBXAxis->currentIndex();
    s.m_nCacheFBXFormat = u.m_pCacheFBXFormat->currentIndex();
    s.m_nCacheAlembicLeafRefs = u.m_pCacheAlembicLeafRefs->currentIndex();
    s.m_bCacheFBXCompatible = u.m_pCacheFBXCompatible->isChecked();
    s.m_bAnimationVelocities = u.m_pAnimationVelocities->isChecked();
    s.m_bCacheFBXFilePerFrame = u.m_pCacheFBXFilePerFrame->isChecked();
    s.m_bCacheAlembicExtraAttributes = u.m_pCacheAlembicExtraAttributes->isChecked();
    s.m_bBonesSmooth = u.m_pBonesSmooth->isChecked();
    s.m_bShowSummary = u.m_pShowSummary->isChecked();
    return s;
}

// Writes the values first and the enabling second. Both arguments should come from the same run of
// the rules, because this method only displays them and does not check one against the other.
void CExportMeshDialog::ShowState(const SExportMeshSettings& s, const SExportMeshEnabling& e)
{
    Ui_CExportMeshDialog& u = *m_pUi;
    // The controls change together; their signals would run the rules on a half-shown state.
    std::vector<QSignalBlocker> vBlockers;
    // The blockers last until the method returns, when each control gets its earlier signal state
    // back. The list matches the controls connected in the constructor; the other option controls
    // have no slot of this dialog attached and can change freely.
    for (QObject* pControl : std::initializer_list<QObject*>{
             u.m_pAnimationWind, u.m_pAnimationGrowth, u.m_pAnimationWindLoop, u.m_pIncludeBranchSpines,
             u.m_pIncludeLeafReferences, u.m_pGroupGeometryType, u.m_pGroupHierarchy, u.m_pGroupMaterial,
             u.m_pIncludeBones, u.m_pAnimationWindStrengthFrom, u.m_pGroupHierarchyLevel,
             u.m_pAnimationLength, u.m_pAnimationFPS})
        vBlockers.emplace_back(pControl);

    QRadioButton* apGroupBy[3] = {u.m_pGroupHierarchy, u.m_pGroupMaterial, u.m_pGroupGeometryType};
    // Checking one button clears the other two, since radio buttons under the same parent exclude
    // each other, and blocked signals do not prevent that. m_nGroupBy has to be 0, 1 or 2, as it
    // is the index into the array.
    apGroupBy[s.m_nGroupBy]->setChecked(true);
    u.m_pGroupHierarchyLevel->setCurrentIndex(s.m_nGroupHierarchyLevel);
    // Set directly because the toggled signal that normally does this is blocked here.
    u.m_pGroupHierarchyLevel->setEnabled(s.m_nGroupBy == 0);
    u.m_pInclude3dGeometry->setChecked(s.m_bInclude3dGeometry);
    u.m_pIncludeBones->setChecked(s.m_bIncludeBones);
    u.m_pIncludeLeafReferences->setChecked(s.m_bIncludeLeafReferences);
    u.m_pIncludeBranchSpines->setChecked(s.m_bIncludeBranchSpines);
    u.m_pIncludeVertexBlends->setCurrentIndex(s.m_nIncludeVertexBlends);
    u.m_pConvertUnit->setCurrentIndex(s.m_nConvertUnit);
    u.m_pTransformScale->setValue(s.m_fTransformScale);
    u.m_pTransformSwapYZ->setChecked(s.m_bTransformSwapYZ);
    u.m_pTransformFlipX->setChecked(s.m_bTransformFlipX);
    u.m_pTransformFlipY->setChecked(s.m_bTransformFlipY);
    u.m_pTransformFlipZ->setChecked(s.m_bTransformFlipZ);
    u.m_pTextureFlipV->setChecked(s.m_bTextureFlipV);
    u.m_pTextureSaveFormat->setCurrentIndex(s.m_nTextureSaveFormat);
    u.m_pTextureMaxSize->setCurrentIndex(s.m_nTextureMaxSize);
    u.m_pTextureUnwrapUVs->setChecked(s.m_bTextureUnwrapUVs);
    u.m_pTextureVariations->setChecked(s.m_bTextureVariations);
    u.m_pTextureFlipOpacity->setChecked(s.m_bTextureFlipOpacity);
    u.m_pTextureFlipNormalG->setChecked(s.m_bTextureFlipNormalG);
    u.m_pTextureSkipWriting->setChecked(s.m_bTextureSkipWriting);
    u.m_pAnimationGrowth->setChecked(s.m_bAnimationGrowth);
    u.m_pAnimationWind->setChecked(s.m_bAnimationWind);
    u.m_pAnimationWindLoop->setChecked(s.m_bAnimationWindLoop);
    u.m_pAnimationWindGusting->setChecked(s.m_bAnimationWindGusting);
    u.m_pAnimationWindStrengthFrom->setCurrentIndex(s.m_nAnimationWindStrengthFrom);
    u.m_pAnimationWindStrength->setValue(s.m_fAnimationWindStrength);
    u.m_pAnimationFPS->setValue(s.m_fAnimationFPS);
    u.m_pAnimationLength->setValue(s.m_fAnimationLength);
    u.m_pFBXAxis->setCurrentIndex(s.m_nFBXAxis);
    u.m_pCacheFBXFormat->setCurrentIndex(s.m_nCacheFBXFormat);
    u.m_pCacheAlembicLeafRefs->setCurrentIndex(s.m_nCacheAlembicLeafRefs);
    u.m_pCacheFBXCompatible->setChecked(s.m_bCacheFBXCompatible);
    u.m_pAnimationVelocities->setChecked(s.m_bAnimationVelocities);
    u.m_pCacheFBXFilePerFrame->setChecked(s.m_bCacheFBXFilePerFrame);
    u.m_pCacheAlembicExtraAttributes->setChecked(s.m_bCacheAlembicExtraAttributes);
    u.m_pBonesSmooth->setChecked(s.m_bBonesSmooth);
    u.m_pShowSummary->setChecked(s.m_bShowSummary);

    // Disabling a control leaves its value in place, so from here on only what the user can reach
    // changes. Where no label is passed, the label keeps its normal look.
    EnableControl(u.m_pIncludeBranchSpines, e.m_bIncludeBranchSpines);
    EnableControl(u.m_pAnimationGrowth, e.m_bAnimationGrowth, u.m_pAnimationGrowthLabel);
    EnableControl(u.m_pTextureUnwrapUVs, e.m_bTextureUnwrapUVs);
    EnableControl(u.m_pAnimationWind, e.m_bAnimationWind, u.m_pAnimationWindLabel);
    EnableControl(u.m_pAnimationWindStrengthFrom, e.m_bWindStrengthFrom);
    // A QComboBox uses a QStandardItemModel unless it is given another model, and with another
    // model this step is skipped. A disabled item stays in the list greyed out, so the indices of
    // the entries do not move. It also stays selected if it was, which means the value itself has
    // to be settled before this point.
    if (auto* pItems = qobject_cast<QStandardItemModel*>(u.m_pAnimationWindStrengthFrom->model()))
        if (QStandardItem* pTimeline = pItems->item(2))
            pTimeline->setEnabled(e.m_bWindStrengthFromTimeline);
    EnableControl(u.m_pAnimationWindLoop, e.m_bAnimationWindLoop, u.m_pAnimationWindLoopLabel);
    EnableControl(u.m_pAnimationWindGusting, e.m_bAnimationWindGusting, u.m_pAnimationWindGustingLabel);
    // The label speaks for both controls of the row, so it has its own flag and does not follow
    // either of them.
    u.m_pAnimationWindStrengthLabel->setEnabled(e.m_bWindStrengthLabel);
    u.m_pAnimationWindStrength->setEnabled(e.m_bWindStrength);
    EnableControl(u.m_pAnimationTotalFrames, e.m_bAnimating, u.m_pAnimationTotalFramesLabel);
    EnableControl(u.m_pAnimationFPS, e.m_bAnimating, u.m_pAnimationFPSLabel);
    EnableControl(u.m_pCacheFBXFormat, e.m_bCacheFBXFormat, u.m_pCacheFBXFormatLabel);
    EnableControl(u.m_pCacheFBXFilePerFrame, e.m_bCacheFBXFilePerFrame, u.m_pCacheFBXFilePerFrameLabel);
    EnableControl(u.m_pCacheFBXCompatible, e.m_bCacheFBXCompatible, u.m_pCacheFBXCompatibleLabel);
    EnableControl(u.m_pAnimationLength, e.m_bAnimationLength, u.m_pAnimationLengthLabel);
    EnableControl(u.m_pBonesSmooth, e.m_bBonesSmooth, u.m_pBonesSmoothLabel);
}

// Fits the dialog to one export: stores the model and extension, shows the matching groups and
// rows, then fills the controls. The model pointer is kept and handed on by each later call of
// Target, so the model has to stay alive while the dialog is in use.
void CExportMeshDialog::Setup(CTreeModel* pModel, const std::string& strFileName)
{
    Ui_CExportMeshDialog& u = *m_pUi;
    m_pModel = pModel;
    const SExportMeshTarget sTarget = ExportMeshTarget(pModel, strFileName);
    m_strExtension = sTarget.m_strExtension;
    m_nTimelineFrames = sTarget.m_nTimelineFrames;

    const bool bFbx = IsExtension("fbx"), bObj = IsExtension("obj"), bUsd = IsExtension("usd"),
               bAbc = IsExtension("abc"), bC4d = IsExtension("c4d"), bXml = IsExtension("xml"),
               bGxe = IsExtension("gxe");
    // For gxe only the Textures group remains, without its unwrap and variations rows, and the
    // bottom row loses the Save / Load button.
    u.m_pGroupByGroup->setVisible(!bGxe);
    u.m_pIncludeGroup->setVisible(!bGxe);
    u.m_pSaveLoad->setVisible(!bGxe);
    ShowRow(u.m_pTextureUnwrapUVs, u.m_pTextureUnwrapUVsLabel, !bGxe);
    ShowRow(u.m_pTextureVariations, u.m_pTextureVariationsLabel, !bGxe);
    u.m_pOrientationGroup->setVisible(!bC4d && !bGxe);
    // obj and xml have neither animation nor format options, while c4d keeps the animation group
    // and drops only the format options.
    u.m_pAnimationGroup->setVisible(!bObj && !bXml && !bGxe);
    u.m_pCacheOptions->setVisible(!bObj && !bC4d && !bXml && !bGxe);
    ShowRow(u.m_pInclude3dGeometry, u.m_pInclude3dGeometryLabel, !bObj);
    ShowRow(u.m_pIncludeBranchSpines, u.m_pIncludeBranchSpinesLabel, !bObj);
    ShowRow(u.m_pIncludeLeafReferences, u.m_pIncludeLeafReferencesLabel, !bObj);
    ShowRow(u.m_pIncludeVertexBlends, u.m_pIncludeVertexBlendsLabel, !bObj);
    ShowRow(u.m_pIncludeBones, u.m_pIncludeBonesLabel, !bObj && !bAbc && !bUsd);
    ShowRow(u.m_pAnimationGrowth, u.m_pAnimationGrowthLabel, bAbc || bUsd);
    ShowRow(u.m_pAnimationVelocities, u.m_pAnimationVelocitiesLabel, bAbc || bUsd);
    ShowRow(u.m_pCacheAlembicExtraAttributes, u.m_pCacheAlembicExtraAttributesLabel, bAbc || bUsd);
    ShowRow(u.m_pCacheFBXFormat, u.m_pCacheFBXFormatLabel, bFbx);
    ShowRow(u.m_pCacheFBXFilePerFrame, u.m_pCacheFBXFilePerFrameLabel, bFbx);
    ShowRow(u.m_pFBXAxis, u.m_pFBXAxisLabel, bFbx);
    ShowRow(u.m_pBonesSmooth, u.m_pBonesSmoothLabel, bFbx);
    ShowRow(u.m_pCacheFBXCompatible, u.m_pCacheFBXCompatibleLabel, bFbx);
    ShowRow(u.m_pCacheAlembicLeafRefs, u.m_pCacheAlembicLeafRefsLabel, bAbc);
    // With the Transform group hidden for c4d, row 1, column 0 is empty, so the Animation group
    // moves up from row 2 to fill it. It leaves the layout first, because a widget should hold one
    // place in it.
    if (bC4d)
    {
        u.m_pGrid->removeWidget(u.m_pAnimationGroup);
        u.m_pGrid->addWidget(u.m_pAnimationGroup, 1, 0);
    }

    // This text is for information and is not part of the settings. Without an application object
    // the unit is looked up for a size of 0.
    u.m_pSceneUnit->setText(QString::fromStdString(
        GetUnitName(FindClosestUnit(g_pSysApp != nullptr ? g_pSysApp->GetSizeIndicator() : 0.0f))));
    // The dialog starts from its defaults and the remembered settings of the extension.
    SExportMeshSettings s = RememberedExportMeshSettings(sTarget);
    // The rules run on the remembered settings before anything is shown, so the values and the
    // enabling given to ShowState belong together.
    const SExportMeshEnabling e = ApplyExportMeshRules(s, sTarget);
    // The count is set here because ShowState leaves its text alone and blocks the length and
    // frame rate signals that would refresh it.
    u.m_pAnimationTotalFrames->setText(QString::number(ExportMeshTotalFrames(s, sTarget)));
    ShowState(s, e);
    // Hidden groups and rows no longer count towards the smallest size, so this shrinks the dialog
    // from the 568 by 640 of BuildForm to what is left.
    resize(minimumSizeHint());
}

// The argument is ignored, since ApplyRules reads the controls again anyway; it is there to match
// the toggled signal. sender() is the button that changed, and among the buttons only growth also
// refreshes the frame count. Called directly and not by a signal, sender() is null and the count
// stays as it is.
void CExportMeshDialog::UpdateGui(bool)
{
    ApplyRules(sender() == m_pUi->m_pAnimationGrowth);
}

void CExportMeshDialog::UpdateGui(int)
{
    // Of the two combo boxes connected to this form, the wind strength source refreshes the frame
    // count and the hierarchy level does not.
    ApplyRules(sender() == m_pUi->m_pAnimationWindStrengthFrom);
}

// One round of reading, applying the rules and showing. Ticking "Wind", for example, arrives with
// bAnimationCause false: the controls are read, the rules run and the result is shown, but the
// text of the frame count is not touched. Because ShowState blocks the signals, the round does not
// start itself again.
void CExportMeshDialog::ApplyRules(bool bAnimationCause)
{
    const SExportMeshTarget sTarget = Target();
    SExportMeshSettings s = ControlState();
    const SExportMeshEnabling e = ApplyExportMeshRules(s, sTarget);
    if (bAnimationCause)
        m_pUi->m_pAnimationTotalFrames->setText(QString::number(ExportMeshTotalFrames(s, sTarget)));
    ShowState(s, e);
}

void CExportMeshDialog::AnimationChange(double)
{
    Ui_CExportMeshDialog& u = *m_pUi;
    SExportMeshSettings s = ControlState();
    u.m_pAnimationTotalFrames->setText(QString::number(ExportMeshTotalFrames(s, Target())));
    // Writing the length back could emit valueChanged and enter this slot again, so the box is
    // blocked until the method returns.
    const QSignalBlocker cBlock(u.m_pAnimationLength);
    u.m_pAnimationLength->setValue(s.m_fAnimationLength);
}

// Works from the controls at the time of the call and not from stored settings, so it does not
// matter whether WasAccepted has run. Setup must have come first, for the target.
SExportOptions CExportMeshDialog::GetOptions()
{
    return ExportMeshOptions(ControlState(), Target());
}

void CExportMeshDialog::WasAccepted()
{
    QSettings cSettings;
    // The group name is made from the extension given to Setup. WriteSettings writes into whatever
    // group is open, so opening and closing it is the caller's part, here as well as when an
    // option file is saved.
    cSettings.beginGroup(SettingsGroup(QString::fromStdString(m_strExtension)));
    WriteSettings(cSettings);
    cSettings.endGroup();
}

// Expects rSettings to be in the right group already. It hands the current control state to the
// reader as the starting point and then runs the rules as Setup does, so values from a file are
// treated like values the user clicked. The frame count needs its own update, as ShowState does
// not write it.
void CExportMeshDialog::ReadSettings(QSettings& rSettings)
{
    const SExportMeshTarget sTarget = Target();
    SExportMeshSettings s = ControlState();
    ReadExportMeshSettings(rSettings, s);
    const SExportMeshEnabling e = ApplyExportMeshRules(s, sTarget);
    m_pUi->m_pAnimationTotalFrames->setText(QString::number(ExportMeshTotalFrames(s, sTarget)));
    ShowState(s, e);
}

void CExportMeshDialog::WriteSettings(QSettings& rSettings)
{
    WriteExportMeshSettings(rSettings, ControlState());
}

void CExportMeshDialog::Save(bool)
{
    // The callback runs before the helper returns, so it can use this directly. The helper opens
    // the fixed group "Options", and the extension plays no part in the file's layout.
    SaveExportOptionsThroughDialog(this, [this](QSettings& rSettings) { WriteSettings(rSettings); });
}

void CExportMeshDialog::Load(bool)
{
    const QString strFile = AskExportOptionsFile(this);
    // An empty name means the user cancelled. Passed on, it would be reported as a file that
    // cannot be found.
    if (!strFile.isEmpty())
        LoadExportOptionsFile(*this, strFile.toStdString());
}

namespace
{
// Takes the message in two forms, one for standard output and one for a box. The batch text has to
// bring its own line end, since fputs adds none.
void ReportOptionFileProblem(QWidget* pParent, const char* szBatch, const QString& strBox)
{
    // The null test comes first, so IsBatchMode is called only on an existing application object.
    // In this branch no box opens that would wait for a user, and the flush makes the line appear
    // at once.
    if (g_pSysApp == nullptr || g_pSysApp->IsBatchMode())
    {
        std::fputs(szBatch, stdout);
        std::fflush(stdout);
    }
    else
        QMessageBox::warning(pParent, "Warning", strBox, QMessageBox::Ok);
}
} // namespace

bool LoadExportOptionsFileInto(QWidget* pDialog, const std::string& strFileName,
                               const std::function<void(QSettings&)>& fnRead)
{
    const QString strFile = QString::fromStdString(strFileName);
    // Checked beforehand because QSettings accepts a missing file as an empty one without an
    // error, and the load would seem to succeed. A directory fails this test too.
    if (!QFileInfo(strFile).isFile())
    {
        const std::string strLine =
            "<grovix error> Export option file [" + strFileName + "] cannot be found.\n";
        ReportOptionFileProblem(pDialog, strLine.c_str(),
                                QString("Export option file [%1] cannot be found.").arg(strFile));
        return false;
    }
    QSettings cSettings(strFile, QSettings::IniFormat);
    cSettings.beginGroup("Options");
    // The result is dropped on purpose: it clears out refusals left from earlier reads, so that
    // the list taken after fnRead names only values of this file.
    TakeRefusedOptionValues();
    fnRead(cSettings);
    cSettings.endGroup();
    // Values the readers refused are named, key by key; the rest of the file applies.
    const QStringList astrRefused = TakeRefusedOptionValues();
    if (!astrRefused.isEmpty())
    {
        std::string strLines;
        // Standard output gets one marked line per refused value, while the box lists them all
        // below the file name.
        for (const QString& strRefused : astrRefused)
            strLines += "<grovix warning> " + strRefused.toStdString() + "\n";
        // The two texts go into one arg call, which fills both places in a single pass. Chained
        // calls would treat a "%2" inside the path as a place to fill.
        ReportOptionFileProblem(
            pDialog, strLines.c_str(),
            QString("Export option file [%1]:\n\n%2").arg(strFile, astrRefused.join('\n')));
    }
    // Tested separately from the refused values, so one file can cause both reports. Neither
    // changes the result: true means that the file was there and was read, not that every value
    // was taken.
    if (cSettings.status() != QSettings::NoError)
        ReportOptionFileProblem(
            pDialog,
            "<grovix error> Export option file is malformed, and some options may not have been loaded.\n",
            "This option file is malformed, and some options may not have been loaded.");
    return true;
}

// Ties the general loader to this dialog by passing its ReadSettings as the reader. The dialog is
// captured by reference, which is enough because the reader is called before the loader returns.
bool LoadExportOptionsFile(CExportMeshDialog& rDialog, const std::string& strFileName)
{
    return LoadExportOptionsFileInto(&rDialog, strFileName,
                                     [&rDialog](QSettings& rSettings) { rDialog.ReadSettings(rSettings); });
}
