// The mesh pane of the real window: Import mesh asset... and the pane's add button make meshes from
// files with the level files found beside them, each setting is one undo step that undo and redo give
// back and the model file keeps, and copy/paste and the level rows act on the current mesh.
#include "AssetPaneFixture.h"
#include "assets/Assets.h"
#include "editors/AssetMeshPane.h"
#include "editors/OpenGLPreview.h"
#include "model/geometry/MeshInfo.h"
#include "render/TreeWindow.h"
#include "support/FbxDeformedFixture.h"
#include "widgets/DragSpinBox.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QResizeEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <cstring>
#include <functional>

namespace
{
// A unit square in the XY plane facing +Z, its texture coordinates spanning fUV of the texture in
// each direction.
void WriteQuad(const QString& strPath, float fUV = 1.0f)
{
    QFile cFile(strPath);
    ASSERT_TRUE(cFile.open(QIODevice::WriteOnly | QIODevice::Truncate));
    const QString strText = QString("v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n"
                                    "vt 0 0\nvt %1 0\nvt %1 %1\nvt 0 %1\nvn 0 0 1\n"
                                    "f 1/1/1 2/2/1 3/3/1 4/4/1\n")
                                .arg(double(fUV));
    cFile.write(strText.toUtf8());
}

class MeshPaneUserTest : public CAssetPaneFixture<CAssetMeshPane>
{
  protected:
    MeshPaneUserTest() : CAssetPaneFixture("AssetMeshPane") {}

    void SetUp() override
    {
        CAssetPaneFixture::SetUp();
        m_strMeshes = m_cDir.path() + "/m/";
        ASSERT_TRUE(QDir().mkpath(m_strMeshes));
    }

    void Open(const QString& strPath)
    {
        ASSERT_TRUE(m_pWindow->OpenModelFile(strPath, false, false));
        // The idle pass hands the pane the new model.
        ASSERT_TRUE(QTest::qWaitFor(
            [&]
            {
                QStringList astrNames;
                for (const CAssets::SMesh& r : Assets().GetMeshes())
                    astrNames << QString::fromStdString(r.m_strName);
                return Child<QWidget>("dockWidgetContents")->isEnabled() &&
                       Listed() == (astrNames.isEmpty() ? QStringList{"No meshes"} : astrNames);
            },
            5000));
    }
    // Adds the file through the File menu's entry; the file dialog is answered with the file.
    void Import(const QString& strFile)
    {
        CModalAnswerer cAnswer;
        cAnswer.m_strFile = strFile;
        QAction* pImport = m_pWindow->findChild<QAction*>("actionImport_mesh_asset");
        ASSERT_NE(pImport, nullptr);
        ASSERT_TRUE(pImport->isEnabled());
        pImport->trigger();
        EndStep();
    }

    CAssets::SMesh& Mesh() { return Assets().GetMeshes()[size_t(m_pPane->GetCurrentMesh())]; }
    void ChooseAction(int nData)
    {
        QAction* pAction = m_pPane->GetCopyPasteAction(nData);
        ASSERT_NE(pAction, nullptr);
        ASSERT_TRUE(pAction->isEnabled()) << nData;
        pAction->trigger();
        EndStep();
    }

