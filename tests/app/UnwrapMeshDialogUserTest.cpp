// The unwrapped-mesh dialog as a user meets it: a mesh export with "Unwrap UVs" shows it after the
// options, its layout buttons change the size, its control rows follow the control mode, its choices
// reach the export, Cancel ends the export, and a game export presets it and leaves it at its defaults.
#include "MainWindowTestSupport.h"
#include "export/ExportTestSupport.h"
#include "export/context/UnwrapLayout.h"
#include "export/dialogs/UnwrapMeshDialog.h"
#include "model/graph/Generator.h"
#include "render/TreeWindow.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QSettings>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>

namespace
{
// A recording exporter that also keeps what the unwrap layout would read while the export runs.
class CUnwrapReadingExporter : public CRecordingExporter
{
  public:
    using CRecordingExporter::CRecordingExporter;
    bool Export(CExportContext* pContext, const std::string& strPath) override
    {
        if (CUnwrappedMeshDialog* pDialog = CUnwrappedMeshDialog::Existing())
        {
            pDialog->GetSettings(m_sSettings);
            m_bHadDialog = true;
        }
        return CRecordingExporter::Export(pContext, strPath);
    }
    SUnwrapSettings m_sSettings;
    bool m_bHadDialog = false;
};

QString SizeText(QDialog* pDialog)
{
    return pDialog->findChild<QLabel*>("m_pSizeLabel")->text() + " " +
           QString::number(pDialog->findChild<QDoubleSpinBox*>("m_pSize")->value());
}

void Click(QDialog* pDialog, const char* szButton)
{
    QRadioButton* pButton = pDialog->findChild<QRadioButton*>(szButton);
    ASSERT_NE(pButton, nullptr) << szButton;
    QTest::mouseClick(pButton, Qt::LeftButton, Qt::NoModifier, QPoint(8, pButton->height() / 2));
}

// The combo boxes and sliders of the control rows, in row order.
QList<QComboBox*> RowActions(QDialog* pDialog)
{
    QGroupBox* pControls = pDialog->findChild<QGroupBox*>("m_pControls");
    return pControls != nullptr ? pControls->findChildren<QComboBox*>() : QList<QComboBox*>();
}
QList<QSlider*> RowScales(QDialog* pDialog)
{
    QGroupBox* pControls = pDialog->findChild<QGroupBox*>("m_pControls");
    return pControls != nullptr ? pControls->findChildren<QSlider*>() : QList<QSlider*>();
}

class UnwrapMeshDialogTest : public MainWindowFixture
{
  protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        ASSERT_TRUE(m_cDir.isValid());
        m_pWindow = MakeMainWindow(true);
        m_pApp = std::make_unique<CSysAppScope>(m_pWindow.get());
        CUnwrappedMeshDialog::Instance(true);
        const QString strModel = CopySampleInto(m_cModels.path(), "Sapling.gxm");
        ASSERT_TRUE(m_pWindow->OpenModelFile(strModel, false, false));
        CTreeWindow* pTreeWindow = m_pWindow->GetCurrentTreeWindow(true);
        ASSERT_NE(pTreeWindow, nullptr);
        pTreeWindow->m_cTreeModel.MarkAllDirty();
        ASSERT_TRUE(pTreeWindow->m_cTreeModel.ComputeModel());
        m_cAnswerer.m_strFile = m_cDir.filePath("t.tst");
    }

    void TearDown() override
    {
        m_pApp.reset();
        m_pWindow.reset();
        MainWindowFixture::TearDown();
    }

