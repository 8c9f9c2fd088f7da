#pragma once
// CExportMeshDialogGame: the options of a game-engine export (levels of detail, what to include,
// texture format and sizes, texture packing, atlases, billboards, transforms, vertex layout). The game
// exporter adapts it to its format (CTreeGeometryExporter::SetupGameDialog) before Setup; it remembers
// its controls per format in the settings group "ExportMeshDialog3_" + extension + "game" and, when
// accepted, keeps its options as INI text in the current tree document for quick re-exports.

#include "export/context/ExportOptions.h"
#include "model/tree/TimelineData.h"

#include <QDialog>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

class CAtlasPreview;
class CExportContext;
class CNoWheelComboBox;
class CTexturePackingDialog;
class CTreeGeometryExporter;
class CTreeModel;
class CVertexColorPacking;
class QAction;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSettings;
class QSlider;
class QSplitter;
class QTimer;
class QToolButton;

using TAtlasAdjustments = std::map<std::string, SAtlasAdjustment>;
// The entries whose X, Y, ScaleX, ScaleY or Rotation differs from 0, 0, 1, 1, 0 by at least 0.00001.
TAtlasAdjustments NonIdentityAtlasAdjustments(const TAtlasAdjustments& mapAdjustments);

// The controls of the game export dialog.
struct Ui_CExportMeshDialogGame
{
    QSplitter* m_pSplitter = nullptr;
    QPushButton* m_pPreset = nullptr;
    QPushButton* m_pShowAtlas = nullptr;
    QGroupBox* m_pVariationsGroup = nullptr;
    QCheckBox* m_pCombinedTrees = nullptr;
    QLineEdit* m_pAtlasName = nullptr;
    CNoWheelComboBox* m_pCombinedFilenames = nullptr;

    QRadioButton* m_pLodHighest = nullptr;
    QRadioButton* m_pLodAll = nullptr;
    QRadioButton* m_pLodAllBillboard = nullptr;
    QRadioButton* m_pLodBillboard = nullptr;
    CNoWheelComboBox* m_pGroupHierarchyLevel = nullptr;
    QLabel* m_pGroupHierarchyLevelLabel = nullptr;

    QCheckBox* m_pTextureVariations = nullptr;
    QCheckBox* m_pIncludeVertexBlends = nullptr;
    QCheckBox* m_pIncludeLeafReferences = nullptr;
    QCheckBox* m_pIncludeBones = nullptr;
    QCheckBox* m_pIncludeLightmapUVs = nullptr;

    CNoWheelComboBox* m_pTexturePacking = nullptr;
    CNoWheelComboBox* m_pTextureSaveFormat = nullptr;
    CNoWheelComboBox* m_pTextureMaxSize = nullptr;
    CNoWheelComboBox* m_pTextureAtlasSize = nullptr;
    CNoWheelComboBox* m_pTextureBillboardSize = nullptr;
    QCheckBox* m_pTextureSkipWriting = nullptr;

    QRadioButton* m_pAtlasNone = nullptr;
    QRadioButton* m_pAtlasNonWrapping = nullptr;
    QRadioButton* m_pAtlasEverything = nullptr;
    QCheckBox* m_pTextureUnwrapAllowSeparateAtlases = nullptr;
    QCheckBox* m_pTextureUnwrapAllowVWrapping = nullptr;
    QCheckBox* m_pTextureUnwrapSplitMergedMaterials = nullptr;
    QCheckBox* m_pIgnoreSmoothLOD = nullptr;

    CNoWheelComboBox* m_pBillboardVertexPacking = nullptr;
    QLabel* m_pBillboardVertexPackingLabel = nullptr;
    CNoWheelComboBox* m_pTextureBillboardCount = nullptr;
    QLabel* m_pTextureBillboardCountLabel = nullptr;
    QCheckBox* m_pTextureBillboardTopDown = nullptr;
    QSlider* m_pTextureBillboardTopDownHeight = nullptr;

    QGroupBox* m_pOrientationGroup = nullptr;
    QLabel* m_pSceneUnit = nullptr;
    QComboBox* m_pConvertUnit = nullptr;
    QDoubleSpinBox* m_pTransformScale = nullptr;
    QLabel* m_pTransformScaleLabel = nullptr;
    QCheckBox* m_pTransformSwapYZ = nullptr;
    QCheckBox* m_pTransformFlipX = nullptr;
    QCheckBox* m_pTransformFlipY = nullptr;
    QCheckBox* m_pTransformFlipZ = nullptr;
    QCheckBox* m_pTextureFlipV = nullptr;
    QLabel* m_pTransformSwapYZLabel = nullptr;
    QLabel* m_pTransformFlipXLabel = nullptr;
    QLabel* m_pTransformFlipYLabel = nullptr;
    QLabel* m_pTransformFlipZLabel = nullptr;
    QLabel* m_pTextureFlipVLabel = nullptr;
    QPushButton* m_pColorPacking = nullptr;
    QLabel* m_pColorPackingLabel = nullptr;
    CNoWheelComboBox* m_pVertexPacking = nullptr;
    QLabel* m_pVertexPackingLabel = nullptr;
    QLabel* m_pTextureSaveFormatLabel = nullptr;

    // The atlas preview panel on the right, hidden until "Show Atlas ->" is checked.
    QGroupBox* m_pAtlas = nullptr;
    CNoWheelComboBox* m_pAtlasChoice = nullptr;
    QToolButton* m_pTranslate = nullptr;
    QToolButton* m_pRotate = nullptr;
    QToolButton* m_pScaleUniform = nullptr;
    QToolButton* m_pScale = nullptr;
    QToolButton* m_pReset = nullptr;
    CAtlasPreview* m_pAtlasPreview = nullptr;

