#include "export/dialogs/ExportMeshDialog.h"

#include "export/dialogs/ExportDialogHooks.h"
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
#include <cmath>
#include <cstdio>

namespace
{
QFormLayout* NewFormLayout(QGroupBox* pGroup)
{
    QFormLayout* pLayout = new QFormLayout(pGroup);
    pLayout->setContentsMargins(15, 5, 5, 5);
    return pLayout;
}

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

template <class TCombo>
TCombo* AddComboRow(QFormLayout* pLayout, const char* szObject, const char* szLabel,
                    const QStringList& astrEntries, int nCurrent, QLabel** ppLabel = nullptr)
{
    TCombo* pCombo = new TCombo;
    pCombo->setObjectName(szObject);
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

// A rule's enabling: a disabled check box is unchecked, a disabled combo box goes to its first entry.
void EnableCheck(QCheckBox* pBox, bool bEnabled, QWidget* pLabel = nullptr)
{
    pBox->setEnabled(bEnabled);
    if (!bEnabled)
        pBox->setChecked(false);
    if (pLabel != nullptr)
        pLabel->setEnabled(bEnabled);
}

void EnableCombo(QComboBox* pCombo, bool bEnabled, QWidget* pLabel = nullptr)
{
    pCombo->setEnabled(bEnabled);
    if (!bEnabled)
        pCombo->setCurrentIndex(0);
    if (pLabel != nullptr)
        pLabel->setEnabled(bEnabled);
}

void EnableOther(QWidget* pWidget, bool bEnabled, QWidget* pLabel = nullptr)
{
    pWidget->setEnabled(bEnabled);
    if (pLabel != nullptr)
        pLabel->setEnabled(bEnabled);
}
} // namespace

CExportMeshDialog::CExportMeshDialog(QWidget* pParent)
    : QDialog(pParent, Qt::WindowTitleHint | Qt::WindowSystemMenuHint), m_pUi(new Ui_CExportMeshDialog)
{
    BuildForm();
    Ui_CExportMeshDialog& u = *m_pUi;
    FillSizeChoice(u.m_pTextureMaxSize, true);
    u.m_pTextureMaxSize->setCurrentIndex(0);

    connect(this, &QDialog::accepted, this, &CExportMeshDialog::WasAccepted);
    for (QAbstractButton* pButton : std::initializer_list<QAbstractButton*>{
             u.m_pAnimationWind, u.m_pAnimationGrowth, u.m_pAnimationWindLoop, u.m_pIncludeBranchSpines,
             u.m_pIncludeLeafReferences, u.m_pGroupGeometryType, u.m_pGroupHierarchy, u.m_pGroupMaterial,
             u.m_pIncludeBones})
        connect(pButton, &QAbstractButton::toggled, this, qOverload<bool>(&CExportMeshDialog::UpdateGui));
    for (QComboBox* pCombo : {static_cast<QComboBox*>(u.m_pAnimationWindStrengthFrom),
                              static_cast<QComboBox*>(u.m_pGroupHierarchyLevel)})
        connect(pCombo, qOverload<int>(&QComboBox::currentIndexChanged), this,
                qOverload<int>(&CExportMeshDialog::UpdateGui));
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
    delete m_pUi;
}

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
    u.m_pAnimationWindStrengthFrom->addItems({"Current", "Custom", "Timeline"});
    u.m_pAnimationWindStrength = NewNumberBox("m_pAnimationWindStrength", 0.0, 1.0, 3, 0.001, 0.3);
    u.m_pAnimationWindStrength->setMinimumWidth(60);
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
    u.m_pAnimationTotalFrames = new QLabel("0");
    u.m_pAnimationTotalFrames->setObjectName("m_pAnimationTotalFrames");
    u.m_pAnimationTotalFramesLabel = new QLabel("Total frames");
    pAnimation->addRow(u.m_pAnimationTotalFramesLabel, u.m_pAnimationTotalFrames);

