// End to end: the program exports the sample model to USD from the command line (mesh and game
// exports, and a mesh export with spines, hierarchy primvars and a wind animation
// by an option file); the tests' own USD text reader reads the stages back, and their triangles
// match what Assimp reads from the same model's OBJ export.

#include "ExportTestSupport.h"
#include "support/ProgramRun.h"
#include "support/UsdaReader.h"

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <map>
#include <set>

namespace
{
size_t ObjTriangles(const QString& strPath)
{
    Assimp::Importer cImporter;
    const aiScene* pScene = cImporter.ReadFile(strPath.toStdString(), aiProcess_Triangulate);
    EXPECT_NE(pScene, nullptr) << cImporter.GetErrorString();
    size_t n = 0;
    for (unsigned i = 0; pScene != nullptr && i < pScene->mNumMeshes; ++i)
        n += pScene->mMeshes[i]->mNumFaces;
    return n;
}

struct SStageSummary
{
    size_t uiTriangles = 0;
    size_t uiMeshes = 0;
    size_t uiBindings = 0;
    size_t uiInstancers = 0;
    size_t uiCurves = 0;
};

// Walks the stage: every mesh's arrays agree with one another, every binding, prototype and
// connection names what exists; counts triangles (a quad is two). What readers need of any stage:
// a default prim that exists, every prim defined, every mesh unsubdivided polygons ("none"), and no
// curve inside a mesh (geometry prims do not nest).
SStageSummary CheckStage(const SUsdaLayer& s, double dTime)
{
    SStageSummary r;
    const auto itDefault = s.m_mapMetadata.find("defaultPrim");
    if (itDefault == s.m_mapMetadata.end())
        ADD_FAILURE() << "no defaultPrim";
    else
    {
        EXPECT_NE(s.Prim("/" + itDefault->second.m_strText), nullptr) << itDefault->second.m_strText;
    }
    int nMeshesAbove = 0;
    std::function<void(const SUsdaPrim&)> fnWalk = [&](const SUsdaPrim& p)
    {
        if (&p != &s.m_sRoot)
        {
            EXPECT_EQ(p.m_strSpecifier, "def") << p.m_strPath;
        }
        if (p.m_strType == "Mesh")
        {
            const SUsdaAttribute* pScheme = p.Attribute("subdivisionScheme");
            EXPECT_TRUE(pScheme != nullptr && pScheme->m_bUniform && pScheme->m_sDefault.m_strText == "none")
                << p.m_strPath;
        }
        if (p.m_strType == "BasisCurves")
        {
            EXPECT_EQ(nMeshesAbove, 0) << p.m_strPath;
        }
        const int nMesh = p.m_strType == "Mesh" ? 1 : 0;
        nMeshesAbove += nMesh;
        struct SLeave
        {
            int& rnCount;
            int nAdded;
            ~SLeave() { rnCount -= nAdded; }
        } sLeave{nMeshesAbove, nMesh};
        const auto Value = [&p, dTime](const std::string& strName) -> const SUsdaValue*
        {
            const SUsdaAttribute* a = p.Attribute(strName);
            if (a == nullptr)
                return nullptr;
            auto it = a->m_mapSamples.find(dTime);
            return it != a->m_mapSamples.end() ? &it->second : (a->m_bHasDefault ? &a->m_sDefault : nullptr);
        };
        if (p.m_strType == "Mesh" && p.m_strSpecifier == "def" &&
            p.m_strPath.find("/LeafMeshes/") == std::string::npos)
        {
            ++r.uiMeshes;
            const SUsdaValue* pCounts = Value("faceVertexCounts");
            const SUsdaValue* pIndices = Value("faceVertexIndices");
            const SUsdaValue* pPoints = Value("points");
            const SUsdaValue* pSt = Value("primvars:st:indices");
            const SUsdaValue* pNormals = Value("normals");
            if (pCounts == nullptr || pIndices == nullptr || pPoints == nullptr || pSt == nullptr ||
                pNormals == nullptr)
            {
                ADD_FAILURE() << p.m_strPath << " lacks an array";
                return;
            }
            size_t uiCorners = 0;
            for (double d : pCounts->Numbers())
            {
                uiCorners += static_cast<size_t>(d);
                r.uiTriangles += d == 4 ? 2 : 1;
            }
            EXPECT_EQ(pIndices->Size(), uiCorners) << p.m_strPath;
            EXPECT_EQ(pSt->Size(), uiCorners) << p.m_strPath;
            EXPECT_EQ(pNormals->Size(), uiCorners) << p.m_strPath;
            for (double d : pIndices->Numbers())
                if (d < 0 || d >= static_cast<double>(pPoints->Size()))
                {
                    ADD_FAILURE() << p.m_strPath << " index " << d;
                    break;
                }
        }
        r.uiInstancers += p.m_strType == "PointInstancer" ? 1 : 0;
        r.uiCurves += p.m_strType == "BasisCurves" ? 1 : 0;
        for (const auto& [strName, rRel] : p.m_mapRelationships)
            for (const std::string& strTarget : rRel.m_vTargets)
            {
                EXPECT_NE(s.Prim(strTarget), nullptr) << p.m_strPath << "." << strName << " -> " << strTarget;
                r.uiBindings += strName == "material:binding" ? 1 : 0;
                if (strName == "material:binding" && s.Prim(strTarget) != nullptr)
                {
                    EXPECT_EQ(s.Prim(strTarget)->m_strType, "Material") << strTarget;
                }
            }
        for (const auto& [strName, rAttribute] : p.m_mapAttributes)
            for (const std::string& strTarget : rAttribute.m_vConnections)
                EXPECT_NE(s.Prim(strTarget.substr(0, strTarget.find('.'))), nullptr) << strTarget;
        if (p.m_strType == "GeomSubset")
        {
            EXPECT_EQ(p.Attribute("familyName")->m_sDefault.m_strText, "materialBind") << p.m_strPath;
        }
        for (const auto& pChild : p.m_vChildren)
            fnWalk(*pChild);
    };
    fnWalk(s.m_sRoot);
    return r;
}
// The program's export of the sample to strStage (a path inside the folder) with the option-file
// lines; false when the run failed.
bool ExportSample(const QTemporaryDir& rFolder, const QString& strStage, const std::string& strOptions)
{
    QDir().mkpath(QFileInfo(strStage).path());
    const QString strOptionFile = strStage + ".ini";
    QFile cOptions(strOptionFile);
    if (!cOptions.open(QIODevice::WriteOnly))
        return false;
    cOptions.write(("[Options]\n" + strOptions).c_str());
    cOptions.close();
    const SProgramRun sRun = RunProgramOffscreen(
        {SampleModelPath("Broadleaf.gxm"), "-export", strStage, "-export_options", strOptionFile},
        rFolder.path());
    EXPECT_EQ(sRun.nExitCode, 0) << sRun.strOutput;
    return sRun.nExitCode == 0;
}
} // namespace

