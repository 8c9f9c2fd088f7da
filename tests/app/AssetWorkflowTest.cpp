// Assets in the running program: a user's image added as a material and chosen for the wood shows on
// the branches (and goes again on undo); the model saves and reopens with it; "Import tree parts"
// asks for the parts in the tree import options dialog and takes the model's generators and assets
// into another model under new ids, or leaves out what was unticked.
#include "MainWindowTestSupport.h"
#include "assets/Assets.h"
#include "assets/TreeImportDialog.h"
#include "editors/PropertyRow.h"
#include "editors/ScrollableToolbox.h"
#include "widgets/NoWheelComboBox.h"
#include "eye/EyeMultiProperty.h"
#include "model/file/ModelFile.h"
#include "model/graph/Generator.h"
#include "model/tree/ModelServices.h"
#include "render/DisplaySystemGroupWidget.h"
#include "render/DisplaySystemWidget.h"
#include "render/TreeWindow.h"
#include "support/HeadlessApp.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QResizeEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include "assets/TextureStreamer.h"
#include "model/graph/Node.h"

#include <algorithm>

namespace
{
const char* const c_aszWood[] = {"Trunk", "Limbs", "Twigs"};

CGenerator* FindWorkflowGenerator(CTreeModel& rModel, const std::string& strName)
{
    for (CGenerator* pGenerator : rModel.m_vGenerators)
    {
        if (pGenerator->GetName() == strName)
            return pGenerator;
    }
    return nullptr;
}

// The material cells of a generator's list, as the property bar shows them.
std::vector<EyeProperty*> MaterialCells(CGenerator* pGenerator, const std::string& strList)
{
    std::vector<EyeProperty*> vCells;
    EyeProperty* pList = pGenerator != nullptr ? pGenerator->FindProperty(strList) : nullptr;
    if (pList == nullptr || !pList->IsMultiProperty())
        return vCells;
    EyeMultiProperty* pRows = static_cast<EyeMultiProperty*>(pList);
    for (size_t nRow = 0; nRow < pRows->GetRowCount(); ++nRow)
        for (EyeProperty* pCell : pRows->GetRow(static_cast<int>(nRow)))
        {
            const std::string strName = pCell != nullptr ? pCell->GetName() : std::string();
            if (strName.size() >= 9 && strName.compare(strName.size() - 9, 9, ":Material") == 0)
                vCells.push_back(pCell);
        }
    return vCells;
}

int32_t MaterialIdNamed(CAssets& rAssets, const std::string& strName)
{
    for (const CAssets::SMaterial& rMaterial : rAssets.GetMaterials())
    {
        if (rMaterial.m_strName == strName)
            return rMaterial.m_nID;
    }
    return -1;
}

class AssetWorkflowTest : public MainWindowFixture
{
  protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        ASSERT_TRUE(m_cDir.isValid());
        // The sample with its textures, and the user's own picture elsewhere.
        const QString strSamples = QString(GROVIX_TEST_DATA_DIR) + "/../../samples/";
        QDir(m_cDir.path()).mkpath("trees/textures");
        QDir(m_cDir.path()).mkpath("mine");
        ASSERT_TRUE(QFile::copy(strSamples + "Broadleaf.gxm", Path("trees/Broadleaf.gxm")));
        for (const char* szTexture : {"Bark.png", "Leaf.png"})
            ASSERT_TRUE(
                QFile::copy(strSamples + "textures/" + szTexture, Path("trees/textures/") + szTexture));
        QImage cMagenta(64, 64, QImage::Format_ARGB32);
        cMagenta.fill(qRgba(255, 0, 255, 255));
        ASSERT_TRUE(cMagenta.save(Path("mine/Magenta.png"), "PNG"));
        CTreeDocument cEmpty;
        ASSERT_TRUE(cEmpty.Save(Path("other.gxm").toStdString(), false, false));

        m_pWindow = MakeMainWindow(true);
        m_pApp = std::make_unique<CSysAppScope>(m_pWindow.get());
        m_pWindow->resize(1000, 800);
        m_pWindow->show();
    }

    void TearDown() override
    {
        m_pApp.reset();
        m_pWindow.reset();
        MainWindowFixture::TearDown();
    }

