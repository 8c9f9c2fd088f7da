// Writes the seed inputs of the fuzz targets, each made by the program's own writers where it has
// one: a saved model (gzip and plain text), every sample model saved again, the tree templates as
// shipped, the asset section, mesh files of each format (OBJ, text mesh, raw XML), skin elements and a
// skin file, DDS textures of every format the reader takes, and a small font file.
//
//   fuzz_seeds <folder>    (under xvfb-run: the model is computed before it is saved)

#include "tests/fuzz/FuzzSupport.h"

#include "assets/Assets.h"
#include "assets/MeshTextFile.h"
#include "export/context/ExportBatch.h"
#include "export/context/ExportContext.h"
#include "export/context/ExportOptions.h"
#include "export/dialogs/ExportMeshDialogGame.h"
#include "export/dialogs/ExportMeshSettings.h"
#include "eye/EyeXMLInterface.h"
#include "model/file/TreeDocument.h"
#include "model/geometry/Skin.h"
#include "model/graph/Generator.h"
#include "model/graph/NodeFactory.h"
#include "model/tree/SceneObjectFactory.h"
#include "model/tree/TreeModel.h"
#include "platform/fbx/FbxScene.h"
#include "render/3dDisplaySystem.h"
#include "support/FbxCameraFixture.h"
#include "support/FbxDeformedFixture.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QSettings>

#include <FreeImage.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{
std::string g_strFolder;

void WriteSeed(const std::string& strTarget, const std::string& strName, const void* pData, size_t nSize)
{
    QDir().mkpath(QString::fromStdString(g_strFolder + "/" + strTarget));
    const std::string strPath = g_strFolder + "/" + strTarget + "/" + strName;
    std::FILE* pFile = std::fopen(strPath.c_str(), "wb");
    if (pFile == nullptr || std::fwrite(pData, 1, nSize, pFile) != nSize)
    {
        std::perror(strPath.c_str());
        std::exit(1);
    }
    std::fclose(pFile);
}

void WriteSeed(const std::string& strTarget, const std::string& strName, const std::string& strBytes)
{
    WriteSeed(strTarget, strName, strBytes.data(), strBytes.size());
}

void PutWord(std::vector<unsigned char>& aBytes, size_t nOffset, uint32_t uiValue)
{
    for (int i = 0; i < 4; ++i)
        aBytes[nOffset + i] = static_cast<unsigned char>(uiValue >> (8 * i));
}

// A mesh asset with embedded levels, anchors and cut-out data, and a material using a texture.
void FillLibrary(CAssets& rAssets)
{
    CAssets::SMesh& rMesh = rAssets.GetMeshes()[rAssets.AddMesh("Twig", 31)];
    rMesh.m_bEmbedded = true;
    for (int nLevel = 0; nLevel < 3; ++nLevel)
    {
        SMeshData& rLevel = rMesh.m_vLods[nLevel];
        rLevel.m_vVertices.resize(4);
        for (int i = 0; i < 4; ++i)
            rLevel.m_vVertices[i].m_vPosition = EyeVec3(0.5f * i, 1.0f + nLevel, -0.25f * i);
        rLevel.m_vIndices = {0, 1, 2, 2, 3, 0};
        rLevel.m_vQuadIndices = {0, 1, 2, 3};
        TMeshAnchorRecord sAnchor{};
        sAnchor[0] = 1;
        rLevel.m_vAnchors = {sAnchor};
        rLevel.m_bIsCutout = true;
        rLevel.m_vPoints = {EyeVec2(0.1f, 0.2f), EyeVec2(0.3f, 0.4f), EyeVec2(0.5f, 0.1f)};
        rLevel.m_vCutoutAnchors = {EyeVec2(0.2f, 0.2f)};
        rLevel.m_vAnchorIds = {7};
        rLevel.m_vAnchorSides = {1};
        rLevel.m_vSolidMask.m_uiBitCount = 64;
        rLevel.m_vSolidMask.m_vWords = {0xFFFF0FFEu, 0xFFFFFFFFu};
        rLevel.m_vColors.assign(16, PackColorRGBA(0.5f, 0.25f, 0.125f, 1.0f));
        rLevel.m_vColors[nLevel] = 0xFFFFFFFFu;
    }
    CAssets::SMaterial& rBark = rAssets.GetMaterials()[rAssets.AddMaterial("Bark", 21)];
    rBark.m_nCutoutMeshID = 31;
    rBark.m_vUVAreas.push_back({"Top", {0, 0, 1, 0, 1, 0.5f, 0, 0.5f}});
    rBark.m_vPreview = {0x89, 'P', 'N', 'G', 0, 1, 2};
    rBark.m_nPlaceholderSizeX = 1;
    rBark.m_nPlaceholderSizeY = 2;
    rBark.m_vPlaceholder = {1, 2, 3, 4, 5, 6, 7, 8};
    CAssets::SMaterial& rSet = rAssets.GetMaterials()[rAssets.AddMaterial("Mix", 23)];
    rSet.m_bIsGroup = true;
    rSet.m_vMembers = {{21, 0.25f}};
    rAssets.AddDisplacement("Rough", 41);
    rAssets.AddMask("Top", 51);
}

