#pragma once
// CExportMeshDialog: the options of a mesh export (FBX, OBJ, Alembic, USD, raw XML, custom exporters,
// the engine-file copy). It adapts its controls to the target's extension, keeps the dependencies
// between options while the user edits, turns its controls into an SExportOptions record and
// remembers its state per extension in the settings group "ExportMeshDialog3_" + extension.
// Its settings, rules and record are SExportMeshSettings's, which a command-line export uses alone.

#include "export/context/ExportOptions.h"
#include "export/dialogs/ExportMeshSettings.h"

#include <QDialog>
#include <string>

class CNoWheelComboBox;
class CTreeModel;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QRadioButton;
class QSettings;
class QToolButton;
class QDialogButtonBox;

// The controls of the mesh export dialog.
struct Ui_CExportMeshDialog
{
    QGridLayout* m_pGrid = nullptr;
    QGroupBox* m_pGroupByGroup = nullptr;
    QRadioButton* m_pGroupHierarchy = nullptr;
    CNoWheelComboBox* m_pGroupHierarchyLevel = nullptr;
    QRadioButton* m_pGroupMaterial = nullptr;
    QRadioButton* m_pGroupGeometryType = nullptr;

    QGroupBox* m_pIncludeGroup = nullptr;
    QCheckBox* m_pInclude3dGeometry = nullptr;
    QCheckBox* m_pIncludeBones = nullptr;
    QCheckBox* m_pIncludeLeafReferences = nullptr;
    QCheckBox* m_pIncludeBranchSpines = nullptr;
    CNoWheelComboBox* m_pIncludeVertexBlends = nullptr;
    QLabel* m_pInclude3dGeometryLabel = nullptr;
    QLabel* m_pIncludeBonesLabel = nullptr;
    QLabel* m_pIncludeLeafReferencesLabel = nullptr;
    QLabel* m_pIncludeBranchSpinesLabel = nullptr;
    QLabel* m_pIncludeVertexBlendsLabel = nullptr;

    QGroupBox* m_pOrientationGroup = nullptr;
    QLabel* m_pSceneUnit = nullptr;
    QComboBox* m_pConvertUnit = nullptr;
    QDoubleSpinBox* m_pTransformScale = nullptr;
    QCheckBox* m_pTransformSwapYZ = nullptr;
    QCheckBox* m_pTransformFlipX = nullptr;
    QCheckBox* m_pTransformFlipY = nullptr;
    QCheckBox* m_pTransformFlipZ = nullptr;
    QCheckBox* m_pTextureFlipV = nullptr;

    QGroupBox* m_pTexturesGroup = nullptr;
    CNoWheelComboBox* m_pTextureSaveFormat = nullptr;
    CNoWheelComboBox* m_pTextureMaxSize = nullptr;
    QCheckBox* m_pTextureUnwrapUVs = nullptr;
    QCheckBox* m_pTextureVariations = nullptr;
    QCheckBox* m_pTextureFlipOpacity = nullptr;
    QCheckBox* m_pTextureFlipNormalG = nullptr;
    QCheckBox* m_pTextureSkipWriting = nullptr;
    QLabel* m_pTextureUnwrapUVsLabel = nullptr;
    QLabel* m_pTextureVariationsLabel = nullptr;

    QGroupBox* m_pAnimationGroup = nullptr;
    QCheckBox* m_pAnimationGrowth = nullptr;
    QCheckBox* m_pAnimationWind = nullptr;
    QCheckBox* m_pAnimationWindLoop = nullptr;
    QCheckBox* m_pAnimationWindGusting = nullptr;
    CNoWheelComboBox* m_pAnimationWindStrengthFrom = nullptr;
    QDoubleSpinBox* m_pAnimationWindStrength = nullptr;
    QDoubleSpinBox* m_pAnimationFPS = nullptr;
    QDoubleSpinBox* m_pAnimationLength = nullptr;
    QLabel* m_pAnimationTotalFrames = nullptr;
    QLabel* m_pAnimationGrowthLabel = nullptr;
    QLabel* m_pAnimationWindLabel = nullptr;
    QLabel* m_pAnimationWindLoopLabel = nullptr;
    QLabel* m_pAnimationWindGustingLabel = nullptr;
    QLabel* m_pAnimationWindStrengthLabel = nullptr;
    QLabel* m_pAnimationFPSLabel = nullptr;
    QLabel* m_pAnimationLengthLabel = nullptr;
    QLabel* m_pAnimationTotalFramesLabel = nullptr;