    u.m_pCacheOptions = new QGroupBox("Format Options");
    u.m_pCacheOptions->setObjectName("m_pCacheOptions");
    QFormLayout* pFormat = NewFormLayout(u.m_pCacheOptions);
    u.m_pFBXAxis = AddComboRow<CNoWheelComboBox>(
        pFormat, "m_pFBXAxis", "Axis",
        {"Maya Y-Up", "Maya Z-Up", "3D Studio Max", "Lightwave", "Motionbuilder", "OpenGL", "DirectX"}, 0,
        &u.m_pFBXAxisLabel);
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
    u.m_pSaveLoad->setPopupMode(QToolButton::InstantPopup);
    u.m_pShowSummary = new QCheckBox("Show summary");
    u.m_pShowSummary->setObjectName("m_pShowSummary");
    u.m_pShowSummary->setLayoutDirection(Qt::RightToLeft);
    u.buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    u.buttonBox->setObjectName("buttonBox");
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
    return "ExportMeshDialog3_" + strExtension;
}

float CExportMeshDialog::CurrentWindStrength() const
{
    if (m_pModel == nullptr)
        return 0.0f;
    bool bTimeline = false;
    return m_pModel->GetCurrentWindStrength(bTimeline);
}

bool CExportMeshDialog::TimelineWind() const
{
    return m_pModel != nullptr && m_pModel->m_sTimelineData.m_bWind;
}

void CExportMeshDialog::Setup(CTreeModel* pModel, const std::string& strFileName)
{
    Ui_CExportMeshDialog& u = *m_pUi;
    m_pModel = pModel;
    m_strExtension = ExportFileExtension(QString::fromStdString(strFileName)).toStdString();
    m_nTimelineFrames = pModel != nullptr ? static_cast<int>(pModel->m_sTimelineData.m_uiEndFrame) : 0;

    QSettings cSettings;
    cSettings.beginGroup(SettingsGroup(QString::fromStdString(m_strExtension)));
    ReadSettings(cSettings);
    cSettings.endGroup();

    if (u.m_pAnimationWindStrengthFrom->currentIndex() == 0)
        u.m_pAnimationWindStrength->setValue(CurrentWindStrength());
    if (!TimelineWind() && u.m_pAnimationWindStrengthFrom->currentIndex() == 2)
        u.m_pAnimationWindStrengthFrom->setCurrentIndex(0);

    const bool bFbx = IsExtension("fbx"), bObj = IsExtension("obj"), bUsd = IsExtension("usd"),
               bAbc = IsExtension("abc"), bC4d = IsExtension("c4d"), bXml = IsExtension("xml"),
               bGxe = IsExtension("gxe");
    u.m_pGroupByGroup->setVisible(!bGxe);
    u.m_pIncludeGroup->setVisible(!bGxe);
    u.m_pSaveLoad->setVisible(!bGxe);
    ShowRow(u.m_pTextureUnwrapUVs, u.m_pTextureUnwrapUVsLabel, !bGxe);
    ShowRow(u.m_pTextureVariations, u.m_pTextureVariationsLabel, !bGxe);
    u.m_pOrientationGroup->setVisible(!bC4d && !bGxe);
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
    if (bC4d)
    {
        u.m_pGrid->removeWidget(u.m_pAnimationGroup);
        u.m_pGrid->addWidget(u.m_pAnimationGroup, 1, 0);
    }

    u.m_pSceneUnit->setText(QString::fromStdString(
        GetUnitName(FindClosestUnit(g_pSysApp != nullptr ? g_pSysApp->GetSizeIndicator() : 0.0f))));
    ApplyRules(false);
    AnimationChange(0.0);
    resize(minimumSizeHint());
}

void CExportMeshDialog::UpdateGui(bool)
{
    ApplyRules(sender() == m_pUi->m_pAnimationGrowth);
}

void CExportMeshDialog::UpdateGui(int)
{
    ApplyRules(sender() == m_pUi->m_pAnimationWindStrengthFrom);
}

