/*
 * Runs the modal dialog that gathers the options of a mesh export for game engines and previews
 * the resulting texture atlas. The constructor builds the controls once; Setup ties them to the
 * models and target, refills the packer lists and restores stored settings. ReadSettings and
 * WriteSettings exchange the controls with a QSettings group, and GetOptions turns them into the
 * export record. Clicks that affect the atlas lead to a delayed computation, which detaches the
 * preview before it replaces the contexts. Manual atlas edits wait in m_mapPendingAdjustments
 * until that computation hands them to the preview.
 */
#include "export/dialogs/ExportMeshDialogGame.h"
#include "export/ExportManager.h"
#include "export/TreeGeometryExporter.h"
#include "export/billboard/Billboard.h"
#include "export/context/ExportContext.h"
#include "export/dialogs/AtlasPreview.h"
#include "export/dialogs/TexturePackingDialog.h"

#include "export/dialogs/ExportDialogHooks.h"
#include "export/dialogs/OptionValues.h"
#include "export/dialogs/UnwrapMeshDialog.h"
#include "export/dialogs/VertexColorPacking.h"
#include "eye/EyeSysApp.h"
#include "eye/LengthUnits.h"
#include "model/file/TreeDocument.h"
#include "model/geometry/Skin.h"
#include "model/tree/TreeModel.h"
#include "widgets/NoWheelComboBox.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSignalBlocker>
#include <QSlider>
#include <QSplitter>
#include <QStandardPaths>
#include <QTimer>
#include <QToolButton>
#include <QUuid>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace
{
// Giving the group box to the layout's constructor installs the layout on it, so the box owns the
// layout and the controls added by addRow become the box's children.
QFormLayout* NewGameForm(QGroupBox* pGroup)
{
    QFormLayout* pLayout = new QFormLayout(pGroup);
    pLayout->setContentsMargins(15, 5, 5, 5);
    return pLayout;
}

// The control is made without a parent; it gets one, and with it an owner, when the caller adds it
// to a layout. The same holds for the other small factories below.
QCheckBox* NewCheck(const char* szObject, const char* szText, bool bChecked)
{
    QCheckBox* pBox = new QCheckBox(szText);
    pBox->setObjectName(szObject);
    pBox->setChecked(bChecked);
    return pBox;
}

QRadioButton* NewRadio(const char* szObject, const char* szText)
{
    QRadioButton* pButton = new QRadioButton(szText);
    pButton->setObjectName(szObject);
    return pButton;
}

CNoWheelComboBox* NewChoice(const char* szObject)
{
    CNoWheelComboBox* pCombo = new CNoWheelComboBox;
    pCombo->setObjectName(szObject);
    return pCombo;
}

QLabel* NewLabel(const char* szText, const char* szObject = nullptr)
{
    QLabel* pLabel = new QLabel(szText);
    if (szObject != nullptr)
        pLabel->setObjectName(szObject);
    return pLabel;
}

// One entry per "*.xml" of a packing folder, in directory order: caption = the complete base name with
// "_" as blanks, trimmed; value = the complete base name. Base names in vSkip get no entry.
void AddPackingFiles(QComboBox* pCombo, const QString& strFolder, const QString& strSelect, int* pnSelected,
                     const QStringList& vSkip = QStringList())
{
    // The entries are appended to what the list already holds, so a second call for another folder
    // continues it. A folder that does not exist gives no files and leaves the list as it is.
    for (const QFileInfo& rFile : QDir(strFolder).entryInfoList({"*.xml"}, QDir::Files, QDir::NoSort))
    {
        const QString strBase = rFile.completeBaseName();
        if (vSkip.contains(strBase))
            continue;
        // The caption is made from a copy because replace works in place and the value must keep
        // its underscores: "My_Packer.xml" is shown as "My Packer" and carries the value
        // "My_Packer".
        pCombo->addItem(QString(strBase).replace('_', ' ').trimmed(), strBase);
        // The position counts from the top of the whole list, not of this folder. Without a match
        // *pnSelected keeps its earlier value, so one variable can serve several calls in a row.
        if (pnSelected != nullptr && !strSelect.isEmpty() && strBase == strSelect)
            *pnSelected = pCombo->count() - 1;
    }
}

// Gives an empty string while there is no application object, so callers must be ready for paths
// without a program folder in front.
QString ApplicationFolder()
{
    return g_pSysApp != nullptr ? QString::fromStdString(g_pSysApp->GetApplicationFolder()) : QString();
}

QString UserDataFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

// Selects the first entry, then the one whose caption equals the stored text (or the fallback).
void ReadPackingChoice(const QSettings& rSettings, const char* szKey, const char* szFallback,
                       QComboBox* pCombo)
{
    if (pCombo->count() > 0)
        pCombo->setCurrentIndex(0);
    // Settings hold the caption, with blanks, because WriteSettings stores currentText. A fallback
    // that matches no entry leaves the first one chosen; just a name that is really stored under
    // the key is kept as a missing packer.
    const QString strName = rSettings.value(szKey, szFallback).toString();
    const int nIndex = pCombo->findText(strName, Qt::MatchExactly);
    if (nIndex >= 0)
        pCombo->setCurrentIndex(nIndex);
    else if (rSettings.contains(szKey) && !strName.isEmpty())
    {
        // A packer the options name but that is not installed stays named, so that the export reports
        // it missing instead of packing with another one.
        pCombo->insertItem(0, strName, strName);
        pCombo->setItemData(0, QString("Not found: %1").arg(strName), Qt::ToolTipRole);
        pCombo->setCurrentIndex(0);
    }
}
} // namespace

// The order matters: BuildForm creates the controls that the rest of the constructor fills and
// connects, and the size lists must be filled before an entry can be found by its pixel value. The
// packer list is not connected here; FillTexturePackers does that once the list has its entries.
CExportMeshDialogGame::CExportMeshDialogGame(QWidget* pParent)
    : QDialog(pParent, Qt::WindowTitleHint | Qt::WindowSystemMenuHint), m_pUi(new Ui_CExportMeshDialogGame)
{
    // Time in milliseconds from a steady clock, so that a change of the system time does not shift
    // a due computation. NeedsRecompute and RecomputeWhenDue both read it through this member and
    // must see the same clock.
    m_fnRecomputeClock = []
    {
        return static_cast<int64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::steady_clock::now().time_since_epoch())
                                        .count());
    };
    BuildForm();
    Ui_CExportMeshDialogGame& u = *m_pUi;
    m_pVertexColorPacking = new CVertexColorPacking(this);
    FillSizeChoice(u.m_pTextureMaxSize, true);
    u.m_pTextureMaxSize->setCurrentIndex(0);
    FillSizeChoice(u.m_pTextureAtlasSize, false);
    u.m_pTextureAtlasSize->setCurrentIndex(u.m_pTextureAtlasSize->findData(2048));
    FillSizeChoice(u.m_pTextureBillboardSize, false);
    u.m_pTextureBillboardSize->setCurrentIndex(u.m_pTextureBillboardSize->findData(2048));
    // The console texture format is offered only where its converter is installed.
    const QByteArray strSdk = qgetenv("SCE_PROSPERO_SDK_DIR");
    if (!strSdk.isEmpty() &&
        QFileInfo::exists(QString::fromLocal8Bit(strSdk) + "/host_tools/bin/image2gnf.exe"))
    {
        // Sorting moves the rows, so the choice is kept by its text. With GNF added, the list
        // reads BMP, DDS, EXR, GNF, JPEG, PNG and so on, and the preselected PNG goes from row 4
        // to row 5.
        const QString strCurrent = u.m_pTextureSaveFormat->currentText();
        u.m_pTextureSaveFormat->addItem("GNF");
        u.m_pTextureSaveFormat->model()->sort(0);
        u.m_pTextureSaveFormat->setCurrentText(strCurrent);
    }

    QMenu* pMenu = new QMenu(u.m_pSaveLoad);
    QAction* pSave = pMenu->addAction("Save options...");
    pSave->setData(0);
    connect(pSave, &QAction::triggered, this, &CExportMeshDialogGame::Save);
    QAction* pLoad = pMenu->addAction("Load options...");
    pLoad->setData(1);
    connect(pLoad, &QAction::triggered, this, &CExportMeshDialogGame::Load);
    u.m_pLoadQuickAction = pMenu->addAction("Load quicksave options...");
    u.m_pLoadQuickAction->setData(2);
    connect(u.m_pLoadQuickAction, &QAction::triggered, this, &CExportMeshDialogGame::LoadQuick);
    u.m_pSaveLoad->setMenu(pMenu);

    connect(this, &QDialog::accepted, this, &CExportMeshDialogGame::WasAccepted);
    connect(u.m_pPreset, &QPushButton::clicked, this, &CExportMeshDialogGame::Preset);
    // The signal is clicked, which setChecked does not emit. The many setChecked calls of Setup
    // and ReadSettings therefore start no computation, and Setup asks for one itself when it is
    // done.
    for (QAbstractButton* pButton : std::initializer_list<QAbstractButton*>{
             u.m_pAtlasEverything, u.m_pAtlasNone, u.m_pAtlasNonWrapping, u.m_pTextureUnwrapAllowVWrapping,
             u.m_pTextureUnwrapAllowSeparateAtlases, u.m_pTextureUnwrapSplitMergedMaterials,
             u.m_pTextureVariations, u.m_pIncludeVertexBlends, u.m_pCombinedTrees, u.m_pLodAll,
             u.m_pLodAllBillboard, u.m_pLodBillboard, u.m_pLodHighest})
        connect(pButton, &QAbstractButton::clicked, this, &CExportMeshDialogGame::NeedsRecompute);
    connect(u.m_pColorPacking, &QPushButton::clicked, this, &CExportMeshDialogGame::EditVertexColor);
    for (QComboBox* pChoice : {m_pVertexColorPacking->m_pRed, m_pVertexColorPacking->m_pGreen,
                               m_pVertexColorPacking->m_pBlue, m_pVertexColorPacking->m_pAlpha})
        connect(pChoice, qOverload<int>(&QComboBox::currentIndexChanged), this,
                &CExportMeshDialogGame::VertexColorChanged);

    connect(u.m_pShowAtlas, &QPushButton::toggled, this, &CExportMeshDialogGame::AtlasButton);
    // The reset goes straight to the preview, which holds the manual edits; the dialog keeps no
    // copy of them once a computation has handed them over.
    connect(u.m_pReset, &QToolButton::clicked, u.m_pAtlasPreview, &CAtlasPreview::ResetAtlasAdjustments);
    connect(u.m_pAtlasPreview, &CAtlasPreview::ToolChanged, this, &CExportMeshDialogGame::ToolChanged);
    for (QToolButton* pTool : {u.m_pTranslate, u.m_pRotate, u.m_pScaleUniform, u.m_pScale})
        connect(pTool, &QToolButton::toggled, this, &CExportMeshDialogGame::ToolButton);
    connect(u.m_pAtlasChoice, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &CExportMeshDialogGame::AtlasNameChanged);
    // The tool buttons start unchecked, so the preview's own starting tool is shown on them here.
    ToolChanged();
}