    // The mesh export with "Unwrap UVs" ticked in its options; fnUnwrap handles the unwrap dialog and
    // answers whether it is accepted.
    void ExportMesh(const std::function<bool(QDialog*)>& fnUnwrap)
    {
        m_cAnswerer.m_pfnOptions = [&](QDialog* pDialog)
        {
            if (pDialog->objectName() == "UnwrappedMeshDialog")
            {
                m_cAnswerer.m_bCancelOptions = !fnUnwrap(pDialog);
                return;
            }
            m_cAnswerer.m_bCancelOptions = false;
            QCheckBox* pUnwrap = pDialog->findChild<QCheckBox*>("m_pTextureUnwrapUVs");
            ASSERT_NE(pUnwrap, nullptr);
            if (!pUnwrap->isChecked())
                QTest::mouseClick(pUnwrap, Qt::LeftButton, Qt::NoModifier, QPoint(6, pUnwrap->height() / 2));
            EXPECT_TRUE(pUnwrap->isChecked());
        };
        m_pWindow->findChild<QAction*>("actionExport")->trigger();
    }

    CTreeModel& Model() { return m_pWindow->GetCurrentTreeWindow(true)->m_cTreeModel; }

    QTemporaryDir m_cDir;
    // The samples' copies the window opens (it writes its autosave copy beside its model).
    QTemporaryDir m_cModels;
    std::unique_ptr<MainWindow> m_pWindow;
    std::unique_ptr<CSysAppScope> m_pApp;
    CModalAnswerer m_cAnswerer;
};
} // namespace

TEST_F(UnwrapMeshDialogTest, LayoutButtonsTurnTheSizeBetweenAtlasAndTile)
{
    CUnwrapReadingExporter cExporter("tst", false);
    QStringList astrSeen;
    int nMaximum = 0;
    ExportMesh(
        [&](QDialog* pDialog)
        {
            nMaximum = static_cast<CUnwrappedMeshDialog*>(pDialog)->GetSizeMaximum();
            EXPECT_EQ(pDialog->windowTitle(), "Export Unwrapped Mesh");
            // The first binding turns the form's 512 into the atlas size.
            astrSeen << SizeText(pDialog);
            Click(pDialog, "m_pTypeUDIM");
            astrSeen << SizeText(pDialog);
            Click(pDialog, "m_pTypeAtlas");
            astrSeen << SizeText(pDialog);
            // A click on the checked button multiplies again, up to the maximum.
            Click(pDialog, "m_pTypeAtlas");
            astrSeen << SizeText(pDialog);
            Click(pDialog, "m_pTypeAtlas");
            astrSeen << SizeText(pDialog);
            Click(pDialog, "m_pTypeUDIM");
            return true;
        });
    ASSERT_GE(nMaximum, 2048);
    const int nThird = std::min(8192, nMaximum);
    const int nFourth = std::min(nThird * 4, nMaximum);
    EXPECT_EQ(astrSeen, QStringList({"Size 2048", "Tile Size 512", "Size 2048",
                                     "Size " + QString::number(nThird), "Size " + QString::number(nFourth)}));
    ASSERT_EQ(cExporter.m_nCalls, 1);
    ASSERT_TRUE(cExporter.m_bHadDialog);
    EXPECT_TRUE(cExporter.m_sOptions.m_bTextureUnwrapUVs);
    EXPECT_FALSE(cExporter.m_sSettings.m_bAtlas);
    EXPECT_EQ(cExporter.m_sSettings.m_nSize, nFourth / 4);
    EXPECT_FLOAT_EQ(cExporter.m_sSettings.m_fFavor, 0.25f);
}