void CExportMeshDialog::ApplyRules(bool bAnimationCause)
{
    Ui_CExportMeshDialog& u = *m_pUi;
    // The rules change controls whose signals run this again; the outer run finishes the work.
    const QSignalBlocker cBlockGrowth(u.m_pAnimationGrowth), cBlockWind(u.m_pAnimationWind),
        cBlockLoop(u.m_pAnimationWindLoop), cBlockSpines(u.m_pIncludeBranchSpines),
        cBlockRefs(u.m_pIncludeLeafReferences), cBlockBones(u.m_pIncludeBones),
        cBlockFrom(u.m_pAnimationWindStrengthFrom), cBlockLevel(u.m_pGroupHierarchyLevel);
    const bool bAbcUsd = IsExtension("abc") || IsExtension("usd");
    if (!bAbcUsd)
        u.m_pAnimationGrowth->setChecked(false);
    if (IsExtension("c4d"))
    {
        u.m_pTransformSwapYZ->setChecked(true);
        u.m_pTransformFlipX->setChecked(true);
        u.m_pTransformFlipY->setChecked(false);
        u.m_pTransformFlipZ->setChecked(false);
    }
    else if (!IsExtension("fbx") && !bAbcUsd && !IsExtension("xml"))
    {
        u.m_pIncludeBones->setChecked(false);
        u.m_pIncludeBranchSpines->setChecked(false);
        u.m_pIncludeLeafReferences->setChecked(false);
    }
    if (IsExtension("obj"))
        u.m_pIncludeVertexBlends->setCurrentIndex(0);
    EnableCheck(u.m_pIncludeBranchSpines, u.m_pGroupHierarchy->isChecked());

    const bool bGrowthAllowed =
        !u.m_pIncludeLeafReferences->isChecked() &&
        !(u.m_pGroupHierarchy->isChecked() && u.m_pGroupHierarchyLevel->currentIndex() != 0);
    EnableCheck(u.m_pAnimationGrowth, bGrowthAllowed, u.m_pAnimationGrowthLabel);
    const bool bGrowth = bGrowthAllowed && u.m_pAnimationGrowth->isChecked();
    EnableCheck(u.m_pTextureUnwrapUVs, !bGrowth);
    EnableCheck(u.m_pAnimationWind, !u.m_pIncludeLeafReferences->isChecked(), u.m_pAnimationWindLabel);
    const bool bWind = u.m_pAnimationWind->isEnabled() && u.m_pAnimationWind->isChecked();

    EnableCombo(u.m_pAnimationWindStrengthFrom, bWind);
    if (auto* pItems = qobject_cast<QStandardItemModel*>(u.m_pAnimationWindStrengthFrom->model()))
        if (QStandardItem* pTimeline = pItems->item(2))
            pTimeline->setEnabled(TimelineWind());
    if (!TimelineWind() && u.m_pAnimationWindStrengthFrom->currentIndex() == 2)
        u.m_pAnimationWindStrengthFrom->setCurrentIndex(0);
    const int nSource = u.m_pAnimationWindStrengthFrom->currentIndex();
    EnableCheck(u.m_pAnimationWindLoop, bWind && !u.m_pAnimationGrowth->isChecked(),
                u.m_pAnimationWindLoopLabel);
    EnableCheck(u.m_pAnimationWindGusting, bWind && nSource != 2 && !u.m_pAnimationWindLoop->isChecked(),
                u.m_pAnimationWindGustingLabel);
    u.m_pAnimationWindStrengthLabel->setEnabled(bWind);
    u.m_pAnimationWindStrength->setEnabled(bWind && nSource == 1);
    if (nSource == 0)
        u.m_pAnimationWindStrength->setValue(CurrentWindStrength());

    const bool bAnimating = bWind || bGrowth;
    EnableOther(u.m_pAnimationTotalFrames, bAnimating, u.m_pAnimationTotalFramesLabel);
    EnableOther(u.m_pAnimationFPS, bAnimating, u.m_pAnimationFPSLabel);
    if (!bAbcUsd)
    {
        EnableCombo(u.m_pCacheFBXFormat, bAnimating, u.m_pCacheFBXFormatLabel);
        EnableCheck(u.m_pCacheFBXFilePerFrame, bAnimating, u.m_pCacheFBXFilePerFrameLabel);
        EnableCheck(u.m_pCacheFBXCompatible, bAnimating, u.m_pCacheFBXCompatibleLabel);
    }
    EnableOther(u.m_pAnimationLength, bAnimating && !bGrowth && !(bWind && nSource == 2),
                u.m_pAnimationLengthLabel);
    if (bAnimationCause)
        AnimationChange(0.0);
    EnableCheck(u.m_pBonesSmooth, u.m_pIncludeBones->isChecked(), u.m_pBonesSmoothLabel);
}