    QGroupBox* m_pCacheOptions = nullptr;
    CNoWheelComboBox* m_pFBXAxis = nullptr;
    CNoWheelComboBox* m_pCacheFBXFormat = nullptr;
    CNoWheelComboBox* m_pCacheAlembicLeafRefs = nullptr;
    QCheckBox* m_pCacheFBXCompatible = nullptr;
    QCheckBox* m_pAnimationVelocities = nullptr;
    QCheckBox* m_pCacheFBXFilePerFrame = nullptr;
    QCheckBox* m_pCacheAlembicExtraAttributes = nullptr;
    QCheckBox* m_pBonesSmooth = nullptr;
    QLabel* m_pFBXAxisLabel = nullptr;
    QLabel* m_pCacheFBXFormatLabel = nullptr;
    QLabel* m_pCacheAlembicLeafRefsLabel = nullptr;
    QLabel* m_pCacheFBXCompatibleLabel = nullptr;
    QLabel* m_pAnimationVelocitiesLabel = nullptr;
    QLabel* m_pCacheFBXFilePerFrameLabel = nullptr;
    QLabel* m_pCacheAlembicExtraAttributesLabel = nullptr;
    QLabel* m_pBonesSmoothLabel = nullptr;

    QToolButton* m_pSaveLoad = nullptr;
    QCheckBox* m_pShowSummary = nullptr;
    QDialogButtonBox* buttonBox = nullptr;
};

class CExportMeshDialog : public QDialog
{
    Q_OBJECT

  public:
    explicit CExportMeshDialog(QWidget* pParent);
    ~CExportMeshDialog() override;

    // Adapts the dialog to the target's extension and restores the remembered settings of it.
    void Setup(CTreeModel* pModel, const std::string& strFileName);
    // The controls as an options record (the game and selected-only flags are the caller's).
    SExportOptions GetOptions();
    // Read and write the mesh key set in a QSettings already inside its group; the read leaves the
    // controls of absent keys unchanged and ends with the dependency rules.
    void ReadSettings(QSettings& rSettings);
    void WriteSettings(QSettings& rSettings);
    // The settings group of an extension.
    static QString SettingsGroup(const QString& strExtension);

    Ui_CExportMeshDialog* m_pUi = nullptr;
    std::string m_strExtension;
    int m_nTimelineFrames = 0;
    CTreeModel* m_pModel = nullptr;

  public slots:
    void UpdateGui(bool);
    void UpdateGui(int);
    void WasAccepted();
    void AnimationChange(double);
    void Save(bool);
    void Load(bool);

  private:
    void BuildForm();
    // The dependency rules on the controls' state; bAnimationCause runs the animation update as the
    // growth box and the strength source do.
    void ApplyRules(bool bAnimationCause);
    bool IsExtension(const char* szExtension) const { return m_strExtension == szExtension; }
    // The rules' view of the model and the target, taken when asked: the wind can change in between.
    SExportMeshTarget Target() const;
    // The controls' values as settings, and the settings and enabling shown in the controls.
    SExportMeshSettings ControlState() const;
    void ShowState(const SExportMeshSettings& rState, const SExportMeshEnabling& rEnabling);
};

// Loads an option file into the dialog: a missing file is reported (standard output in batch mode, a
// warning box otherwise) and changes nothing; a malformed one is reported after its keys are applied.
bool LoadExportOptionsFile(CExportMeshDialog& rDialog, const std::string& strFileName);
