// "Save Image" bakes of a node of a sample opened in the real program: the file dialog with its title,
// filters and proposed name, the written images read back, a cancelled dialog, a path without an
// extension, and the TIF and JPEG formats taken from the chosen extension.
#include "MainWindowTestSupport.h"
#include "export/ExportManager.h"
#include "export/context/ExportContext.h"
#include "model/geometry/Skin.h"
#include "model/graph/Generator.h"
#include "model/graph/Node.h"
#include "render/TreeWindow.h"
#include "support/ImageFileReading.h"
#include "widgets/MessageConsole.h"

#include <FreeImage.h>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <algorithm>

namespace
{
// The number of distinct colours of an image: a blank bake has one.
size_t BakedColorCount(const QImage& cImage)
{
    std::vector<QRgb> v;
    for (int y = 0; y < cImage.height(); ++y)
        for (int x = 0; x < cImage.width(); ++x)
            v.push_back(cImage.pixel(x, y) & 0xFFFFFFu);
    std::sort(v.begin(), v.end());
    return size_t(std::unique(v.begin(), v.end()) - v.begin());
}

// The map a companion file of a bake is named after (1 .. 12, "VertexDisplacement" 12), or 0.
int MapOfCompanion(const QString& strFile, const char* szStem, const char* szExtension)
{
    static const char* const s_aszMaps[] = {
        "Opacity",          "Normal", "Gloss",  "Specular", "Metallic", "SubsurfaceColor",
        "SubsurfaceAmount", "AO",     "Height", "Custom",   "Custom2",  "VertexDisplacement"};
    for (int n = 0; n < 12; ++n)
        if (strFile == QString(szStem) + "_" + s_aszMaps[n] + szExtension)
            return n + 1;
    return 0;
}

class NodeTextureBakeTest : public MainWindowFixture
{
  protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        ASSERT_TRUE(m_cDir.isValid());
        m_pWindow = MakeMainWindow(true);
        m_pApp = std::make_unique<CSysAppScope>(m_pWindow.get());
        const QString strModel = CopySampleInto(m_cModels.path(), "Sapling.gxm");
        ASSERT_TRUE(m_pWindow->OpenModelFile(strModel, false, false));
        CTreeWindow* pTreeWindow = m_pWindow->GetCurrentTreeWindow(true);
        ASSERT_NE(pTreeWindow, nullptr);
        pTreeWindow->m_cTreeModel.MarkAllDirty();
        ASSERT_TRUE(pTreeWindow->m_cTreeModel.ComputeModel());
        m_pNode = FindBakeableNode(pTreeWindow->m_cTreeModel);
        ASSERT_NE(m_pNode, nullptr);
    }

    void TearDown() override
    {
        m_pApp.reset();
        m_pWindow.reset();
        MainWindowFixture::TearDown();
    }

    // A node whose geometry spreads over its own image coordinates (the side records' texture pair),
    // as the leaves' cards do.
    static CNode* FindBakeableNode(CTreeModel& rModel)
    {
        for (CGenerator* pGenerator : rModel.m_vGenerators)
            for (CNode* pNode : pGenerator->GetNodes())
            {
                if (pNode == nullptr)
                    continue;
                SExportOptions o;
                o.m_bGame = true;
                CExportContext cProbe(&rModel, o);
                pNode->CollectExportBatches(&cProbe);
                for (const SExportBatch& rBatch : cProbe.m_vBatches)
                {
                    const CSkin* pSkin = rBatch.m_pSkin;
                    if (pSkin == nullptr || pSkin->m_pVertexExtras == nullptr || pSkin->m_uiNumVertices < 3)
                        continue;
                    float afMin[2] = {1e9f, 1e9f}, afMax[2] = {-1e9f, -1e9f};
                    for (uint32_t i = 0; i < pSkin->m_uiNumVertices; ++i)
                    {
                        const EyeVec2& v = pSkin->m_pVertexExtras[i].m_vTexCoords2;
                        afMin[0] = std::min(afMin[0], v.x), afMax[0] = std::max(afMax[0], v.x);
                        afMin[1] = std::min(afMin[1], v.y), afMax[1] = std::max(afMax[1], v.y);
                    }
                    if (afMin[0] >= -0.01f && afMax[0] <= 1.01f && afMin[1] >= -0.01f && afMax[1] <= 1.01f &&
                        (afMax[0] - afMin[0]) * (afMax[1] - afMin[1]) > 0.1f)
                        return pNode;
                }
            }
        return nullptr;
    }