TEST_F(UnwrapMeshDialogTest, ControlRowsFollowTheModeAndTheirChoicesReachTheExport)
{
    CUnwrapReadingExporter cExporter("tst", false);
    std::vector<CGenerator*> vGenerators;
    Model().GetDescendants(Model().FindTreeGenerator(), vGenerators);
    ASSERT_GE(vGenerators.size(), 2u);
    const size_t uiMaterials = Model().GetAssets()->GetMaterials().size();
    ASSERT_GE(uiMaterials, 1u);

    QList<int> anRows;
    QStringList astrGeometryLabels;
    ExportMesh(
        [&](QDialog* pDialog)
        {
            anRows << RowActions(pDialog).size();
            QGroupBox* pControls = pDialog->findChild<QGroupBox*>("m_pControls");
            for (QLabel* pLabel : pControls->findChildren<QLabel*>())
                astrGeometryLabels << pLabel->text();
            Click(pDialog, "m_pControlMaterial");
            anRows << RowActions(pDialog).size();
            Click(pDialog, "m_pControlGenerator");
            anRows << RowActions(pDialog).size();
            // Row 1 becomes "Unwrapped" from the keyboard; its scale one page lower.
            QComboBox* pAction = RowActions(pDialog).value(1);
            QSlider* pScale = RowScales(pDialog).value(1);
            EXPECT_NE(pAction, nullptr);
            EXPECT_NE(pScale, nullptr);
            if (pAction == nullptr || pScale == nullptr)
                return true;
            pAction->setFocus();
            QTest::keyClick(pAction, Qt::Key_Down);
            EXPECT_EQ(pAction->currentText(), "Unwrapped");
            pScale->setFocus();
            QTest::keyClick(pScale, Qt::Key_PageDown);
            return true;
        });
    EXPECT_EQ(anRows, QList<int>({7, int(uiMaterials), int(vGenerators.size())}));
    for (const char* szName : {"Action", "Scale", "Branches", "SubD branches", "Caps", "Fronds", "Leaves",
                               "Facing leaves", "Meshes"})
        EXPECT_TRUE(astrGeometryLabels.contains(szName)) << szName;

    ASSERT_EQ(cExporter.m_nCalls, 1);
    const SUnwrapSettings& s = cExporter.m_sSettings;
    EXPECT_EQ(s.m_nControlMode, 2);
    EXPECT_TRUE(s.m_bAtlas);
    EXPECT_EQ(s.m_nSize, 2048);
    EXPECT_TRUE(s.IsRowUnwrapped(1));
    EXPECT_FALSE(s.IsRowUnwrapped(0));
    EXPECT_FLOAT_EQ(s.GetRowScale(1), 0.99f);
    EXPECT_FLOAT_EQ(s.GetRowScale(0), 1.0f);
    // Rows outside the list read "Stacked" at full scale.
    EXPECT_FALSE(s.IsRowUnwrapped(int(vGenerators.size())));
    EXPECT_FLOAT_EQ(s.GetRowScale(-1), 1.0f);
    EXPECT_EQ(s.GetGeneratorRow(vGenerators[0]), 0);
    EXPECT_EQ(s.GetGeneratorRow(vGenerators[1]), 1);

    // The next export binds again: the mode stays, every row starts "Stacked" at full scale.
    QStringList astrRows;
    ExportMesh(
        [&](QDialog* pDialog)
        {
            for (QComboBox* pAction : RowActions(pDialog))
                astrRows << pAction->currentText();
            for (QSlider* pScale : RowScales(pDialog))
                astrRows << QString::number(pScale->value());
            return true;
        });
    EXPECT_EQ(astrRows.size(), 2 * int(vGenerators.size()));
    EXPECT_EQ(astrRows.count("Stacked"), int(vGenerators.size()));
    EXPECT_EQ(astrRows.count("1000"), int(vGenerators.size()));
    EXPECT_EQ(cExporter.m_nCalls, 2);
}