    QToolButton* m_pSaveLoad = nullptr;
    QAction* m_pLoadQuickAction = nullptr;
    QCheckBox* m_pShowSummary = nullptr;
    QPushButton* m_pOK = nullptr;
    QPushButton* m_pCancel = nullptr;
};

class CExportMeshDialogGame : public QDialog
{
    Q_OBJECT

  public:
    explicit CExportMeshDialogGame(QWidget* pParent);
    ~CExportMeshDialogGame() override;

    // Binds the dialog to one export: fills the file-based lists, restores the stored controls of the
    // format (a control the format's set-up hid keeps the value the set-up gave it) and, outside batch
    // mode and unless bShow is off (a quick export), shows the dialog non-modally.
    void Setup(const std::vector<CTreeModel*>& vModels, CTreeGeometryExporter* pExporter,
               const std::string& strFilename, bool bShow = true);
    // A fresh default record with the dialog's choices written into it.
    SExportOptions GetOptions();
    bool IsCombined() const;
    bool UsesSequentialNames() const;
    std::string GetAtlasName() const;
    // The active tree's stored atlas adjustments. A dialog the user sees asks whether to use them again;
    // yes takes them for the next atlas computation and opens the preview. A dialog that is not shown
    // (quick and command-line exports) takes them without asking.
    void OfferStoredAdjustments(const TAtlasAdjustments& mapAdjustments);
    // The adjustments the export is to use: the offered ones while no atlas computation has taken them,
    // else the preview's. Only entries that move, turn or scale their piece: an identity entry is no edit.
    TAtlasAdjustments GetAtlasAdjustments() const;

    // Read and write the game key set in a QSettings already inside its group.
    void ReadSettings(QSettings& rSettings);
    void WriteSettings(QSettings& rSettings);
    // The texture-packer list: shipped packers, the user's packers after a separator, then "New...";
    // a name in both folders is listed once, among the user's. The entry whose value is strSelect
    // becomes current.
    void FillTexturePackers(const QString& strSelect);
    // Fills "Faces" with the side-view counts a billboard can have beside the top-down view (if on)
    // and selects nSelect, kept within them.
    void OfferBillboardFaces(int nSelect);
    // The run's one texture-packing editor, made on first use.
    static CTexturePackingDialog& TexturePackingEditor();
    // The game presets (GamePresetEntries) of the installed and the user's preset folder.
    std::vector<std::pair<QString, QString>> PresetEntries(int* pnFirstUser = nullptr) const;
    // What the game exporters' adaptations use: a control hidden together with its label, the
    // vertex-packing rows and the vertex-colour row hidden, the maximum texture size chosen by value.
    static void HideRow(QWidget* pControl, QWidget* pLabel = nullptr);
    void HideVertexPackingRows();
    void HideVertexColorRow();
    void SelectTextureMaxSize(int nPixels);
    // The settings group of the dialog's format.
    QString SettingsGroup() const { return "ExportMeshDialog3_" + QString::fromStdString(m_strSettingsKey); }

    Ui_CExportMeshDialogGame* m_pUi = nullptr;
    std::string m_strSettingsKey;
    std::vector<CTreeModel*> m_vTreeModels;
    CTreeGeometryExporter* m_pExporter = nullptr;
    std::string m_strFilename;
    CVertexColorPacking* m_pVertexColorPacking = nullptr;
    int m_iTexturePackerIndex = 0;
    // Set when Setup armed the first-export reminder.
    bool m_bFirstTimeArmed = false;

    // The atlas preview: the timer of the next computation (made on first need), the export context
    // whose atlas it shows, one context per tree while all open trees share one atlas, and the
    // adjustments the next computation applies.
    QTimer* m_pRecomputeTimer = nullptr;
    CExportContext* m_pPreviewContext = nullptr;
    std::vector<CExportContext*> m_vPreviewContexts;
    TAtlasAdjustments m_mapPendingAdjustments;
    // How many atlas computations ran.
    int m_nAtlasRecomputes = 0;
    // The clock the computation's delay is measured on (milliseconds of a steady clock); the
    // computation is due at m_nRecomputeDue, half a second after the first change of a burst (-1:
    // none due). The timer only wakes the dialog up to look.
    std::function<int64_t()> m_fnRecomputeClock;
    int64_t m_nRecomputeDue = -1;

  public slots:
    void WasAccepted();
    void AtlasButton();
    void RecomputeAtlas();
    void AtlasNameChanged(int);
    void ToolButton(bool);
    void ToolChanged();
    void Preset();
    void Save(bool);
    void Load(bool);
    void LoadQuick(bool);
    void NeedsRecompute();
    void FirstTime();
    void EditVertexColor();
    void VertexColorChanged(int);
    void TexturePackerChanged(int iSelection);

  private:
    void BuildForm();
    void BuildAtlasPanel();
    void DeletePreviewContexts();
    // The timer's wake-up: computes the atlas when it is due, else sleeps until it is.
    void RecomputeWhenDue();
    // The extension of the target, lower-cased: the quick-save key.
    std::string QuickSaveKey() const;
    // Setup showed the dialog to the user.
    bool m_bInteractive = false;
};

// The game presets: (menu caption, file path) of the "*.ini" files of the installed folder, then of
// the user's folder, each sorted by name without regard to letter case; pnFirstUser receives the index
// of the user folder's first entry. Every entry loads the file of its own folder, so a user preset
// named like an installed one stays loadable (listed twice, the user's after the separator).
std::vector<std::pair<QString, QString>> GamePresetEntries(const QString& strInstalled,
                                                           const QString& strUser, int* pnFirstUser);
// Loads an option file into the game dialog (messages as for the mesh dialog).
bool LoadExportOptionsFile(CExportMeshDialogGame& rDialog, const std::string& strFileName);