    bool ImageJobRunning()
    {
        bool bRunning = true;
        QMetaObject::invokeMethod(m_pWindow.get(), "IsImageJobRunning", Qt::DirectConnection,
                                  Q_RETURN_ARG(bool, bRunning));
        return bRunning;
    }

    std::string Path(const char* szName) const { return m_cDir.filePath(szName).toStdString(); }
    static bool Exists(const std::string& strPath)
    {
        return QFileInfo::exists(QString::fromStdString(strPath));
    }

    QTemporaryDir m_cDir;
    // The samples' copies the window opens (it writes its autosave copy beside its model).
    QTemporaryDir m_cModels;
    std::unique_ptr<MainWindow> m_pWindow;
    std::unique_ptr<CSysAppScope> m_pApp;
    CModalAnswerer m_cAnswerer;
    CNode* m_pNode = nullptr;
};
} // namespace

TEST_F(NodeTextureBakeTest, TheSaveImageDialogChoosesTheFileAndTheNodesMapsAreWritten)
{
    m_cAnswerer.m_strFile = m_cDir.filePath("leaves.png");
    const std::string strWritten = CExportManager::Instance()->BakeStitchTextures(m_pNode, 64, 32);
    EXPECT_EQ(strWritten, Path("leaves.png"));
    ASSERT_EQ(m_cAnswerer.m_astrFileDialogs.size(), 1);
    const QString strName = QString::fromStdString(m_pNode->GetGenerator()->GetName()) + ".png";
    EXPECT_EQ(m_cAnswerer.m_astrFileDialogs.front(),
              "Save Image|Bitmap (*.bmp);;JPEG (*.jpg *.jpeg);;Portable Network Graphics (*.png);;Targa "
              "(*.tga);;TIFF (*.tif *.tiff);;|Portable Network Graphics (*.png)|" +
                  strName);

    FREE_IMAGE_FORMAT eFormat = FIF_UNKNOWN;
    const QImage cColor = ReadImageFileRgb32(strWritten, &eFormat);
    EXPECT_EQ(eFormat, FIF_PNG);
    ASSERT_EQ(cColor.size(), QSize(64, 32));
    // The node's texture, not one plain colour.
    EXPECT_GT(BakedColorCount(cColor), 8u);
    // Every other file is a companion named after its map (maps of one neutral colour are left out);
    // a bake writes no opacity file.
    const QStringList astrFiles = QDir(m_cDir.path()).entryList(QDir::Files);
    EXPECT_GE(astrFiles.size(), 2) << astrFiles.join(",").toStdString();
    for (const QString& strFile : astrFiles)
        EXPECT_TRUE(strFile == "leaves.png" || MapOfCompanion(strFile, "leaves", ".png") > 0)
            << strFile.toStdString();
    EXPECT_FALSE(Exists(Path("leaves_Opacity.png")));
    // The stitch bake renders no displacement image.
    EXPECT_FALSE(Exists(Path("leaves_VertexDisplacement.png")));
    // Nothing of the bake is left behind, and the program's idle passes run again.
    EXPECT_EQ(CExportManager::Instance()->GetContext(), nullptr);
    EXPECT_FALSE(ImageJobRunning());
}

