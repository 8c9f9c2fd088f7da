#pragma once
// Support of the export tests: box skins with quads and triangles, batches over them, a test
// exporter that keeps the context it was handed, and file helpers.

#include "export/TreeGeometryExporter.h"
#include "export/context/ExportContext.h"
#include "eye/EyeImageBudget.h"
#include "model/geometry/Skin.h"
#include "model/geometry/SkinVertex.h"
#include "support/GeneratorTestKinds.h"

#include <FreeImage.h>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <clocale>
#include <cstdlib>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

// A closed box of six faces, each with its own four vertices and normal: 24 vertices, 6 quads and
// the 12 triangles of those quads. Vertex colours are red 255, green 128, blue 0; anchors at the
// skin's anchor (the box's centre).
inline void MakeBoxSkin(CSkin& rSkin, const EyeVec3& vCentre, float fHalf)
{
    static const float s_aafNormals[6][3] = {{1, 0, 0},  {-1, 0, 0}, {0, 1, 0},
                                             {0, -1, 0}, {0, 0, 1},  {0, 0, -1}};
    std::vector<SSkinVertex> vVertices;
    std::vector<uint32_t> vQuads;
    for (int f = 0; f < 6; ++f)
    {
        const EyeVec3 n(s_aafNormals[f][0], s_aafNormals[f][1], s_aafNormals[f][2]);
        // Two axes across the face, ordered so that the corners wind counter-clockwise seen from outside.
        const EyeVec3 vHelper = std::abs(n.x) > 0.5f ? EyeVec3(0, 1, 0) : EyeVec3(1, 0, 0);
        const EyeVec3 u = n.Cross(vHelper);
        const EyeVec3 v = n.Cross(u);
        const uint32_t uiBase = static_cast<uint32_t>(vVertices.size());
        const float aCorners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (int c = 0; c < 4; ++c)
        {
            SSkinVertex s;
            s.InitWhite();
            s.m_vPosition = vCentre + (n + u * aCorners[c][0] + v * aCorners[c][1]) * fHalf;
            s.m_vLodPosition = s.m_vPosition;
            s.m_vAnchor = vCentre;
            s.m_vNormal = n;
            s.m_vBinormal = u;
            s.m_fBinormalW = 0.0f;
            s.m_vTangent = v;
            s.m_vTexCoords = EyeVec2(aCorners[c][0] * 0.5f + 0.5f, aCorners[c][1] * 0.5f + 0.5f);
            s.m_fAmbientOcclusion = 1.0f;
            s.m_fLodDataW = 1.0f;
            s.m_uiColor = 0xFF0080FFu;
            vVertices.push_back(s);
        }
        for (int c = 0; c < 4; ++c)
            vQuads.push_back(uiBase + static_cast<uint32_t>(c));
    }
    rSkin.SetVertices(vVertices);
    for (uint32_t i = 0; i < rSkin.m_uiNumVertices; ++i)
        rSkin.m_pVertexExtras[i].Reset();
    rSkin.SetQuads(vQuads, true);
    rSkin.m_vAnchor = vCentre;
}

// A skin of the given triangles over the given positions (anchors at the origin).
inline void MakeTriangleSkin(CSkin& rSkin, const std::vector<EyeVec3>& vPositions,
                             const std::vector<uint32_t>& vTriangles,
                             const std::vector<uint32_t>& vQuads = {})
{
    std::vector<SSkinVertex> vVertices;
    for (const EyeVec3& p : vPositions)
    {
        SSkinVertex s;
        s.InitWhite();
        s.m_vPosition = p;
        s.m_vLodPosition = p;
        s.m_vAnchor = EyeVec3();
        s.m_vNormal = EyeVec3(0, 0, 1);
        s.m_fLodDataW = 1.0f;
        vVertices.push_back(s);
    }
    rSkin.SetVertices(vVertices);
    for (uint32_t i = 0; i < rSkin.m_uiNumVertices; ++i)
        rSkin.m_pVertexExtras[i].Reset();
    rSkin.ResizeTriangleIndices(static_cast<uint32_t>(vTriangles.size()));
    for (size_t i = 0; i < vTriangles.size(); ++i)
        rSkin.m_pIndices[i] = vTriangles[i];
    if (!vQuads.empty())
    {
        rSkin.ResizeQuadIndices(static_cast<uint32_t>(vQuads.size()));
        for (size_t i = 0; i < vQuads.size(); ++i)
            rSkin.m_pQuadIndices[i] = vQuads[i];
    }
    rSkin.m_vAnchor = EyeVec3();
}

inline SExportBatch MakeBatch(CSkin* pSkin, int32_t nMaterial, int32_t eType = eExportBranches)
{
    SExportBatch b;
    b.m_pSkin = pSkin;
    b.m_nMaterial = nMaterial;
    b.m_eGeometryType = eType;
    return b;
}

inline std::string ReadTextFile(const QString& strPath)
{
    QFile cFile(strPath);
    if (!cFile.open(QIODevice::ReadOnly))
        return std::string();
    return cFile.readAll().toStdString();
}

inline std::vector<std::string> SplitLines(const std::string& strText)
{
    std::vector<std::string> vLines;
    std::istringstream cStream(strText);
    std::string strLine;
    while (std::getline(cStream, strLine))
        vLines.push_back(strLine);
    return vLines;
}