std::string ReadWholeFile(const std::string& strPath)
{
    std::string strBytes;
    std::FILE* pFile = std::fopen(strPath.c_str(), "rb");
    if (pFile == nullptr)
        return strBytes;
    char acBuffer[65536];
    for (size_t n; (n = std::fread(acBuffer, 1, sizeof(acBuffer), pFile)) > 0;)
        strBytes.append(acBuffer, n);
    std::fclose(pFile);
    return strBytes;
}

// Every sample model as the current writer saves it after opening, and the tree templates' model
// files as they are shipped.
void WriteShippedModelSeeds()
{
    const std::string strSource = GROVIX_SOURCE_DIR;
    const std::string strPath = g_strFolder + "/sample.gxm";
    const QStringList aSamples = QDir(QString::fromStdString(strSource + "/samples"))
                                     .entryList(QStringList{"*.gxm"}, QDir::Files, QDir::Name);
    for (const QString& strName : aSamples)
    {
        CTreeDocument cDocument;
        FuzzSupport::SetDocument(&cDocument, true);
        const std::string strSample = strSource + "/samples/" + strName.toStdString();
        if (!cDocument.Open(strSample, true) || !cDocument.Save(strPath, false, false))
        {
            std::fprintf(stderr, "the sample %s could not be opened and saved\n", strSample.c_str());
            std::exit(1);
        }
        FuzzSupport::SetDocument(nullptr);
        WriteSeed("model", "sample_" + strName.toStdString(), ReadWholeFile(strPath));
        std::remove(strPath.c_str());
    }
    QDirIterator cTemplates(QString::fromStdString(strSource + "/tree_templates"), QStringList{"*.gxm"},
                            QDir::Files, QDirIterator::Subdirectories);
    while (cTemplates.hasNext())
    {
        const QString strTemplate = cTemplates.next();
        WriteSeed("model", "template_" + QFileInfo(strTemplate).fileName().toStdString(),
                  ReadWholeFile(strTemplate.toStdString()));
    }
}

// Mesh files as the mesh target takes them: a byte of how to load (the extension and whether the
// "Twig" selector is used) and a byte of flips, then the file as the program writes it.
void WriteMeshSeed(const std::string& strName, uint8_t uiHow, const std::string& strFile)
{
    WriteSeed("mesh", strName, std::string{char(uiHow), char(0)} + strFile);
}