void CExportMeshDialog::AnimationChange(double)
{
    Ui_CExportMeshDialog& u = *m_pUi;
    const float fFps = static_cast<float>(u.m_pAnimationFPS->value());
    if (u.m_pAnimationGrowth->isChecked() || u.m_pAnimationWindStrengthFrom->currentIndex() != 0)
    {
        u.m_pAnimationTotalFrames->setText(QString::number(m_nTimelineFrames));
        u.m_pAnimationLength->setValue(static_cast<double>(m_nTimelineFrames) / fFps);
    }
    else
    {
        const float fFrames = std::ceil(fFps * static_cast<float>(u.m_pAnimationLength->value()));
        u.m_pAnimationTotalFrames->setText(QString::number(fFrames, 'g', 6));
    }
}

SExportOptions CExportMeshDialog::GetOptions()
{
    Ui_CExportMeshDialog& u = *m_pUi;
    SExportOptions o;
    if (u.m_pGroupGeometryType->isChecked())
    {
        o.m_eGrouping = 2;
        o.m_nGroupHierarchyLevel = 0;
    }
    else if (u.m_pGroupHierarchy->isChecked())
    {
        o.m_eGrouping = 0;
        o.m_nGroupHierarchyLevel = u.m_pGroupHierarchyLevel->currentIndex();
    }
    else
    {
        o.m_eGrouping = 1;
        o.m_nGroupHierarchyLevel = 0;
    }
    o.m_bInclude3dGeometry = u.m_pInclude3dGeometry->isChecked();
    o.m_bIncludeBones = u.m_pIncludeBones->isChecked();
    o.m_bIncludeBranchSpines = u.m_pIncludeBranchSpines->isChecked();
    o.m_bIncludeLeafReferences = u.m_pIncludeLeafReferences->isChecked();
    o.m_nVertexBlends = u.m_pIncludeVertexBlends->currentIndex();
    o.m_bTransformSwapYZ = u.m_pTransformSwapYZ->isChecked();
    o.m_bTransformFlipX = u.m_pTransformFlipX->isChecked();
    o.m_bTransformFlipY = u.m_pTransformFlipY->isChecked();
    o.m_bTransformFlipZ = u.m_pTransformFlipZ->isChecked();
    o.m_fTransformScale = static_cast<float>(u.m_pTransformScale->value());
    o.m_nConvertUnit = u.m_pConvertUnit->currentIndex();
    o.m_bTextureFlipV = u.m_pTextureFlipV->isChecked();
    o.m_bTextureUnwrapUVs = u.m_pTextureUnwrapUVs->isChecked();
    o.m_bTextureFlipOpacity = u.m_pTextureFlipOpacity->isChecked();
    o.m_bTextureFlipNormalG = u.m_pTextureFlipNormalG->isChecked();
    o.m_bTextureVariations = u.m_pTextureVariations->isChecked();
    o.m_bTextureSkipWriting = u.m_pTextureSkipWriting->isChecked();
    o.m_strTextureSaveFormat = u.m_pTextureSaveFormat->currentText().toStdString();
    o.m_nTextureMaxSize = u.m_pTextureMaxSize->currentData().toInt();
    o.m_bAnimationGrowth = u.m_pAnimationGrowth->isChecked();
    o.m_bAnimationWind = u.m_pAnimationWind->isChecked();
    o.m_bAnimationWindLoop = u.m_pAnimationWindLoop->isChecked();
    o.m_bAnimationWindGusting = u.m_pAnimationWindGusting->isChecked();
    o.m_bAnimationVelocities = u.m_pAnimationVelocities->isChecked();
    o.m_nAnimationWindStrengthFrom = u.m_pAnimationWindStrengthFrom->currentIndex();
    o.m_fAnimationWindStrength = static_cast<float>(u.m_pAnimationWindStrength->value());
    o.m_fAnimationLength = static_cast<float>(u.m_pAnimationLength->value());
    o.m_fAnimationFPS = static_cast<float>(u.m_pAnimationFPS->value());
    o.m_nCacheFBXFormat = u.m_pCacheFBXFormat->currentIndex();
    o.m_bCacheFBXFilePerFrame = u.m_pCacheFBXFilePerFrame->isChecked();
    o.m_bCacheFBXCompatible = u.m_pCacheFBXCompatible->isChecked();
    o.m_nFBXAxis = u.m_pFBXAxis->currentIndex();
    o.m_bBonesSmooth = u.m_pBonesSmooth->isChecked();
    o.m_bCacheAlembicExtraAttributes = u.m_pCacheAlembicExtraAttributes->isChecked();
    o.m_nCacheAlembicLeafRefs = u.m_pCacheAlembicLeafRefs->currentIndex();
    o.m_bShowSummary = u.m_pShowSummary->isChecked();

    if (o.m_eGrouping != 0)
        o.m_bIncludeBranchSpines = false;
    if (o.m_bIncludeLeafReferences)
        o.m_bAnimationGrowth = o.m_bAnimationWind = o.m_bAnimationWindGusting = false;
    if (o.m_eGrouping == 0 && o.m_nGroupHierarchyLevel > 0)
        o.m_bAnimationGrowth = false;
    if (o.m_bAnimationGrowth)
        o.m_bTextureUnwrapUVs = false;
    // The wind object's draft quality travels with the record for the export side.
    if (m_pModel != nullptr && m_pModel->m_pFan != nullptr)
        if (EyeProperty* pQuality = m_pModel->m_pFan->FindProperty("Main:Quality"))
            o.m_bWindQuality = pQuality->GetInt() != 0;
    return o;
}