    QString Path(const QString& strName) const { return m_cDir.filePath(strName); }
    CTreeWindow* Current() { return m_pWindow->GetCurrentTreeWindow(true); }

    // The current tree's view once its textures have arrived and the model is computed.
    QImage Picture()
    {
        QMdiSubWindow* pSubWindow = m_pWindow->GetMdiArea()->currentSubWindow();
        auto* pGroup =
            pSubWindow != nullptr ? dynamic_cast<CDisplaySystemGroupWidget*>(pSubWindow->widget()) : nullptr;
        if (pGroup == nullptr)
            return QImage();
        CDisplaySystemWidget* pView = pGroup->GetView();
        const QSize cSize(240, 320);
        pView->resize(cSize);
        QResizeEvent cResize(cSize, QSize());
        QApplication::sendEvent(pView, &cResize);
        CTreeModel& rModel = Current()->m_cTreeModel;
        // The view's pass computes the model in one go (idle passes need the focus, which other test
        // programs on the display may hold); the streamer loads the pictures meanwhile.
        rModel.m_eComputeStyle = 0;
        CTextureStreamer* pStreamer = rModel.GetAssets()->GetTextureStreamer();
        QElapsedTimer cTimer;
        cTimer.start();
        pView->grabFramebuffer();
        for (int nFrame = 0; nFrame < 20 && pView->GetStartFrames() > 0; ++nFrame)
            pView->grabFramebuffer();
        while (cTimer.elapsed() < 20000 &&
               (pStreamer->GetProgress(nullptr) || pStreamer->GetQueuedCount() > 0))
            QThread::msleep(5);
        pView->grabFramebuffer();
        return pView->grabFramebuffer();
    }

    // Pixels that are magenta in the picture but not in the reference picture of the same view
    // (the view's own aids have colours of their own).
    static int MagentaPixels(const QImage& cImage, const QImage& cReference)
    {
        int nCount = 0;
        auto IsMagenta = [](const QColor& c) { return c.red() > 150 && c.blue() > 150 && c.green() < 100; };
        for (int y = 0; y < cImage.height(); ++y)
            for (int x = 0; x < cImage.width(); ++x)
            {
                if (IsMagenta(cImage.pixelColor(x, y)) &&
                    (cReference.isNull() || !IsMagenta(cReference.pixelColor(x, y))))
                    ++nCount;
            }
        return nCount;
    }

    // Adds the user's picture as a material and chooses it for the wood, each as one undo step, the
    // way the material pane and the property bar do; answers the material's id.
    int32_t ChooseUsersPictureForTheWood()
    {
        CTreeWindow* pTree = Current();
        CAssets* pAssets = pTree->m_cTreeModel.GetAssets();
        pTree->AddUndo(GetAssetsObject(pTree->m_cTreeModel), "add material", false);
        const int32_t nId = pAssets->AddMaterialFromTexture(Path("mine/Magenta.png").toStdString(), false);
        for (const char* szName : c_aszWood)
        {
            CGenerator* pGenerator = FindWorkflowGenerator(pTree->m_cTreeModel, szName);
            EXPECT_NE(pGenerator, nullptr) << szName;
            if (pGenerator == nullptr)
                continue;
            pTree->AddUndo(pGenerator, "material", false);
            for (EyeProperty* pCell : MaterialCells(pGenerator, "Materials:Branch"))
                pCell->SetInt(nId);
            pGenerator->EyePropertyContainer::Update();
        }
        pTree->FlushPendingUndo();
        pTree->m_cTreeModel.MarkAllDirty();
        return nId;
    }

    QTemporaryDir m_cDir;
    std::unique_ptr<MainWindow> m_pWindow;
    std::unique_ptr<CSysAppScope> m_pApp;
};

