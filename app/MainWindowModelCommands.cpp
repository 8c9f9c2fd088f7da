// Model commands of the File, Edit and Tools menus that the main window routes to the tree they
// concern: tree information, camera import, scene scale and unit conversion; and the entries whose
// work this build does not offer yet.
#include "app/MainWindow.h"

#include "editors/AssetMaterialPane.h"
#include "editors/AssetMeshPane.h"
#include "eye/EyeProperty.h"
#include "eye/LengthUnits.h"
#include "generators/spine/StartNode.h"
#include "model/graph/ForceObject.h"
#include "model/graph/Generator.h"
#include "model/graph/Node.h"
#include "model/tree/ModelServices.h"
#include "model/tree/TreeModel.h"
#include "render/3dDisplaySystem.h"
#include "render/TreeWindow.h"
#include "scene/CollisionObject.h"
#include "scene/Fan.h"
#include "widgets/InputDialog.h"
#include "widgets/TreeInfoDialog.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDockWidget>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace
{
// Runs menu commands against the tree window they concern, each returning quietly when no such
// window exists. Commands that need input show a modal form first and touch the tree only once it
// is accepted. The two scaling commands differ only in how they obtain a factor; both hand it to
// ScaleCurrentScene, which applies it to the model and then to the window. Edits made here
// directly record their undo step before the change and then mark the window modified. Screen
// updates are mostly requested for a later idle pass rather than done on the spot.
QFrame* SunkenLine(QWidget* pParent)
{
    QFrame* pLine = new QFrame(pParent);
    pLine->setObjectName("line");
    pLine->setFrameShape(QFrame::HLine);
    pLine->setFrameShadow(QFrame::Sunken);
    return pLine;
}

// Routes both buttons to the dialog's own accept and reject slots, which end exec() with Accepted
// or Rejected. The menu commands test that result, so without these connections neither button
// would close the form. The box is a child of pDialog and is deleted with it.
QDialogButtonBox* OkCancel(QDialog* pDialog)
{
    QDialogButtonBox* pBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, pDialog);
    pBox->setObjectName("buttonBox");
    QObject::connect(pBox, &QDialogButtonBox::accepted, pDialog, &QDialog::accept);
    QObject::connect(pBox, &QDialogButtonBox::rejected, pDialog, &QDialog::reject);
    return pBox;
}

// Shared by both scene forms. Title bar and system menu are requested, but the close button hint
// is not among the flags, unlike in RenameSelected.
constexpr Qt::WindowFlags c_eFormFlags = Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint;
} // namespace

// The form of "Arbitrary scene scale...": one factor.
class Ui_ScaleDialog
{
  public:
    // Builds the form inside pDialog. Every widget is a child of the dialog, and the nested form
    // layout is taken over by the outer one, so nothing here needs deleting by hand.
    void setupUi(QDialog* pDialog)
    {
        pDialog->setObjectName("ScaleDialog");
        pDialog->setWindowTitle("Scene Scale");
        pDialog->setWindowModality(Qt::ApplicationModal);
        pDialog->resize(342, 146);
        QVBoxLayout* pLayout = new QVBoxLayout(pDialog);
        QLabel* pLabel =
            new QLabel("This operation affects the position and scale of forces, collision objects, "
                       "and the tree. As a result, the tree shape may subtly change. ",
                       pDialog);
        pLabel->setObjectName("label");
        pLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        pLabel->setWordWrap(true);
        pLayout->addWidget(pLabel);
        pLayout->addWidget(SunkenLine(pDialog));
        QFormLayout* pForm = new QFormLayout;
        pForm->setObjectName("formLayout");
        pForm->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
        pForm->setHorizontalSpacing(5);
        pForm->setVerticalSpacing(5);
        m_pwScale = new QDoubleSpinBox(pDialog);
        m_pwScale->setObjectName("m_pwScale");
        // Must come before the range and the value: the spin box rounds both to its decimals, and
        // with the default of two the lower bound 0.00001 would become 0.
        m_pwScale->setDecimals(5);
        // A factor of 0 would flatten every size and position for good: the smallest factor is the
        // smallest the field shows.
        m_pwScale->setRange(0.00001, 10000.0);
        // An entry below the range moves to the nearest bound instead of back to the previous
        // value: typing 0 yields 0.00001.
        m_pwScale->setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
        m_pwScale->setSingleStep(0.1);
        // Starts at the neutral factor, so accepting the form untouched scales by 1.
        m_pwScale->setValue(1.0);
        pForm->addRow("Arbitrary scale value ", m_pwScale);
        pLayout->addLayout(pForm);
        pLayout->addStretch(1);
        pLayout->addWidget(OkCancel(pDialog));
    }