void WriteMeshSeeds(CTreeModel& rModel)
{
    // A bent quad with normals and texture coordinates, written as the model's mesh assets are.
    CAssets cLocal(nullptr);
    CAssets::SMesh& rQuad = cLocal.GetMeshes()[cLocal.AddMesh("Quad", 1)];
    SMeshData& rLevel = rQuad.m_vLods[0];
    rLevel.m_vVertices.resize(4);
    for (int i = 0; i < 4; ++i)
    {
        rLevel.m_vVertices[i].m_vPosition = EyeVec3(float(i & 1), float(i >> 1), 0.25f * float(i == 3));
        rLevel.m_vVertices[i].m_vNormal = EyeVec3(0.0f, 0.0f, 1.0f);
        rLevel.m_vVertices[i].m_vTexCoords = EyeVec2(float(i & 1), float(i >> 1));
        rLevel.m_vVertices[i].m_vColor = EyeVec3(1.0f, 0.5f, 0.25f);
    }
    rLevel.m_vIndices = {0, 1, 3, 3, 2, 0};
    rLevel.m_vQuadIndices = {0, 1, 3, 2};
    rLevel.m_fOrigScale = 1.0f;
    CAssets& rAssets = *rModel.GetAssets();
    const std::string strPath = g_strFolder + "/mesh";
    for (const char* szExtension : {".obj", ".gxh"})
    {
        if (!WriteMeshAssetFile(&rAssets, rQuad, 0, strPath + szExtension))
        {
            std::fprintf(stderr, "the seed mesh could not be written\n");
            std::exit(1);
        }
    }
    const std::string strObj = ReadWholeFile(strPath + ".obj");
    WriteMeshSeed("quad.obj", 0, strObj);
    // The same corners in a group the selector names and in one it does not.
    WriteMeshSeed("groups.obj", 4, "g Stem\n" + strObj + "g Twig\n" + strObj.substr(strObj.find("f ")));
    WriteMeshSeed("quad.gxh", 1, ReadWholeFile(strPath + ".gxh"));
    for (const char* szExtension : {".obj", ".gxh"})
        std::remove((strPath + szExtension).c_str());

    // Raw XML: a run of the exporter over a bark quad and a leaf of the Twig mesh asset with its
    // reference (the root object is named after the file, the selector's name).
    std::vector<SSkinVertex> aVertices(4);
    for (int i = 0; i < 4; ++i)
    {
        aVertices[i].m_vPosition = rLevel.m_vVertices[i].m_vPosition;
        aVertices[i].m_vNormal = rLevel.m_vVertices[i].m_vNormal;
        aVertices[i].m_vTexCoords = rLevel.m_vVertices[i].m_vTexCoords;
    }
    CSkin cBark;
    cBark.AppendVertices(aVertices, rLevel.m_vIndices);
    CSkin cLeaf;
    cLeaf.AppendVertices(aVertices, {0, 1, 3});
    SExportOptions sOptions;
    sOptions.m_bIncludeLeafReferences = true;
    CExportContext cContext(&rModel, sOptions);
    SExportBatch sBark;
    sBark.m_pSkin = &cBark;
    sBark.m_nMaterial = 21;
    sBark.m_eGeometryType = eExportBranches;
    cContext.AddBatch(sBark);
    SExportBatch sLeaf = sBark;
    sLeaf.m_pSkin = &cLeaf;
    sLeaf.m_nMaterial = 23;
    sLeaf.m_eGeometryType = eExportLeaves;
    sLeaf.m_nMeshId = 31;
    sLeaf.m_vLeafPosition = EyeVec3(0.5f, 1.0f, 0.25f);
    sLeaf.m_vLeafRotationAxis = EyeVec3(0.0f, 0.0f, 1.0f);
    sLeaf.m_fLeafRotationAngle = 30.0f;
    cContext.AddBatch(sLeaf);
    cContext.CollectMaterials(nullptr);
    const std::string strRaw = g_strFolder + "/Twig.xml";
    if (!cContext.Export(strRaw))
    {
        std::fprintf(stderr, "the seed raw XML file could not be exported\n");
        std::exit(1);
    }
    WriteMeshSeed("export.xml", 2, ReadWholeFile(strRaw));
    WriteMeshSeed("export_selected.xml", 6, ReadWholeFile(strRaw));
    std::remove(strRaw.c_str());

    // The same batches as the FBX exporter writes them (binary FBX), for the FBX scene target, whose
    // first byte is the frame step.
    const std::string strFbx = g_strFolder + "/Twig.fbx";
    if (!cContext.Export(strFbx))
    {
        std::fprintf(stderr, "the seed FBX file could not be exported\n");
        std::exit(1);
    }
    WriteSeed("fbx", "export.fbx", std::string(1, char(1)) + ReadWholeFile(strFbx));
    std::remove(strFbx.c_str());
    std::remove((g_strFolder + "/Twig.gxmat").c_str());
}

// FBX camera scenes as the camera import reads them: a moving camera in a Z-up and a Y-up file, one
// under a rig, two cameras at 24 frames per second.
std::string ReadFileBytes(const std::string& strPath)
{
    std::string s;
    if (std::FILE* pFile = std::fopen(strPath.c_str(), "rb"))
    {
        char ac[4096];
        for (size_t n; (n = std::fread(ac, 1, sizeof(ac), pFile)) > 0;)
            s.append(ac, n);
        std::fclose(pFile);
    }
    return s;
}