TEST_F(AssetWorkflowTest, AUsersPictureAddedAsAMaterialShowsOnTheBranches)
{
    ASSERT_TRUE(m_pWindow->OpenModelFile(Path("trees/Broadleaf.gxm"), false, false));
    CTreeWindow* pTree = Current();
    ASSERT_NE(pTree, nullptr);
    const QImage cBark = Picture();
    ASSERT_FALSE(cBark.isNull());
    cBark.save(Path("bark.png"));

    const int32_t nId = ChooseUsersPictureForTheWood();
    ASSERT_NE(nId, -1);
    EXPECT_EQ(pTree->m_cTreeModel.GetAssets()->GetMaterialName(nId), "Magenta");
    const QImage cMagenta = Picture();
    cMagenta.save("/tmp/assetworkflow-magenta.png");
    cBark.save("/tmp/assetworkflow-bark.png");
    const int nMagenta = MagentaPixels(cMagenta, cBark);
    EXPECT_GT(nMagenta, cMagenta.width() * cMagenta.height() / 200)
        << "the wood draws with the user's picture";

    // Undone, the wood takes its bark again and the material leaves the library.
    // The material and the wood's choice were one step.
    pTree->Undo();
    pTree->m_cTreeModel.MarkAllDirty();
    EXPECT_EQ(pTree->m_cTreeModel.GetAssets()->GetMaterial(nId), nullptr);
    for (const char* szName : c_aszWood)
        for (EyeProperty* pCell :
             MaterialCells(FindWorkflowGenerator(pTree->m_cTreeModel, szName), "Materials:Branch"))
            EXPECT_EQ(pCell->GetInt(), 1) << szName << ": the bark again";
    const QImage cUndone = Picture();
    cUndone.save("/tmp/assetworkflow-undone.png");
    EXPECT_LT(MagentaPixels(cUndone, cBark), nMagenta / 20);
}

TEST_F(AssetWorkflowTest, AModelSavesReopensAndImportsIntoAnotherWithItsAssets)
{
    ASSERT_TRUE(m_pWindow->OpenModelFile(Path("trees/Broadleaf.gxm"), false, false));
    const QImage cBark = Picture();
    const int32_t nId = ChooseUsersPictureForTheWood();
    const std::string strSaved = Path("trees/Mine.gxm").toStdString();
    ASSERT_TRUE(Current()->Save(strSaved, false, false));

    // Reopened: the material, its picture and the wood's choice come back.
    ASSERT_TRUE(m_pWindow->OpenModelFile(QString::fromStdString(strSaved), false, false));
    CTreeWindow* pReopened = Current();
    ASSERT_NE(pReopened, nullptr);
    ASSERT_EQ(pReopened->GetFileName(), strSaved);
    CAssets* pAssets = pReopened->m_cTreeModel.GetAssets();
    ASSERT_NE(pAssets->GetMaterial(nId), nullptr);
    EXPECT_EQ(pAssets->GetMaterialName(nId), "Magenta");
    EXPECT_EQ(QFileInfo(QString::fromStdString(
                            pAssets->GetMaterial(nId)->m_aMaps[CAssets::eMapColor].m_strTexFilename))
                  .canonicalFilePath(),
              QFileInfo(Path("mine/Magenta.png")).canonicalFilePath());
    EXPECT_GT(MagentaPixels(Picture(), cBark), cBark.width() * cBark.height() / 200);

    // Imported into another model through the menu command and its dialog, all parts ticked.
    ASSERT_TRUE(m_pWindow->OpenModelFile(Path("other.gxm"), false, false));
    CTreeWindow* pOther = Current();
    ASSERT_NE(pOther, pReopened);
    CAssets* pOtherAssets = pOther->m_cTreeModel.GetAssets();
    pOtherAssets->AddMaterial("Already here", nId);
    {
        CModalAnswerer cAnswerer;
        cAnswerer.m_strFile = QString::fromStdString(strSaved);
        m_pWindow->fileImport();
        EXPECT_EQ(cAnswerer.m_astrOptionDialogs, QStringList{"CTreeImportDialog|Tree Import Options"});
    }
    const int32_t nImported = MaterialIdNamed(*pOtherAssets, "Magenta");
    ASSERT_NE(nImported, -1);
    EXPECT_NE(nImported, nId) << "the id was taken: the import gives a new one";
    EXPECT_NE(MaterialIdNamed(*pOtherAssets, "Bark"), -1);
    EXPECT_NE(MaterialIdNamed(*pOtherAssets, "Leaf"), -1);
    EXPECT_EQ(pOtherAssets->GetMaterialName(nId), "Already here");
    CGenerator* pTrunk = FindWorkflowGenerator(pOther->m_cTreeModel, "Trunk");
    ASSERT_NE(pTrunk, nullptr);
    for (EyeProperty* pCell : MaterialCells(pTrunk, "Materials:Branch"))
        EXPECT_EQ(pCell->GetInt(), nImported) << "the imported wood names the imported material";
    EXPECT_GT(MagentaPixels(Picture(), cBark), cBark.width() * cBark.height() / 200);

    // Again with generators and materials unticked: only the other assets could come along.
    const size_t nGenerators = pOther->m_cTreeModel.m_vGenerators.size();
    const size_t nMaterials = pOtherAssets->GetMaterials().size();
    {
        CModalAnswerer cAnswerer;
        cAnswerer.m_strFile = QString::fromStdString(strSaved);
        cAnswerer.m_pfnOptions = [](QDialog* pDialog)
        {
            auto* pImport = qobject_cast<CTreeImportDialog*>(pDialog);
            ASSERT_NE(pImport, nullptr);
            pImport->m_pGenerators->click();
            pImport->m_pMaterials->click();
            EXPECT_FALSE(pImport->m_pNodes->isEnabled());
            EXPECT_TRUE(pImport->m_pNodes->isChecked());
        };
        m_pWindow->fileImport();
    }
    EXPECT_EQ(pOther->m_cTreeModel.m_vGenerators.size(), nGenerators);
    EXPECT_EQ(pOtherAssets->GetMaterials().size(), nMaterials);

    // Cancelled, nothing is imported.
    {
        CModalAnswerer cAnswerer;
        cAnswerer.m_strFile = QString::fromStdString(strSaved);
        cAnswerer.m_bCancelOptions = true;
        m_pWindow->fileImport();
    }
    EXPECT_EQ(pOther->m_cTreeModel.m_vGenerators.size(), nGenerators);
    EXPECT_EQ(pOtherAssets->GetMaterials().size(), nMaterials);
}