TEST(UsdCommandLine, MeshAndGameStagesReadBackWithTheTrianglesOfTheirObjFiles)
{
    for (const char* szOption : {"-export", "-export_game"})
    {
        QTemporaryDir cFolder;
        const SProgramRun sUsd = RunProgramOffscreen(
            {SampleModelPath("Broadleaf.gxm"), szOption, cFolder.filePath("x.usd")}, cFolder.path());
        ASSERT_EQ(sUsd.nExitCode, 0) << szOption << "\n" << sUsd.strOutput;
        // The OBJ export of the sample is shared with the other command-line tests of this process.
        const SSharedExport& sObj = SharedSampleExport("Broadleaf.gxm", szOption, "x.obj");
        ASSERT_EQ(sObj.sRun.nExitCode, 0) << sObj.sRun.strOutput;
        const bool bGame = std::string(szOption) == "-export_game";
        EXPECT_TRUE(QFileInfo::exists(cFolder.filePath(bGame ? "x.gxgmat" : "x.gxmat")));
        EXPECT_TRUE(
            QFileInfo::exists(QFileInfo(sObj.strFile).dir().filePath(bGame ? "x.gxgmat" : "x.gxmat")));
        EXPECT_EQ(ReadTextFile(cFolder.filePath("x.usd")).rfind("#usda 1.0\n", 0), 0u);

        SUsdaLayer s;
        std::string strError;
        ASSERT_TRUE(ReadUsdaFile(cFolder.filePath("x.usd").toStdString(), s, strError)) << strError;
        ASSERT_NE(s.Prim("/x"), nullptr);
        ASSERT_NE(s.Prim("/x/Materials"), nullptr);
        EXPECT_FALSE(s.Prim("/x/Materials")->m_vChildren.empty());
        EXPECT_EQ(s.m_mapMetadata.count("upAxis"), 1u);
        // No unit conversion: the unit of the default size indicator, the foot.
        EXPECT_DOUBLE_EQ(s.m_mapMetadata.at("metersPerUnit").m_dNumber, 0.3048);
        const SStageSummary r = CheckStage(s, -1.0);
        EXPECT_GT(r.uiTriangles, 1000u);
        EXPECT_EQ(r.uiTriangles, ObjTriangles(sObj.strFile)) << szOption;
        EXPECT_GE(r.uiBindings, r.uiMeshes);
        if (bGame)
        {
            EXPECT_NE(s.Prim("/x/LOD0"), nullptr);
        }
    }
}