void WriteFbxSeeds()
{
    SFbxFixtureScene sMoving = MovingCameraScene();
    WriteSeed("fbx", "moving_camera.fbx", std::string(1, char(7)) + FbxFixtureText(sMoving));
    SFbxFixtureScene sYUp = sMoving;
    sYUp.m_nUpAxis = 1;
    sYUp.m_nFrontAxis = 2;
    sYUp.m_nFrontAxisSign = 1;
    sYUp.m_vCameras[0].m_strRig = "Rig";
    sYUp.m_vCameras[0].m_afRigTranslation[1] = 5.0f;
    WriteSeed("fbx", "y_up_rig.fbx", std::string(1, char(3)) + FbxFixtureText(sYUp));
    SFbxFixtureScene sTwo = sMoving;
    sTwo.m_nTimeMode = 11;
    sTwo.m_dFramesPerSecond = 24.0;
    sTwo.m_dStopFrame = 24.0;
    SFbxFixtureCamera sStill;
    sStill.m_strName = "Still";
    sStill.m_afTranslation[2] = 3.0f;
    sStill.m_fAspectWidth = 4.0f;
    sStill.m_fAspectHeight = 3.0f;
    sTwo.m_vCameras.push_back(sStill);
    WriteSeed("fbx", "two_cameras_24.fbx", std::string(1, char(11)) + FbxFixtureText(sTwo));

    // Our own reader of the object graph: the camera texts, and a skinned mesh written by our layer.
    WriteSeed("fbx_file", "moving_camera.fbx", std::string(1, char(7)) + FbxFixtureText(sMoving));
    WriteSeed("fbx_file", "two_cameras_24.fbx", std::string(1, char(11)) + FbxFixtureText(sTwo));
    const std::string strSkinned = g_strFolder + "/skinned.tmp.fbx";
    if (WriteSkinnedTriangle(strSkinned,
                             {SFbxFixtureJoint{{0, 0, 5}, {0, 0, 30}, {{0, 1.0}, {1, 0.5}, {2, 1.0}}},
                              SFbxFixtureJoint{{1, 0, 0}, {0, 0, 0}, {{1, 0.5}}}}))
        WriteSeed("fbx_file", "skinned.fbx", std::string(1, char(1)) + ReadFileBytes(strSkinned));
    std::remove(strSkinned.c_str());

    // Vertex caches: a Point Cache 2 file of two frames of three points, and Maya caches of both
    // layouts written by our layer.
    std::string strPc2("POINTCACHE2\0", 12);
    const int32_t anHeader[2] = {1, 3};
    const float afTimes[2] = {0.0f, 1.0f};
    const int32_t nSamples = 2;
    strPc2.append(reinterpret_cast<const char*>(anHeader), 8);
    strPc2.append(reinterpret_cast<const char*>(afTimes), 8);
    strPc2.append(reinterpret_cast<const char*>(&nSamples), 4);
    for (int i = 0; i < 18; ++i)
    {
        const float f = float(i % 5);
        strPc2.append(reinterpret_cast<const char*>(&f), 4);
    }
    WriteSeed("vertex_cache", "two_frames.pc2", std::string(1, char(1)) + strPc2);
    for (const bool bMcx : {false, true})
    {
        FbxManager* pManager = FbxManager::Create();
        FbxCache* pCache = pManager->Make<FbxCache>("Cache");
        pCache->m_strAbsoluteFile = g_strFolder + "/cache.tmp.xml";
        const float afPoints[9] = {0, 0, 1, 1, 0, 1, 0, 1, 1};
        if (pCache->OpenFileForWrite(false, 30.0, "shape", bMcx) && pCache->Write(0, 0.0, afPoints, 3) &&
            pCache->Write(0, 1.0 / 30.0, afPoints, 3) && pCache->CloseFile())
        {
            const std::string strData = g_strFolder + (bMcx ? "/cache.tmp.mcx" : "/cache.tmp.mc");
            WriteSeed("vertex_cache", bMcx ? "one_file.mcx" : "one_file.mc",
                      std::string(1, char(bMcx ? 2 : 0)) + ReadFileBytes(strData));
            std::remove(strData.c_str());
        }
        std::remove(pCache->m_strAbsoluteFile.c_str());
        pManager->Destroy();
    }
}