void CExportMeshDialog::WasAccepted()
{
    QSettings cSettings;
    cSettings.beginGroup(SettingsGroup(QString::fromStdString(m_strExtension)));
    WriteSettings(cSettings);
    cSettings.endGroup();
}

void CExportMeshDialog::ReadSettings(QSettings& rSettings)
{
    Ui_CExportMeshDialog& u = *m_pUi;
    const auto ReadCheck = [&rSettings](const char* szKey, QAbstractButton* pButton)
    { pButton->setChecked(ReadOptionBool(rSettings, szKey, pButton->isChecked())); };
    const auto ReadReal = [&rSettings](const char* szKey, QDoubleSpinBox* pBox)
    { pBox->setValue(ReadOptionReal(rSettings, szKey, static_cast<float>(pBox->value()))); };

    ReadCheck("Include3dGeometry", u.m_pInclude3dGeometry);
    ReadIndexChoice(rSettings, "IncludeVertexBlends", u.m_pIncludeVertexBlends);
    ReadCheck("IncludeBones", u.m_pIncludeBones);
    ReadCheck("IncludeBranchSpines", u.m_pIncludeBranchSpines);
    ReadCheck("IncludeLeafReferences", u.m_pIncludeLeafReferences);
    // Radio buttons: the last key that reads true selects its button; false deselects nothing.
    if (ReadOptionBool(rSettings, "GroupHierarchy", false))
        u.m_pGroupHierarchy->setChecked(true);
    ReadIndexChoice(rSettings, "GroupHierarchyLevel", u.m_pGroupHierarchyLevel);
    if (ReadOptionBool(rSettings, "GroupMaterial", false))
        u.m_pGroupMaterial->setChecked(true);
    if (ReadOptionBool(rSettings, "GroupGeometryType", false))
        u.m_pGroupGeometryType->setChecked(true);
    ReadCheck("TransformSwapYZ", u.m_pTransformSwapYZ);
    ReadCheck("TransformFlipX", u.m_pTransformFlipX);
    ReadCheck("TransformFlipY", u.m_pTransformFlipY);
    ReadCheck("TransformFlipZ", u.m_pTransformFlipZ);
    ReadReal("TransformScale", u.m_pTransformScale);
    ReadCheck("TextureUnwrapUVs", u.m_pTextureUnwrapUVs);
    ReadCheck("TextureFlipV", u.m_pTextureFlipV);
    ReadCheck("TextureFlipOpacity", u.m_pTextureFlipOpacity);
    ReadCheck("TextureFlipNormalG", u.m_pTextureFlipNormalG);
    ReadCheck("TextureVariations", u.m_pTextureVariations);
    ReadCheck("AnimationGrowth", u.m_pAnimationGrowth);
    ReadCheck("AnimationWind", u.m_pAnimationWind);
    ReadCheck("AnimationWindLoop", u.m_pAnimationWindLoop);
    ReadCheck("AnimationWindGusting", u.m_pAnimationWindGusting);
    ReadReal("AnimationWindStrength", u.m_pAnimationWindStrength);
    ReadIndexChoice(rSettings, "AnimationWindStrengthFrom", u.m_pAnimationWindStrengthFrom);
    ReadReal("AnimationLength", u.m_pAnimationLength);
    ReadReal("AnimationFPS", u.m_pAnimationFPS);
    ReadCheck("AnimationVelocities", u.m_pAnimationVelocities);
    ReadIndexChoice(rSettings, "CacheFBXFormat", u.m_pCacheFBXFormat);
    ReadCheck("CacheFBXFilePerFrame", u.m_pCacheFBXFilePerFrame);
    ReadCheck("CacheFBXCompatible", u.m_pCacheFBXCompatible);
    ReadCheck("BonesSmooth", u.m_pBonesSmooth);
    ReadCheck("TextureSkipWriting", u.m_pTextureSkipWriting);
    ReadCheck("CacheAlembicExtraAttributes", u.m_pCacheAlembicExtraAttributes);
    ReadIndexChoice(rSettings, "CacheAlembicLeafRefs", u.m_pCacheAlembicLeafRefs);
    ReadCheck("ShowSummary", u.m_pShowSummary);
    ReadIndexChoice(rSettings, "FBXAxis", u.m_pFBXAxis);
    ReadIndexChoice(rSettings, "ConvertUnit", u.m_pConvertUnit);
    ReadTextChoice(rSettings, "TextureSaveFormat", u.m_pTextureSaveFormat);
    ReadSizeChoice(rSettings, "TextureMaxSize", u.m_pTextureMaxSize);
    ApplyRules(false);
}