// A small image file of the format its name's extension names (32 bits with alpha, or 24 bits): a
// material's library texture. False when it could not be written.
inline bool WriteTestImage(const std::string& strPath, int nWidth, int nHeight, bool bAlpha)
{
    FIBITMAP* pBitmap = FreeImage_Allocate(nWidth, nHeight, bAlpha ? 32 : 24);
    if (pBitmap == nullptr)
        return false;
    for (int y = 0; y < nHeight; ++y)
    {
        BYTE* pRow = FreeImage_GetScanLine(pBitmap, y);
        for (int x = 0; x < nWidth; ++x)
            for (int c = 0; c < (bAlpha ? 4 : 3); ++c)
                pRow[x * (bAlpha ? 4 : 3) + c] = static_cast<BYTE>((x * 37 + y * 11 + c * 70) & 0xFF);
    }
    const bool bSaved =
        FreeImage_Save(ImageFormatFromFileName(strPath.c_str()), pBitmap, strPath.c_str(), 0) != 0;
    FreeImage_Unload(pBitmap);
    return bSaved;
}

// A box drawn in the material "Bark", whose colour and normal maps come from one library texture, and
// an export folder in which a folder named like the export's file is in the way, so that the file cannot
// take its name; with bEarlierTexture a "Bark.png" of an earlier export is already there. The export
// context has its materials collected.
struct SBlockedBarkExport
{
    QTemporaryDir cFolder;
    STestTree tree;
    CSkin cBox;
    SExportOptions o;
    std::unique_ptr<CExportContext> pContext;
    bool bReady = false;

    SBlockedBarkExport(const char* szBlockedFile, bool bEarlierTexture)
    {
        const std::string strSource = cFolder.filePath("source/bark.tga").toStdString();
        bReady =
            QDir().mkpath(cFolder.filePath("source")) && WriteTestImage(strSource, 8, 8, false) &&
            QDir().mkpath(cFolder.filePath(QString(szBlockedFile) + "/in the way")) &&
            (!bEarlierTexture || WriteTestImage(cFolder.filePath("Bark.png").toStdString(), 4, 4, false));
        tree.model.GetAssets()->AddMaterial("Bark", 1);
        CAssets::SMaterial& rBark = *tree.model.GetAssets()->GetMaterial(1);
        rBark.m_aMaps[0].m_strTexFilename = strSource;
        rBark.m_aMaps[2].m_strTexFilename = strSource;
        MakeBoxSkin(cBox, EyeVec3(), 1.0f);
        o.m_strTextureSaveFormat = "PNG";
        pContext = std::make_unique<CExportContext>(&tree.model, o);
        pContext->AddBatch(MakeBatch(&cBox, 1));
        pContext->CollectMaterials(nullptr);
    }

    // The names left in the export folder, sorted and joined by spaces.
    std::string Left() const
    {
        return QDir(cFolder.path())
            .entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot)
            .join(" ")
            .toStdString();
    }
};

// Lines that start with the prefix (for example "v " or "f ").
inline size_t CountLinesStartingWith(const std::string& strText, const std::string& strPrefix)
{
    size_t nCount = 0;
    for (const std::string& strLine : SplitLines(strText))
        if (strLine.compare(0, strPrefix.size(), strPrefix) == 0)
            ++nCount;
    return nCount;
}

// An exporter under a key of its own that keeps what the run handed it; registered while it lives.
class CRecordingExporter : public CTreeGeometryExporter
{
  public:
    CRecordingExporter(const std::string& strKey, bool bGame, bool bResult = true)
        : m_strKey(strKey), m_bGame(bGame), m_bResult(bResult)
    {
        RegisterExporter(m_strKey, this);
    }
    ~CRecordingExporter() { UnregisterExporter(m_strKey, this); }

    bool IsGame() override { return m_bGame; }
    std::string GetExtension() override { return m_strKey; }
    std::string GetDescription() override { return m_strDescription; }
    bool SetupGameDialog(CExportMeshDialogGame&) override { return true; }
    bool ShowOptionsDialog(CExportMeshDialog&) override { return true; }
    int GetWindMode() override { return m_nWindMode; }
    bool UsesEngineGrouping() override { return false; }
    bool Export(CExportContext* pContext, const std::string& strPath) override
    {
        m_pContext = pContext;
        m_strFilename = strPath;
        m_strRootName = pContext->m_sRoot.m_strName;
        m_sOptions = pContext->m_sOptions;
        m_nLightmapResolution = pContext->GetLightmapResolution();
        ++m_nCalls;
        return m_bResult;
    }

    std::string m_strKey;
    bool m_bGame;
    bool m_bResult;
    std::string m_strDescription = " Test";
    std::string m_strRootName;
    SExportOptions m_sOptions;
    int m_nWindMode = 4;
    int m_nCalls = 0;
    int m_nLightmapResolution = -1;
    using CTreeGeometryExporter::m_pContext;
    using CTreeGeometryExporter::m_strFilename;
};

// Switches the numeric locale to German (decimal comma) while it lives, building the locale into a
// folder of its own first; Active() is false when this machine cannot build it.
class CGermanNumbers
{
  public:
    CGermanNumbers()
    {
        static QTemporaryDir s_cFolder;
        static const bool s_bBuilt = [&]()
        {
            QProcess cProcess;
            cProcess.start("localedef", {"-i", "de_DE", "-f", "UTF-8", s_cFolder.filePath("de_DE.UTF-8")});
            if (!cProcess.waitForFinished(60000) || cProcess.exitCode() != 0)
                return false;
            setenv("LOCPATH", s_cFolder.path().toLocal8Bit().constData(), 1);
            return true;
        }();
        m_strPrevious = std::setlocale(LC_NUMERIC, nullptr);
        m_bActive = s_bBuilt && std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    }
    ~CGermanNumbers() { std::setlocale(LC_NUMERIC, m_strPrevious.c_str()); }
    bool Active() const { return m_bActive; }

  private:
    std::string m_strPrevious;
    bool m_bActive = false;
};