// The shipped images of the data folder (small ones), and a small picture saved by FreeImage in each
// further format it writes; the image target's first byte is the index of the name's extension.
void WriteImageSeeds()
{
    static const char* const c_aszExtensions[16] = {"png", "tga", "jpg", "bmp", "dds", "exr",  "tif", "gif",
                                                    "psd", "hdr", "ico", "pcx", "ppm", "webp", "jp2", "sgi"};
    auto ExtensionIndex = [](const std::string& strName)
    {
        std::string strExtension =
            QFileInfo(QString::fromStdString(strName)).suffix().toLower().toStdString();
        for (int i = 0; i < 16; ++i)
            if (strExtension == c_aszExtensions[i])
                return i;
        return 0;
    };
    QDirIterator cFiles(QString::fromStdString(std::string(GROVIX_SOURCE_DIR) + "/app_data"),
                        QStringList{"*.png", "*.tga", "*.bmp", "*.dds", "*.exr"}, QDir::Files,
                        QDirIterator::Subdirectories);
    int nShipped = 0;
    while (cFiles.hasNext())
    {
        const QFileInfo cFile(cFiles.next());
        // Small files only: large seeds slow every run down.
        if (cFile.size() > 24 * 1024 || nShipped >= 40)
            continue;
        ++nShipped;
        const std::string strName = cFile.fileName().toStdString();
        WriteSeed("image", "shipped_" + std::to_string(nShipped) + "_" + strName,
                  std::string(1, char(ExtensionIndex(strName) | (nShipped % 5) << 4)) +
                      ReadWholeFile(cFile.filePath().toStdString()));
    }
    // A 12 x 10 picture with a gradient and alpha.
    FIBITMAP* pBitmap = FreeImage_Allocate(12, 10, 32);
    for (unsigned y = 0; y < 10; ++y)
    {
        BYTE* pLine = FreeImage_GetScanLine(pBitmap, int(y));
        for (unsigned x = 0; x < 12; ++x)
        {
            pLine[4 * x + FI_RGBA_RED] = BYTE(20 * x);
            pLine[4 * x + FI_RGBA_GREEN] = BYTE(25 * y);
            pLine[4 * x + FI_RGBA_BLUE] = BYTE(7 * x * y);
            pLine[4 * x + FI_RGBA_ALPHA] = BYTE(255 - 10 * x);
        }
    }
    FIBITMAP* p24 = FreeImage_ConvertTo24Bits(pBitmap);
    FIBITMAP* p8 = FreeImage_ColorQuantize(p24, FIQ_WUQUANT);
    FIBITMAP* pFloat = FreeImage_ConvertToRGBF(p24);
    const struct
    {
        FREE_IMAGE_FORMAT m_eFormat;
        FIBITMAP* m_pBitmap;
        const char* m_szExtension;
        int m_nFlags;
    } c_aSaved[] = {{FIF_PNG, pBitmap, "png", 0},
                    {FIF_TARGA, pBitmap, "tga", TARGA_SAVE_RLE},
                    {FIF_JPEG, p24, "jpg", 0},
                    {FIF_BMP, p8, "bmp", BMP_SAVE_RLE},
                    {FIF_TIFF, pBitmap, "tif", 0},
                    {FIF_GIF, p8, "gif", 0},
                    {FIF_PSD, p24, "psd", 0},
                    {FIF_HDR, pFloat, "hdr", 0},
                    {FIF_EXR, pFloat, "exr", EXR_ZIP},
                    {FIF_ICO, pBitmap, "ico", 0},
                    {FIF_PPM, p24, "ppm", PNM_SAVE_RAW},
                    {FIF_WEBP, p24, "webp", 0},
                    {FIF_J2K, p24, "jp2", 0}};
    const std::string strPath = g_strFolder + "/picture";
    for (const auto& c : c_aSaved)
    {
        const std::string strFile = strPath + "." + c.m_szExtension;
        if (c.m_pBitmap != nullptr && FreeImage_Save(c.m_eFormat, c.m_pBitmap, strFile.c_str(), c.m_nFlags))
            WriteSeed("image", std::string("saved.") + c.m_szExtension,
                      std::string(1, char(ExtensionIndex(strFile))) + ReadWholeFile(strFile));
        std::remove(strFile.c_str());
    }
    for (FIBITMAP* p : {pBitmap, p24, p8, pFloat})
        if (p != nullptr)
            FreeImage_Unload(p);
}