void CExportMeshDialog::WriteSettings(QSettings& rSettings)
{
    Ui_CExportMeshDialog& u = *m_pUi;
    rSettings.setValue("Include3dGeometry", u.m_pInclude3dGeometry->isChecked());
    rSettings.setValue("IncludeVertexBlends", u.m_pIncludeVertexBlends->currentIndex());
    rSettings.setValue("IncludeBones", u.m_pIncludeBones->isChecked());
    rSettings.setValue("IncludeBranchSpines", u.m_pIncludeBranchSpines->isChecked());
    rSettings.setValue("IncludeLeafReferences", u.m_pIncludeLeafReferences->isChecked());
    rSettings.setValue("GroupHierarchy", u.m_pGroupHierarchy->isChecked());
    rSettings.setValue("GroupHierarchyLevel", u.m_pGroupHierarchyLevel->currentIndex());
    rSettings.setValue("GroupMaterial", u.m_pGroupMaterial->isChecked());
    rSettings.setValue("GroupGeometryType", u.m_pGroupGeometryType->isChecked());
    rSettings.setValue("TransformSwapYZ", u.m_pTransformSwapYZ->isChecked());
    rSettings.setValue("TransformFlipX", u.m_pTransformFlipX->isChecked());
    rSettings.setValue("TransformFlipY", u.m_pTransformFlipY->isChecked());
    rSettings.setValue("TransformFlipZ", u.m_pTransformFlipZ->isChecked());
    rSettings.setValue("TransformScale", u.m_pTransformScale->value());
    rSettings.setValue("TextureUnwrapUVs", u.m_pTextureUnwrapUVs->isChecked());
    rSettings.setValue("TextureFlipV", u.m_pTextureFlipV->isChecked());
    rSettings.setValue("TextureFlipOpacity", u.m_pTextureFlipOpacity->isChecked());
    rSettings.setValue("TextureFlipNormalG", u.m_pTextureFlipNormalG->isChecked());
    rSettings.setValue("TextureVariations", u.m_pTextureVariations->isChecked());
    rSettings.setValue("AnimationGrowth", u.m_pAnimationGrowth->isChecked());
    rSettings.setValue("AnimationWind", u.m_pAnimationWind->isChecked());
    rSettings.setValue("AnimationWindLoop", u.m_pAnimationWindLoop->isChecked());
    rSettings.setValue("AnimationWindGusting", u.m_pAnimationWindGusting->isChecked());
    rSettings.setValue("AnimationWindStrength", u.m_pAnimationWindStrength->value());
    rSettings.setValue("AnimationWindStrengthFrom", u.m_pAnimationWindStrengthFrom->currentIndex());
    rSettings.setValue("AnimationLength", u.m_pAnimationLength->value());
    rSettings.setValue("AnimationFPS", u.m_pAnimationFPS->value());
    rSettings.setValue("AnimationVelocities", u.m_pAnimationVelocities->isChecked());
    rSettings.setValue("CacheFBXFormat", u.m_pCacheFBXFormat->currentIndex());
    rSettings.setValue("CacheFBXFilePerFrame", u.m_pCacheFBXFilePerFrame->isChecked());
    rSettings.setValue("CacheFBXCompatible", u.m_pCacheFBXCompatible->isChecked());
    rSettings.setValue("BonesSmooth", u.m_pBonesSmooth->isChecked());
    rSettings.setValue("TextureSkipWriting", u.m_pTextureSkipWriting->isChecked());
    rSettings.setValue("CacheAlembicExtraAttributes", u.m_pCacheAlembicExtraAttributes->isChecked());
    rSettings.setValue("CacheAlembicLeafRefs", u.m_pCacheAlembicLeafRefs->currentIndex());
    rSettings.setValue("ShowSummary", u.m_pShowSummary->isChecked());
    rSettings.setValue("FBXAxis", u.m_pFBXAxis->currentIndex());
    rSettings.setValue("ConvertUnit", u.m_pConvertUnit->currentIndex());
    rSettings.setValue("TextureSaveFormat", u.m_pTextureSaveFormat->currentText());
    rSettings.setValue("TextureMaxSize", u.m_pTextureMaxSize->currentData().toInt());
}

void CExportMeshDialog::Save(bool)
{
    SaveExportOptionsThroughDialog(this, [this](QSettings& rSettings) { WriteSettings(rSettings); });
}

void CExportMeshDialog::Load(bool)
{
    const QString strFile = AskExportOptionsFile(this);
    if (!strFile.isEmpty())
        LoadExportOptionsFile(*this, strFile.toStdString());
}

namespace
{
void ReportOptionFileProblem(QWidget* pParent, const char* szBatch, const QString& strBox)
{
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
    fnRead(cSettings);
    cSettings.endGroup();
    if (cSettings.status() != QSettings::NoError)
        ReportOptionFileProblem(
            pDialog,
            "<grovix error> Export option file is malformed, and some options may not have been loaded.\n",
            "This option file is malformed, and some options may not have been loaded.");
    return true;
}

bool LoadExportOptionsFile(CExportMeshDialog& rDialog, const std::string& strFileName)
{
    return LoadExportOptionsFileInto(&rDialog, strFileName,
                                     [&rDialog](QSettings& rSettings) { rDialog.ReadSettings(rSettings); });
}