    QString m_strMeshes;
};

TEST_F(MeshPaneUserTest, ImportAddsTheMeshWithItsLevelFilesAsOneStep)
{
    // Unbound, then bound to a model without meshes: only the list's buttons can be used.
    EXPECT_EQ(Listed(), QStringList{"No meshes"});
    EXPECT_FALSE(Child<QWidget>("dockWidgetContents")->isEnabled());
    Open(m_strModel);
    ASSERT_TRUE(Assets().GetMeshes().empty());
    EXPECT_EQ(Listed(), QStringList{"No meshes"});
    EXPECT_EQ(m_pPane->GetCurrentMesh(), -1);
    EXPECT_TRUE(Child<QPushButton>("m_pwAddSpecial")->isEnabled());
    EXPECT_TRUE(Child<QPushButton>("m_pwAddRemove")->isEnabled());
    EXPECT_FALSE(Child<QPushButton>("m_pwBrowse")->isEnabled());
    EXPECT_FALSE(m_pPane->GetCopyPasteAction(CAssetMeshPane::eCopy)->isEnabled());
    EXPECT_FALSE(m_pPane->GetCopyPasteAction(CAssetMeshPane::ePasteNew)->isEnabled());

    for (const char* szName : {"oak_LOD0.obj", "oak_LOD1.obj", "oak_LOD2.obj", "oak_LOD3.obj"})
        WriteQuad(m_strMeshes + szName);
    const uint64_t nBefore = UndoState();
    Import(m_strMeshes + "oak_LOD0.obj");
    ASSERT_EQ(Assets().GetMeshes().size(), 1u);
    EXPECT_EQ(Tree()->GetUndoName(), "add mesh");
    EXPECT_EQ(Listed(), QStringList{"oak_LOD0"});
    EXPECT_EQ(m_pPane->GetCurrentMesh(), 0);
    EXPECT_EQ(Child<QLineEdit>("m_pwFilename")->text(), m_strMeshes + "oak_LOD0.obj");
    EXPECT_EQ(Child<QLineEdit>("m_pwFilenameLevel1")->text(), m_strMeshes + "oak_LOD1.obj");
    EXPECT_EQ(Child<QLineEdit>("m_pwFilenameLevel2")->text(), m_strMeshes + "oak_LOD2.obj");
    // Every level was read: the counts show the High one, the export buttons are offered.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Mesh().m_vLods[size_t(i)].m_vIndices.size(), 6u) << i;
    EXPECT_EQ(Child<QLabel>("m_pwStats")->text(), "V:4  F:2");
    EXPECT_TRUE(Child<QPushButton>("m_pwExportLevel2")->isEnabled());
    EXPECT_TRUE(m_pPane->GetCopyPasteAction(CAssetMeshPane::eCopy)->isEnabled());

    // Undo takes the mesh away, redo gives it back with its files.
    m_pWindow->SlotUndo();
    EXPECT_EQ(UndoState(), nBefore);
    EXPECT_TRUE(Assets().GetMeshes().empty());
    EXPECT_EQ(Listed(), QStringList{"No meshes"});
    m_pWindow->SlotRedo();
    ASSERT_EQ(Assets().GetMeshes().size(), 1u);
    EXPECT_EQ(Listed(), QStringList{"oak_LOD0"});
    EXPECT_EQ(Child<QLineEdit>("m_pwFilenameLevel2")->text(), m_strMeshes + "oak_LOD2.obj");

    // A cancelled dialog adds nothing and records nothing.
    const uint64_t nAdded = UndoState();
    Import(QString());
    EXPECT_EQ(UndoState(), nAdded);
    EXPECT_EQ(Assets().GetMeshes().size(), 1u);
}

TEST_F(MeshPaneUserTest, EachSettingIsOneUndoStepAndTheModelFileKeepsIt)
{
    Open(m_strModel);
    WriteQuad(m_strMeshes + "leaf.obj");
    Import(m_strMeshes + "leaf.obj");
    ASSERT_EQ(Assets().GetMeshes().size(), 1u);

    struct SCase
    {
        const char* m_szControl;
        int m_nIndex;
        const char* m_szUndo;
        std::function<bool(const CAssets::SMesh&)> m_fnStored;
    };
    const SCase asCases[] = {
        {"m_pwOrient", 4, "orient change", [](const CAssets::SMesh& r) { return r.m_nOrient == 0; }},
        {"m_pwOrient", 1, "orient change", [](const CAssets::SMesh& r) { return r.m_nOrient == 7; }},
        {"m_pwFlip", 1, "flip change",
         [](const CAssets::SMesh& r)
         {
             // Mirrored in x: the square lies on the negative side now.
             float fMaxX = -1.0f;
             for (const SMeshVertex& v : r.m_vLods[0].m_vVertices)
                 fMaxX = std::max(fMaxX, v.m_vPosition[0]);
             return r.m_nFlip == 1 && fMaxX <= 0.0f;
         }},
        {"m_pwWind", 5, "wind direction change",
         [](const CAssets::SMesh& r) { return r.m_vWind[2] == -1.0f && r.m_vWind[0] == 0.0f; }},
        {"m_pwRipple", 1, "ripple direction change",
         [](const CAssets::SMesh& r) { return !r.m_bRippleDirectionIsNormal && r.m_vRippleDir[0] == 1.0f; }},
        {"m_pwRipple", 0, "ripple direction change",
         [](const CAssets::SMesh& r) { return r.m_bRippleDirectionIsNormal && r.m_vRippleDir[2] == 1.0f; }},
    };
    for (const SCase& sCase : asCases)
    {
        SCOPED_TRACE(std::string(sCase.m_szControl) + " " + std::to_string(sCase.m_nIndex));
        QComboBox* pCombo = Child<QComboBox>(sCase.m_szControl);
        ASSERT_TRUE(pCombo->isEnabled());
        const uint64_t nState = UndoState();
        pCombo->setCurrentIndex(sCase.m_nIndex);
        EndStep();
        EXPECT_TRUE(sCase.m_fnStored(Mesh()));
        EXPECT_NE(UndoState(), nState);
        EXPECT_EQ(Tree()->GetUndoName(), sCase.m_szUndo);
        m_pWindow->SlotUndo();
        EXPECT_EQ(UndoState(), nState) << "one step";
        EXPECT_FALSE(sCase.m_fnStored(Mesh()));
        m_pWindow->SlotRedo();
        EXPECT_TRUE(sCase.m_fnStored(Mesh()));
        EXPECT_EQ(Child<QComboBox>(sCase.m_szControl)->currentIndex(), sCase.m_nIndex);
    }

    // Flip normals alone reverses the normals on reload.
    QCheckBox* pFlipNormals = Child<QCheckBox>("m_pwFlipNormals");
    const float fNormalBefore = Mesh().m_vLods[0].m_vVertices[0].m_vNormal[2];
    QTest::mouseClick(pFlipNormals, Qt::LeftButton, Qt::NoModifier, QPoint(8, pFlipNormals->height() / 2));
    EndStep();
    EXPECT_EQ(Tree()->GetUndoName(), "flip normals change");
    EXPECT_TRUE(Mesh().m_bFlipNormals);
    EXPECT_EQ(Mesh().m_vLods[0].m_vVertices[0].m_vNormal[2], -fNormalBefore);

    // A typed scale is one step once editing finishes; Compute takes the texture area (the unit square
    // gives 1).
    CDoubleSpinBox* pScale = Child<CDoubleSpinBox>("m_pwScale");
    const uint64_t nBeforeScale = UndoState();
    pScale->setFocus();
    pScale->selectAll();
    QTest::keyClicks(pScale, "2.5");
    EXPECT_EQ(Mesh().m_fScale, 1.0f) << "nothing stored while typing";
    QTest::keyClick(pScale, Qt::Key_Return);
    EndStep();
    EXPECT_EQ(Mesh().m_fScale, 2.5f);
    EXPECT_EQ(Tree()->GetUndoName(), "scale change");
    m_pWindow->SlotUndo();
    EXPECT_EQ(UndoState(), nBeforeScale);
    EXPECT_EQ(Mesh().m_fScale, 1.0f);
    m_pWindow->SlotRedo();
    EXPECT_EQ(Mesh().m_fScale, 2.5f);
    QTest::mouseClick(Child<QPushButton>("m_pwComputeScale"), Qt::LeftButton);
    EndStep();
    EXPECT_EQ(Tree()->GetUndoName(), "scale change");
    EXPECT_NEAR(Mesh().m_fScale, 1.0f, 1e-5f);
    EXPECT_NEAR(pScale->value(), 1.0, 1e-3);
    pScale->setFocus();
    pScale->selectAll();
    QTest::keyClicks(pScale, "3.25");
    QTest::keyClick(pScale, Qt::Key_Return);
    EndStep();

    // Saved and opened again, the settings are those of the record.
    const QString strSaved = m_cDir.filePath("Meshes.gxm");
    ASSERT_TRUE(Tree()->Save(strSaved.toStdString(), false, false));
    Open(strSaved);
    ASSERT_EQ(Assets().GetMeshes().size(), 1u);
    EXPECT_EQ(Mesh().m_nOrient, 7);
    EXPECT_EQ(Mesh().m_nFlip, 1);
    EXPECT_TRUE(Mesh().m_bFlipNormals);
    EXPECT_FLOAT_EQ(Mesh().m_fScale, 3.25f);
    EXPECT_EQ(Child<QComboBox>("m_pwOrient")->currentText(), "Y-Up Right-handed");
    EXPECT_EQ(Child<QComboBox>("m_pwWind")->currentText(), "-Z");
    EXPECT_EQ(Child<QComboBox>("m_pwRipple")->currentText(), "Normal");
}

TEST_F(MeshPaneUserTest, CopyPasteAndDuplicateMakeWholeMeshesKeepingIdsAndNames)
{
    Open(m_strModel);
    WriteQuad(m_strMeshes + "Leaf.obj");
    WriteQuad(m_strMeshes + "Stone.obj", 0.5f);
    Import(m_strMeshes + "Leaf.obj");
    Import(m_strMeshes + "Stone.obj");
    ASSERT_EQ(Listed(), (QStringList{"Leaf", "Stone"}));
    EXPECT_EQ(NameCombo()->currentText(), "Stone");
    // Half the texture in each direction: a quarter of the area, scale 0.5.
    QTest::mouseClick(Child<QPushButton>("m_pwComputeScale"), Qt::LeftButton);
    EXPECT_NEAR(Mesh().m_fScale, 0.5f, 1e-5f);

    // Copy Leaf, paste over Stone: Stone keeps its id and name, takes Leaf's files.
    NameCombo()->setCurrentIndex(0);
    const int32_t nLeafId = Mesh().m_nID;
    ChooseAction(CAssetMeshPane::eCopy);
    EXPECT_TRUE(m_pPane->GetCopyPasteAction(CAssetMeshPane::ePaste)->isEnabled());
    NameCombo()->setCurrentIndex(1);
    const int32_t nStoneId = Mesh().m_nID;
    const uint64_t nBeforePaste = UndoState();
    ChooseAction(CAssetMeshPane::ePaste);
    EXPECT_EQ(Tree()->GetUndoName(), "paste mesh");
    EXPECT_EQ(Mesh().m_nID, nStoneId);
    EXPECT_EQ(Mesh().m_strName, "Stone");
    EXPECT_EQ(QString::fromStdString(Mesh().m_vLods[0].m_strFilename), m_strMeshes + "Leaf.obj");
    EXPECT_EQ(Mesh().m_fScale, 1.0f);
    m_pWindow->SlotUndo();
    EXPECT_EQ(UndoState(), nBeforePaste);
    EXPECT_EQ(QString::fromStdString(Assets().GetMeshes()[1].m_vLods[0].m_strFilename),
              m_strMeshes + "Stone.obj");

    // Paste new of Leaf adds "Leaf 2"; Duplicate of it adds "Leaf 3"; each is current and has its own id.
    ChooseAction(CAssetMeshPane::ePasteNew);
    EXPECT_EQ(Tree()->GetUndoName(), "paste mesh");
    EXPECT_EQ(Listed(), (QStringList{"Leaf", "Stone", "Leaf 2"}));
    EXPECT_EQ(NameCombo()->currentIndex(), 2);
    EXPECT_EQ(m_pPane->GetCurrentMesh(), 2);
    EXPECT_NE(Mesh().m_nID, nLeafId);
    ChooseAction(CAssetMeshPane::eDuplicate);
    EXPECT_EQ(Tree()->GetUndoName(), "duplicate mesh");
    EXPECT_EQ(Listed(), (QStringList{"Leaf", "Stone", "Leaf 2", "Leaf 3"}));
    EXPECT_EQ(Assets().GetMeshes()[3].m_vLods[0].m_vIndices.size(), 6u);

    // The clipboard outlives the model: pasted as new into another model.
    ASSERT_TRUE(QDir().mkpath(m_cDir.path() + "/other"));
    const QString strOther = CopySampleInto(m_cDir.path() + "/other", "Sapling.gxm");
    ASSERT_FALSE(strOther.isEmpty());
    Open(strOther);
    ASSERT_TRUE(Assets().GetMeshes().empty());
    ChooseAction(CAssetMeshPane::ePasteNew);
    EXPECT_EQ(Listed(), QStringList{"Leaf"});
}

TEST_F(MeshPaneUserTest, TheLevelRowsLoadTypedFilesAndFollowTheMeshKind)
{
    Open(m_strModel);
    // Listed by name: fern_Lod0, fern_Lod1, fern_lod2 (capitals first).
    for (const char* szName : {"fern_Lod0.obj", "fern_Lod1.obj", "fern_lod2.obj", "other.obj"})
        WriteQuad(m_strMeshes + szName);
    Import(m_strMeshes + "other.obj");
    EXPECT_TRUE(Child<QLineEdit>("m_pwFilenameLevel1")->text().isEmpty());

    // Typing a High file asks for the lower levels; Yes finds them beside it.
    CModalAnswerer cAnswer;
    cAnswer.m_strButton = "&Yes";
    const uint64_t nBefore = UndoState();
    Type(Child<QLineEdit>("m_pwFilename"), m_strMeshes + "fern_Lod0.obj");
    EndStep();
    EXPECT_EQ(Tree()->GetUndoName(), "load mesh");
    ASSERT_EQ(cAnswer.m_astrBoxes.size(), 1);
    EXPECT_EQ(cAnswer.m_astrBoxes[0], "|Attempt to find associated LOD meshes?");
    EXPECT_EQ(QString::fromStdString(Mesh().m_vLods[1].m_strFilename), m_strMeshes + "fern_Lod1.obj");
    EXPECT_EQ(QString::fromStdString(Mesh().m_vLods[2].m_strFilename), m_strMeshes + "fern_lod2.obj");
    // Leaving the field again changes nothing.
    Child<QLineEdit>("m_pwFilenameLevel1")->setFocus();
    EXPECT_EQ(cAnswer.m_astrBoxes.size(), 1);
    // Focusing a level's field shows that level.
    EXPECT_EQ(Child<QComboBox>("m_pwLodCombo")->currentIndex(), 1);
    m_pWindow->SlotUndo();
    EXPECT_EQ(UndoState(), nBefore);
    EXPECT_EQ(QString::fromStdString(Mesh().m_vLods[0].m_strFilename), m_strMeshes + "other.obj");

    // A missing file leaves the level without geometry: no export, zero counts.
    Child<QComboBox>("m_pwLodCombo")->setCurrentIndex(0);
    cAnswer.m_strButton = "&No";
    Type(Child<QLineEdit>("m_pwFilename"), m_strMeshes + "missing.obj");
    EndStep();
    EXPECT_TRUE(Mesh().m_vLods[0].m_vIndices.empty());
    EXPECT_FALSE(Child<QPushButton>("m_pwExport")->isEnabled());
    EXPECT_EQ(Child<QLabel>("m_pwStats")->text(), "V:0  F:0");

    // The cut-out editor asks before it makes a mesh that references files embedded; No leaves the mesh
    // referencing its files and records nothing.
    EXPECT_TRUE(Child<QPushButton>("m_pMakeCutout")->isEnabled());
    const uint64_t nBeforeCutout = UndoState();
    const int nBoxes = cAnswer.m_astrBoxes.size();
    m_pPane->EditCutout();
    EndStep();
    ASSERT_EQ(cAnswer.m_astrBoxes.size(), nBoxes + 1);
    EXPECT_TRUE(cAnswer.m_astrBoxes.back().contains("convert it to embedded"));
    EXPECT_FALSE(Mesh().m_bEmbedded);
    EXPECT_EQ(UndoState(), nBeforeCutout);

    // An embedded mesh shows "Embedded" in every field; its transform controls are off and show the
    // plain entries whatever the record holds.
    Mesh().m_bEmbedded = true;
    Mesh().m_nOrient = 0;
    Mesh().m_nFlip = 3;
    m_pPane->RefreshControls();
    for (const char* szField : {"m_pwFilename", "m_pwFilenameLevel1", "m_pwFilenameLevel2"})
    {
        EXPECT_EQ(Child<QLineEdit>(szField)->text(), "Embedded") << szField;
        EXPECT_FALSE(Child<QLineEdit>(szField)->isEnabled()) << szField;
    }
    EXPECT_EQ(Child<QComboBox>("m_pwOrient")->currentText(), "Z-Up Right-handed");
    EXPECT_EQ(Child<QComboBox>("m_pwFlip")->currentText(), "X Y Z");
    EXPECT_FALSE(Child<QComboBox>("m_pwOrient")->isEnabled());
    EXPECT_FALSE(Child<QCheckBox>("m_pwFixWinding")->isEnabled());
}

TEST_F(MeshPaneUserTest, TheListDialogTheDropsAndTheLayoutFollowTheUser)
{
    Open(m_strModel);
    WriteQuad(m_strMeshes + "a.obj");
    WriteQuad(m_strMeshes + "b.OBJ");
    Import(m_strMeshes + "a.obj");

    // The add/remove dialog cancelled: no step.
    const uint64_t nBefore = UndoState();
    QTimer::singleShot(200,
                       []
                       {
                           if (auto* pDialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                               pDialog->reject();
                       });
    QTest::mouseClick(Child<QPushButton>("m_pwAddRemove"), Qt::LeftButton);
    EndStep();
    EXPECT_EQ(UndoState(), nBefore);
    EXPECT_EQ(Listed(), QStringList{"a"});

    // Which drags the pane takes: mesh files by extension in any case, no pictures.
    struct SDrop
    {
        const char* m_szFile;
        bool m_bAccepted;
    };
    for (const SDrop& sDrop : {SDrop{"x.OBJ", true}, SDrop{"noextension", true}, SDrop{"x.x", true},
                               SDrop{"x.fbx", true}, SDrop{"x.png", false}})
    {
        QMimeData cData;
        cData.setUrls({QUrl::fromLocalFile(m_strMeshes + sDrop.m_szFile)});
        EXPECT_EQ(m_pPane->AcceptsDrop(&cData), sDrop.m_bAccepted) << sDrop.m_szFile;
    }
    // A drop away from the level fields adds the file as a mesh, one step.
    QMimeData cData;
    cData.setUrls({QUrl::fromLocalFile(m_strMeshes + "b.OBJ")});
    QWidget* pTarget = Child<QWidget>("m_pwStats");
    const QPoint cAt = m_pPane->mapFromGlobal(pTarget->mapToGlobal(pTarget->rect().center()));
    // The drag enters first: the pane takes it, and the drop then goes to the pane.
    QDragEnterEvent cEnter(cAt, Qt::CopyAction, &cData, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_pPane, &cEnter);
    ASSERT_TRUE(cEnter.isAccepted());
    QDropEvent cDrop(cAt, Qt::CopyAction, &cData, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_pPane, &cDrop);
    EndStep();
    EXPECT_EQ(Tree()->GetUndoName(), "add mesh");
    EXPECT_EQ(Listed(), (QStringList{"a", "b"}));
    EXPECT_EQ(NameCombo()->currentText(), "b");

    // The drag of the current mesh: kind 2, its row and its id.
    std::unique_ptr<QMimeData> pPayload(m_pPane->MakeDragData());
    ASSERT_NE(pPayload, nullptr);
    const QByteArray aPayload = pPayload->data("GX_Mesh");
    ASSERT_EQ(aPayload.size(), 12);
    const auto Word = [&](int i)
    {
        int32_t n = 0;
        std::memcpy(&n, aPayload.constData() + 4 * i, 4);
        return n;
    };
    EXPECT_EQ(Word(0), 2);
    EXPECT_EQ(Word(1), 1);
    EXPECT_EQ(Word(2), Mesh().m_nID);
    // "More" lists every other mesh, never the current one.
    QComboBox* pMore = Child<QComboBox>("m_pMoreLods");
    ASSERT_EQ(pMore->count(), 2);
    EXPECT_EQ(pMore->itemText(0), "None");
    EXPECT_EQ(pMore->itemText(1), "a");
    pMore->setCurrentIndex(1);
    EndStep();
    EXPECT_EQ(Tree()->GetUndoName(), "mesh lod change");
    EXPECT_EQ(Mesh().m_nMoreLodsMeshID, Assets().GetMeshes()[0].m_nID);

    // The preview takes a fifth of the pane's height.
    m_pPane->setFloating(true);
    m_pPane->resize(400, 503);
    QApplication::processEvents();
    QWidget* pPreview = Child<QWidget>("m_pwPreview");
    ASSERT_NE(pPreview, nullptr);
    EXPECT_EQ(pPreview->minimumHeight(), m_pPane->height() / 5);
}
} // namespace

namespace
{
TEST_F(MeshPaneUserTest, AScaleDragIsOneStepThePickKeepsItsCutoutMeshAndTheAlignmentChoiceStays)
{
    Open(m_strModel);
    WriteQuad(m_strMeshes + "a.obj");
    WriteQuad(m_strMeshes + "b.obj");
    Import(m_strMeshes + "a.obj");
    Import(m_strMeshes + "b.obj");

    // A drag on the scale records one step at its start and stores while it moves.
    auto* pScale = Child<CDoubleSpinBox>("m_pwScale");
    const uint64_t nState = UndoState();
    emit pScale->StartSpin();
    for (double d : {1.25, 1.5, 2.0})
    {
        pScale->setValue(d);
        EXPECT_FLOAT_EQ(Mesh().m_fScale, float(d));
    }
    emit pScale->EndSpin();
    EndStep();
    EXPECT_EQ(Tree()->GetUndoName(), "scale change");
    m_pWindow->SlotUndo();
    EXPECT_EQ(UndoState(), nState) << "the drag was one step";
    EXPECT_EQ(Mesh().m_fScale, 1.0f);
    // A value set without a drag is stored only when editing finishes.
    pScale->setValue(4.0);
    EXPECT_EQ(Mesh().m_fScale, 1.0f);

    // A model whose last pick found a material shows that material's cut-out mesh.
    NameCombo()->setCurrentIndex(1);
    ASSERT_FALSE(Assets().GetMaterials().empty());
    CAssets::SMaterial& rMaterial = Assets().GetMaterials().front();
    rMaterial.m_nCutoutMeshID = Assets().GetMeshes()[0].m_nID;
    Tree()->m_cTreeModel.m_nPickedAssetId = rMaterial.m_nID;
    m_pPane->SetModel(&Tree()->m_cTreeModel);
    EXPECT_EQ(m_pPane->GetCurrentMesh(), 0);
    EXPECT_EQ(NameCombo()->currentText(), "a");
    Tree()->m_cTreeModel.m_nPickedAssetId = -1;

    // The alignment figure: switched off, the previews stop drawing it and a new pane starts off.
    QCheckBox* pAlignment = Child<QCheckBox>("m_pwShowAlignmentHelp");
    ASSERT_TRUE(pAlignment->isChecked());
    const uint64_t nBefore = UndoState();
    QTest::mouseClick(pAlignment, Qt::LeftButton, Qt::NoModifier, QPoint(8, pAlignment->height() / 2));
    EndStep();
    EXPECT_FALSE(pAlignment->isChecked());
    EXPECT_FALSE(COpenGLPreview::s_bShowAlignmentHelp);
    EXPECT_EQ(UndoState(), nBefore) << "a view choice, not an edit";
    {
        CAssetMeshPane cRestarted(nullptr);
        EXPECT_FALSE(cRestarted.findChild<QCheckBox*>("m_pwShowAlignmentHelp")->isChecked());
    }
    QTest::mouseClick(pAlignment, Qt::LeftButton, Qt::NoModifier, QPoint(8, pAlignment->height() / 2));
    EXPECT_TRUE(COpenGLPreview::s_bShowAlignmentHelp);
}
} // namespace

namespace
{
TEST_F(MeshPaneUserTest, BrowseLoadsALevelAndExportWritesItAsTheLevelsNewFile)
{
    Open(m_strModel);
    WriteQuad(m_strMeshes + "a.obj");
    WriteQuad(m_strMeshes + "low.obj", 0.5f);
    Import(m_strMeshes + "a.obj");

    // Browse on the Low row: the chosen file becomes that level's, loaded, one step, shown.
    {
        CModalAnswerer cAnswer;
        cAnswer.m_strFile = m_strMeshes + "low.obj";
        const uint64_t nBefore = UndoState();
        QTest::mouseClick(Child<QPushButton>("m_pwBrowseLevel2"), Qt::LeftButton);
        EndStep();
        ASSERT_EQ(cAnswer.m_astrFileDialogs.size(), 1);
        EXPECT_TRUE(cAnswer.m_astrFileDialogs[0].startsWith("Open Mesh|Supported meshes (*.gxh *.obj"))
            << cAnswer.m_astrFileDialogs[0].toStdString();
        EXPECT_EQ(Tree()->GetUndoName(), "load mesh");
        EXPECT_EQ(QString::fromStdString(Mesh().m_vLods[2].m_strFilename), m_strMeshes + "low.obj");
        EXPECT_EQ(Mesh().m_vLods[2].m_vIndices.size(), 6u);
        EXPECT_EQ(Child<QComboBox>("m_pwLodCombo")->currentIndex(), 2);
        EXPECT_TRUE(Child<QPushButton>("m_pwExportLevel2")->isEnabled());
        EXPECT_FALSE(Child<QPushButton>("m_pwExportLevel1")->isEnabled());
        m_pWindow->SlotUndo();
        EXPECT_EQ(UndoState(), nBefore);
        EXPECT_TRUE(Mesh().m_vLods[2].m_strFilename.empty());
        m_pWindow->SlotRedo();
    }

    // Export of High proposes the file's name; the written file becomes the level's file.
    {
        CModalAnswerer cAnswer;
        cAnswer.m_strFile = m_strMeshes + "written.obj";
        QTest::mouseClick(Child<QPushButton>("m_pwExport"), Qt::LeftButton);
        ASSERT_EQ(cAnswer.m_astrFileDialogs.size(), 1);
        EXPECT_TRUE(cAnswer.m_astrFileDialogs[0].startsWith("Save Mesh|Wavefront object (*.obj)"))
            << cAnswer.m_astrFileDialogs[0].toStdString();
        EXPECT_TRUE(cAnswer.m_astrFileDialogs[0].endsWith("|a.obj"))
            << cAnswer.m_astrFileDialogs[0].toStdString();
    }
    ASSERT_TRUE(QFile::exists(m_strMeshes + "written.obj"));
    EXPECT_EQ(QString::fromStdString(Mesh().m_vLods[0].m_strFilename), m_strMeshes + "written.obj");
    EXPECT_EQ(Child<QLineEdit>("m_pwFilename")->text(), m_strMeshes + "written.obj");
    EXPECT_EQ(Mesh().m_vLods[0].m_vIndices.size(), 6u) << "read back from the written file";
    EXPECT_EQ(Mesh().m_vLods[2].m_vIndices.size(), 6u);

    // A cancelled export writes nothing and keeps the file.
    {
        CModalAnswerer cAnswer;
        QTest::mouseClick(Child<QPushButton>("m_pwExportLevel2"), Qt::LeftButton);
        EXPECT_EQ(cAnswer.m_astrFileDialogs.size(), 1);
    }
    EXPECT_EQ(QString::fromStdString(Mesh().m_vLods[2].m_strFilename), m_strMeshes + "low.obj");
}
} // namespace

namespace
{
TEST_F(MeshPaneUserTest, TheAddRemoveDialogDuplicatesRenamesReordersAndRemovesInOneStep)
{
    Open(m_strModel);
    WriteQuad(m_strMeshes + "a.obj");
    WriteQuad(m_strMeshes + "b.obj");
    Import(m_strMeshes + "a.obj");
    Import(m_strMeshes + "b.obj");
    NameCombo()->setCurrentIndex(0);
    const int32_t nB = Assets().GetMeshes()[1].m_nID;
    const uint64_t nState = UndoState();
    WithAddRemoveDialog("Meshes",
                        [&](CAssetAddRemoveDialog& rDialog)
                        {
                            ASSERT_EQ(DialogList(rDialog)->count(), 2);
                            // a, b: duplicate a (a Copy after a), rename b, move it to the top, add one.
                            DialogSelect(rDialog, {0});
                            DialogClick(rDialog, "m_pwDuplicate");
                            DialogList(rDialog)->closePersistentEditor(DialogList(rDialog)->item(1));
                            DialogList(rDialog)->item(2)->setText("Renamed");
                            DialogSelect(rDialog, {2});
                            DialogClick(rDialog, "m_pwMoveUp");
                            DialogSelect(rDialog, {1});
                            DialogClick(rDialog, "m_pwMoveUp");
                            DialogClick(rDialog, "m_pwAdd");
                            DialogClick(rDialog, "okButton");
                        });
    EXPECT_EQ(Tree()->GetUndoName(), "meshes change");
    EXPECT_EQ(Listed(), (QStringList{"Renamed", "a", "a Copy", "Mesh"}));
    ASSERT_EQ(Assets().GetMeshes().size(), 4u);
    EXPECT_EQ(Assets().GetMeshes()[0].m_nID, nB) << "the same mesh, renamed and moved";
    // The copy carries the source's files and geometry under its own id; the first new one is current.
    const CAssets::SMesh& rCopy = Assets().GetMeshes()[2];
    EXPECT_EQ(QString::fromStdString(rCopy.m_vLods[0].m_strFilename), m_strMeshes + "a.obj");
    EXPECT_EQ(rCopy.m_vLods[0].m_vIndices.size(), 6u);
    EXPECT_NE(rCopy.m_nID, Assets().GetMeshes()[1].m_nID);
    EXPECT_EQ(NameCombo()->currentText(), "a Copy");

    // Removing one is part of the same kind of step; undo gives each list back.
    const uint64_t nEdited = UndoState();
    WithAddRemoveDialog("Meshes",
                        [&](CAssetAddRemoveDialog& rDialog)
                        {
                            DialogSelect(rDialog, {0});
                            DialogClick(rDialog, "m_pwRemove");
                            DialogClick(rDialog, "okButton");
                        });
    EXPECT_EQ(Listed(), (QStringList{"a", "a Copy", "Mesh"}));
    m_pWindow->SlotUndo();
    EXPECT_EQ(UndoState(), nEdited);
    EXPECT_EQ(Listed(), (QStringList{"Renamed", "a", "a Copy", "Mesh"}));
    m_pWindow->SlotUndo();
    EXPECT_EQ(UndoState(), nState);
    EXPECT_EQ(Listed(), (QStringList{"a", "b"}));
}
} // namespace

TEST_F(MeshPaneUserTest, ARiggedFbxMeshComesInThePoseOfItsJoints)
{
    Open(m_strModel);
    // The joint stands 5 above its bind place, carrying the whole triangle with it.
    const QString strFile = m_strMeshes + "rigged.fbx";
    ASSERT_TRUE(WriteSkinnedTriangle(
        strFile.toStdString(), {SFbxFixtureJoint{{0, 0, 5}, {0, 0, 0}, {{0, 1.0}, {1, 1.0}, {2, 1.0}}}}));
    Import(strFile);
    ASSERT_EQ(Assets().GetMeshes().size(), 1u);
    const SMeshData& rLevel = Mesh().m_vLods[0];
    ASSERT_EQ(rLevel.m_vIndices.size(), 3u);
    EXPECT_EQ(Child<QLabel>("m_pwStats")->text(), "V:3  F:1");
    // Back at the file's size the triangle lies in the plane 5 up, not at its bind place 0.
    for (const SMeshVertex& rVertex : rLevel.m_vVertices)
        EXPECT_NEAR(rVertex.m_vPosition.z * rLevel.m_fOrigScale, 5.0f, 1e-4f);
}