// A picture imported from a material list of the bar: the dialog offers every picture kind the
// library reads; the new material and the choice are one undo step that undo takes back together.
TEST_F(AssetWorkflowTest, APictureImportedFromAMaterialListGoesWithItsChoiceOnUndo)
{
    ASSERT_TRUE(m_pWindow->OpenModelFile(Path("trees/Broadleaf.gxm"), false, false));
    CTreeWindow* pTree = Current();
    ASSERT_NE(pTree, nullptr);

    // The trunk's material choice in a row of the bar's kind.
    CTreeModel& rModel = pTree->m_cTreeModel;
    CGenerator* pTrunk = FindWorkflowGenerator(rModel, "Trunk");
    ASSERT_NE(pTrunk, nullptr);
    EyeProperty* pMaterial = pTrunk->FindProperty("Materials:Branch:0:Material");
    ASSERT_NE(pMaterial, nullptr);
    CScrollableToolbox cToolbox(nullptr);
    cToolbox.resize(420, 300);
    cToolbox.show();
    auto* pGroup = cToolbox.AcquirePooledRow<CGxiProperty>();
    pGroup->m_strName = "Materials";
    CGxiNumber* pRow = cToolbox.AcquirePooledRow<CGxiNumber>();
    pRow->m_strName = "Material";
    pRow->SetProperties({pMaterial});
    pGroup->AddChild(pRow);
    cToolbox.AddItem(pGroup);
    {
        QImage cImage(8, 8, QImage::Format_ARGB32);
        QPainter cPainter(&cImage);
        cToolbox.Layout(true, &cPainter);
    }
    ASSERT_NE(pRow->m_pwCombo, nullptr);
    ASSERT_EQ(pRow->m_pwCombo->itemData(pRow->m_pwCombo->count() - 1).toInt(), -100);
    const int32_t nChosen = pMaterial->GetInt();
    CAssets* pAssets = rModel.GetAssets();
    const size_t nMaterials = pAssets->GetMaterials().size();
    pTree->FlushPendingUndo();
    const size_t nSteps = pTree->m_vUndo.size();
    {
        CModalAnswerer cAnswerer;
        cAnswerer.m_strFile = Path("mine/Magenta.png");
        pRow->m_pwCombo->setCurrentIndex(pRow->m_pwCombo->count() - 1);
        ASSERT_EQ(cAnswerer.m_astrFileDialogs.size(), 1);
        for (const char* szKind : {"*.png", "*.tga", "*.hdr", "*.exr", "*.dds"})
            EXPECT_TRUE(cAnswerer.m_astrFileDialogs[0].section('|', 1, 1).contains(szKind)) << szKind;
    }
    ASSERT_EQ(pAssets->GetMaterials().size(), nMaterials + 1);
    const int32_t nId = pAssets->GetMaterials().back().m_nID;
    EXPECT_EQ(pAssets->GetMaterialName(nId), "Magenta");
    EXPECT_EQ(pMaterial->GetInt(), nId);
    pTree->FlushPendingUndo();
    EXPECT_EQ(pTree->m_vUndo.size(), nSteps + 1);

    m_pWindow->SlotUndo();
    EXPECT_EQ(pMaterial->GetInt(), nChosen);
    EXPECT_EQ(pAssets->GetMaterial(nId), nullptr) << "the imported material goes with its choice";
    EXPECT_EQ(pAssets->GetMaterials().size(), nMaterials);
    m_pWindow->SlotRedo();
    EXPECT_EQ(pAssets->GetMaterialName(nId), "Magenta");
    EXPECT_EQ(pMaterial->GetInt(), nId);
    cToolbox.Clear();
}