TEST(UsdCommandLine, AnOptionFileAsksForSpinesHierarchyPrimvarsAndWindFrames)
{
    QTemporaryDir cFolder;
    QFile cOptions(cFolder.filePath("usd.ini"));
    ASSERT_TRUE(cOptions.open(QIODevice::WriteOnly));
    cOptions.write(
        "[Options]\nIncludeBranchSpines=true\n"
        "CacheAlembicExtraAttributes=true\nAnimationWind=true\nAnimationFPS=4\nAnimationLength=1\n");
    cOptions.close();
    const SProgramRun sRun =
        RunProgramOffscreen({SampleModelPath("Broadleaf.gxm"), "-export", cFolder.filePath("w.usd"),
                             "-export_options", cOptions.fileName()},
                            cFolder.path());
    ASSERT_EQ(sRun.nExitCode, 0) << sRun.strOutput;
    SUsdaLayer s;
    std::string strError;
    ASSERT_TRUE(ReadUsdaFile(cFolder.filePath("w.usd").toStdString(), s, strError)) << strError;
    EXPECT_EQ(s.m_mapMetadata.at("timeCodesPerSecond").m_dNumber, 4.0);
    // Four frames (0 to 3) of one second: the range is the length times the rate.
    EXPECT_EQ(s.m_mapMetadata.at("endTimeCode").m_dNumber, 4.0);
    for (int nFrame = 0; nFrame <= 3; ++nFrame)
        CheckStage(s, nFrame);
    const SStageSummary r = CheckStage(s, 0);
    EXPECT_GT(r.uiCurves, 0u);
    // Every moving array has a sample at every frame; the hierarchy names what every mesh holds.
    size_t uiPointArrays = 0;
    std::function<void(const SUsdaPrim&)> fnWalk = [&](const SUsdaPrim& p)
    {
        if ((p.m_strType == "Mesh" || p.m_strType == "BasisCurves") && p.m_strSpecifier == "def" &&
            p.m_strPath.find("/LeafMeshes/") == std::string::npos)
        {
            ++uiPointArrays;
            const SUsdaAttribute* a = p.Attribute("points");
            ASSERT_NE(a, nullptr) << p.m_strPath;
            std::vector<double> vTimes;
            for (const auto& [dTime, rValue] : a->m_mapSamples)
                vTimes.push_back(dTime);
            EXPECT_EQ(vTimes, (std::vector<double>{0, 1, 2, 3})) << p.m_strPath;
            if (p.m_strType == "Mesh")
            {
                const SUsdaAttribute* h = p.Attribute("primvars:hierarchy");
                ASSERT_NE(h, nullptr) << p.m_strPath;
                EXPECT_FALSE(h->m_sDefault.m_vItems.empty());
                for (double d : p.Attribute("primvars:hierarchy:indices")->m_sDefault.Numbers())
                    EXPECT_LT(d, static_cast<double>(h->m_sDefault.Size()));
            }
        }
        for (const auto& pChild : p.m_vChildren)
            fnWalk(*pChild);
    };
    fnWalk(s.m_sRoot);
    // The tree's mesh and its spine at least.
    EXPECT_GE(uiPointArrays, 2u);
}