TEST_F(UnwrapMeshDialogTest, CancelEndsTheExportAndWithoutUnwrappingNoDialogShows)
{
    CUnwrapReadingExporter cExporter("tst", false);
    ExportMesh([](QDialog*) { return false; });
    EXPECT_EQ(cExporter.m_nCalls, 0);
    EXPECT_TRUE(m_cAnswerer.m_astrOptionDialogs.contains("UnwrappedMeshDialog|Export Unwrapped Mesh"))
        << m_cAnswerer.m_astrOptionDialogs.join('\n').toStdString();

    // Without "Unwrap UVs" the options alone lead to the export.
    m_cAnswerer.m_astrOptionDialogs.clear();
    m_cAnswerer.m_bCancelOptions = false;
    m_cAnswerer.m_pfnOptions = [](QDialog* pDialog)
    {
        if (QCheckBox* pUnwrap = pDialog->findChild<QCheckBox*>("m_pTextureUnwrapUVs"))
            pUnwrap->setChecked(false);
    };
    m_pWindow->findChild<QAction*>("actionExport")->trigger();
    EXPECT_EQ(cExporter.m_nCalls, 1);
    EXPECT_FALSE(cExporter.m_sOptions.m_bTextureUnwrapUVs);
    for (const QString& strDialog : m_cAnswerer.m_astrOptionDialogs)
        EXPECT_FALSE(strDialog.startsWith("UnwrappedMeshDialog")) << strDialog.toStdString();
}

TEST_F(UnwrapMeshDialogTest, GameExportPresetsTheDialogAndLeavesItsDefaults)
{
    CUnwrapReadingExporter cExporter("tst", true);
    m_cAnswerer.m_pfnOptions = [](QDialog* pDialog)
    {
        // Every option dialog the game export shows is the game dialog itself.
        EXPECT_NE(pDialog->objectName(), "UnwrappedMeshDialog");
        if (QComboBox* pAtlas = pDialog->findChild<QComboBox*>("m_pTextureAtlasSize"))
            pAtlas->setCurrentIndex(pAtlas->findData(1024));
    };
    m_pWindow->findChild<QAction*>("actionGameExport")->trigger();
    ASSERT_EQ(cExporter.m_nCalls, 1);
    ASSERT_TRUE(cExporter.m_bHadDialog);
    const SUnwrapSettings& s = cExporter.m_sSettings;
    EXPECT_TRUE(s.m_bAtlas);
    EXPECT_EQ(s.m_nSize, 1024);
    EXPECT_FLOAT_EQ(s.m_fFavor, 0.5f);
    EXPECT_EQ(s.m_nControlMode, 1);
    EXPECT_EQ(s.m_vRowScale.size(), Model().GetAssets()->GetMaterials().size());

    // After the game export the dialog is a new one with the form's defaults.
    CUnwrappedMeshDialog* pAfter = CUnwrappedMeshDialog::Existing();
    ASSERT_NE(pAfter, nullptr);
    EXPECT_EQ(pAfter->GetSize(), 512);
    EXPECT_EQ(pAfter->GetControlMode(), 0);
    EXPECT_EQ(pAfter->GetControlRowCount(), 0);
    EXPECT_EQ(pAfter->GetAreaFavor(), 25);
}

TEST_F(UnwrapMeshDialogTest, AModelWithoutMaterialsShowsOnlyTheHeaderRows)
{
    // The layout of a model without materials, in material mode: the header rows only.
    CUnwrappedMeshDialog* pDialog = CUnwrappedMeshDialog::Instance(true);
    ASSERT_NE(pDialog, nullptr);
    EXPECT_EQ(pDialog->parentWidget(), m_pWindow.get());
    CTreeModel& rModel = Model();
    std::vector<CAssets::SMaterial> vSaved;
    std::swap(vSaved, rModel.GetAssets()->GetMaterials());
    pDialog->ConfigureForGame(4096);
    pDialog->SetTree(&rModel);
    EXPECT_EQ(pDialog->GetControlMode(), 1);
    EXPECT_EQ(pDialog->GetControlRowCount(), 0);
    for (int nRow : {-1, 0, 1, 7})
    {
        EXPECT_FALSE(pDialog->IsRowUnwrapped(nRow)) << nRow;
        EXPECT_FLOAT_EQ(pDialog->GetRowScale(nRow), 1.0f) << nRow;
    }
    std::swap(vSaved, rModel.GetAssets()->GetMaterials());
    // A generator the dialog did not list reads row 0.
    EXPECT_EQ(pDialog->GetGeneratorRow(nullptr), 0);
}