// The textures of a material keep within the "Max texture resolution" preference, and follow it when
// the preference changes.
TEST_F(AssetWorkflowTest, MaterialTexturesKeepToTheSizePreference)
{
    ASSERT_TRUE(m_pWindow->OpenModelFile(Path("trees/Broadleaf.gxm"), false, false));
    CTreeWindow* pTree = Current();
    ASSERT_NE(pTree, nullptr);
    QImage cBig(1024, 1024, QImage::Format_ARGB32);
    cBig.fill(qRgba(255, 0, 255, 255));
    ASSERT_TRUE(cBig.save(Path("mine/Big.png"), "PNG"));
    auto SetSizePreference = [&](int nEntry, int nTexels)
    {
        CModalAnswerer cAnswerer;
        cAnswerer.m_pfnOptions = [nEntry](QDialog* pDialog)
        {
            auto* pSize = pDialog->findChild<QComboBox*>("m_pMaxTextureResolution");
            ASSERT_NE(pSize, nullptr);
            pSize->setCurrentIndex(nEntry);
        };
        QAction* pPreferences = m_pWindow->findChild<QAction*>("actionPreferences");
        ASSERT_NE(pPreferences, nullptr);
        pPreferences->trigger();
        EXPECT_EQ(m_pWindow->GetPreferences().m_nMaxTextureResolution, nTexels);
    };
    SetSizePreference(0, 512);

    CTreeModel& rModel = pTree->m_cTreeModel;
    CAssets* pAssets = rModel.GetAssets();
    const int32_t nId = pAssets->AddMaterialFromTexture(Path("mine/Big.png").toStdString(), false);
    ASSERT_NE(nId, -1);
    for (EyeProperty* pCell : MaterialCells(FindWorkflowGenerator(rModel, "Trunk"), "Materials:Branch"))
        pCell->SetInt(nId);
    rModel.MarkAllDirty();
    Picture();
    ASSERT_NE(pAssets->GetMaterial(nId), nullptr);
    EXPECT_EQ(pAssets->GetMaterial(nId)->m_avTextureSizes[CAssets::eTexColorOpacity].x, 512.0f);
    EXPECT_EQ(pAssets->GetMaterial(nId)->m_avTextureSizes[CAssets::eTexColorOpacity].y, 512.0f);
    // A larger limit: the drawn textures are made again at the picture's own size.
    SetSizePreference(1, 1024);
    Picture();
    EXPECT_EQ(pAssets->GetMaterial(nId)->m_avTextureSizes[CAssets::eTexColorOpacity].x, 1024.0f);
    EXPECT_EQ(pAssets->GetMaterial(nId)->m_avTextureSizes[CAssets::eTexColorOpacity].y, 1024.0f);
}