// The hierarchy export of the sample with spines, once with its meshes and once with spines only
// (every object then a Scope, which moves nothing): each spine lies at the same place in both, and
// within the box of its branch's mesh widened by its widths.
TEST(UsdCommandLine, SpinesLieWhereTheirBranchesAreWithOrWithoutGeometry)
{
    QTemporaryDir cFolder;
    SUsdaLayer aLayers[2];
    for (int i = 0; i < 2; ++i)
    {
        const QString strStage = cFolder.filePath(QString("%1/s.usd").arg(i));
        ASSERT_TRUE(ExportSample(
            cFolder, strStage,
            std::string("GroupHierarchy=true\nGroupHierarchyLevel=16\nIncludeBranchSpines=true\n") +
                (i == 1 ? "Include3dGeometry=false\n" : "")));
        std::string strError;
        ASSERT_TRUE(ReadUsdaFile(strStage.toStdString(), aLayers[i], strError)) << strError;
        // No curve lies inside a mesh.
        CheckStage(aLayers[i], -1.0);
    }
    // The points of an array at the prim, moved by the transforms above them.
    const auto World = [](const SUsdaLayer& s, const SUsdaPrim& p, const char* szArray)
    {
        std::vector<double> v = p.Attribute(szArray)->m_sDefault.Numbers();
        const std::vector<double> vOffset = s.Translation(p.m_strPath);
        for (size_t i = 0; i < v.size(); ++i)
            v[i] += vOffset[i % 3];
        return v;
    };
    // Prims by their names (object names are unique in the tree, so are their curves').
    std::map<std::string, const SUsdaPrim*> amapByName[2];
    for (int i = 0; i < 2; ++i)
        for (const auto& [strPath, pPrim] : aLayers[i].m_mapPrims)
            amapByName[i][strPath.substr(strPath.rfind('/') + 1)] = pPrim;
    size_t uiSpines = 0;
    for (const auto& [strPath, pSpine] : aLayers[0].m_mapPrims)
    {
        if (pSpine->m_strType != "BasisCurves")
            continue;
        ++uiSpines;
        const std::string strName = strPath.substr(strPath.rfind('/') + 1);
        const std::vector<double> vPoints = World(aLayers[0], *pSpine, "points");
        const auto itAlone = amapByName[1].find(strName);
        ASSERT_NE(itAlone, amapByName[1].end()) << strPath;
        const std::vector<double> vAlone = World(aLayers[1], *itAlone->second, "points");
        ASSERT_EQ(vAlone.size(), vPoints.size()) << strPath;
        for (size_t i = 0; i < vPoints.size(); ++i)
            ASSERT_NEAR(vAlone[i], vPoints[i], 1e-3) << strPath << " coordinate " << i;
        // The curve is named after its branch ("<branch>_Spine"); it stands beside the branch's prim,
        // or beside the outermost mesh that holds that prim.
        ASSERT_GT(strName.size(), 6u);
        ASSERT_EQ(strName.substr(strName.size() - 6), "_Spine") << strPath;
        const auto itMesh = amapByName[0].find(strName.substr(0, strName.size() - 6));
        ASSERT_NE(itMesh, amapByName[0].end()) << strPath;
        const SUsdaPrim* pMesh = itMesh->second;
        const std::string strHolder = strPath.substr(0, strPath.rfind('/') + 1);
        EXPECT_EQ(pMesh->m_strPath.compare(0, strHolder.size(), strHolder), 0) << strPath;
        if (pMesh->m_strType != "Mesh")
            continue;
        const std::vector<double> vMesh = World(aLayers[0], *pMesh, "points");
        double dWidth = 0.0;
        for (double d : pSpine->Attribute("widths")->m_sDefault.Numbers())
            dWidth = std::max(dWidth, d);
        for (size_t k = 0; k < 3; ++k)
        {
            double dLow = 1e30, dHigh = -1e30;
            for (size_t i = k; i < vMesh.size(); i += 3)
            {
                dLow = std::min(dLow, vMesh[i]);
                dHigh = std::max(dHigh, vMesh[i]);
            }
            for (size_t i = k; i < vPoints.size(); i += 3)
            {
                EXPECT_GE(vPoints[i], dLow - dWidth - 1e-3) << strPath << " axis " << k;
                EXPECT_LE(vPoints[i], dHigh + dWidth + 1e-3) << strPath << " axis " << k;
            }
        }
    }
    EXPECT_GT(uiSpines, 10u);
}

// Two runs of the program on one model with the hierarchy primvars write the same stage, byte for byte.
TEST(UsdCommandLine, TwoExportsOfOneModelWriteTheSameStage)
{
    QTemporaryDir cFolder;
    std::string astrStages[2];
    for (int i = 0; i < 2; ++i)
    {
        const QString strStage = cFolder.filePath(QString("%1/h.usd").arg(i));
        ASSERT_TRUE(
            ExportSample(cFolder, strStage,
                         "GroupHierarchy=true\nGroupHierarchyLevel=16\nCacheAlembicExtraAttributes=true\n"));
        astrStages[i] = ReadTextFile(strStage);
    }
    ASSERT_NE(astrStages[0].find("primvars:hierarchy"), std::string::npos);
    EXPECT_TRUE(astrStages[0] == astrStages[1]) << "the stages differ from byte "
                                                << std::mismatch(astrStages[0].begin(), astrStages[0].end(),
                                                                 astrStages[1].begin(), astrStages[1].end())
                                                           .first -
                                                       astrStages[0].begin();
}