    // Not owned: the dialog deletes the spin box. Null until setupUi has run, and valid only as
    // long as the dialog lives.
    QDoubleSpinBox* m_pwScale = nullptr;
};

// The form of "Scene unit conversion...": the unit to convert from and the one to convert to.
class Ui_UnitConversionDialog
{
  public:
    void setupUi(QDialog* pDialog)
    {
        pDialog->setObjectName("UnitConversionDialog");
        pDialog->setWindowTitle("Scene Unit Conversion");
        pDialog->resize(335, 188);
        QVBoxLayout* pLayout = new QVBoxLayout(pDialog);
        pLayout->setSpacing(5);
        QLabel* pLabel =
            new QLabel("This operation affects the position and scale of forces, collision objects, "
                       "and the tree. As a result, the tree shape may subtly change.",
                       pDialog);
        pLabel->setObjectName("label");
        pLabel->setMinimumHeight(50);
        pLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        pLabel->setWordWrap(true);
        // Both text labels get stretch 3 against 1 for the spacer near the bottom, so most of the
        // extra height goes to the wrapped text.
        pLayout->addWidget(pLabel, 3);
        // The text is a placeholder; SlotSceneUnitConversion replaces it before the form is shown.
        m_pCurrentUnit = new QLabel("current unit", pDialog);
        m_pCurrentUnit->setObjectName("m_pCurrentUnit");
        m_pCurrentUnit->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        m_pCurrentUnit->setWordWrap(true);
        pLayout->addWidget(m_pCurrentUnit, 3);
        pLayout->addWidget(SunkenLine(pDialog));
        QGridLayout* pGrid = new QGridLayout;
        pGrid->setObjectName("gridLayout");
        pGrid->setHorizontalSpacing(3);
        pGrid->setVerticalSpacing(1);
        // The order is significant. A combo box index is passed straight to GetUnitScaleInMeters,
        // and FindClosestUnit's result is used as an index, so this list must follow the unit
        // numbering behind those functions. Swapping two names here would convert by the wrong
        // unit without any error.
        const QStringList astrUnits = {"Kilometers", "Meters", "Centimeters", "Miles",
                                       "Yards",      "Feet",   "Inches"};
        m_pwConvertFrom = new QComboBox(pDialog);
        m_pwConvertFrom->setObjectName("m_pwConvertFrom");
        m_pwConvertFrom->addItems(astrUnits);
        m_pwConvertTo = new QComboBox(pDialog);
        m_pwConvertTo->setObjectName("m_pwConvertTo");
        m_pwConvertTo->addItems(astrUnits);
        QLabel* pFrom = new QLabel("Convert from", pDialog);
        QLabel* pTo = new QLabel("to", pDialog);
        pFrom->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        pTo->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        pGrid->addWidget(pFrom, 0, 0);
        pGrid->addWidget(m_pwConvertFrom, 0, 1);
        pGrid->addWidget(pTo, 1, 0);
        pGrid->addWidget(m_pwConvertTo, 1, 1);
        pLayout->addLayout(pGrid);
        pLayout->addStretch(1);
        pLayout->addWidget(OkCancel(pDialog));
    }

    QLabel* m_pCurrentUnit = nullptr;
    QComboBox* m_pwConvertFrom = nullptr;
    QComboBox* m_pwConvertTo = nullptr;
};