// The view's render state "Backface culling" also culls the two-sided leaves: the leaves turned away
// from the camera go, the bark (one-sided) looks the same.
TEST_F(AssetWorkflowTest, BackfaceCullingOfTheViewAlsoCullsTwoSidedLeaves)
{
    ASSERT_TRUE(m_pWindow->OpenModelFile(Path("trees/Broadleaf.gxm"), false, false));
    CTreeWindow* pTree = Current();
    ASSERT_NE(pTree, nullptr);
    CAssets* pAssets = pTree->m_cTreeModel.GetAssets();
    ASSERT_TRUE(pAssets->GetMaterial(MaterialIdNamed(*pAssets, "Leaf"))->m_bTwoSided);
    auto LeafPixels = [](const QImage& cImage)
    {
        int nCount = 0;
        for (int y = 0; y < cImage.height(); ++y)
            for (int x = 0; x < cImage.width(); ++x)
            {
                const QColor c = cImage.pixelColor(x, y);
                if (c.green() > c.red() + 20 && c.green() > c.blue() + 20)
                    ++nCount;
            }
        return nCount;
    };
    const QImage cBoth = Picture();
    cBoth.save("/tmp/assetworkflow-both-sides.png");
    const int nBoth = LeafPixels(cBoth);
    ASSERT_GT(nBoth, cBoth.width() * cBoth.height() / 50) << "the sample shows its leaves";
    EyeProperty* pCulling = pTree->FindProperty("General Rendering:Render States:Backface culling");
    ASSERT_NE(pCulling, nullptr);
    pCulling->SetBool(true);
    const QImage cCulled = Picture();
    cCulled.save("/tmp/assetworkflow-culled.png");
    EXPECT_TRUE(pTree->m_cTreeModel.m_bForceBackfaceCulling);
    EXPECT_LT(LeafPixels(cCulled), nBoth * 9 / 10) << "leaves turned away are not drawn";
    pCulling->SetBool(false);
    EXPECT_GT(LeafPixels(Picture()), nBoth * 95 / 100);
    EXPECT_FALSE(pTree->m_cTreeModel.m_bForceBackfaceCulling);
}

// A node selected in node edit mode lists the library's materials, and a material chosen for that node
// alone is still its choice when the node is selected again.
TEST_F(AssetWorkflowTest, ANodesOwnMaterialChoiceListsTheLibraryAndOutlivesReselection)
{
    ASSERT_TRUE(m_pWindow->OpenModelFile(Path("trees/Broadleaf.gxm"), false, false));
    CTreeWindow* pTree = Current();
    ASSERT_NE(pTree, nullptr);
    Picture();
    CTreeModel& rModel = pTree->m_cTreeModel;
    CAssets* pAssets = rModel.GetAssets();
    const int32_t nLeaf = MaterialIdNamed(*pAssets, "Leaf");
    ASSERT_NE(nLeaf, -1);
    CGenerator* pTrunk = FindWorkflowGenerator(rModel, "Trunk");
    ASSERT_NE(pTrunk, nullptr);
    ASSERT_FALSE(pTrunk->GetNodes().empty());
    CNode* pNode = pTrunk->GetNodes().front();
    m_pWindow->EnterNodeEditMode();
    ASSERT_EQ(m_pWindow->GetEditMode(), 1);
    // The node's material cell of its material table.
    auto MaterialCell = [&]() -> EyeProperty*
    {
        for (size_t n = 0; n < pNode->GetPropertyCount(); ++n)
        {
            EyeProperty* pTable = pNode->GetProperty(n);
            if (pTable == nullptr || !pTable->IsMultiProperty() || pTable->GetName().rfind("Materials:", 0) != 0)
                continue;
            for (int nColumn = 0; nColumn < 3; ++nColumn)
            {
                EyeProperty* pCell = static_cast<EyeMultiProperty*>(pTable)->GetChild(0, nColumn);
                if (pCell != nullptr && pCell->GetName().find(":Material") != std::string::npos)
                    return pCell;
            }
        }
        return nullptr;
    };
    auto Choices = [](EyeProperty* pCell)
    {
        std::vector<std::string> vNames;
        std::vector<int32_t> vValues;
        pCell->GetChoices(vNames, vValues);
        return vNames;
    };
    pNode->SetSelected(true);
    EyeProperty* pCell = MaterialCell();
    ASSERT_NE(pCell, nullptr);
    for (const char* szName : {"Bark", "Leaf"})
    {
        const std::vector<std::string> vNames = Choices(pCell);
        EXPECT_NE(std::find(vNames.begin(), vNames.end(), szName), vNames.end()) << szName;
    }
    pCell->SetInt(nLeaf);
    pNode->Update();
    pNode->SetSelected(false);
    pNode->SetSelected(true);
    pCell = MaterialCell();
    ASSERT_NE(pCell, nullptr);
    EXPECT_EQ(pCell->GetInt(), nLeaf) << "the node keeps its own material";

    // A material added while the node is selected is in its list at once.
    const int32_t nMagenta = pAssets->AddMaterialFromTexture(Path("mine/Magenta.png").toStdString(), false);
    ASSERT_NE(nMagenta, -1);
    const std::vector<std::string> vNames = Choices(pCell);
    EXPECT_NE(std::find(vNames.begin(), vNames.end(), "Magenta"), vNames.end());
    EXPECT_EQ(pCell->GetInt(), nLeaf);
    pNode->SetSelected(false);
}