// The widgets belong to their parent widgets and are destroyed after this body has run, so the
// preview can still be called here. The record behind m_pUi holds just pointers to them, and
// deleting it destroys no widget. The timer was created without a parent and has to be deleted by
// hand.
CExportMeshDialogGame::~CExportMeshDialogGame()
{
    // The preview keeps pointers into the contexts: it lets go of them first.
    if (m_pUi->m_pAtlasPreview != nullptr)
        m_pUi->m_pAtlasPreview->SetAtlas(nullptr, nullptr);
    DeletePreviewContexts();
    delete m_pRecomputeTimer;
    delete m_pUi;
}

// Frees the contexts of the last atlas computation. The preview must have been detached with
// SetAtlas(nullptr, nullptr) beforehand, as the destructor and RecomputeAtlas do. The list is
// emptied and the pointer set to null, so a second call has nothing to do.
void CExportMeshDialogGame::DeletePreviewContexts()
{
    for (CExportContext* pContext : m_vPreviewContexts)
        delete pContext;
    m_vPreviewContexts.clear();
    delete m_pPreviewContext;
    m_pPreviewContext = nullptr;
}

// Builds the right side of the splitter: the atlas choice, the tool buttons and the preview. The
// panel starts hidden, and AtlasButton shows and hides it.
void CExportMeshDialogGame::BuildAtlasPanel()
{
    Ui_CExportMeshDialogGame& u = *m_pUi;
    u.m_pAtlas = new QGroupBox("Atlas Prevew");
    u.m_pAtlas->setObjectName("m_pAtlas");
    QVBoxLayout* pLayout = new QVBoxLayout(u.m_pAtlas);
    pLayout->setSpacing(4);
    pLayout->setContentsMargins(4, 4, 4, 4);
    QHBoxLayout* pRow = new QHBoxLayout;
    u.m_pAtlasChoice = NewChoice("m_pAtlasChoice");
    u.m_pAtlasChoice->addItem("Default");
    pRow->addWidget(u.m_pAtlasChoice, 1);
    const QString strIcons = ApplicationFolder() + "/../app_data/Tree Window ToolBar/";
    const auto NewTool = [pRow, &strIcons](const char* szObject, const char* szText, const char* szIcon,
                                           const char* szTip, bool bCheckable)
    {
        QToolButton* pButton = new QToolButton;
        pButton->setObjectName(szObject);
        pButton->setText(szText);
        // A tool whose picture is not installed stays a text button; the style changes to icon
        // alone just when the file exists.
        if (szIcon != nullptr && QFileInfo::exists(strIcons + szIcon))
        {
            pButton->setIcon(QIcon(strIcons + szIcon));
            pButton->setToolButtonStyle(Qt::ToolButtonIconOnly);
        }
        pButton->setToolTip(szTip);
        pButton->setCheckable(bCheckable);
        // The four checkable tools share one parent and exclude each other through this flag. The
        // reset button is not checkable and stays out of that group, so pressing it leaves the
        // chosen tool as it is.
        pButton->setAutoExclusive(bCheckable);
        pRow->addWidget(pButton);
        return pButton;
    };
    u.m_pTranslate =
        NewTool("m_pTranslate", "Move", "translate.png",
                "<html><head/><body><p>Translate tool&nbsp;&nbsp;&nbsp;&nbsp;W</p></body></html>", true);
    u.m_pRotate =
        NewTool("m_pRotate", "Rotate", "rotate.png",
                "<html><head/><body><p>Rotate tool&nbsp;&nbsp;&nbsp;&nbsp;E</p></body></html>", true);
    u.m_pScaleUniform =
        NewTool("m_pScaleUniform", "Scale", "scale.png",
                "<html><head/><body><p>Scale uniform tool&nbsp;&nbsp;&nbsp;&nbsp;R</p></body></html>", true);
    u.m_pScale = NewTool("m_pScale", "Scale XY", nullptr,
                         "<html><head/><body><p>Scale tool&nbsp;&nbsp;&nbsp;&nbsp;R</p></body></html>", true);
    pRow->addSpacing(16);
    u.m_pReset = NewTool("m_pReset", "Reset", nullptr, "Remove all manual edits", false);
    pLayout->addLayout(pRow);
    u.m_pAtlasPreview = new CAtlasPreview(u.m_pAtlas);
    u.m_pAtlasPreview->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    pLayout->addWidget(u.m_pAtlasPreview, 1);
    u.m_pAtlas->hide();
}