// Edits a copy of the info map held by the tree's root node. The dialog starts from the stored
// map, and the node changes only after the dialog is accepted.
void MainWindow::TreeInfo()
{
    CTreeWindow* pTreeWindow = GetActiveTreeWindow();
    if (pTreeWindow == nullptr)
        return;
    // The cast also yields null when the model has no root, so this one test covers both a missing
    // root and a root of another type.
    CStartNode* pRoot = dynamic_cast<CStartNode*>(pTreeWindow->m_cTreeModel.m_pRootNode);
    if (pRoot == nullptr)
        return;
    CTreeInfoDialog cDialog(this, pRoot->m_mapTreeInfo, QString::fromStdString(GetApplicationFolder()));
    if (cDialog.exec() != QDialog::Accepted)
        return;
    // Recorded while the node still holds the old map, so that undo has the earlier info to return
    // to.
    AddUndo(pRoot, "file info", false);
    const TTreeInfo mapInfo = cDialog.GetInfo();
    // An unchanged map is not written back and does not set the modified flag here; ConfirmClose
    // reads that flag to decide whether to ask about saving.
    if (mapInfo != pRoot->m_mapTreeInfo)
    {
        pRoot->m_mapTreeInfo = mapInfo;
        pTreeWindow->m_bModified = true;
    }
    ScheduleIdle(1);
    UpdateActions();
}

void MainWindow::SlotImportCamera()
{
    CTreeWindow* pTreeWindow = GetCurrentTreeWindow(true);
    if (pTreeWindow == nullptr)
        return;
    const QStringList astrFiles =
        GetOpenFileNamesRemembered(this, "Import Camera from fbx", "FBX Files (*.fbx)", QString());
    // Each file is imported in turn (the window loads a camera file as its setting changes).
    for (const QString& strFile : astrFiles)
        pTreeWindow->SetCameraFbxFile(strFile.toUtf8().toStdString());
    // With no file chosen there is nothing to show. Otherwise the property bar only refreshes its
    // values, as the first argument asks for no rebuild of the rows.
    if (!astrFiles.isEmpty())
    {
        RequestRedraw();
        RequestPropertyBarUpdate(false, false);
    }
}

// Common end of both scaling commands. The factor multiplies the current size, so 2 doubles it and
// 1 keeps it. The same undo name goes to the model and the window.
void MainWindow::ScaleCurrentScene(float fFactor, const std::string& strUndoName)
{
    CTreeWindow* pTreeWindow = GetCurrentTreeWindow(true);
    if (pTreeWindow == nullptr)
        return;
    pTreeWindow->m_cTreeModel.ScaleScene(fFactor, strUndoName);
    pTreeWindow->ScaleScene(fFactor, strUndoName);
    C3dDisplaySystem* pSystem = pTreeWindow->Get3dDisplaySystem();
    RequestFullRedraw();
    // RequestFullRedraw only sets a flag and schedules a draw, so pending events get a chance to
    // run before the view is fitted to the new size.
    QCoreApplication::processEvents();
    if (pSystem != nullptr)
        pSystem->ZoomAll(false);
    UpdateActions();
}

void MainWindow::SlotArbitrarySceneScale()
{
    if (GetCurrentTreeWindow(true) == nullptr)
        return;
    // The dialog has no parent to take an icon from, hence the explicit window icon below.
    InputDialog<Ui_ScaleDialog> cDialog(nullptr, c_eFormFlags);
    cDialog.setWindowIcon(windowIcon());
    if (cDialog.exec() == QDialog::Accepted)
        ScaleCurrentScene(float(cDialog.m_sForm.m_pwScale->value()), "Arbitrary scene scale");
}