TEST_F(NodeTextureBakeTest, ACancelledDialogOrAPathWithoutExtensionBakesNothing)
{
    m_cAnswerer.m_strFile.clear();
    EXPECT_EQ(CExportManager::Instance()->BakeBranchMeshTextures({m_pNode}, 32, 32), "");
    EXPECT_EQ(m_cAnswerer.m_astrFileDialogs.size(), 1);
    EXPECT_EQ(CExportManager::Instance()->GetContext(), nullptr);
    EXPECT_FALSE(ImageJobRunning());

    // A path given by the caller opens no dialog; one without extension is refused with a message.
    const size_t uiConsole = m_pWindow->GetConsole()->GetHtml().size();
    EXPECT_EQ(CExportManager::Instance()->BakeConversionTextures(m_pNode, 32, 32, Path("maps")), "");
    EXPECT_EQ(m_cAnswerer.m_astrFileDialogs.size(), 1);
    EXPECT_FALSE(Exists(Path("maps")));
    EXPECT_TRUE(QDir(m_cDir.path()).entryList(QDir::Files).isEmpty());
    const std::string strConsole = m_pWindow->GetConsole()->GetHtml().substr(uiConsole);
    EXPECT_NE(strConsole.find("has no file extension"), std::string::npos) << strConsole;
    EXPECT_FALSE(ImageJobRunning());

    // A bake whose images cannot be written (a folder that does not exist) answers no file and says so.
    const size_t uiBefore = m_pWindow->GetConsole()->GetHtml().size();
    EXPECT_EQ(CExportManager::Instance()->BakeConversionTextures(m_pNode, 32, 32, Path("missing/maps.png")), "");
    const std::string strFailed = m_pWindow->GetConsole()->GetHtml().substr(uiBefore);
    EXPECT_NE(strFailed.find("The bake wrote no image"), std::string::npos) << strFailed;
    EXPECT_FALSE(ImageJobRunning());
}

TEST_F(NodeTextureBakeTest, TifAndJpegExtensionsChooseTheFormatOfEveryMap)
{
    const struct
    {
        const char* szFile;
        const char* szStem;
        const char* szExtension;
        FREE_IMAGE_FORMAT eFormat;
    } asCases[] = {{"bark.tif", "bark", ".tif", FIF_TIFF}, {"bark.jpeg", "bark", ".jpeg", FIF_JPEG}};
    for (const auto& c : asCases)
    {
        const std::string strWritten =
            CExportManager::Instance()->BakeConversionTextures(m_pNode, 48, 48, Path(c.szFile));
        ASSERT_EQ(strWritten, Path(c.szFile));
        const std::string strStem = Path(c.szStem);
        // The colour map, its companions and the displacement image, all in the chosen format.
        const QStringList astrFiles =
            QDir(m_cDir.path()).entryList({QString(c.szStem) + "*" + c.szExtension}, QDir::Files);
        EXPECT_TRUE(astrFiles.contains(QString(c.szStem) + "_VertexDisplacement" + c.szExtension))
            << astrFiles.join(",").toStdString();
        for (const QString& strFile : astrFiles)
        {
            EXPECT_TRUE(strFile == QString(c.szFile) || MapOfCompanion(strFile, c.szStem, c.szExtension) > 0)
                << strFile.toStdString();
            FREE_IMAGE_FORMAT eFormat = FIF_UNKNOWN;
            const QImage cImage = ReadImageFileRgb32(m_cDir.filePath(strFile).toStdString(), &eFormat);
            EXPECT_EQ(eFormat, c.eFormat) << strFile.toStdString();
            EXPECT_EQ(cImage.size(), QSize(48, 48)) << strFile.toStdString();
        }
        EXPECT_GT(BakedColorCount(ReadImageFileRgb32(strWritten)), 8u) << c.szFile;
        EXPECT_FALSE(Exists(strStem + ".png")) << c.szFile;
    }
    // A caller's path opens no dialog.
    EXPECT_TRUE(m_cAnswerer.m_astrFileDialogs.isEmpty());
}