// The preset and descriptor files as shipped, and option files as the program writes them; the first
// byte chooses the reader (light presets, texture packing, vertex packing, custom exporter, export
// options, game export preset).
void WritePresetSeeds()
{
    const std::string strSource = GROVIX_SOURCE_DIR;
    WriteSeed("preset", "light_presets.xml",
              std::string(1, char(0)) +
                  ReadWholeFile(strSource + "/app_data/light_presets/light_presets.xml"));
    for (const QString& strName :
         QDir(QString::fromStdString(strSource + "/texture_packing")).entryList({"*.xml"}, QDir::Files))
        WriteSeed("preset", "texture_packing_" + strName.toStdString(),
                  std::string(1, char(1)) +
                      ReadWholeFile(strSource + "/texture_packing/" + strName.toStdString()));
    for (const QString& strName :
         QDir(QString::fromStdString(strSource + "/vertex_packing")).entryList({"*.xml"}, QDir::Files))
        WriteSeed("preset", "vertex_packing_" + strName.toStdString(),
                  std::string(1, char(2)) +
                      ReadWholeFile(strSource + "/vertex_packing/" + strName.toStdString()));
    WriteSeed("preset", "custom_exporter.xml",
              std::string(1, char(3)) +
                  "<?xml version=\"1.0\"?>\n<GrovixMeshExporter>\n  <Name>Converter</Name>\n"
                  "  <Extension>TRE</Extension>\n  <Executable>convert</Executable>\n"
                  "  <ExtraArguments>-q \"a b\"</ExtraArguments>\n  <GameExporter>true</GameExporter>\n"
                  "</GrovixMeshExporter>\n");
    const std::string strIni = g_strFolder + "/options.ini";
    {
        QSettings cSettings(QString::fromStdString(strIni), QSettings::IniFormat);
        cSettings.beginGroup("Options");
        WriteExportMeshSettings(cSettings, SExportMeshSettings());
        cSettings.endGroup();
    }
    WriteSeed("preset", "mesh_options.ini", std::string(1, char(4)) + ReadWholeFile(strIni));
    std::remove(strIni.c_str());
    {
        CExportMeshDialogGame cDialog(nullptr);
        QSettings cSettings(QString::fromStdString(strIni), QSettings::IniFormat);
        cSettings.beginGroup("Options");
        cDialog.WriteSettings(cSettings);
        cSettings.endGroup();
    }
    WriteSeed("preset", "game_options.ini", std::string(1, char(5)) + ReadWholeFile(strIni));
    std::remove(strIni.c_str());
}

// The tree window's view records: the default views, and views of every projection kind, the last
// ones bound to a scene camera and to an FBX camera.
void WriteViewSeeds()
{
    CTreeDocument cDocument;
    FuzzSupport::SetDocument(&cDocument, true);
    cDocument.m_cTreeModel.CreateSceneCamera(false);
    const int32_t c_aanKinds[3][4] = {{1, 2, 0, 3}, {4, 5, 6, 0}, {5, 4, 3, 6}};
    for (int n = 0; n < 3; ++n)
    {
        C3dDisplaySystem cSystem(nullptr);
        cSystem.Resize(64, 48);
        if (n > 0)
            for (int32_t v = 0; v < 4; ++v)
                cSystem.SetViewProjection(v, c_aanKinds[n][v]);
        EyeMasterXMLInterface xml;
        xml.NewDocument("TreeWindow", std::string());
        cSystem.Save(&xml);
        WriteSeed("view", "views_" + std::to_string(n) + ".xml", xml.SaveToString());
    }
    FuzzSupport::SetDocument(nullptr);
}