namespace
{
// The shrub sample's leaves are a mesh asset stored in its model file: with leaf references its stage
// holds one prototype mesh per leaf mesh and level under the "LeafMeshes" scope, and the leaves are
// instances of them. The checks read what the prototypes are, whatever specifier their scope carries.
TEST(UsdCommandLine, LeafMeshAssetsBecomePrototypesTheInstancersName)
{
    QTemporaryDir cFolder;
    QFile cOptions(cFolder.filePath("leaves.ini"));
    ASSERT_TRUE(cOptions.open(QIODevice::WriteOnly));
    cOptions.write("[Options]\nIncludeLeafReferences=true\n");
    cOptions.close();
    const QString strStage = cFolder.filePath("shrub.usd");
    const SProgramRun sRun = RunProgramOffscreen(
        {SampleModelPath("Shrub.gxm"), "-export", strStage, "-export_options", cOptions.fileName()},
        cFolder.path());
    ASSERT_EQ(sRun.nExitCode, 0) << sRun.strOutput;
    EXPECT_EQ(sRun.strOutput.find("is missing"), std::string::npos) << sRun.strOutput;
    SUsdaLayer s;
    std::string strError;
    ASSERT_TRUE(ReadUsdaFile(strStage.toStdString(), s, strError)) << strError;

    const SUsdaPrim* pScope = nullptr;
    std::vector<const SUsdaPrim*> vInstancers;
    for (const auto& [strPath, pPrim] : s.m_mapPrims)
    {
        if (pPrim->m_strName == "LeafMeshes")
            pScope = pPrim;
        if (pPrim->m_strType == "PointInstancer")
            vInstancers.push_back(pPrim);
    }
    ASSERT_NE(pScope, nullptr) << "no LeafMeshes scope";
    EXPECT_EQ(pScope->m_strType, "Scope");
    // The prototypes: meshes of the folded leaf (a level of 5, 3 or 2 rows of three points).
    std::set<std::string> setPrototypes;
    for (const auto& pChild : pScope->m_vChildren)
    {
        SCOPED_TRACE(pChild->m_strPath);
        ASSERT_EQ(pChild->m_strType, "Mesh");
        const SUsdaValue* pPoints = pChild->ValueAt("points", 0.0);
        const SUsdaValue* pIndices = pChild->ValueAt("faceVertexIndices", 0.0);
        ASSERT_NE(pPoints, nullptr);
        ASSERT_NE(pIndices, nullptr);
        const size_t uiPoints = pPoints->Size();
        EXPECT_TRUE(uiPoints == 15u || uiPoints == 9u || uiPoints == 6u) << uiPoints;
        for (double d : pIndices->Numbers())
            EXPECT_LT(d, double(uiPoints));
        EXPECT_FALSE(pIndices->Numbers().empty());
        setPrototypes.insert(pChild->m_strPath);
    }
    ASSERT_FALSE(setPrototypes.empty());
    // Every instancer names prototypes under the scope, and its instances pick one of them.
    ASSERT_FALSE(vInstancers.empty());
    size_t uiInstances = 0;
    for (const SUsdaPrim* pInstancer : vInstancers)
    {
        SCOPED_TRACE(pInstancer->m_strPath);
        const SUsdaRelationship* pTargets = pInstancer->Relationship("prototypes");
        ASSERT_NE(pTargets, nullptr);
        ASSERT_FALSE(pTargets->m_vTargets.empty());
        for (const std::string& strTarget : pTargets->m_vTargets)
            EXPECT_EQ(setPrototypes.count(strTarget), 1u) << strTarget;
        const SUsdaValue* pProto = pInstancer->ValueAt("protoIndices", 0.0);
        ASSERT_NE(pProto, nullptr);
        for (double d : pProto->Numbers())
            EXPECT_LT(d, double(pTargets->m_vTargets.size()));
        uiInstances += pProto->Numbers().size();
    }
    // Six leaves on each branch of the stem.
    EXPECT_GE(uiInstances, 12u);
}
} // namespace