// Creates the controls with their fixed entries and defaults and joins them into the form. The
// size and packing lists stay empty here: the constructor fills the sizes, and Setup fills the
// packers from the folders. A control has to exist before a helper that reads it is called, as
// with the top-down box and OfferBillboardFaces.
void CExportMeshDialogGame::BuildForm()
{
    Ui_CExportMeshDialogGame& u = *m_pUi;
    setObjectName("CExportMeshDialogGame");
    setWindowTitle("Export Mesh");
    // The dialog is shown with show(), which returns at once; this modality is what keeps the rest
    // of the program from being used meanwhile.
    setWindowModality(Qt::ApplicationModal);
    resize(785, 892);
    QVBoxLayout* pMain = new QVBoxLayout(this);
    pMain->setSpacing(4);
    pMain->setContentsMargins(4, 4, 4, 4);
    QSplitter* pSplitter = new QSplitter(Qt::Horizontal);
    u.m_pSplitter = pSplitter;
    pSplitter->setObjectName("m_pSplitter");
    pSplitter->setChildrenCollapsible(false);
    pMain->addWidget(pSplitter, 1);
    QWidget* pLeft = new QWidget;
    QVBoxLayout* pLeftLayout = new QVBoxLayout(pLeft);
    pSplitter->addWidget(pLeft);

    QHBoxLayout* pTop = new QHBoxLayout;
    u.m_pPreset = new QPushButton("Choose game preset...");
    u.m_pPreset->setObjectName("m_pPreset");
    u.m_pShowAtlas = new QPushButton("Show Atlas ->");
    u.m_pShowAtlas->setObjectName("m_pShowAtlas");
    u.m_pShowAtlas->setCheckable(true);
    pTop->addWidget(u.m_pPreset);
    pTop->addStretch(1);
    pTop->addWidget(u.m_pShowAtlas);
    pLeftLayout->addLayout(pTop);

    u.m_pVariationsGroup = new QGroupBox("Combine");
    u.m_pVariationsGroup->setObjectName("m_pVariationsGroup");
    QFormLayout* pCombine = NewGameForm(u.m_pVariationsGroup);
    u.m_pCombinedTrees = NewCheck("m_pCombinedTrees", "Combine all open models into the same atlas", false);
    pCombine->addRow(u.m_pCombinedTrees);
    u.m_pAtlasName = new QLineEdit("Atlas");
    u.m_pAtlasName->setObjectName("m_pAtlasName");
    pCombine->addRow("Atlas name", u.m_pAtlasName);
    u.m_pCombinedFilenames = NewChoice("m_pCombinedFilenames");
    u.m_pCombinedFilenames->addItems({"Sequential", "Tree name"});
    pCombine->addRow("Tree filenames", u.m_pCombinedFilenames);
    pLeftLayout->addWidget(u.m_pVariationsGroup);

    QGroupBox* pLod = new QGroupBox("LOD");
    QFormLayout* pLodLayout = NewGameForm(pLod);
    // Radio buttons exclude each other among children of the same parent. The LOD buttons sit in
    // their own group box and the atlas buttons in another, so a choice in one set does not clear
    // the other; putting both into one box would merge them.
    u.m_pLodHighest = NewRadio("m_pLodHighest", "Highest only");
    u.m_pLodAll = NewRadio("m_pLodAll", "All LODs");
    u.m_pLodAllBillboard = NewRadio("m_pLodAllBillboard", "LODs + billboard");
    u.m_pLodBillboard = NewRadio("m_pLodBillboard", "Billboard only");
    u.m_pLodAll->setChecked(true);
    for (QRadioButton* pButton : {u.m_pLodHighest, u.m_pLodAll, u.m_pLodAllBillboard, u.m_pLodBillboard})
        pLodLayout->addRow(pButton);
    u.m_pGroupHierarchyLevel = NewChoice("m_pGroupHierarchyLevel");
    u.m_pGroupHierarchyLevel->addItems(
        {"0 - All", "1 - Trunk", "2 - Major branches", "3", "4", "5", "6", "7", "8", "9"});
    u.m_pGroupHierarchyLevelLabel = NewLabel("Hierarchy", "m_pGroupHierarchyLevelLabel");
    pLodLayout->addRow(u.m_pGroupHierarchyLevelLabel, u.m_pGroupHierarchyLevel);

    QGroupBox* pInclude = new QGroupBox("Include");
    QFormLayout* pIncludeLayout = NewGameForm(pInclude);
    u.m_pTextureVariations = NewCheck("m_pTextureVariations", "Variations", true);
    u.m_pIncludeVertexBlends = NewCheck("m_pIncludeVertexBlends", "Vertex blends", false);
    u.m_pIncludeLeafReferences = NewCheck("m_pIncludeLeafReferences", "Leaf references", false);
    u.m_pIncludeBones = NewCheck("m_pIncludeBones", "Bones/Skeleton", false);
    u.m_pIncludeLightmapUVs = NewCheck("m_pIncludeLightmapUVs", "Lightmap UVs", true);
    for (QCheckBox* pBox : {u.m_pTextureVariations, u.m_pIncludeVertexBlends, u.m_pIncludeLeafReferences,
                            u.m_pIncludeBones, u.m_pIncludeLightmapUVs})
        pIncludeLayout->addRow(pBox);

    QGroupBox* pTextures = new QGroupBox("Textures");
    QFormLayout* pTexturesLayout = NewGameForm(pTextures);
    u.m_pTexturePacking = NewChoice("m_pTexturePacking");
    pTexturesLayout->addRow("Packing", u.m_pTexturePacking);
    u.m_pTextureSaveFormat = NewChoice("m_pTextureSaveFormat");
    u.m_pTextureSaveFormat->addItems({"BMP", "DDS", "EXR", "JPEG", "PNG", "TGA", "TIFF"});
    // Chosen by text, so the default does not depend on the position of PNG in the list.
    u.m_pTextureSaveFormat->setCurrentText("PNG");
    u.m_pTextureSaveFormatLabel = NewLabel("Format");
    pTexturesLayout->addRow(u.m_pTextureSaveFormatLabel, u.m_pTextureSaveFormat);
    u.m_pTextureMaxSize = NewChoice("m_pTextureMaxSize");
    pTexturesLayout->addRow("Max size", u.m_pTextureMaxSize);
    u.m_pTextureAtlasSize = NewChoice("m_pTextureAtlasSize");
    pTexturesLayout->addRow("Atlas size", u.m_pTextureAtlasSize);
    u.m_pTextureBillboardSize = NewChoice("m_pTextureBillboardSize");
    pTexturesLayout->addRow("Billboard atlas size", u.m_pTextureBillboardSize);
    u.m_pTextureSkipWriting = NewCheck("m_pTextureSkipWriting", "", false);
    pTexturesLayout->addRow("Skip texture save", u.m_pTextureSkipWriting);

    QGroupBox* pAtlas = new QGroupBox("Atlas");
    QFormLayout* pAtlasLayout = NewGameForm(pAtlas);
    u.m_pAtlasNone = NewRadio("m_pAtlasNone", "None");
    u.m_pAtlasNone->setToolTip("Nothing is atlassed, everything uses separate materials/textures.");
    u.m_pAtlasNonWrapping = NewRadio("m_pAtlasNonWrapping", "Non-wrapping");
    u.m_pAtlasNonWrapping->setToolTip(
        "Anything that doesn't wrap will be placed in the atlas, sharing materials.");
    u.m_pAtlasNonWrapping->setChecked(true);
    u.m_pAtlasEverything = NewRadio("m_pAtlasEverything", "Everything");
    u.m_pAtlasEverything->setToolTip("Every material will use the atlas, sharing materials");
    u.m_pTextureUnwrapAllowSeparateAtlases =
        NewCheck("m_pTextureUnwrapAllowSeparateAtlases", "Allow separate atlases", false);
    u.m_pTextureUnwrapAllowSeparateAtlases->setToolTip("Respect the per-material atlas setting to separate "
                                                       "into multiple altases. Otherwise, just use 1 atlas.");
    u.m_pTextureUnwrapAllowVWrapping = NewCheck("m_pTextureUnwrapAllowVWrapping", "Allow V wrapping", true);
    u.m_pTextureUnwrapAllowVWrapping->setToolTip("Any texture that needs to wrap in V will take up a "
                                                 "vertical slice of the atlas. Useful to keep texture "
                                                 "resolution on branches in the atlas.");
    u.m_pTextureUnwrapSplitMergedMaterials =
        NewCheck("m_pTextureUnwrapSplitMergedMaterials", "Separate materials", false);
    u.m_pTextureUnwrapSplitMergedMaterials->setToolTip(
        "Splits materials based on the two-sided flag. It will still be 1 texture, but two materials for "
        "two-sided and opaque geometry.");
    u.m_pIgnoreSmoothLOD = NewCheck("m_pIgnoreSmoothLOD", "Ignore smooth LOD", false);
    u.m_pIgnoreSmoothLOD->setToolTip(
        "When batching draw calls, ignore smooth LOD as something that breaks them "
        "apart (good for situations when you won't be using it)");
    for (QAbstractButton* pButton : std::initializer_list<QAbstractButton*>{
             u.m_pAtlasNone, u.m_pAtlasNonWrapping, u.m_pAtlasEverything,
             u.m_pTextureUnwrapAllowSeparateAtlases, u.m_pTextureUnwrapAllowVWrapping,
             u.m_pTextureUnwrapSplitMergedMaterials, u.m_pIgnoreSmoothLOD})
        pAtlasLayout->addRow(pButton);

    QGroupBox* pBillboard = new QGroupBox("Billboard");
    QFormLayout* pBillboardLayout = NewGameForm(pBillboard);
    u.m_pBillboardVertexPacking = NewChoice("m_pBillboardVertexPacking");
    u.m_pBillboardVertexPackingLabel = NewLabel("Vertex packing", "m_pBillboardVertexPackingLabel");
    pBillboardLayout->addRow(u.m_pBillboardVertexPackingLabel, u.m_pBillboardVertexPacking);
    u.m_pTextureBillboardCount = NewChoice("m_pTextureBillboardCount");
    u.m_pTextureBillboardCount->setMinimumWidth(30);
    u.m_pTextureBillboardCount->setToolTip(
        QString("At most %1 billboard views in all: with the top-down view, one side view fewer")
            .arg(c_nMaxBillboardViews));
    u.m_pTextureBillboardCountLabel = NewLabel("Faces", "m_pTextureBillboardCountLabel");
    pBillboardLayout->addRow(u.m_pTextureBillboardCountLabel, u.m_pTextureBillboardCount);
    // The box must exist and have its state before the face list is first filled, since that state
    // decides how many faces are offered.
    u.m_pTextureBillboardTopDown = NewCheck("m_pTextureBillboardTopDown", "", true);
    pBillboardLayout->addRow("Top-down", u.m_pTextureBillboardTopDown);
    // Asks for eight side views as the default; if fewer are on offer, the largest count is
    // chosen.
    OfferBillboardFaces(8);
    // The list begins at three faces, so the index plus 3 is the count: index 5 means eight faces.
    // The count is read before OfferBillboardFaces clears the list, so the user's choice survives
    // the rebuild as far as the new limit allows.
    connect(u.m_pTextureBillboardTopDown, &QCheckBox::toggled, this,
            [this]() { OfferBillboardFaces(m_pUi->m_pTextureBillboardCount->currentIndex() + 3); });
    u.m_pTextureBillboardTopDownHeight = new QSlider(Qt::Horizontal);
    u.m_pTextureBillboardTopDownHeight->setObjectName("m_pTextureBillboardTopDownHeight");
    // The slider works in whole percent, while the record and the settings hold a fraction: 50
    // here is 0.5 there.
    u.m_pTextureBillboardTopDownHeight->setRange(0, 100);
    u.m_pTextureBillboardTopDownHeight->setValue(50);
    QHBoxLayout* pHeight = new QHBoxLayout;
    pHeight->addWidget(u.m_pTextureBillboardTopDownHeight);
    pHeight->addWidget(new QLabel("%"));
    pBillboardLayout->addRow(pHeight);

    u.m_pOrientationGroup = new QGroupBox("Geometry");
    u.m_pOrientationGroup->setObjectName("m_pOrientationGroup");
    QFormLayout* pGeometry = NewGameForm(u.m_pOrientationGroup);
    u.m_pSceneUnit = NewLabel("", "m_pSceneUnit");
    pGeometry->addRow("Scene unit", u.m_pSceneUnit);
    u.m_pConvertUnit = new QComboBox;
    u.m_pConvertUnit->setObjectName("m_pConvertUnit");
    u.m_pConvertUnit->addItems({"None", "Kilometer", "Meter", "Centimeter", "Mile", "Yard", "Foot", "Inch"});
    pGeometry->addRow("Convert to unit", u.m_pConvertUnit);
    u.m_pTransformScale = new QDoubleSpinBox;
    u.m_pTransformScale->setObjectName("m_pTransformScale");
    u.m_pTransformScale->setRange(0.0, 1e9);
    u.m_pTransformScale->setDecimals(3);
    u.m_pTransformScale->setSingleStep(0.001);
    u.m_pTransformScale->setValue(1.0);
    u.m_pTransformScaleLabel = NewLabel("+Scale", "m_pTransformScaleLabel");
    pGeometry->addRow(u.m_pTransformScaleLabel, u.m_pTransformScale);
    // Makes a check box with its label and stores both through the references, so a format's
    // set-up can later hide the two together with HideRow.
    const auto AddFlag =
        [pGeometry](QCheckBox*& rpBox, QLabel*& rpLabel, const char* szObject, const char* szText)
    {
        rpBox = NewCheck(szObject, "", false);
        // The temporary string and its bytes last until the end of this statement, and
        // setObjectName takes a copy of the name within it, so the pointer passed here is valid
        // for as long as it is used.
        rpLabel = NewLabel(szText, (QString(szObject) + "Label").toUtf8().constData());
        pGeometry->addRow(rpLabel, rpBox);
    };
    AddFlag(u.m_pTransformSwapYZ, u.m_pTransformSwapYZLabel, "m_pTransformSwapYZ", "Swap YZ");
    AddFlag(u.m_pTransformFlipX, u.m_pTransformFlipXLabel, "m_pTransformFlipX", "Flip X");
    AddFlag(u.m_pTransformFlipY, u.m_pTransformFlipYLabel, "m_pTransformFlipY", "Flip Y");
    AddFlag(u.m_pTransformFlipZ, u.m_pTransformFlipZLabel, "m_pTransformFlipZ", "Flip Z");
    AddFlag(u.m_pTextureFlipV, u.m_pTextureFlipVLabel, "m_pTextureFlipV", "Flip V texcoord");
    u.m_pColorPacking = new QPushButton("r,g,b,blend");
    u.m_pColorPacking->setObjectName("m_pColorPacking");
    u.m_pColorPackingLabel = NewLabel("Vertex color", "m_pColorPackingLabel");
    pGeometry->addRow(u.m_pColorPackingLabel, u.m_pColorPacking);
    u.m_pVertexPacking = NewChoice("m_pVertexPacking");
    u.m_pVertexPackingLabel = NewLabel("Vertex packing", "m_pVertexPackingLabel");
    pGeometry->addRow(u.m_pVertexPackingLabel, u.m_pVertexPacking);

    QGridLayout* pGrid = new QGridLayout;
    pGrid->setSpacing(10);
    pGrid->addWidget(pLod, 0, 0);
    pGrid->addWidget(u.m_pOrientationGroup, 0, 1);
    pGrid->addWidget(pInclude, 1, 0);
    pGrid->addWidget(pBillboard, 1, 1);
    pGrid->addWidget(pAtlas, 2, 0);
    pGrid->addWidget(pTextures, 2, 1);
    pGrid->setRowStretch(0, 1);
    pGrid->setColumnStretch(0, 1);
    pLeftLayout->addLayout(pGrid);
    pLeftLayout->addStretch(1);
    BuildAtlasPanel();
    pSplitter->addWidget(u.m_pAtlas);

    QHBoxLayout* pBottom = new QHBoxLayout;
    u.m_pSaveLoad = new QToolButton;
    u.m_pSaveLoad->setObjectName("m_pSaveLoad");
    u.m_pSaveLoad->setText("Save / Load");
    u.m_pSaveLoad->setPopupMode(QToolButton::InstantPopup);
    u.m_pShowSummary = NewCheck("m_pShowSummary", "Show summary", false);
    u.m_pShowSummary->setLayoutDirection(Qt::RightToLeft);
    u.m_pOK = new QPushButton("OK");
    u.m_pOK->setObjectName("m_pOK");
    u.m_pOK->setDefault(true);
    u.m_pCancel = new QPushButton("Cancel");
    u.m_pCancel->setObjectName("m_pCancel");
    // OK ends in the accepted signal, on which WasAccepted stores the settings. Cancel goes
    // through reject and stores nothing.
    connect(u.m_pOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(u.m_pCancel, &QPushButton::clicked, this, &QDialog::reject);
    pBottom->addWidget(u.m_pSaveLoad);
    pBottom->addStretch(1);
    pBottom->addWidget(u.m_pShowSummary);
    pBottom->addWidget(u.m_pOK);
    pBottom->addWidget(u.m_pCancel);
    pMain->addLayout(pBottom);
}

// The key under which the document keeps its quick save, taken from the target's extension. It is
// worked out anew from m_strFilename at each call, so it follows the target of the last Setup.
std::string CExportMeshDialogGame::QuickSaveKey() const
{
    return ExportFileExtension(QString::fromStdString(m_strFilename)).toStdString();
}

// Prepares the one dialog for another export. The packer lists are filled before ReadSettings,
// because stored packers are looked up among their entries, and the settings are read before the
// window is shown and sized. With bShow false or in batch mode the controls get the same values,
// but no window appears and no question is armed.
void CExportMeshDialogGame::Setup(const std::vector<CTreeModel*>& vModels, CTreeGeometryExporter* pExporter,
                                  const std::string& strFilename, bool bShow)
{
    Ui_CExportMeshDialogGame& u = *m_pUi;
    m_vTreeModels = vModels;
    m_pExporter = pExporter;
    // The file name must be set before the next line, since QuickSaveKey reads it.
    m_strFilename = strFilename;
    m_strSettingsKey = QuickSaveKey() + "game";
    // The shared unwrap settings take this dialog's atlas.
    if (CUnwrappedMeshDialog* pUnwrap = CUnwrappedMeshDialog::Instance(false))
    {
        pUnwrap->SetTree(vModels.empty() ? nullptr : vModels.front());
        pUnwrap->ConfigureForGame(u.m_pTextureAtlasSize->currentData().toInt());
    }

    // The combine choices are not part of the stored settings: each Setup starts with combining
    // off and sequential names. The group is shown from two models on, as there is nothing to
    // combine with fewer.
    u.m_pCombinedTrees->setChecked(false);
    u.m_pCombinedFilenames->setCurrentIndex(0);
    u.m_pVariationsGroup->setVisible(vModels.size() >= 2);
    FillTexturePackers(QString());
    const QString strVertexPacking = ApplicationFolder() + "/../vertex_packing";
    for (QComboBox* pCombo :
         {static_cast<QComboBox*>(u.m_pVertexPacking), static_cast<QComboBox*>(u.m_pBillboardVertexPacking)})
        if (pCombo->isEnabled())
        {
            pCombo->clear();
            AddPackingFiles(pCombo, strVertexPacking, QString(), nullptr);
        }

    // The preset button offers what the two preset folders hold; with none it is off and says how to
    // add one.
    const QString strUserPresets = UserDataFolder() + "/export_to_game_presets";
    // Looks into both folders at this moment. The menu itself is composed anew in Preset, so the
    // list is not kept.
    const bool bPresets = !PresetEntries().empty();
    u.m_pPreset->setEnabled(bPresets);
    u.m_pPreset->setToolTip(
        bPresets
            ? QString("Loads a game engine's export options: the presets installed with the program, "
                      "then yours from %1.")
                  .arg(QDir::toNativeSeparators(strUserPresets))
            : QString("No game presets are installed. Save options (Save / Load > Save options...) as an "
                      ".ini file into %1 to add one.")
                  .arg(QDir::toNativeSeparators(strUserPresets)));

    QSettings cSettings;
    cSettings.beginGroup(SettingsGroup());
    // A format never accepted in the dialog reminds the user of the presets; never in a batch run,
    // which must not wait for a click.
    const bool bInteractive = bShow && !(g_pSysApp != nullptr && g_pSysApp->IsBatchMode());
    m_bInteractive = bInteractive;
    // WriteSettings stores this key on each accepted dialog, so its absence from the group means
    // that this format's options have not been stored yet.
    m_bFirstTimeArmed = !cSettings.contains("TextureSaveFormat") && bInteractive;
    // The reminder runs from the event loop half a second later, when the dialog is on screen.
    // With the dialog as its receiver the call is dropped if the dialog is destroyed before then.
    if (m_bFirstTimeArmed)
        QTimer::singleShot(500, this, &CExportMeshDialogGame::FirstTime);
    ReadSettings(cSettings);
    cSettings.endGroup();

    CTreeDocument* pDocument = SExportDialogHooks::CurrentDocument();
    // The entry works just when the current document holds a quick save for this extension;
    // another format's quick save does not count.
    u.m_pLoadQuickAction->setEnabled(pDocument != nullptr &&
                                     pDocument->m_mapQuickSaveSettings.count(QuickSaveKey()) != 0);
    u.m_pSceneUnit->setText(QString::fromStdString(
        GetUnitName(FindClosestUnit(g_pSysApp != nullptr ? g_pSysApp->GetSizeIndicator() : 0.0f))));
    // A size of zero is raised to the least the layout allows, and adjustSize then takes the size
    // the contents ask for. It is repeated after show(), when the rows hidden for this format and
    // the window's real metrics are settled.
    resize(0, 0);
    adjustSize();
    if (bInteractive)
    {
        show();
        resize(0, 0);
        adjustSize();
    }
    // ReadSettings changes the caption through the boxes' signals, which stay away when an index
    // keeps its value. This call sets the caption in that case as well.
    VertexColorChanged(0);
    NeedsRecompute();
}

// Rebuilds the packer list and selects strSelect, given as a base name; an empty or unknown name
// selects the first entry. The caller has to bring m_iTexturePackerIndex up to date afterwards, as
// this method leaves it alone. A disabled box is neither filled nor connected.
void CExportMeshDialogGame::FillTexturePackers(const QString& strSelect)
{
    Ui_CExportMeshDialogGame& u = *m_pUi;
    if (!u.m_pTexturePacking->isEnabled())
        return;
    // Clearing and filling change the current index, and an empty list selects its first new entry
    // by itself. With the slot connected, "New..." could open the editor during the rebuild. On
    // the first call there is no connection yet, and disconnecting does nothing.
    disconnect(u.m_pTexturePacking, qOverload<int>(&QComboBox::currentIndexChanged), this,
               &CExportMeshDialogGame::TexturePackerChanged);
    u.m_pTexturePacking->clear();
    int nSelected = -1;
    // A packer of the user's under the name of an installed one replaces it (the user's file is the one
    // a name finds), so the name is listed once, among the user's packers.
    const QString strUserFolder = UserDataFolder() + "/texture_packing";
    QStringList vUserNames;
    for (const QFileInfo& rFile : QDir(strUserFolder).entryInfoList({"*.xml"}, QDir::Files, QDir::NoSort))
        vUserNames.push_back(rFile.completeBaseName());
    AddPackingFiles(u.m_pTexturePacking, ApplicationFolder() + "/../texture_packing", strSelect, &nSelected,
                    vUserNames);
    const int nShipped = u.m_pTexturePacking->count();
    AddPackingFiles(u.m_pTexturePacking, strUserFolder, strSelect, &nSelected);
    // Separators stand only between entries, so that the first entry is always a packer or "New...".
    if (nShipped > 0 && u.m_pTexturePacking->count() > nShipped)
    {
        // The separator takes an index of its own, so a choice among the user's packers moves down
        // by one. With three installed packers and two of the user's, the latter are found at 3
        // and 4 and stand at 4 and 5 afterwards.
        u.m_pTexturePacking->insertSeparator(nShipped);
        if (nSelected >= nShipped)
            ++nSelected;
    }
    if (u.m_pTexturePacking->count() > 0)
        u.m_pTexturePacking->insertSeparator(u.m_pTexturePacking->count());
    // This entry has to be the last one, because TexturePackerChanged recognizes it by its
    // position. In the example of three and two packers, a second separator stands at 6 and
    // "New..." at 7.
    u.m_pTexturePacking->addItem("New...", "$$$");
    u.m_pTexturePacking->setCurrentIndex(nSelected >= 0 ? nSelected : 0);
    connect(u.m_pTexturePacking, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &CExportMeshDialogGame::TexturePackerChanged);
}

// Rebuilds the list of side-view counts for the present state of the top-down box and selects
// nSelect, a number of faces and not an index. The list runs from three up to the limit, which is
// one lower while the top-down view takes one of the views. A request outside the range moves to
// its nearer end.
void CExportMeshDialogGame::OfferBillboardFaces(int nSelect)
{
    QComboBox* pFaces = m_pUi->m_pTextureBillboardCount;
    const int nMost = c_nMaxBillboardViews - (m_pUi->m_pTextureBillboardTopDown->isChecked() ? 1 : 0);
    // Emptying and refilling would otherwise report passing indexes, among them -1 for the empty
    // list.
    const QSignalBlocker cBlock(pFaces);
    pFaces->clear();
    for (int i = 3; i <= nMost; ++i)
        pFaces->addItem(QString::number(i));
    // The index is the count less 3, as the first entry is three: a request for eight faces
    // becomes index 5, and a request for two is raised to three and becomes index 0.
    pFaces->setCurrentIndex(std::clamp(nSelect, 3, nMost) - 3);
}

// Created at the first use and shared by all dialogs of this class. Having no parent, it is not
// destroyed along with the dialog that opened it first.
CTexturePackingDialog& CExportMeshDialogGame::TexturePackingEditor()
{
    // One editor for the whole run, without parent: its rows stay from one use to the next.
    static CTexturePackingDialog* s_pEditor = new CTexturePackingDialog(nullptr);
    return *s_pEditor;
}

// Tells a packer from the "New..." entry by position. m_iTexturePackerIndex remembers the last
// real choice, so that a cancelled editor can return to it.
void CExportMeshDialogGame::TexturePackerChanged(int iSelection)
{
    QComboBox* pList = m_pUi->m_pTexturePacking;
    if (pList->count() == 0 || iSelection != pList->count() - 1)
    {
        m_iTexturePackerIndex = iSelection;
        return;
    }
    // "New...": the texture-packing editor composes a new packer; once written it is listed and
    // chosen, otherwise the packer chosen before stays.
    CTexturePackingDialog& rEditor = TexturePackingEditor();
    QString strName;
    // exec blocks until the editor is closed. An empty name stands for both a cancelled editor and
    // a definition that was not written, and both lead to the same way back below.
    if (rEditor.exec() == QDialog::Accepted)
        strName = rEditor.WriteDefinition();
    if (!strName.isEmpty())
    {
        // The new file is found by reading the folders again. FillTexturePackers selects it with
        // the slot disconnected, so the remembered index is not updated through the signal and has
        // to be taken here.
        FillTexturePackers(strName);
        m_iTexturePackerIndex = pList->currentIndex();
        return;
    }
    // Without the blocker, going back to the old entry would call this slot again from within
    // itself.
    const QSignalBlocker cBlock(pList);
    pList->setCurrentIndex(m_iTexturePackerIndex);
}

// Works out the button's caption from the four source boxes; the argument is ignored, so Setup can
// call it with 0. Three usual combinations of red, green and blue get a short name: sources 2, 3,
// 4 give "RGB", 7, 8, 9 give "RGB*AO", and 6 in all three gives "AO". Other mixes list each
// channel, and the alpha source is named in all cases.
void CExportMeshDialogGame::VertexColorChanged(int)
{
    const int r = m_pVertexColorPacking->m_pRed->currentIndex();
    const int g = m_pVertexColorPacking->m_pGreen->currentIndex();
    const int b = m_pVertexColorPacking->m_pBlue->currentIndex();
    const QString strAlpha = VertexColorSourceShortName(m_pVertexColorPacking->m_pAlpha->currentIndex());
    QString strCaption;
    if (r == 2 && g == 3 && b == 4)
        strCaption = "RGB," + strAlpha;
    else if (r == 7 && g == 8 && b == 9)
        strCaption = "RGB*AO," + strAlpha;
    else if (r == 6 && g == 6 && b == 6)
        strCaption = "AO," + strAlpha;
    else
        strCaption = QString("%1,%2,%3,%4")
                         .arg(VertexColorSourceShortName(r), VertexColorSourceShortName(g),
                              VertexColorSourceShortName(b), strAlpha);
    m_pUi->m_pColorPacking->setText(strCaption);
}

void CExportMeshDialogGame::EditVertexColor()
{
    m_pVertexColorPacking->ShowAt(
        m_pUi->m_pColorPacking->mapToGlobal(m_pUi->m_pColorPacking->rect().bottomLeft()));
}

// Follows the state of the Show Atlas button. Opening the panel also asks for an atlas, because
// NeedsRecompute ignores changes while the button is off and the preview may be out of date.
void CExportMeshDialogGame::AtlasButton()
{
    Ui_CExportMeshDialogGame& u = *m_pUi;
    if (u.m_pShowAtlas->isChecked())
    {
        u.m_pAtlas->show();
        resize(700, 0);
        // The splitter shares out the width it has in this proportion, about one part for the
        // options to ten for the preview. The options cannot collapse, so they keep their least
        // width and the preview gets the rest.
        u.m_pSplitter->setSizes({50, 500});
        NeedsRecompute();
        return;
    }
    u.m_pAtlas->hide();
    u.m_pSplitter->updateGeometry();
    updateGeometry();
    // The layout settles over a few passes before the dialog can shrink to its minimum.
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
    resize(0, 0);
}

void CExportMeshDialogGame::NeedsRecompute()
{
    // The atlas is computed only while the preview shows; a burst of changes gives one computation,
    // half a second after its first change.
    if (!m_pUi->m_pShowAtlas->isChecked())
        return;
    // The timer is made at the first need and kept for later ones. It fires once per start, so
    // each wait has to be started explicitly.
    if (m_pRecomputeTimer == nullptr)
    {
        m_pRecomputeTimer = new QTimer;
        m_pRecomputeTimer->setSingleShot(true);
        m_pRecomputeTimer->setInterval(500);
        connect(m_pRecomputeTimer, &QTimer::timeout, this, [this] { RecomputeWhenDue(); });
    }
    // A computation already due is not put off by later changes.
    if (m_nRecomputeDue >= 0)
        return;
    // The due time doubles as the mark of a pending computation, with -1 for none. A change at
    // 1000 ms sets it to 1500; another at 1300 returns above and leaves it there, so steady
    // clicking cannot hold off the preview.
    m_nRecomputeDue = m_fnRecomputeClock() + 500;
    m_pRecomputeTimer->start(500);
}

// Checks the clock instead of relying on the timer, which may fire early: with 1500 due and 1498
// on the clock, it starts again for the remaining 2 ms. If nothing is pending, it returns.
void CExportMeshDialogGame::RecomputeWhenDue()
{
    if (m_nRecomputeDue < 0)
        return;
    const int64_t nNow = m_fnRecomputeClock();
    if (nNow < m_nRecomputeDue)
    {
        m_pRecomputeTimer->start(static_cast<int>(m_nRecomputeDue - nNow));
        return;
    }
    // The mark is reset before the computation starts, so that a change made from here on can
    // arrange the next one.
    m_nRecomputeDue = -1;
    RecomputeAtlas();
}

// Lays out the atlas for the current options and gives it to the preview. The order is fixed: save
// the manual edits, detach the preview, delete the old contexts, collect and pack into new ones,
// then attach the preview again. With no atlas wanted, billboards alone or no model, the new
// context stays unfilled and the preview shows that.
void CExportMeshDialogGame::RecomputeAtlas()
{
    Ui_CExportMeshDialogGame& u = *m_pUi;
    ++m_nAtlasRecomputes;
    // The options also bind the shared unwrap settings to one packed atlas of the chosen size.
    SExportOptions sOptions = GetOptions();
    sOptions.m_bGame = true;
    // An exporter with an engine's own grouping overrides the grouping of 0 that GetOptions sets,
    // so that the preview groups the mesh as that exporter asks.
    if (m_pExporter != nullptr && m_pExporter->UsesEngineGrouping())
        sOptions.m_eGrouping = 3;

    // Edits made in the preview since the last computation carry over into the new atlas.
    if (m_mapPendingAdjustments.empty())
        u.m_pAtlasPreview->GetAdjustments(m_mapPendingAdjustments);
    u.m_pAtlasPreview->SetAtlas(nullptr, nullptr);
    DeletePreviewContexts();
    CTreeModel* pFirst = m_vTreeModels.empty() ? nullptr : m_vTreeModels.front();
    m_pPreviewContext = new CExportContext(pFirst, sOptions);
    if (pFirst != nullptr && sOptions.m_eLodMode != 3 && sOptions.m_bTextureUnwrapUVs)
    {
        // The check box alone is not enough: combining takes at least two models, and otherwise
        // the first one is previewed by itself.
        const bool bCombined = m_vTreeModels.size() >= 2 && u.m_pCombinedTrees->isChecked();
        if (bCombined)
        {
            for (CTreeModel* pModel : m_vTreeModels)
            {
                CExportContext* pContext = new CExportContext(pModel, sOptions);
                // Kept in the member, since the preview goes on using these contexts after this
                // method has ended; DeletePreviewContexts frees them.
                m_vPreviewContexts.push_back(pContext);
                if (pModel != nullptr)
                    pModel->CollectExportData(*pContext);
            }
            // Joins the materials of the single contexts in the preview's context, which collects
            // no geometry of its own in this branch.
            CExportManager::Instance()->MergeTreeMaterials(*m_pPreviewContext, m_vPreviewContexts, sOptions);
        }
        else
        {
            pFirst->CollectExportData(*m_pPreviewContext);
            m_pPreviewContext->CollectMaterials(nullptr);
        }
        // The layout alone: no texture is drawn or written.
        ExportUnwrappedTextures(*m_pPreviewContext, m_strFilename, bCombined ? &m_vPreviewContexts : nullptr,
                                false, true, &m_mapPendingAdjustments);
    }

    // Every batch of every entry keeps its indexed texture coordinates: as the mesh has them, and as
    // the preview places them (per-node branch groups without the ring's u offset).
    for (auto& [sKey, rGroup] : m_pPreviewContext->m_mapUnwrapGroups)
        for (SExportBatch* pBatch : rGroup.m_vBatches)
        {
            // The two lists are filled in step, three entries for each triangle taken, so equal
            // positions in them mean the same corner. They are emptied first, also for batches
            // without usable geometry, which then show nothing.
            pBatch->m_vExtraA.clear();
            pBatch->m_vExtraB.clear();
            const CSkin* pSkin = pBatch->m_pSkin;
            if (pSkin == nullptr || pSkin->m_pVertices == nullptr || pSkin->m_pIndices == nullptr)
                continue;
            const bool bSideOffset =
                UsesUnwrapSideOffset(rGroup, *pBatch) && pSkin->m_pVertexExtras != nullptr;
            const uint32_t uiCount = pSkin->m_uiNumIndices;
            // A negative bound means that the batch is not limited at that end: the start becomes
            // 0 and the end the skin's index count. An end beyond the index count is cut back to
            // it, so the loop does not read past the index array.
            const uint32_t uiFirst =
                pBatch->m_nFirstTriangleIndex >= 0 ? uint32_t(pBatch->m_nFirstTriangleIndex) : 0u;
            const uint32_t uiEnd = pBatch->m_nEndTriangleIndex >= 0
                                       ? std::min(uint32_t(pBatch->m_nEndTriangleIndex), uiCount)
                                       : uiCount;
            // Steps through whole triangles; the condition asks for three indexes still inside the
            // range. From 0 to an end of 7 it takes the triangles at 0 and 3 and leaves the single
            // index 6 out.
            for (uint32_t i = uiFirst; i + 2 < uiEnd; i += 3)
            {
                const uint32_t* puiCorners = pSkin->m_pIndices + i;
                // A triangle with a corner outside the vertex array is dropped as a whole, so the
                // lists stay multiples of three.
                if (std::any_of(puiCorners, puiCorners + 3,
                                [pSkin](uint32_t k) { return k >= pSkin->m_uiNumVertices; }))
                    continue;
                for (int c = 0; c < 3; ++c)
                {
                    const uint32_t k = puiCorners[c];
                    EyeVec2 vCoord = pSkin->m_pVertices[k].m_vTexCoords;
                    pBatch->m_vExtraB.push_back(vCoord);
                    if (bSideOffset)
                        vCoord.x -= UnwrapSideOffset(pSkin->m_pVertexExtras[k]);
                    pBatch->m_vExtraA.push_back(vCoord);
                }
            }
        }

    // The layout has taken the edits in by now. From here on GetAtlasAdjustments asks the preview
    // again, which is given the new context on the next line.
    m_mapPendingAdjustments.clear();
    u.m_pAtlasPreview->SetAtlas(pFirst, m_pPreviewContext);
    {
        // Clearing and filling would call AtlasNameChanged for passing entries. The blocker ends
        // with this block, and the one call below it tells the preview the final name.
        const QSignalBlocker cBlock(u.m_pAtlasChoice);
        u.m_pAtlasChoice->clear();
        u.m_pAtlasChoice->addItem("Default");
        // std::map orders the names by their bytes; the empty name is the default atlas.
        for (const auto& rPage : m_pPreviewContext->m_mapAtlasIndexByName)
            if (!rPage.first.empty())
                u.m_pAtlasChoice->addItem(QString::fromStdString(rPage.first));
        u.m_pAtlasChoice->setCurrentIndex(0);
    }
    AtlasNameChanged(0);
    u.m_pAtlasPreview->update();
}

// The caption "Default" stands for the empty name, under which the default atlas is kept.
void CExportMeshDialogGame::AtlasNameChanged(int)
{
    const QString strName = m_pUi->m_pAtlasChoice->currentText();
    m_pUi->m_pAtlasPreview->SetAtlasName(strName == "Default" ? std::string() : strName.toStdString());
}

// Passes the checked button on as a number: 0 move, 1 rotate, 2 uniform scale, 3 free scale.
// Changing tools toggles two buttons, one off and one on, so the slot reads the buttons' states
// and ignores its argument.
void CExportMeshDialogGame::ToolButton(bool)
{
    const Ui_CExportMeshDialogGame& u = *m_pUi;
    const int nTool = u.m_pRotate->isChecked()         ? 1
                      : u.m_pScale->isChecked()        ? 3
                      : u.m_pScaleUniform->isChecked() ? 2
                                                       : 0;
    u.m_pAtlasPreview->SetTool(nTool);
}

void CExportMeshDialogGame::ToolChanged()
{
    const Ui_CExportMeshDialogGame& u = *m_pUi;
    const int nTool = u.m_pAtlasPreview->GetTool();
    // The positions in this array are the tool numbers that ToolButton hands out, so the two must
    // be changed together.
    QToolButton* apTools[4] = {u.m_pTranslate, u.m_pRotate, u.m_pScaleUniform, u.m_pScale};
    // Checking one auto-exclusive button unchecks the others; the preview already has the tool.
    for (int i = 0; i < 4; ++i)
    {
        const QSignalBlocker cBlock(apTools[i]);
        apTools[i]->setChecked(i == nTool);
    }
}

void CExportMeshDialogGame::FirstTime()
{
    // Without presets to choose from there is nothing to remind of.
    if (!m_pUi->m_pPreset->isVisible() || !m_pUi->m_pPreset->isEnabled())
        return;
    QMessageBox::information(
        this, "First Export",
        "If this is your first time exporting this format, be sure to select a preset for your "
        "game engine.");
    raise();
    setFocus();
    Preset();
}

// Hiding does more than tidy the form: ReadSettings does not apply stored values to hidden check
// boxes, so the value set before hiding stays in force. The label may be null for a control that
// has none.
void CExportMeshDialogGame::HideRow(QWidget* pControl, QWidget* pLabel)
{
    pControl->hide();
    if (pLabel != nullptr)
        pLabel->hide();
}

// Takes the rows out of sight but leaves the boxes enabled. Setup and GetOptions go by the enabled
// state, so a hidden box is still filled and still gives its packer.
void CExportMeshDialogGame::HideVertexPackingRows()
{
    HideRow(m_pUi->m_pVertexPacking, m_pUi->m_pVertexPackingLabel);
    HideRow(m_pUi->m_pBillboardVertexPacking, m_pUi->m_pBillboardVertexPackingLabel);
}

// With this row hidden, GetOptions ignores the colour boxes and returns the fixed sources 2, 3, 4
// and 1.
void CExportMeshDialogGame::HideVertexColorRow()
{
    HideRow(m_pUi->m_pColorPacking, m_pUi->m_pColorPackingLabel);
}

// Selects by the pixel value kept with the entry; a size that is not offered leaves the present
// choice unchanged.
void CExportMeshDialogGame::SelectTextureMaxSize(int nPixels)
{
    const int nIndex = m_pUi->m_pTextureMaxSize->findData(nPixels);
    if (nIndex >= 0)
        m_pUi->m_pTextureMaxSize->setCurrentIndex(nIndex);
}

bool CExportMeshDialogGame::IsCombined() const
{
    return m_pUi->m_pCombinedTrees->isChecked();
}

bool CExportMeshDialogGame::UsesSequentialNames() const
{
    return m_pUi->m_pCombinedFilenames->currentText() == "Sequential";
}

std::string CExportMeshDialogGame::GetAtlasName() const
{
    return m_pUi->m_pAtlasName->text().toStdString();
}

// Keeps the entries that really move, scale or turn something. Scales are compared with 1 and the
// other values with 0, with a tolerance of 0.00001: an entry with a scale of 1.5 and the rest
// neutral differs by 0.5 and is kept, while one that differs by 0.000001 is dropped.
TAtlasAdjustments NonIdentityAtlasAdjustments(const TAtlasAdjustments& mapAdjustments)
{
    TAtlasAdjustments mapEdits;
    for (const auto& [strName, a] : mapAdjustments)
    {
        const float afValues[5] = {a.m_fX, a.m_fY, a.m_fScaleX - 1.0f, a.m_fScaleY - 1.0f, a.m_fRotation};
        if (std::any_of(std::begin(afValues), std::end(afValues),
                        [](float f) { return std::fabs(f) >= 0.00001f; }))
            mapEdits.emplace(strName, a);
    }
    return mapEdits;
}

// Takes over the atlas edits stored with a tree, after asking the user where there is one to ask.
// A refusal leaves the pending edits as they were.
void CExportMeshDialogGame::OfferStoredAdjustments(const TAtlasAdjustments& mapAdjustments)
{
    if (mapAdjustments.empty())
        return;
    // Nobody sees a dialog that is not shown: the export keeps the stored adjustments as they are.
    if (!m_bInteractive || (g_pSysApp != nullptr && g_pSysApp->IsBatchMode()))
    {
        m_mapPendingAdjustments = mapAdjustments;
        return;
    }
    if (QMessageBox::question(this, "Atlas Adjustments",
                              "Manual atlas adjustments were made on this tree previously.\n\nDo you wish "
                              "to use these adjustments again?",
                              QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes)
    {
        // The edits are put in place before the button is checked. Checking it opens the panel
        // through AtlasButton, and the computation that follows finds them pending and lays the
        // atlas out with them.
        m_mapPendingAdjustments = mapAdjustments;
        m_pUi->m_pShowAtlas->setChecked(true);
    }
    raise();
    setFocus();
}

// Pending edits are newer than the preview until a computation has handed them over, so they are
// answered first. In a dialog that is not shown, no computation may ever run, and the export gets
// the stored edits through this branch.
TAtlasAdjustments CExportMeshDialogGame::GetAtlasAdjustments() const
{
    if (!m_mapPendingAdjustments.empty())
        return NonIdentityAtlasAdjustments(m_mapPendingAdjustments);
    TAtlasAdjustments mapAdjustments;
    m_pUi->m_pAtlasPreview->GetAdjustments(mapAdjustments);
    return mapAdjustments;
}

// Reads the controls into a fresh record, so fields without a control here keep the record's
// defaults. It also has an effect outside the record: the shared unwrap settings are set to the
// chosen atlas size, which is why RecomputeAtlas and the caller get matching settings just by
// calling it.
SExportOptions CExportMeshDialogGame::GetOptions()
{
    Ui_CExportMeshDialogGame& u = *m_pUi;
    if (CUnwrappedMeshDialog* pUnwrap = CUnwrappedMeshDialog::Instance(false))
        pUnwrap->ConfigureForGame(u.m_pTextureAtlasSize->currentData().toInt());
    SExportOptions o;
    o.m_eGrouping = 0;
    o.m_nGroupHierarchyLevel = 0;
    o.m_bTextureUnwrapUVs = !u.m_pAtlasNone->isChecked();
    // With the atlas set to None, the two fields below stay at their defaults; of the other two
    // choices, just the non-wrapping one sets its own flag.
    if (o.m_bTextureUnwrapUVs)
    {
        o.m_bAtlasNonWrapping = u.m_pAtlasNonWrapping->isChecked();
        o.m_bAtlas = true;
    }
    // The numbers are 0 for the highest LOD, 1 for all, 2 for all with billboard and 3 for the
    // billboard alone. RecomputeAtlas relies on the 3 to leave the mesh atlas out.
    o.m_eLodMode = u.m_pLodAll->isChecked()            ? 1
                   : u.m_pLodAllBillboard->isChecked() ? 2
                   : u.m_pLodBillboard->isChecked()    ? 3
                                                       : 0;
    o.m_bTransformSwapYZ = u.m_pTransformSwapYZ->isChecked();
    o.m_bTransformFlipX = u.m_pTransformFlipX->isChecked();
    o.m_bTransformFlipY = u.m_pTransformFlipY->isChecked();
    o.m_bTransformFlipZ = u.m_pTransformFlipZ->isChecked();
    o.m_fTransformScale = static_cast<float>(u.m_pTransformScale->value());
    o.m_bTextureBillboardTopDown = u.m_pTextureBillboardTopDown->isChecked();
    o.m_bTextureFlipV = u.m_pTextureFlipV->isChecked();
    o.m_bTextureVariations = u.m_pTextureVariations->isChecked();
    o.m_bTextureUnwrapAllowVWrapping = u.m_pTextureUnwrapAllowVWrapping->isChecked();
    o.m_bTextureUnwrapAllowSeparateAtlases = u.m_pTextureUnwrapAllowSeparateAtlases->isChecked();
    o.m_bTextureUnwrapSplitMergedMaterials = u.m_pTextureUnwrapSplitMergedMaterials->isChecked();
    o.m_bIncludeLeafReferences = u.m_pIncludeLeafReferences->isChecked();
    o.m_bIncludeLightmapUVs = u.m_pIncludeLightmapUVs->isChecked();
    o.m_bIncludeBones = u.m_pIncludeBones->isChecked();
    o.m_bTextureSkipWriting = u.m_pTextureSkipWriting->isChecked();
    o.m_bIgnoreSmoothLod = u.m_pIgnoreSmoothLOD->isChecked();
    o.m_bShowSummary = u.m_pShowSummary->isChecked();
    o.m_nConvertUnit = u.m_pConvertUnit->currentIndex();
    o.m_nVertexBlends = u.m_pIncludeVertexBlends->isChecked() ? 1 : 0;
    o.m_strTextureSaveFormat = u.m_pTextureSaveFormat->currentText().toStdString();
    o.m_nTextureMaxSize = u.m_pTextureMaxSize->currentData().toInt();
    o.m_nTextureAtlasSize = u.m_pTextureAtlasSize->currentData().toInt();
    o.m_nTextureBillboardSize = u.m_pTextureBillboardSize->currentData().toInt();
    o.m_nGroupHierarchyLevel = u.m_pGroupHierarchyLevel->currentIndex();
    o.m_fBillboardTopDownHeight = static_cast<float>(u.m_pTextureBillboardTopDownHeight->value()) / 100.0f;
    // Turns the list index back into a number of faces; the settings store the bare index instead.
    o.m_nTextureBillboardCount = u.m_pTextureBillboardCount->currentIndex() + 3;
    // "New..." (value "$$$") names no packer: without one the record keeps no packer name.
    if (u.m_pTexturePacking->isEnabled() && u.m_pTexturePacking->currentData().toString() != "$$$")
        o.m_strTexturePacking = u.m_pTexturePacking->currentData().toString().toStdString();
    if (u.m_pVertexPacking->isEnabled())
        o.m_strVertexPacking = u.m_pVertexPacking->currentData().toString().toStdString();
    if (u.m_pBillboardVertexPacking->isEnabled())
        o.m_strBillboardVertexPacking = u.m_pBillboardVertexPacking->currentData().toString().toStdString();
    // isHidden is true when the control itself was hidden, not merely because the dialog is not on
    // screen. A batch run therefore still gets the colour sources that the settings name.
    if (u.m_pColorPacking->isHidden())
    {
        o.m_nColorRed = 2;
        o.m_nColorGreen = 3;
        o.m_nColorBlue = 4;
        o.m_nColorAlpha = 1;
    }
    else
    {
        o.m_nColorRed = m_pVertexColorPacking->m_pRed->currentIndex();
        o.m_nColorGreen = m_pVertexColorPacking->m_pGreen->currentIndex();
        o.m_nColorBlue = m_pVertexColorPacking->m_pBlue->currentIndex();
        o.m_nColorAlpha = m_pVertexColorPacking->m_pAlpha->currentIndex();
    }
    return o;
}

// Applies the keys of a group the caller has already entered. For most controls an absent key
// leaves the value alone, so a partial preset changes just what it names. The packing choices, the
// top-down height and the vertex colour sources are different: without their key they go back to
// fixed defaults.
void CExportMeshDialogGame::ReadSettings(QSettings& rSettings)
{
    Ui_CExportMeshDialogGame& u = *m_pUi;
    // A check box the format's set-up hid holds what the format forces; stored keys do not change it.
    const auto ReadCheck = [&rSettings](const char* szKey, QAbstractButton* pButton)
    {
        if (!pButton->isHidden())
            pButton->setChecked(ReadOptionBool(rSettings, szKey, pButton->isChecked()));
    };
    // Radio buttons: the last key that reads true selects its button; false deselects nothing.
    const auto ReadRadio = [&rSettings](const char* szKey, QRadioButton* pButton)
    {
        if (ReadOptionBool(rSettings, szKey, false))
            pButton->setChecked(true);
    };
    ReadRadio("LodHighest", u.m_pLodHighest);
    ReadRadio("LodAll", u.m_pLodAll);
    ReadRadio("LodAllBillboard", u.m_pLodAllBillboard);
    ReadRadio("LodBillboard", u.m_pLodBillboard);
    ReadCheck("TransformSwapYZ", u.m_pTransformSwapYZ);
    ReadCheck("TransformFlipX", u.m_pTransformFlipX);
    ReadCheck("TransformFlipY", u.m_pTransformFlipY);
    ReadCheck("TransformFlipZ", u.m_pTransformFlipZ);
    u.m_pTransformScale->setValue(
        ReadOptionReal(rSettings, "TransformScale", static_cast<float>(u.m_pTransformScale->value())));
    // The faces offered depend on the top-down view; a stored count above them takes the most offered.
    ReadCheck("TextureBillboardTopDown", u.m_pTextureBillboardTopDown);
    // Done explicitly because the box sends its signal just when its state changes. The list must
    // have its final length before the stored count is compared with it below.
    OfferBillboardFaces(u.m_pTextureBillboardCount->currentIndex() + 3);
    bool bNumber = false;
    // The stored number is an index, not a face count. If the list offers 3 to 8, it has six
    // entries; a stored 7, meaning ten faces, is beyond them and becomes index 5, eight faces.
    // Text that is not a number goes on to ReadIndexChoice.
    const int nStored = rSettings.value("TextureBillboardCount").toString().trimmed().toInt(&bNumber);
    if (bNumber && nStored >= u.m_pTextureBillboardCount->count())
        u.m_pTextureBillboardCount->setCurrentIndex(u.m_pTextureBillboardCount->count() - 1);
    else
        ReadIndexChoice(rSettings, "TextureBillboardCount", u.m_pTextureBillboardCount);
    ReadCheck("TextureFlipV", u.m_pTextureFlipV);
    ReadCheck("TextureVariations", u.m_pTextureVariations);
    ReadCheck("IncludeLightmapUVs", u.m_pIncludeLightmapUVs);
    ReadRadio("AtlasNone", u.m_pAtlasNone);
    ReadRadio("AtlasNonWrapping", u.m_pAtlasNonWrapping);
    ReadRadio("AtlasEverything", u.m_pAtlasEverything);
    ReadCheck("TextureUnwrapAllowVWrapping", u.m_pTextureUnwrapAllowVWrapping);
    ReadCheck("TextureUnwrapAllowSeparateAtlases", u.m_pTextureUnwrapAllowSeparateAtlases);
    ReadCheck("TextureUnwrapSplitMergedMaterials", u.m_pTextureUnwrapSplitMergedMaterials);
    ReadCheck("IncludeVertexBlends", u.m_pIncludeVertexBlends);
    ReadCheck("IncludeLeafReferences", u.m_pIncludeLeafReferences);
    ReadCheck("TextureSkipWriting", u.m_pTextureSkipWriting);
    ReadCheck("IgnoreSmoothLOD", u.m_pIgnoreSmoothLOD);
    ReadCheck("IncludeBones", u.m_pIncludeBones);
    ReadCheck("ShowSummary", u.m_pShowSummary);
    ReadIndexChoice(rSettings, "GroupHierarchyLevel", u.m_pGroupHierarchyLevel);
    ReadIndexChoice(rSettings, "ConvertUnit", u.m_pConvertUnit);
    ReadTextChoice(rSettings, "TextureSaveFormat", u.m_pTextureSaveFormat);
    {
        // Reading the packer list is no choice of the user's: "New..." must not run.
        const QSignalBlocker cBlock(u.m_pTexturePacking);
        ReadPackingChoice(rSettings, "TexturePacking", "Standard", u.m_pTexturePacking);
        // The signal is blocked here, so the remembered packer has to be set by hand; otherwise a
        // cancelled editor would go back to an entry from before the read.
        m_iTexturePackerIndex = u.m_pTexturePacking->currentIndex();
    }
    ReadPackingChoice(rSettings, "VertexPacking", "Standard", u.m_pVertexPacking);
    ReadPackingChoice(rSettings, "BillboardVertexPacking", "Standard Billboard", u.m_pBillboardVertexPacking);
    u.m_pTextureBillboardTopDownHeight->setValue(
        static_cast<int>(ReadOptionReal(rSettings, "BillboardTopDownHeight", 0.5f) * 100.0f));
    ReadSizeChoice(rSettings, "TextureMaxSize", u.m_pTextureMaxSize);
    ReadSizeChoice(rSettings, "TextureAtlasSize", u.m_pTextureAtlasSize);
    ReadSizeChoice(rSettings, "TextureBillboardSize", u.m_pTextureBillboardSize);
    const std::pair<const char*, int> aColors[] = {
        {"ColorRed", 2}, {"ColorGreen", 3}, {"ColorBlue", 4}, {"ColorAlpha", 1}};
    // The boxes stand in the same order as the keys above, since the loop pairs them by position.
    QComboBox* apChoices[] = {m_pVertexColorPacking->m_pRed, m_pVertexColorPacking->m_pGreen,
                              m_pVertexColorPacking->m_pBlue, m_pVertexColorPacking->m_pAlpha};
    for (int i = 0; i < 4; ++i)
    {
        // Absent keys take the channel's constant default source.
        int nSource = aColors[i].second;
        ReadOptionChoice(rSettings, aColors[i].first, apChoices[i]->count(), nSource);
        // The comparison also covers the default source: a box with too few entries for it keeps
        // its present choice.
        if (nSource < apChoices[i]->count())
            apChoices[i]->setCurrentIndex(nSource);
    }
}

// Writes under the keys that ReadSettings looks up, in the form it expects: packers and the
// texture format by caption, sizes in pixels, the top-down height as a fraction, and the face
// count, unit, hierarchy level and colour sources as indexes. The combine controls are left out. A
// key changed here has to change there as well.
void CExportMeshDialogGame::WriteSettings(QSettings& rSettings)
{
    Ui_CExportMeshDialogGame& u = *m_pUi;
    rSettings.setValue("LodHighest", u.m_pLodHighest->isChecked());
    rSettings.setValue("LodAll", u.m_pLodAll->isChecked());
    rSettings.setValue("LodAllBillboard", u.m_pLodAllBillboard->isChecked());
    rSettings.setValue("LodBillboard", u.m_pLodBillboard->isChecked());
    rSettings.setValue("TransformSwapYZ", u.m_pTransformSwapYZ->isChecked());
    rSettings.setValue("TransformFlipX", u.m_pTransformFlipX->isChecked());
    rSettings.setValue("TransformFlipY", u.m_pTransformFlipY->isChecked());
    rSettings.setValue("TransformFlipZ", u.m_pTransformFlipZ->isChecked());
    rSettings.setValue("TransformScale", u.m_pTransformScale->value());
    rSettings.setValue("TextureBillboardCount", u.m_pTextureBillboardCount->currentIndex());
    rSettings.setValue("TextureBillboardTopDown", u.m_pTextureBillboardTopDown->isChecked());
    rSettings.setValue("TextureFlipV", u.m_pTextureFlipV->isChecked());
    rSettings.setValue("TextureVariations", u.m_pTextureVariations->isChecked());
    rSettings.setValue("AtlasNone", u.m_pAtlasNone->isChecked());
    rSettings.setValue("AtlasNonWrapping", u.m_pAtlasNonWrapping->isChecked());
    rSettings.setValue("AtlasEverything", u.m_pAtlasEverything->isChecked());
    rSettings.setValue("TextureUnwrapAllowVWrapping", u.m_pTextureUnwrapAllowVWrapping->isChecked());
    rSettings.setValue("TextureUnwrapAllowSeparateAtlases",
                       u.m_pTextureUnwrapAllowSeparateAtlases->isChecked());
    rSettings.setValue("TextureUnwrapSplitMergedMaterials",
                       u.m_pTextureUnwrapSplitMergedMaterials->isChecked());
    rSettings.setValue("IncludeVertexBlends", u.m_pIncludeVertexBlends->isChecked());
    rSettings.setValue("IncludeLightmapUVs", u.m_pIncludeLightmapUVs->isChecked());
    rSettings.setValue("IncludeLeafReferences", u.m_pIncludeLeafReferences->isChecked());
    rSettings.setValue("TextureSkipWriting", u.m_pTextureSkipWriting->isChecked());
    rSettings.setValue("IgnoreSmoothLOD", u.m_pIgnoreSmoothLOD->isChecked());
    rSettings.setValue("IncludeBones", u.m_pIncludeBones->isChecked());
    rSettings.setValue("ShowSummary", u.m_pShowSummary->isChecked());
    rSettings.setValue("GroupHierarchyLevel", u.m_pGroupHierarchyLevel->currentIndex());
    rSettings.setValue("ConvertUnit", u.m_pConvertUnit->currentIndex());
    rSettings.setValue("TextureSaveFormat", u.m_pTextureSaveFormat->currentText());
    rSettings.setValue("TexturePacking", u.m_pTexturePacking->currentText());
    rSettings.setValue("VertexPacking", u.m_pVertexPacking->currentText());
    rSettings.setValue("BillboardVertexPacking", u.m_pBillboardVertexPacking->currentText());
    rSettings.setValue("TextureMaxSize", u.m_pTextureMaxSize->currentData().toInt());
    rSettings.setValue("TextureAtlasSize", u.m_pTextureAtlasSize->currentData().toInt());
    rSettings.setValue("TextureBillboardSize", u.m_pTextureBillboardSize->currentData().toInt());
    rSettings.setValue("BillboardTopDownHeight", u.m_pTextureBillboardTopDownHeight->value() / 100.0);
    rSettings.setValue("ColorRed", m_pVertexColorPacking->m_pRed->currentIndex());
    rSettings.setValue("ColorGreen", m_pVertexColorPacking->m_pGreen->currentIndex());
    rSettings.setValue("ColorBlue", m_pVertexColorPacking->m_pBlue->currentIndex());
    rSettings.setValue("ColorAlpha", m_pVertexColorPacking->m_pAlpha->currentIndex());
}

// Stores the accepted options twice: in the program's settings for the next export of this format,
// and in the current document as its quick save. Without a document just the first is done.
void CExportMeshDialogGame::WasAccepted()
{
    {
        QSettings cSettings;
        cSettings.beginGroup(SettingsGroup());
        WriteSettings(cSettings);
        cSettings.endGroup();
    }
    CTreeDocument* pDocument = SExportDialogHooks::CurrentDocument();
    if (pDocument == nullptr)
        return;
    // The options go through an INI file so that the stored text is exactly an option file.
    const QString strTemporary =
        QDir::tempPath() + "/" + QUuid::createUuid().toString(QUuid::WithoutBraces) + ".ini";
    {
        // sync writes the keys to disk, and the end of the block closes the settings object, both
        // before the file is read back as text. The random name keeps two runs from sharing a file
        // in the temporary folder.
        QSettings cFile(strTemporary, QSettings::IniFormat);
        cFile.clear();
        cFile.beginGroup("Options");
        WriteSettings(cFile);
        cFile.endGroup();
        cFile.sync();
    }
    QFile cText(strTemporary);
    if (cText.open(QIODevice::ReadOnly))
    {
        // An empty text removes the quick save instead of storing one that holds nothing. If the
        // file cannot be opened, the document keeps the quick save it had.
        const std::string strText = cText.readAll().toStdString();
        cText.close();
        if (strText.empty())
            pDocument->m_mapQuickSaveSettings.erase(QuickSaveKey());
        else
            pDocument->m_mapQuickSaveSettings[QuickSaveKey()] = strText;
    }
    QFile::remove(strTemporary);
}

// The way back from WasAccepted: the stored text becomes a temporary INI file again and is read
// through ReadSettings from the same "Options" group. Without a document or an entry for this
// extension it leaves the controls alone.
void CExportMeshDialogGame::LoadQuick(bool)
{
    CTreeDocument* pDocument = SExportDialogHooks::CurrentDocument();
    if (pDocument == nullptr)
        return;
    const auto itEntry = pDocument->m_mapQuickSaveSettings.find(QuickSaveKey());
    if (itEntry == pDocument->m_mapQuickSaveSettings.end())
        return;
    const QString strTemporary =
        QDir::tempPath() + "/" + QUuid::createUuid().toString(QUuid::WithoutBraces) + ".ini";
    QFile cText(strTemporary);
    if (cText.open(QIODevice::WriteOnly))
    {
        // The text is written with its exact length, and the file is closed before QSettings opens
        // it, so that no part of it is still waiting in a buffer.
        cText.write(itEntry->second.data(), static_cast<qint64>(itEntry->second.size()));
        cText.close();
    }
    {
        QSettings cFile(strTemporary, QSettings::IniFormat);
        cFile.beginGroup("Options");
        ReadSettings(cFile);
        cFile.endGroup();
    }
    QFile::remove(strTemporary);
}

void CExportMeshDialogGame::Save(bool)
{
    SaveExportOptionsThroughDialog(this, [this](QSettings& rSettings) { WriteSettings(rSettings); });
}

// An empty name means that no file was chosen, and the controls stay as they are.
void CExportMeshDialogGame::Load(bool)
{
    const QString strFile = AskExportOptionsFile(this);
    if (!strFile.isEmpty())
        LoadExportOptionsFile(*this, strFile.toStdString());
}

// The installed folder is passed first, so its presets lead the list, and pnFirstUser receives the
// position at which the user's begin.
std::vector<std::pair<QString, QString>> CExportMeshDialogGame::PresetEntries(int* pnFirstUser) const
{
    return GamePresetEntries(ApplicationFolder() + "/../export_to_game_presets",
                             UserDataFolder() + "/export_to_game_presets", pnFirstUser);
}

// Lists the presets of both folders as pairs of caption and path, each folder sorted by name
// without regard to case. "My_Engine.ini" gets the caption "My Engine". A folder that does not
// exist adds nothing.
std::vector<std::pair<QString, QString>> GamePresetEntries(const QString& strInstalled,
                                                           const QString& strUser, int* pnFirstUser)
{
    std::vector<std::pair<QString, QString>> vEntries;
    int nFirstUser = -1;
    for (const QString& strFolder : {strInstalled, strUser})
    {
        // The user's presets start where the installed ones end: after four installed ones the
        // value is 4. With no user presets it equals the size of the list, so a caller must not
        // use it as an index unchecked.
        if (strFolder == strUser)
            nFirstUser = static_cast<int>(vEntries.size());
        for (const QString& strName :
             QDir(strFolder).entryList({"*.ini"}, QDir::Files, QDir::Name | QDir::IgnoreCase))
        {
            const QString strCaption = QFileInfo(strName).completeBaseName().replace('_', ' ').trimmed();
            vEntries.emplace_back(strCaption, strFolder + "/" + strName);
        }
    }
    if (pnFirstUser != nullptr)
        *pnFirstUser = nFirstUser;
    return vEntries;
}

// Reads the folders at each click and offers the presets in a menu below the button. Choosing one
// applies it like an option file loaded by hand.
void CExportMeshDialogGame::Preset()
{
    int nFirstUser = -1;
    const std::vector<std::pair<QString, QString>> vEntries = PresetEntries(&nFirstUser);
    if (vEntries.empty())
        return;
    QMenu cMenu(this);
    for (int i = 0; i < static_cast<int>(vEntries.size()); ++i)
    {
        // A separator stands between the two kinds of presets. If there are no installed ones, the
        // user's begin at 0 and the menu needs none; if there are no user presets, i does not
        // reach the value.
        if (i == nFirstUser && i > 0)
            cMenu.addSeparator();
        // The path travels with the action, so two presets with the same caption still load their
        // own files.
        cMenu.addAction(vEntries[i].first)->setData(vEntries[i].second);
    }
    QAction* pChosen = cMenu.exec(m_pUi->m_pPreset->mapToGlobal(m_pUi->m_pPreset->rect().bottomLeft()));
    // exec returns null when the menu is closed without a choice, and nothing is loaded then.
    if (pChosen != nullptr)
        LoadExportOptionsFile(*this, pChosen->data().toString().toStdString());
}

// Leaves the work on the file to the common loader and supplies just the step that reads the keys
// into this dialog; the loader's result is passed on unchanged.
bool LoadExportOptionsFile(CExportMeshDialogGame& rDialog, const std::string& strFileName)
{
    return LoadExportOptionsFileInto(&rDialog, strFileName,
                                     [&rDialog](QSettings& rSettings) { rDialog.ReadSettings(rSettings); });
}