void WriteModelSeeds()
{
    CTreeDocument cDocument;
    // Saved as autosave copies: the thumbnail image would make up most of each seed.
    FuzzSupport::SetDocument(&cDocument, true);
    CTreeModel& rModel = cDocument.m_cTreeModel;
    FillLibrary(*rModel.GetAssets());
    // One generator of every registered kind below the Tree generator, and a second level below the
    // first branch generator.
    CGenerator* pTree = rModel.FindTreeGenerator();
    CGenerator* pFirst = nullptr;
    for (const SNodeKindInfo& sKind : CNodeFactory::GetNodeKinds())
    {
        CNode* pTemplate = rModel.FindNodeTemplateByClassName(sKind.m_strTypeKey);
        if (pTemplate == nullptr || sKind.m_strTypeKey == "Tree")
            continue;
        CGenerator* pGenerator = rModel.CreateGenerator(pTemplate);
        pGenerator->SetName(sKind.m_strTypeKey);
        rModel.CreateLink(pFirst != nullptr && sKind.m_strTypeKey != "Branch" ? pFirst : pTree, pGenerator);
        if (pFirst == nullptr)
            pFirst = pGenerator;
    }
    rModel.ComputeModel();
    WriteMeshSeeds(rModel);
    const std::string strPath = g_strFolder + "/model.gxm";
    if (!cDocument.Save(strPath, false, false))
    {
        std::fprintf(stderr, "the seed model could not be saved\n");
        std::exit(1);
    }
    const std::string strBytes = ReadWholeFile(strPath);
    std::remove(strPath.c_str());
    WriteSeed("model", "computed.gxm", strBytes);
    EyeMasterXMLInterface xml;
    xml.Load(g_strFolder + "/model/computed.gxm");
    WriteSeed("model", "computed_plain.gxm", xml.SaveToString());

    // The asset section on its own, as the model file holds it.
    EyeMasterXMLInterface cAssets;
    cAssets.NewDocument("Assets", std::string());
    rModel.GetAssets()->WriteAssetsXml(cAssets, false, true);
    WriteSeed("assets", "library.xml", cAssets.SaveToString());

    // An empty new model.
    CTreeDocument cEmpty;
    FuzzSupport::SetDocument(&cEmpty, true);
    cEmpty.Save(strPath, false, false);
    FuzzSupport::SetDocument(nullptr);
    xml.Load(strPath);
    std::remove(strPath.c_str());
    WriteSeed("model", "empty_plain.gxm", xml.SaveToString());
}

void WriteSkinSeeds()
{
    std::vector<SSkinVertex> aVertices(4);
    for (int i = 0; i < 4; ++i)
    {
        aVertices[i].m_vPosition = EyeVec3(float(i), 0.5f * i, 1.0f);
        aVertices[i].m_vTexCoords = EyeVec2(0.25f * i, 1.0f);
        aVertices[i].m_fAmbientOcclusion = 0.5f;
    }
    const std::vector<std::uint32_t> aIndices = {0, 1, 2, 2, 3, 0};
    CSkin cSkin;
    cSkin.AppendVertices(aVertices, aIndices);

    for (const bool bWhole : {true, false})
    {
        EyeMasterXMLInterface xml;
        xml.NewDocument("Node", std::string());
        cSkin.WriteXml(bWhole, xml, "Branch", 2, bWhole);
        WriteSeed("skin_record", bWhole ? "whole.xml" : "occlusion.xml", xml.SaveToString());
    }

    std::string strFile;
    const std::uint32_t n = static_cast<std::uint32_t>(aVertices.size());
    const std::uint32_t m = static_cast<std::uint32_t>(aIndices.size());
    strFile.append(reinterpret_cast<const char*>(&n), 4);
    strFile.append(reinterpret_cast<const char*>(aVertices.data()), n * sizeof(SSkinVertex));
    strFile.append(reinterpret_cast<const char*>(&m), 4);
    strFile.append(reinterpret_cast<const char*>(aIndices.data()), m * 4);
    WriteSeed("skin_file", "quad.gxk", strFile);
}