void MainWindow::SlotSceneUnitConversion()
{
    CTreeWindow* pTreeWindow = GetCurrentTreeWindow(true);
    if (pTreeWindow == nullptr)
        return;
    InputDialog<Ui_UnitConversionDialog> cDialog(nullptr, c_eFormFlags);
    cDialog.setWindowIcon(windowIcon());
    // The preferences' size indicator picks the unit that is named as current and preselected as
    // the target.
    const int nUnit = FindClosestUnit(GetSizeIndicator());
    cDialog.m_sForm.m_pCurrentUnit->setText(
        QString("The current scene unit is %1").arg(QString::fromStdString(GetUnitName(nUnit))));
    cDialog.m_sForm.m_pwConvertTo->setCurrentIndex(nUnit);
    const float fStored = pTreeWindow->m_cTreeModel.m_fSceneUnitScale;
    // A negative stored scale means the scene has none recorded. Both boxes then start on the same
    // unit, and accepting them unchanged gives a factor of 1.
    cDialog.m_sForm.m_pwConvertFrom->setCurrentIndex(fStored < 0.0f ? nUnit : FindClosestUnit(fStored));
    if (cDialog.exec() != QDialog::Accepted)
        return;
    // Lengths keep their real size while their numbers change. From Meters to Centimeters the
    // factor is 1 / 0.01 = 100, so a trunk 3 units high becomes 300 units high.
    const float fFactor = GetUnitScaleInMeters(cDialog.m_sForm.m_pwConvertFrom->currentIndex()) /
                          GetUnitScaleInMeters(cDialog.m_sForm.m_pwConvertTo->currentIndex());
    ScaleCurrentScene(fFactor, "Scene unit conversion");
}

void MainWindow::SlotCreateGeometryForce()
{
    if (CTreeWindow* pTreeWindow = GetActiveTreeWindow())
        pTreeWindow->CreateForceFromGenerators(false);
}

void MainWindow::SlotRemoveUnusedAssets()
{
    CTreeWindow* pTreeWindow = GetActiveTreeWindow();
    if (pTreeWindow == nullptr)
        return;
    CTreeModel& rModel = pTreeWindow->m_cTreeModel;
    // One undo step gives every removed asset back.
    if (EyePropertyContainer* pAssets = GetAssetsObject(rModel))
        AddUndo(pAssets, "remove unused assets", false);
    rModel.RemoveUnusedAssets();
    pTreeWindow->m_bModified = true;
    // The panes let go of the assets that went.
    RefreshAssetPanes(pTreeWindow);
    UpdateActions();
}

void MainWindow::CreateCollectionFromSelection()
{
    CTreeWindow* pTreeWindow = GetCurrentTreeWindow(false);
    if (pTreeWindow == nullptr)
        return;
    CTreeModel& rModel = pTreeWindow->m_cTreeModel;
    // Taken before the model is changed, so the step holds the assets without the new collection.
    if (EyePropertyContainer* pAssets = GetAssetsObject(rModel))
        AddUndo(pAssets, "create collection", false);
    // A negative result means no collection was made; 0 counts as success. Returning here leaves
    // the modified flag and the panes alone.
    if (rModel.CreateCollectionFromSelection() < 0)
        return;
    pTreeWindow->m_bModified = true;
    if (!IsBatchMode())
    {
        // The mesh pane lists the new collection.
        RequestMeshPaneRefresh(1);
        // Showing the dock is not enough when it shares a tab group with others; raising it brings
        // its tab to the front.
        if (m_pMeshPaneDock != nullptr)
        {
            m_pMeshPaneDock->show();
            m_pMeshPaneDock->raise();
        }
    }
    // The rows themselves are rebuilt, not just their values. The request does nothing in batch
    // mode, so it can stand outside the test above.
    RequestPropertyBarUpdate(true, false);
}

void MainWindow::ImportMaterialAsset()
{
    // The pane does the whole import; without a pane the command has no effect.
    if (m_pMaterialPane != nullptr)
        m_pMaterialPane->AddSpecial();
}

void MainWindow::ImportMeshAsset()
{
    if (m_pMeshPane != nullptr)
        m_pMeshPane->AddSpecial();
}

void MainWindow::SlotGenerateCollsionPrimitives()
{
    if (CTreeWindow* pTreeWindow = GetActiveTreeWindow())
        pTreeWindow->GenerateCollisionObjects();
}