TEST(TreeImportDialogTest, NodeEditsFollowGeneratorsAndEveryBoxStartsTicked)
{
    CTreeImportDialog cDialog(nullptr);
    EXPECT_EQ(cDialog.objectName(), "CTreeImportDialog");
    EXPECT_EQ(cDialog.windowTitle(), "Tree Import Options");
    const QList<QCheckBox*> lBoxes = cDialog.findChildren<QCheckBox*>();
    ASSERT_EQ(lBoxes.size(), 9);
    for (QCheckBox* pBox : lBoxes)
        EXPECT_TRUE(pBox->isChecked()) << pBox->text().toStdString();
    STreeImportOptions sOptions;
    sOptions.m_bMasks = false;
    cDialog.GetOptions(&sOptions);
    EXPECT_TRUE(sOptions.m_bMasks && sOptions.m_bNodeEdits && sOptions.m_bCaptureCameras);

    // Generators cleared: node edits are off, though their box keeps its tick.
    QTest::mouseClick(cDialog.m_pGenerators, Qt::LeftButton);
    EXPECT_FALSE(cDialog.m_pNodes->isEnabled());
    EXPECT_TRUE(cDialog.m_pNodes->isChecked());
    cDialog.GetOptions(&sOptions);
    EXPECT_FALSE(sOptions.m_bGenerators);
    EXPECT_FALSE(sOptions.m_bNodeEdits);
    QTest::mouseClick(cDialog.m_pGenerators, Qt::LeftButton);
    EXPECT_TRUE(cDialog.m_pNodes->isEnabled());
    cDialog.GetOptions(&sOptions);
    EXPECT_TRUE(sOptions.m_bNodeEdits);

    // Node edits alone cleared; every asset kind follows its own box.
    QTest::mouseClick(cDialog.m_pNodes, Qt::LeftButton);
    QTest::mouseClick(cDialog.m_pMeshes, Qt::LeftButton);
    QTest::mouseClick(cDialog.m_pCameras, Qt::LeftButton);
    cDialog.GetOptions(&sOptions);
    EXPECT_TRUE(sOptions.m_bGenerators);
    EXPECT_FALSE(sOptions.m_bNodeEdits);
    EXPECT_FALSE(sOptions.m_bMeshes);
    EXPECT_TRUE(sOptions.m_bMaterials && sOptions.m_bDisplacements && sOptions.m_bMasks &&
                sOptions.m_bForces && sOptions.m_bCollisionObjects);
    EXPECT_FALSE(sOptions.m_bCaptureCameras);

    // A new dialog starts ticked again.
    CTreeImportDialog cNext(nullptr);
    for (QCheckBox* pBox : cNext.findChildren<QCheckBox*>())
        EXPECT_TRUE(pBox->isChecked()) << pBox->text().toStdString();
}
} // namespace