// DDS files of each format the reader takes, with a mip chain and with odd sizes.
void WriteDdsSeeds()
{
    struct SFormat
    {
        const char* m_szName;
        const char* m_szFourCC; // null for uncompressed data
        uint32_t m_uiPixelFlags;
        int m_nBytes; // per 4 x 4 block, or per pixel
    };
    const SFormat asFormats[] = {{"dxt1", "DXT1", 0x4, 8},     {"dxt3", "DXT3", 0x4, 16},
                                 {"dxt5", "DXT5", 0x4, 16},    {"bgra", nullptr, 0x41, 4},
                                 {"bgr", nullptr, 0x40, 3},    {"lum", nullptr, 0x20000, 1},
                                 {"luma", nullptr, 0x20001, 2}};
    const uint32_t auiSizes[][3] = {{8, 8, 4}, {5, 3, 0}, {16, 4, 2}};
    for (const SFormat& sFormat : asFormats)
    {
        for (const auto& auiSize : auiSizes)
        {
            std::vector<unsigned char> aBytes(128, 0);
            std::memcpy(aBytes.data(), "DDS ", 4);
            PutWord(aBytes, 4, 124);
            PutWord(aBytes, 8, 0x1007 | (auiSize[2] ? 0x20000 : 0));
            PutWord(aBytes, 12, auiSize[1]);
            PutWord(aBytes, 16, auiSize[0]);
            PutWord(aBytes, 28, auiSize[2]);
            PutWord(aBytes, 76, 32);
            PutWord(aBytes, 80, sFormat.m_uiPixelFlags);
            if (sFormat.m_szFourCC)
                std::memcpy(aBytes.data() + 84, sFormat.m_szFourCC, 4);
            else
                PutWord(aBytes, 88, uint32_t(sFormat.m_nBytes * 8));
            PutWord(aBytes, 108, 0x1000);
            uint32_t w = auiSize[0], h = auiSize[1];
            for (uint32_t uiLevel = 0; uiLevel < std::max(auiSize[2], 1u); ++uiLevel)
            {
                const size_t nSize = sFormat.m_szFourCC
                                         ? size_t((w + 3) / 4) * ((h + 3) / 4) * sFormat.m_nBytes
                                         : size_t(w) * h * sFormat.m_nBytes;
                for (size_t i = 0; i < nSize; ++i)
                    aBytes.push_back(static_cast<unsigned char>(i * 37 + uiLevel));
                w = std::max(w / 2, 1u);
                h = std::max(h / 2, 1u);
            }
            WriteSeed("dds",
                      std::string(sFormat.m_szName) + "_" + std::to_string(auiSize[0]) + "x" +
                          std::to_string(auiSize[1]) + ".dds",
                      aBytes.data(), aBytes.size());
        }
    }
}

// A font of 16 x 8 texels: header, 256 glyph records (printable ones present), coverage.
void WriteFontSeed()
{
    const uint32_t uiWidth = 16, uiHeight = 8, uiCell = 8;
    std::vector<unsigned char> aBytes(16 + 256 * 24 + uiWidth * uiHeight, 0);
    PutWord(aBytes, 0, 6666);
    PutWord(aBytes, 4, uiWidth);
    PutWord(aBytes, 8, uiHeight);
    PutWord(aBytes, 12, uiCell);
    for (int nCode = 32; nCode < 127; ++nCode)
    {
        const size_t nRecord = 16 + size_t(nCode) * 24;
        PutWord(aBytes, nRecord + 0, 0);
        PutWord(aBytes, nRecord + 4, uint32_t(nCode % 4) * 4);
        PutWord(aBytes, nRecord + 8, uiHeight);
        PutWord(aBytes, nRecord + 12, uint32_t(nCode % 4) * 4 + 4);
        PutWord(aBytes, nRecord + 16, 1);
        const float fAdvance = 0.5f;
        std::memcpy(&aBytes[nRecord + 20], &fAdvance, 4);
    }
    for (uint32_t i = 0; i < uiWidth * uiHeight; ++i)
        aBytes[16 + 256 * 24 + i] = static_cast<unsigned char>(i * 13);
    WriteSeed("font", "small.fnt", aBytes.data(), aBytes.size());
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s <seed folder>\n", argv[0]);
        return 2;
    }
    g_strFolder = argv[1];
    QDir().mkpath(QString::fromStdString(g_strFolder));
    FuzzSupport::InitApplication(true);
    WriteModelSeeds();
    WriteShippedModelSeeds();
    WriteSkinSeeds();
    WriteDdsSeeds();
    WriteFontSeed();
    WriteFbxSeeds();
    WriteImageSeeds();
    WritePresetSeeds();
    WriteViewSeeds();
    return 0;
}
