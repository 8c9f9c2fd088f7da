// The USD writers on small collected scenes, read back by the tests' own parser of the USD text
// format: prim names and paths, primvars and their interpolations, counts that agree with the export
// objects, material bindings and shader networks, leaf prototypes and instancers, time samples of an
// animation, the game stage's levels of detail and game materials, and runs that fail or are
// cancelled.

#include "export/exporters/usd/UsdExporter.h"
#include "ExportTestSupport.h"
#include "export/ExportManager.h"
#include "export/ExportProgressDialog.h"
#include "export/context/ExportContext.h"
#include "export/context/UnwrapLayout.h"
#include "export/dialogs/ExportMeshDialogGame.h"
#include "generators/spine/StartNode.h"
#include "model/graph/SpinePoint.h"
#include "platform/GLContext.h"
#include "support/GeneratorTestKinds.h"
#include "support/ProgramRun.h"
#include "support/TestEnvironment.h"
#include "support/UsdaReader.h"
#include "widgets/NoWheelComboBox.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <QCheckBox>
#include <QDir>
#include <QTemporaryDir>
#include <QTimer>

#include <cmath>
#include <set>
#include <sstream>

namespace
{
// A box with the two-sided, textured material "Bark Dark" (colour, normal and gloss maps) and a
// mixed triangle and quad skin with the plain material Leaf; the mesh asset 7 "Oak  Leaf 2" has two
// levels of one triangle each.
struct SUsdScene
{
    SUsdScene()
    {
        const std::string strImage = textures.filePath("bark.tga").toStdString();
        EXPECT_TRUE(WriteTestImage(strImage, 8, 4, true));
        CAssets* pAssets = tree.model.GetAssets();
        pAssets->AddMaterial("Bark Dark", 1);
        CAssets::SMaterial* pBark = pAssets->GetMaterial(1);
        pBark->m_bTwoSided = true;
        for (int nMap : {0, 2, 3})
            pBark->m_aMaps[nMap].m_strTexFilename = strImage;
        pAssets->AddMaterial("Leaf", 2);
        pAssets->GetMaterial(2)->m_aMaps[0].m_vColor = EyeVec3(0.25f, 0.5f, 0.75f);
        pAssets->GetMaterial(2)->m_aMaps[1].m_vColor = EyeVec3(0.75f, 0.75f, 0.75f);
        pAssets->GetMaterial(2)->m_aMaps[3].m_vColor = EyeVec3(0.25f, 0.25f, 0.25f);
        pAssets->AddMesh("Oak  Leaf 2", 7);
        for (CAssets::SMesh& rMesh : pAssets->GetMeshes())
            if (rMesh.m_nID == 7)
            {
                rMesh.m_vLods.resize(2);
                for (SMeshData& rLevel : rMesh.m_vLods)
                {
                    rLevel.m_vVertices.resize(3);
                    rLevel.m_vVertices[1].m_vPosition = EyeVec3(1, 0, 0);
                    rLevel.m_vVertices[2].m_vPosition = EyeVec3(0, 1, 0);
                    rLevel.m_vVertices[2].m_vTexCoords = EyeVec2(0.5f, 1.0f);
                    rLevel.m_vIndices = {0, 1, 2};
                }
            }
        MakeBoxSkin(aSkins[0], EyeVec3(0, 0, 0), 1.0f);
        MakeTriangleSkin(aSkins[1], {{0, 0, 10}, {0, 0, 20}, {6, 0, 18}, {0, 0, 22.5f}, {1, 1, 1}, {2, 2, 2}},
                         {0, 1, 2, 3, 2, 1}, {0, 1, 4, 5});
    }
    // Collects the two skins (each at the levels of detail given) and exports to the path.
    bool Export(const SExportOptions& sOptions, const QString& strPath,
                const std::function<void(CExportContext&)>& fnBefore = nullptr, int nLods = 1)
    {
        pContext = std::make_unique<CExportContext>(&tree.model, sOptions);
        for (int nLod = 0; nLod < nLods; ++nLod)
        {
            pContext->m_sOptions.m_nCurrentLod = nLod;
            SExportBatch b = MakeBatch(&aSkins[0], 1);
            b.m_nLod = nLod;
            b.m_pNode = tree.pRoot;
            b.m_pGenerator = tree.pRootGenerator;
            b.m_pLodGeometry = &vSpine;
            pContext->AddBatch(b);
            SExportBatch c = MakeBatch(&aSkins[1], 2);
            c.m_nLod = nLod;
            pContext->AddBatch(c);
        }
        if (fnBefore)
            fnBefore(*pContext);
        pContext->CollectMaterials(nullptr);
        testing::internal::CaptureStdout();
        const bool bWritten = pContext->Export(strPath.toStdString());
        strOutput = testing::internal::GetCapturedStdout();
        return bWritten;
    }
    static SExportOptions ByMaterial()
    {
        SExportOptions o;
        o.m_eGrouping = 1;
        o.m_nGroupHierarchyLevel = 0;
        o.m_nConvertUnit = 2;
        return o;
    }
    QTemporaryDir textures;
    STestTree tree;
    CSkin aSkins[2];
    std::vector<SSpinePoint> vSpine = MakeSpine();
    std::unique_ptr<CExportContext> pContext;
    std::string strOutput;

    static std::vector<SSpinePoint> MakeSpine()
    {
        std::vector<SSpinePoint> v(3);
        for (size_t i = 0; i < v.size(); ++i)
        {
            v[i].m_vPosition = EyeVec3(0, 0, static_cast<float>(i));
            v[i].m_fRadius = 0.1f * static_cast<float>(i + 1);
        }
        return v;
    }
};

SUsdaLayer ReadStage(const QString& strPath)
{
    SUsdaLayer s;
    std::string strError;
    EXPECT_TRUE(ReadUsdaFile(strPath.toStdString(), s, strError)) << strError;
    return s;
}

// Every prim of the layer, depth first.
void ForEachPrim(const SUsdaPrim& rPrim, const std::function<void(const SUsdaPrim&)>& fn)
{
    for (const auto& p : rPrim.m_vChildren)
    {
        fn(*p);
        ForEachPrim(*p, fn);
    }
}

// Every relationship target and connection of the layer names a prim (and attribute) that exists.
void ExpectTargetsResolve(const SUsdaLayer& s)
{
    ForEachPrim(s.m_sRoot,
                [&s](const SUsdaPrim& p)
                {
                    for (const auto& [strName, rRel] : p.m_mapRelationships)
                        for (const std::string& strTarget : rRel.m_vTargets)
                            EXPECT_NE(s.Prim(strTarget), nullptr)
                                << p.m_strPath << "." << strName << " -> " << strTarget;
                    for (const auto& [strName, rAttribute] : p.m_mapAttributes)
                        for (const std::string& strTarget : rAttribute.m_vConnections)
                        {
                            const size_t uiDot = strTarget.find('.');
                            ASSERT_NE(uiDot, std::string::npos) << strTarget;
                            const SUsdaPrim* pTarget = s.Prim(strTarget.substr(0, uiDot));
                            ASSERT_NE(pTarget, nullptr)
                                << p.m_strPath << "." << strName << " -> " << strTarget;
                            EXPECT_NE(pTarget->Attribute(strTarget.substr(uiDot + 1)), nullptr) << strTarget;
                        }
                });
}

// Every index of an indexed primvar, at every time, names one of the primvar's values.
void ExpectPrimvarIndicesInRange(const SUsdaLayer& s)
{
    ForEachPrim(s.m_sRoot,
                [](const SUsdaPrim& p)
                {
                    const std::string strSuffix = ":indices";
                    for (const auto& [strName, rIndices] : p.m_mapAttributes)
                    {
                        if (strName.size() <= strSuffix.size() ||
                            strName.compare(strName.size() - strSuffix.size(), strSuffix.size(), strSuffix) !=
                                0)
                            continue;
                        const SUsdaAttribute* pValues =
                            p.Attribute(strName.substr(0, strName.size() - strSuffix.size()));
                        ASSERT_NE(pValues, nullptr) << p.m_strPath << "." << strName;
                        const double dCount = static_cast<double>(pValues->m_sDefault.Size());
                        std::vector<const SUsdaValue*> vTimes = {&rIndices.m_sDefault};
                        for (const auto& [dTime, rValue] : rIndices.m_mapSamples)
                            vTimes.push_back(&rValue);
                        for (const SUsdaValue* pTime : vTimes)
                            for (double d : pTime->Numbers())
                            {
                                EXPECT_GE(d, 0.0) << p.m_strPath << "." << strName;
                                EXPECT_LT(d, dCount) << p.m_strPath << "." << strName;
                            }
                    }
                });
}

size_t CountTimeSamples(const SUsdaLayer& s)
{
    size_t n = 0;
    ForEachPrim(s.m_sRoot,
                [&n](const SUsdaPrim& p)
                {
                    for (const auto& [strName, rAttribute] : p.m_mapAttributes)
                        n += rAttribute.m_mapSamples.size();
                });
    return n;
}

std::string InterpolationOf(const SUsdaPrim& p, const std::string& strPrimvar)
{
    const SUsdaAttribute* a = p.Attribute("primvars:" + strPrimvar);
    if (a == nullptr)
        return "(none)";
    auto it = a->m_mapMetadata.find("interpolation");
    return it == a->m_mapMetadata.end() ? "(unset)" : it->second.m_strText;
}

// The export objects by their prim path: names made valid prim names, a sibling's name taken
// already counted on ("_2", "_3" ...) in the order the objects come.
void CollectObjects(const SExportHierarchy& O, const std::string& strParent,
                    std::map<std::string, const SExportHierarchy*>& rmap)
{
    const std::string strBase = strParent + "/" + CTreeGeometryUSDExporter::ValidPrimName(O.m_strName);
    std::string strPath = strBase;
    for (int n = 2; rmap.count(strPath) != 0; ++n)
        strPath = strBase + "_" + std::to_string(n);
    rmap[strPath] = &O;
    for (const SExportHierarchy* pChild : O.m_vChildren)
        CollectObjects(*pChild, strPath, rmap);
}

// The meshes of the layer agree with the export objects: points, faces, corners, texture coordinates,
// and one subset per material holding that material's faces in turn.
void ExpectMeshesAgreeWithObjects(const SUsdaLayer& s, const CExportContext& rContext, bool bGame,
                                  size_t uiLeastMeshes = 2)
{
    std::map<std::string, const SExportHierarchy*> mapObjects;
    CollectObjects(rContext.m_sRoot, "", mapObjects);
    // Material prim names in ascending id, a name taken already counted on.
    std::map<int, std::string> mapMaterialNames;
    std::set<std::string> setMaterialNames;
    for (const auto& [nId, rMaterial] : rContext.m_mapMaterials)
    {
        const std::string strBase = CTreeGeometryUSDExporter::ValidPrimName(rMaterial.m_strName);
        std::string strName = strBase;
        for (int n = 2; !setMaterialNames.insert(strName).second; ++n)
            strName = strBase + "_" + std::to_string(n);
        mapMaterialNames[nId] = strName;
    }
    size_t uiMeshes = 0;
    for (const auto& [strPath, pObject] : mapObjects)
    {
        const SUsdaPrim* p = s.Prim(strPath);
        ASSERT_NE(p, nullptr) << strPath;
        const SExportHierarchy& O = *pObject;
        if (O.m_vVertices.empty())
        {
            EXPECT_EQ(p->m_strType, "Scope") << strPath;
            continue;
        }
        ++uiMeshes;
        EXPECT_EQ(p->m_strType, "Mesh") << strPath;
        const auto Values = [p](const std::string& strName) -> const SUsdaValue&
        {
            static const SUsdaValue s_sNone;
            const SUsdaAttribute* a = p->Attribute(strName);
            return a != nullptr && a->m_bHasDefault ? a->m_sDefault : s_sNone;
        };
        EXPECT_EQ(Values("points").Size(), O.m_vIndices.size()) << strPath;
        EXPECT_EQ(Values("primvars:blend_ao").Size(), O.m_vIndices.size()) << strPath;
        EXPECT_EQ(Values("primvars:st").Size(), O.m_vVertices.size()) << strPath;
        const std::vector<double> vCounts = Values("faceVertexCounts").Numbers();
        EXPECT_EQ(vCounts.size(), O.CountPolygons()) << strPath;
        size_t uiCorners = 0, uiQuads = 0;
        for (double d : vCounts)
        {
            EXPECT_TRUE(d == 3 || d == 4) << d;
            uiCorners += static_cast<size_t>(d);
            uiQuads += d == 4 ? 1 : 0;
        }
        EXPECT_EQ(uiQuads, static_cast<size_t>(O.m_nNumQuads)) << strPath;
        EXPECT_EQ(Values("faceVertexIndices").Size(), uiCorners) << strPath;
        EXPECT_EQ(Values("primvars:st:indices").Size(), uiCorners) << strPath;
        // Normals per corner, so that corners at one point keep the normals of their faces.
        EXPECT_EQ(Values("normals").Size(), uiCorners) << strPath;
        for (double d : Values("faceVertexIndices").Numbers())
            EXPECT_LT(d, static_cast<double>(O.m_vIndices.size()));
        EXPECT_EQ(p->Attribute("normals")->m_strType, "normal3f[]");
        EXPECT_EQ(p->Attribute("normals")->m_mapMetadata.at("interpolation").m_strText, "faceVarying");
        EXPECT_EQ(p->Attribute("primvars:color")->m_strType, bGame ? "color4f[]" : "color3f[]");
        EXPECT_EQ(Values("primvars:color").m_vItems.at(0).Size(), bGame ? 4u : 3u);
        int nFirst = 0;
        for (const auto& [nMaterial, vPolygons] : O.m_mapPolygons)
        {
            const std::string strName = mapMaterialNames.at(nMaterial);
            const SUsdaPrim* pSubset = p->Child(strName + "SG");
            ASSERT_NE(pSubset, nullptr) << strPath << " " << strName;
            EXPECT_EQ(pSubset->m_strType, "GeomSubset");
            EXPECT_EQ(pSubset->Attribute("familyName")->m_sDefault.m_strText, "materialBind");
            std::vector<double> vExpected;
            for (size_t k = 0; k < vPolygons.size(); ++k)
                vExpected.push_back(nFirst + static_cast<double>(k));
            EXPECT_EQ(pSubset->Attribute("indices")->m_sDefault.Numbers(), vExpected) << pSubset->m_strPath;
            nFirst += static_cast<int>(vPolygons.size());
            ASSERT_NE(pSubset->Relationship("material:binding"), nullptr);
            EXPECT_EQ(pSubset->Relationship("material:binding")->m_vTargets.at(0),
                      "/" + rContext.m_sRoot.m_strName + "/Materials/" + strName);
        }
    }
    EXPECT_GE(uiMeshes, uiLeastMeshes);
}

// The input names and value types of the shaders this program writes.
const std::map<std::string, std::map<std::string, std::string>>& ShaderInputs()
{
    static const std::map<std::string, std::map<std::string, std::string>> s_map = {
        {"UsdPreviewSurface",
         {{"diffuseColor", "color3f"},
          {"emissiveColor", "color3f"},
          {"useSpecularWorkflow", "int"},
          {"specularColor", "color3f"},
          {"metallic", "float"},
          {"roughness", "float"},
          {"clearcoat", "float"},
          {"clearcoatRoughness", "float"},
          {"opacity", "float"},
          {"opacityThreshold", "float"},
          {"ior", "float"},
          {"normal", "normal3f"},
          {"displacement", "float"},
          {"occlusion", "float"}}},
        {"UsdUVTexture",
         {{"file", "asset"},
          {"st", "float2"},
          {"wrapS", "token"},
          {"wrapT", "token"},
          {"fallback", "float4"},
          {"scale", "float4"},
          {"bias", "float4"},
          {"sourceColorSpace", "token"}}},
        {"UsdPrimvarReader_float2", {{"varname", "string"}, {"fallback", "float2"}}}};
    return s_map;
}

// Every shader is one of the three kinds and has only their inputs, with their types.
size_t ExpectShaderInputsKnown(const SUsdaLayer& s)
{
    size_t uiShaders = 0;
    ForEachPrim(s.m_sRoot,
                [&uiShaders](const SUsdaPrim& p)
                {
                    if (p.m_strType != "Shader")
                        return;
                    ++uiShaders;
                    const SUsdaAttribute* pId = p.Attribute("info:id");
                    ASSERT_NE(pId, nullptr) << p.m_strPath;
                    auto it = ShaderInputs().find(pId->m_sDefault.m_strText);
                    ASSERT_NE(it, ShaderInputs().end()) << pId->m_sDefault.m_strText;
                    for (const auto& [strName, rAttribute] : p.m_mapAttributes)
                    {
                        if (strName.rfind("inputs:", 0) != 0)
                            continue;
                        auto itInput = it->second.find(strName.substr(7));
                        ASSERT_NE(itInput, it->second.end()) << p.m_strPath << " " << strName;
                        EXPECT_EQ(rAttribute.m_strType, itInput->second) << p.m_strPath << " " << strName;
                    }
                });
    return uiShaders;
}
} // namespace

TEST(UsdExporter, RegistryKeysAndDescriptions)
{
    CTreeGeometryExporter* pMesh = FindExporter("tree.USD");
    CTreeGeometryExporter* pGame = FindGameExporter("tree.usd");
    ASSERT_NE(pMesh, nullptr);
    ASSERT_NE(pGame, nullptr);
    EXPECT_NE(pMesh, pGame);
    EXPECT_EQ(pMesh->GetDescription(), "  Universal Scene Description");
    EXPECT_EQ(pGame->GetDescription(), " Universal Scene Description");
    EXPECT_FALSE(pMesh->IsGame());
    EXPECT_TRUE(pGame->IsGame());
    EXPECT_EQ(pMesh->GetWindMode(), 4);
    EXPECT_EQ(pGame->GetWindMode(), 4);
    EXPECT_FALSE(pMesh->UsesEngineGrouping());
    EXPECT_FALSE(pGame->UsesEngineGrouping());
}

TEST(UsdExporter, FileAndPrimNames)
{
    const std::pair<const char*, const char*> aSiblings[] = {
        {"C:/out/oak.trees/oak.usd", "C:/out/oak.trees/oak.gxmat"},
        {"/out/oak.trees/oak", "/out/oak.trees/oak.gxmat"},
        {"oak.usd", "oak.gxmat"},
        {"a.b.usda", "a.b.gxmat"},
        {"C:\\a.b\\tree", "C:\\a.b\\tree.gxmat"}};
    for (const auto& [szPath, szExpected] : aSiblings)
        EXPECT_EQ(CTreeGeometryUSDExporter::SiblingFilePath(szPath, ".gxmat"), szExpected) << szPath;

    const std::pair<const char*, const char*> aPrimNames[] = {
        {"Bark Dark", "Bark_Dark"}, {"Leaves_2", "Leaves_2"}, {"2nd leaf", "_2nd_leaf"}, {"", "_"},
        {"a/b.c:d", "a_b_c_d"},     {"Caf\xc3\xa9", "Caf_"}};
    for (const auto& [szName, szExpected] : aPrimNames)
        EXPECT_EQ(CTreeGeometryUSDExporter::ValidPrimName(szName), szExpected) << szName;

    const std::pair<const char*, const char*> aMeshNames[] = {{"Oak  Leaf 2", "Oak_Leaf_2"},
                                                              {"Oak_ Leaf", "Oak_Leaf"},
                                                              {" Oak", "_Oak"},
                                                              {"Oak\tLeaf", "Oak_Leaf"}};
    for (const auto& [szName, szExpected] : aMeshNames)
        EXPECT_EQ(CTreeGeometryUSDExporter::MeshAssetName(szName), szExpected) << szName;
}

// Two materials whose names become the same prim name stay apart: the second is counted on, and every
// binding still finds its material.
TEST(UsdExporter, MaterialsWhoseNamesBecomeOnePrimNameStayApart)
{
    QTemporaryDir cFolder;
    SUsdScene s;
    s.tree.model.GetAssets()->GetMaterial(2)->m_strName = "Bark-Dark";
    ASSERT_TRUE(s.Export(SUsdScene::ByMaterial(), cFolder.filePath("m.usd"))) << s.strOutput;
    const SUsdaLayer u = ReadStage(cFolder.filePath("m.usd"));
    const SUsdaPrim* pMaterials = u.Prim("/m/Materials");
    ASSERT_NE(pMaterials, nullptr);
    std::vector<std::string> vNames = pMaterials->ChildNames();
    std::sort(vNames.begin(), vNames.end());
    EXPECT_EQ(vNames, (std::vector<std::string>{"Bark_Dark_2_Mat", "Bark_Dark_Mat"}));
    ExpectTargetsResolve(u);
    // The objects named after the two materials are siblings of one prim name too: the second is
    // counted on, and each prim holds its own object's geometry.
    std::vector<std::string> vObjects = u.Prim("/m")->ChildNames();
    std::sort(vObjects.begin(), vObjects.end());
    EXPECT_EQ(vObjects, (std::vector<std::string>{"Bark_Dark", "Bark_Dark_2", "Materials"}));
    ExpectMeshesAgreeWithObjects(u, *s.pContext, false);
    EXPECT_NE(u.Prim("/m/Bark_Dark")->Attribute("points")->m_sDefault.Size(),
              u.Prim("/m/Bark_Dark_2")->Attribute("points")->m_sDefault.Size());
}

// The hierarchy records through a whole export: generator names made prim-name words and counted on
// when taken, a portion below another one a level deeper, each face naming its portion's record.
TEST(UsdExporter, HierarchyRecordNamesAndLevels)
{
    QTemporaryDir cFolder;
    SUsdScene s;
    CGenerator* apGenerators[3];
    const char* const aszNames[3] = {"Leaves", "Leaves", "Big Leaf"};
    std::vector<std::unique_ptr<CTestStickNode>> vNodes;
    for (int i = 0; i < 3; ++i)
    {
        apGenerators[i] = s.tree.AddSticks(s.tree.pRootGenerator);
        apGenerators[i]->SetName(aszNames[i]);
        vNodes.push_back(std::make_unique<CTestStickNode>());
        vNodes.back()->SetGenerator(apGenerators[i]);
    }
    s.tree.model.GetAssets()->AddMaterial("Twig", 3);
    CSkin cSmall;
    MakeBoxSkin(cSmall, EyeVec3(5, 0, 0), 0.5f);
    SExportOptions o = SUsdScene::ByMaterial();
    o.m_bCacheAlembicExtraAttributes = true;
    ASSERT_TRUE(s.Export(o, cFolder.filePath("h.usd"),
                         [&](CExportContext& r)
                         {
                             r.m_vBatches.clear();
                             // "Leaves" (the box), the second "Leaves" below it (the leaf skin) and
                             // "Big Leaf" (a small box), each portion a material of its own.
                             CSkin* apSkins[3] = {&s.aSkins[0], &s.aSkins[1], &cSmall};
                             const int anMaterials[3] = {1, 2, 3};
                             for (int i = 0; i < 3; ++i)
                             {
                                 SExportBatch b = MakeBatch(apSkins[i], anMaterials[i]);
                                 b.m_pNode = vNodes[static_cast<size_t>(i)].get();
                                 b.m_pGenerator = apGenerators[i];
                                 if (i == 1)
                                     b.m_pHierarchyParent = vNodes[0].get();
                                 r.AddBatch(b);
                             }
                         }))
        << s.strOutput;
    const SUsdaLayer u = ReadStage(cFolder.filePath("h.usd"));
    struct SCase
    {
        const char* szMesh;
        const char* szRecord;
        double dLevel;
    };
    const SCase aCases[] = {
        {"/h/Bark_Dark", "Leaves", 1}, {"/h/Leaf", "Leaves/Leaves_2", 2}, {"/h/Twig", "Big_Leaf", 1}};
    for (const SCase& c : aCases)
    {
        const SUsdaPrim* p = u.Prim(c.szMesh);
        ASSERT_NE(p, nullptr) << c.szMesh << " among "
                              << ::testing::PrintToString(u.Prim("/h")->ChildNames());
        std::vector<std::string> vRecords = p->Attribute("primvars:hierarchy")->m_sDefault.Texts();
        std::vector<std::string> vSorted = vRecords;
        std::sort(vSorted.begin(), vSorted.end());
        EXPECT_EQ(vSorted, (std::vector<std::string>{"Big_Leaf", "Leaves", "Leaves/Leaves_2"}));
        const std::vector<double> vIndices = p->Attribute("primvars:hierarchy:indices")->m_sDefault.Numbers();
        const std::vector<double> vLevels = p->Attribute("primvars:hierarchy_level")->m_sDefault.Numbers();
        ASSERT_FALSE(vIndices.empty()) << c.szMesh;
        EXPECT_EQ(vLevels, std::vector<double>(vIndices.size(), c.dLevel)) << c.szMesh;
        for (double d : vIndices)
        {
            ASSERT_GE(d, 0.0) << c.szMesh;
            ASSERT_LT(d, static_cast<double>(vRecords.size())) << c.szMesh;
            EXPECT_EQ(vRecords[static_cast<size_t>(d)], c.szRecord) << c.szMesh;
        }
    }
}

// The hierarchy records are numbered in the order the export meets the portions, a parent before its
// children, whatever the order of the nodes in memory: the same model writes the same stage.
TEST(UsdExporter, HierarchyRecordsFollowTheOrderOfTheBatches)
{
    QTemporaryDir cFolder;
    SUsdScene s;
    // Nodes in memory in the order A, B, C; the batches come as C, A below C, B.
    CTestStickNode aNodes[3];
    const char* const aszNames[3] = {"A", "B", "C"};
    for (int i = 0; i < 3; ++i)
    {
        CGenerator* pGenerator = s.tree.AddSticks(s.tree.pRootGenerator);
        pGenerator->SetName(aszNames[i]);
        aNodes[i].SetGenerator(pGenerator);
    }
    SExportOptions o = SUsdScene::ByMaterial();
    o.m_bCacheAlembicExtraAttributes = true;
    ASSERT_TRUE(s.Export(o, cFolder.filePath("o.usd"),
                         [&](CExportContext& r)
                         {
                             r.m_vBatches.clear();
                             for (int i : {2, 0, 1})
                             {
                                 SExportBatch b = MakeBatch(&s.aSkins[0], 1);
                                 b.m_pNode = &aNodes[i];
                                 b.m_pGenerator = aNodes[i].m_pGenerator;
                                 if (i == 0)
                                     b.m_pHierarchyParent = &aNodes[2];
                                 r.AddBatch(b);
                             }
                         }))
        << s.strOutput;
    const SUsdaLayer u = ReadStage(cFolder.filePath("o.usd"));
    const SUsdaPrim* pMesh = u.Prim("/o/Bark_Dark");
    ASSERT_NE(pMesh, nullptr);
    EXPECT_EQ(pMesh->Attribute("primvars:hierarchy")->m_sDefault.Texts(),
              (std::vector<std::string>{"C", "C/A", "B"}));
    EXPECT_EQ(pMesh->Attribute("primvars:spine")->m_sDefault.Size(), 3u);
    EXPECT_EQ(pMesh->Attribute("primvars:anchor")->m_sDefault.Size(), 3u);
    // Each face still names its own portion: six faces each, the one below C at level 2.
    const std::vector<std::string> vPaths = pMesh->Attribute("primvars:hierarchy")->m_sDefault.Texts();
    const std::vector<double> vIndices = pMesh->Attribute("primvars:hierarchy:indices")->m_sDefault.Numbers();
    const std::vector<double> vLevels = pMesh->Attribute("primvars:hierarchy_level")->m_sDefault.Numbers();
    ASSERT_EQ(vIndices.size(), 18u);
    ASSERT_EQ(vLevels.size(), 18u);
    std::map<std::string, int> mapFaces;
    for (size_t i = 0; i < vIndices.size(); ++i)
    {
        ASSERT_LT(vIndices[i], 3.0);
        const std::string& strPath = vPaths.at(static_cast<size_t>(vIndices[i]));
        ++mapFaces[strPath];
        EXPECT_EQ(vLevels[i], strPath == "C/A" ? 2.0 : 1.0) << "face " << i;
    }
    EXPECT_EQ(mapFaces, (std::map<std::string, int>{{"B", 6}, {"C", 6}, {"C/A", 6}}));
}

// A generator's copy is named with a number ("Leaves 2"), which is also how the second portion of the
// first generator is counted on: every portion keeps a path of its own, in any order of the names.
TEST(UsdExporter, HierarchyPathsOfCountedNamesStayApart)
{
    struct SCase
    {
        std::vector<const char*> vGenerators;
        std::vector<std::string> vPaths;
    };
    const SCase aCases[] = {{{"Leaves", "Leaves", "Leaves 2"}, {"Leaves", "Leaves_2", "Leaves_2_2"}},
                            {{"Leaves 2", "Leaves", "Leaves"}, {"Leaves_2", "Leaves", "Leaves_3"}},
                            {{"Leaves", "Leaves_2", "Leaves"}, {"Leaves", "Leaves_2", "Leaves_3"}}};
    for (const SCase& c : aCases)
    {
        QTemporaryDir cFolder;
        SUsdScene s;
        std::vector<std::unique_ptr<CTestStickNode>> vNodes;
        std::map<std::string, CGenerator*> mapGenerators;
        for (const char* szName : c.vGenerators)
        {
            CGenerator*& rpGenerator = mapGenerators[szName];
            if (rpGenerator == nullptr)
            {
                rpGenerator = s.tree.AddSticks(s.tree.pRootGenerator);
                rpGenerator->SetName(szName);
            }
            vNodes.push_back(std::make_unique<CTestStickNode>());
            vNodes.back()->SetGenerator(rpGenerator);
        }
        SExportOptions o = SUsdScene::ByMaterial();
        o.m_bCacheAlembicExtraAttributes = true;
        ASSERT_TRUE(s.Export(o, cFolder.filePath("n.usd"),
                             [&](CExportContext& r)
                             {
                                 r.m_vBatches.clear();
                                 for (const auto& pNode : vNodes)
                                 {
                                     SExportBatch b = MakeBatch(&s.aSkins[0], 1);
                                     b.m_pNode = pNode.get();
                                     b.m_pGenerator = pNode->m_pGenerator;
                                     r.AddBatch(b);
                                 }
                             }))
            << s.strOutput;
        const SUsdaLayer u = ReadStage(cFolder.filePath("n.usd"));
        const SUsdaPrim* pMesh = u.Prim("/n/Bark_Dark");
        ASSERT_NE(pMesh, nullptr);
        EXPECT_EQ(pMesh->Attribute("primvars:hierarchy")->m_sDefault.Texts(), c.vPaths)
            << ::testing::PrintToString(c.vGenerators);
    }
}

TEST(UsdExporter, LeafOrientationsAsHalfPrecisionQuaternions)
{
    const float afIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    // Y and Z swapped (a reflection) and scaled by 2: the rotation that remains of it.
    const float afSwapScaled[9] = {2, 0, 0, 0, 0, 2, 0, 2, 0};
    const float h = CTreeGeometryUSDExporter::RoundToHalf(0.70710678f);
    struct SCase
    {
        EyeVec3 vAxis;
        float fDegrees;
        const float* pTransform;
        float aq[4];
    };
    const SCase aCases[] = {
        {EyeVec3(0, 0, 1), 90.0f, afIdentity, {h, 0, 0, h}},
        {EyeVec3(0, 0, 1), 0.0f, afIdentity, {1, 0, 0, 0}},
        {EyeVec3(1, 0, 0), 180.0f, afIdentity, {0, 1, 0, 0}},
        {EyeVec3(0, 1, 0), -90.0f, afIdentity, {h, 0, -h, 0}},
        {EyeVec3(0, 0, 0), 0.0f, afSwapScaled, {h, h, 0, 0}},
    };
    for (const SCase& c : aCases)
    {
        float aq[4];
        CTreeGeometryUSDExporter::LeafOrientation(c.vAxis, c.fDegrees, c.pTransform, aq);
        // A quaternion and its negation are the same rotation.
        const float fSign =
            aq[0] * c.aq[0] + aq[1] * c.aq[1] + aq[2] * c.aq[2] + aq[3] * c.aq[3] < 0 ? -1.0f : 1.0f;
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(fSign * aq[k], c.aq[k], 1e-3f) << c.fDegrees << " " << k;
    }
    EXPECT_EQ(h, 0.70703125f);
    const std::pair<float, float> aHalves[] = {
        {1.0f, 1.0f},   {0.1f, 0.0999755859375f},   {65504.0f, 65504.0f}, {1e6f, 65504.0f},
        {-2.5f, -2.5f}, {1e-7f, 1.1920928955e-07f}, {1.00048828f, 1.0f},  {0.0f, 0.0f}};
    for (const auto& [f, fHalf] : aHalves)
        EXPECT_FLOAT_EQ(CTreeGeometryUSDExporter::RoundToHalf(f), fHalf) << f;
}

TEST(UsdExporter, MeshStagePrimsAndPrimvarsAgreeWithTheObjects)
{
    QTemporaryDir cFolder;
    SUsdScene s;
    SExportOptions o = SUsdScene::ByMaterial();
    o.m_bCacheAlembicExtraAttributes = true;
    o.m_bIncludeBranchSpines = true;
    o.m_fTransformScale = 2.0f;
    o.m_bTransformSwapYZ = true;
    ASSERT_TRUE(s.Export(o, cFolder.filePath("x.usd"))) << s.strOutput;
    EXPECT_TRUE(QFileInfo::exists(cFolder.filePath("x.gxmat")));
    const SUsdaLayer u = ReadStage(cFolder.filePath("x.usd"));
    EXPECT_EQ(u.m_mapMetadata.at("upAxis").m_strText, "Y");
    EXPECT_DOUBLE_EQ(u.m_mapMetadata.at("metersPerUnit").m_dNumber, 1.0);
    EXPECT_EQ(u.m_mapMetadata.count("timeCodesPerSecond"), 0u);
    EXPECT_EQ(u.m_mapMetadata.count("framesPerSecond"), 0u);
    EXPECT_EQ(CountTimeSamples(u), 0u);

    // Names and paths: the root after the file, materials and subsets after the material names made
    // valid prim names.
    const std::pair<const char*, const char*> aPrims[] = {
        {"/x", "Scope"},
        {"/x/Materials", "Scope"},
        {"/x/Materials/Bark_Dark_Mat", "Material"},
        {"/x/Materials/Bark_Dark_Mat/stReader", "Shader"},
        {"/x/Materials/Bark_Dark_Mat/Bark_Dark_MatShader", "Shader"},
        {"/x/Materials/Bark_Dark_Mat/diffuseColorTexture", "Shader"},
        {"/x/Materials/Bark_Dark_Mat/normalTexture", "Shader"},
        {"/x/Materials/Bark_Dark_Mat/roughnessTexture", "Shader"},
        {"/x/Materials/Leaf_Mat/Leaf_MatShader", "Shader"},
        {"/x/Bark_Dark", "Mesh"},
        {"/x/Bark_Dark/Bark_Dark_MatSG", "GeomSubset"},
        {"/x/Leaf/Leaf_MatSG", "GeomSubset"}};
    for (const auto& [szPath, szType] : aPrims)
    {
        const SUsdaPrim* p = u.Prim(szPath);
        ASSERT_NE(p, nullptr) << szPath;
        EXPECT_EQ(p->m_strType, szType) << szPath;
    }
    EXPECT_EQ(u.Prim("/x/Materials/Leaf_Mat/opacityTexture"), nullptr);
    ExpectMeshesAgreeWithObjects(u, *s.pContext, false);
    ExpectTargetsResolve(u);
    ExpectPrimvarIndicesInRange(u);

    // Primvars and their interpolations.
    const SUsdaPrim& rBark = *u.Prim("/x/Bark_Dark");
    const std::pair<const char*, const char*> aInterpolations[] = {
        {"st", "faceVarying"},    {"blend_ao", "vertex"},   {"color", "vertex"},
        {"geom_type", "uniform"}, {"hierarchy", "uniform"}, {"hierarchy_level", "uniform"},
        {"anchor", "uniform"},    {"spine", "uniform"}};
    for (const auto& [szPrimvar, szInterpolation] : aInterpolations)
        EXPECT_EQ(InterpolationOf(rBark, szPrimvar), szInterpolation) << szPrimvar;
    EXPECT_EQ(
        rBark.Attribute("primvars:geom_type")->m_sDefault.Texts(),
        (std::vector<std::string>{"Branch", "SubDBranch", "Cap", "Frond", "Leaf", "FacingLeaf", "Mesh"}));
    // The box belongs to the root generator's portion: record 0 of level 1. The leaf skin has no record:
    // its faces name the one entry of the portions without one, which has an empty path, the identity
    // anchor and no spine, so that every index names an entry of every prim's arrays.
    EXPECT_EQ(rBark.Attribute("primvars:anchor")->m_strType, "matrix4d[]");
    const std::vector<double> vLevels = rBark.Attribute("primvars:hierarchy_level")->m_sDefault.Numbers();
    EXPECT_EQ(vLevels, std::vector<double>(6, 1.0));
    EXPECT_EQ(rBark.Attribute("primvars:hierarchy:indices")->m_sDefault.Numbers(),
              std::vector<double>(6, 0.0));
    const SUsdaPrim& rLeaf = *u.Prim("/x/Leaf");
    const size_t uiLeafFaces = rLeaf.Attribute("faceVertexCounts")->m_sDefault.Size();
    ASSERT_GT(uiLeafFaces, 0u);
    EXPECT_EQ(rLeaf.Attribute("primvars:hierarchy:indices")->m_sDefault.Numbers(),
              std::vector<double>(uiLeafFaces, 1.0));
    EXPECT_EQ(rLeaf.Attribute("primvars:hierarchy_level")->m_sDefault.Numbers(),
              std::vector<double>(uiLeafFaces, -1.0));
    for (const SUsdaPrim* p : {&rBark, &rLeaf})
    {
        const std::vector<std::string> vPaths = p->Attribute("primvars:hierarchy")->m_sDefault.Texts();
        ASSERT_EQ(vPaths.size(), 2u);
        EXPECT_NE(vPaths[0], "");
        EXPECT_EQ(vPaths[1], "");
        const std::vector<std::string> vSpines = p->Attribute("primvars:spine")->m_sDefault.Texts();
        ASSERT_EQ(vSpines.size(), 2u);
        EXPECT_EQ(vSpines[1], "");
        const std::vector<double> vAnchors = p->Attribute("primvars:anchor")->m_sDefault.Numbers();
        ASSERT_EQ(vAnchors.size(), 32u);
        EXPECT_EQ(std::vector<double>(vAnchors.begin() + 16, vAnchors.end()),
                  (std::vector<double>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));
    }
}

TEST(UsdExporter, SpineCurvesOfTheHierarchyGrouping)
{
    QTemporaryDir cFolder;
    SUsdScene s;
    SExportOptions o = SUsdScene::ByMaterial();
    o.m_eGrouping = 0;
    o.m_bIncludeBranchSpines = true;
    o.m_bCacheAlembicExtraAttributes = true;
    o.m_fTransformScale = 2.0f;
    ASSERT_TRUE(s.Export(o, cFolder.filePath("c.usd"))) << s.strOutput;
    const SUsdaLayer u = ReadStage(cFolder.filePath("c.usd"));
    std::vector<const SUsdaPrim*> vCurves;
    ForEachPrim(u.m_sRoot,
                [&vCurves](const SUsdaPrim& p)
                {
                    if (p.m_strType == "BasisCurves")
                        vCurves.push_back(&p);
                });
    ASSERT_EQ(vCurves.size(), 1u);
    const SUsdaPrim& rSpine = *vCurves[0];
    EXPECT_EQ(rSpine.m_strName.substr(rSpine.m_strName.size() - 6), "_Spine");
    // Spine samples of radius 0.1, 0.2 and 0.3, widths scaled as the export is.
    const double dScale = s.pContext->m_sOptions.m_fTransformScale;
    const std::vector<double> vWidths = rSpine.Attribute("widths")->m_sDefault.Numbers();
    ASSERT_EQ(vWidths.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_NEAR(vWidths[i], 0.1 * static_cast<double>(i + 1) * dScale, 1e-6);
    EXPECT_EQ(rSpine.Attribute("type")->m_sDefault.m_strText, "linear");
    EXPECT_EQ(rSpine.Attribute("curveVertexCounts")->m_sDefault.Numbers(), std::vector<double>{3});
    EXPECT_EQ(rSpine.Attribute("points")->m_sDefault.Size(), 3u);
    EXPECT_EQ(InterpolationOf(rSpine, "hierarchy"), "constant");
    EXPECT_EQ(rSpine.Attribute("primvars:hierarchy:indices")->m_sDefault.Numbers(), std::vector<double>{0});
    EXPECT_EQ(rSpine.Attribute("primvars:hierarchy_level")->m_sDefault.Numbers(), std::vector<double>{1});
}

// With the generator hierarchy the root, an object without faces (a leaf object that holds only
// references) and, without geometry, every object is a Scope, which moves nothing: what lies in or
// below it must still land where the tree has it. A trunk box at (1, 0, -3) comes first; then a limb
// box at (5, 0, 0) with its spine, and below the limb a leaf object holding one reference at (6, 1, 0).
TEST(UsdExporter, ContentsOfScopesLandWhereTheTreeHasThem)
{
    for (const bool bGeometry : {true, false})
    {
        SCOPED_TRACE(bGeometry ? "with geometry" : "spines and references only");
        QTemporaryDir cFolder;
        SUsdScene s;
        CGenerator* pTrunk = s.tree.AddSticks(s.tree.pRootGenerator);
        pTrunk->SetName("Trunk");
        CGenerator* pLimbs = s.tree.AddSticks(s.tree.pRootGenerator);
        pLimbs->SetName("Limbs");
        CGenerator* pLeaves = s.tree.AddSticks(pLimbs);
        pLeaves->SetName("Leaves");
        CTestStickNode cTrunk, cLimb, cLeaves;
        cTrunk.SetGenerator(pTrunk);
        cLimb.SetGenerator(pLimbs);
        cLeaves.SetGenerator(pLeaves);
        CSkin cTrunkBox, cLimbBox;
        MakeBoxSkin(cTrunkBox, EyeVec3(1, 0, -3), 0.5f);
        MakeBoxSkin(cLimbBox, EyeVec3(5, 0, 0), 1.0f);
        std::vector<SSpinePoint> vSpine(2);
        vSpine[0].m_vPosition = EyeVec3(5, 0, 0);
        vSpine[1].m_vPosition = EyeVec3(5, 0, 2);
        SExportOptions o = SUsdScene::ByMaterial();
        o.m_eGrouping = 0;
        o.m_nGroupHierarchyLevel = 4;
        o.m_bInclude3dGeometry = bGeometry;
        o.m_bIncludeBranchSpines = true;
        o.m_bIncludeLeafReferences = true;
        ASSERT_TRUE(s.Export(o, cFolder.filePath("w.usd"),
                             [&](CExportContext& r)
                             {
                                 r.m_vBatches.clear();
                                 SExportBatch t = MakeBatch(&cTrunkBox, 1);
                                 t.m_pNode = &cTrunk;
                                 t.m_pGenerator = pTrunk;
                                 r.AddBatch(t);
                                 SExportBatch b = MakeBatch(&cLimbBox, 1);
                                 b.m_pNode = &cLimb;
                                 b.m_pGenerator = pLimbs;
                                 b.m_pLodGeometry = &vSpine;
                                 r.AddBatch(b);
                                 SExportBatch l = MakeBatch(&s.aSkins[1], 2, eExportLeaves);
                                 l.m_pNode = &cLeaves;
                                 l.m_pGenerator = pLeaves;
                                 l.m_pHierarchyParent = &cLimb;
                                 l.m_nMeshId = 7;
                                 l.m_vLeafPosition = EyeVec3(6, 1, 0);
                                 l.m_vLeafRotationAxis = EyeVec3(0, 0, 1);
                                 l.m_fScale = 1.0f;
                                 r.AddBatch(l);
                             }))
            << s.strOutput;
        const SUsdaLayer u = ReadStage(cFolder.filePath("w.usd"));
        const CExportContext& rContext = *s.pContext;
        // The points of an array at the prim, moved by the transforms above them.
        const auto World = [&u](const std::string& strPrim, const std::string& strArray)
        {
            std::vector<double> v;
            const SUsdaPrim* p = u.Prim(strPrim);
            EXPECT_NE(p, nullptr) << strPrim;
            if (p == nullptr || p->Attribute(strArray) == nullptr)
                return v;
            v = p->Attribute(strArray)->m_sDefault.Numbers();
            const std::vector<double> vOffset = u.Translation(strPrim);
            for (size_t i = 0; i < v.size(); ++i)
                v[i] += vOffset[i % 3];
            return v;
        };
        const auto Expect = [&rContext](const std::vector<double>& vWorld, const std::vector<EyeVec3>& vTree,
                                        const std::string& strWhat)
        {
            ASSERT_EQ(vWorld.size(), 3 * vTree.size()) << strWhat;
            for (size_t i = 0; i < vTree.size(); ++i)
            {
                const EyeVec3 e = rContext.TransformPosition(vTree[i]);
                const float af[3] = {e.x, e.y, e.z};
                for (size_t k = 0; k < 3; ++k)
                    EXPECT_NEAR(vWorld[3 * i + k], af[k], 1e-5) << strWhat << " point " << i;
            }
        };
        // A box's points span its centre -+ its half size on every axis.
        const auto ExpectBox = [&](const std::string& strPrim, const EyeVec3& vCentre, float fHalf)
        {
            const std::vector<double> v = World(strPrim, "points");
            ASSERT_FALSE(v.empty()) << strPrim;
            double adLow[3] = {1e9, 1e9, 1e9}, adHigh[3] = {-1e9, -1e9, -1e9};
            for (size_t i = 0; i < v.size(); ++i)
            {
                adLow[i % 3] = std::min(adLow[i % 3], v[i]);
                adHigh[i % 3] = std::max(adHigh[i % 3], v[i]);
            }
            const EyeVec3 a = rContext.TransformPosition(vCentre - EyeVec3(fHalf, fHalf, fHalf));
            const EyeVec3 b = rContext.TransformPosition(vCentre + EyeVec3(fHalf, fHalf, fHalf));
            const float afLow[3] = {std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)};
            const float afHigh[3] = {std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)};
            for (size_t k = 0; k < 3; ++k)
            {
                EXPECT_NEAR(adLow[k], afLow[k], 1e-5) << strPrim << " axis " << k;
                EXPECT_NEAR(adHigh[k], afHigh[k], 1e-5) << strPrim << " axis " << k;
            }
        };
        EXPECT_EQ(u.Prim("/w/Limbs")->m_strType, bGeometry ? "Mesh" : "Scope");
        EXPECT_EQ(u.Prim("/w/Limbs/Leaves")->m_strType, "Scope");
        Expect(World("/w/Limbs_Spine", "points"), {vSpine[0].m_vPosition, vSpine[1].m_vPosition}, "spine");
        Expect(World("/w/Limbs/Leaves/LeafReferences", "positions"), {EyeVec3(6, 1, 0)}, "leaf reference");
        if (bGeometry)
        {
            ExpectBox("/w/Trunk", EyeVec3(1, 0, -3), 0.5f);
            ExpectBox("/w/Limbs", EyeVec3(5, 0, 0), 1.0f);
        }
    }
}

TEST(UsdExporter, MaterialNetworksUsePreviewSurfaceInputs)
{
    QTemporaryDir cFolder;
    SUsdScene s;
    ASSERT_TRUE(s.Export(SUsdScene::ByMaterial(), cFolder.filePath("m.usd"))) << s.strOutput;
    const SUsdaLayer u = ReadStage(cFolder.filePath("m.usd"));
    EXPECT_EQ(ExpectShaderInputsKnown(u), 7u);
    ExpectTargetsResolve(u);
    const std::string M = "/m/Materials/";
    const SUsdaPrim& rBark = *u.Prim(M + "Bark_Dark_Mat/Bark_Dark_MatShader");
    EXPECT_EQ(rBark.Attribute("inputs:opacityThreshold")->m_sDefault.m_dNumber, 0.1);
    EXPECT_EQ(rBark.Attribute("inputs:useSpecularWorkflow")->m_sDefault.m_dNumber, 0.0);
    EXPECT_EQ(u.Prim(M + "Leaf_Mat/Leaf_MatShader")->Attribute("inputs:opacityThreshold"), nullptr);
    // Without a normal map the surface keeps its own normal.
    EXPECT_EQ(u.Prim(M + "Leaf_Mat/Leaf_MatShader")->Attribute("inputs:normal"), nullptr);
    // Textured maps are connected; the plain ones hold their colour or value.
    struct SInput
    {
        const char* szShader;
        const char* szInput;
        const char* szConnection;
        std::vector<double> vValue;
    };
    const SInput aInputs[] = {
        {"Bark_Dark_Mat/Bark_Dark_MatShader",
         "diffuseColor",
         "Bark_Dark_Mat/diffuseColorTexture.outputs:rgb",
         {}},
        {"Bark_Dark_Mat/Bark_Dark_MatShader", "normal", "Bark_Dark_Mat/normalTexture.outputs:rgb", {}},
        {"Bark_Dark_Mat/Bark_Dark_MatShader", "roughness", "Bark_Dark_Mat/roughnessTexture.outputs:r", {}},
        {"Leaf_Mat/Leaf_MatShader", "diffuseColor", nullptr, {0.25, 0.5, 0.75}},
        {"Leaf_Mat/Leaf_MatShader", "opacity", nullptr, {0.75}},
        // A gloss value of 0.25 is roughness 0.75, as a gloss map would give.
        {"Leaf_Mat/Leaf_MatShader", "roughness", nullptr, {0.75}},
    };
    for (const SInput& c : aInputs)
    {
        const SUsdaAttribute* a = u.Prim(M + c.szShader)->Attribute(std::string("inputs:") + c.szInput);
        ASSERT_NE(a, nullptr) << c.szInput;
        if (c.szConnection != nullptr)
        {
            EXPECT_EQ(a->m_vConnections, std::vector<std::string>{M + c.szConnection}) << c.szInput;
        }
        else
        {
            EXPECT_EQ(a->m_sDefault.Numbers(), c.vValue) << c.szInput;
        }
    }
    // Gloss becomes roughness = 1 - gloss; normals are remapped to -1 .. 1; each texture reads "st".
    const SUsdaPrim& rGloss = *u.Prim(M + "Bark_Dark_Mat/roughnessTexture");
    EXPECT_EQ(rGloss.Attribute("inputs:scale")->m_sDefault.Numbers(), (std::vector<double>{-1, -1, -1, 1}));
    EXPECT_EQ(rGloss.Attribute("inputs:bias")->m_sDefault.Numbers(), (std::vector<double>{1, 1, 1, 0}));
    const SUsdaPrim& rNormal = *u.Prim(M + "Bark_Dark_Mat/normalTexture");
    EXPECT_EQ(rNormal.Attribute("inputs:scale")->m_sDefault.Numbers(), (std::vector<double>{2, 2, 2, 1}));
    EXPECT_EQ(rNormal.Attribute("inputs:bias")->m_sDefault.Numbers(), (std::vector<double>{-1, -1, -1, 0}));
    EXPECT_EQ(rNormal.Attribute("inputs:st")->m_vConnections,
              std::vector<std::string>{M + "Bark_Dark_Mat/stReader.outputs:result"});
    EXPECT_EQ(u.Prim(M + "Bark_Dark_Mat/stReader")->Attribute("inputs:varname")->m_sDefault.m_strText, "st");
    EXPECT_FALSE(u.Prim(M + "Bark_Dark_Mat/diffuseColorTexture")
                     ->Attribute("inputs:file")
                     ->m_sDefault.m_strText.empty());
    EXPECT_EQ(u.Prim(M + "Bark_Dark_Mat")->Attribute("outputs:surface")->m_vConnections,
              std::vector<std::string>{M + "Bark_Dark_Mat/Bark_Dark_MatShader.outputs:surface"});
}

TEST(UsdExporter, AnimationFramesAreTimeSamplesUpToTheLastFrame)
{
    QTemporaryDir cFolder;
    SUsdScene s;
    SExportOptions o = SUsdScene::ByMaterial();
    o.m_bAnimationWind = true;
    o.m_fAnimationFPS = 10.0f;
    o.m_fAnimationLength = 1.0f;
    o.m_bAnimationVelocities = true;
    ASSERT_TRUE(s.Export(o, cFolder.filePath("a.usd"))) << s.strOutput;
    const SUsdaLayer u = ReadStage(cFolder.filePath("a.usd"));
    EXPECT_EQ(u.m_mapMetadata.at("timeCodesPerSecond").m_dNumber, 10.0);
    ASSERT_EQ(u.m_mapMetadata.count("framesPerSecond"), 1u);
    EXPECT_EQ(u.m_mapMetadata.at("framesPerSecond").m_dNumber, 10.0);
    EXPECT_EQ(u.m_mapMetadata.at("startTimeCode").m_dNumber, 0.0);
    // Ten frames of a second at 10 frames per second: samples at time codes 0 to 9, whatever the
    // rounding of the frame steps, and the range the length times the rate.
    EXPECT_EQ(u.m_mapMetadata.at("endTimeCode").m_dNumber, 10.0);
    const SUsdaPrim& rBark = *u.Prim("/a/Bark_Dark");
    std::vector<double> vTimes;
    for (const auto& [dTime, rValue] : rBark.Attribute("points")->m_mapSamples)
    {
        vTimes.push_back(dTime);
        EXPECT_EQ(rValue.Size(), 8u);
    }
    std::vector<double> vExpected;
    for (int i = 0; i < 10; ++i)
        vExpected.push_back(i);
    EXPECT_EQ(vTimes, vExpected);
    EXPECT_EQ(rBark.Attribute("velocities")->m_mapSamples.size(), vExpected.size());
    // Wind moves points only: the topology and normals are written once, without time.
    for (const char* szName : {"faceVertexCounts", "faceVertexIndices", "normals", "primvars:st"})
    {
        EXPECT_TRUE(rBark.Attribute(szName)->m_mapSamples.empty()) << szName;
        EXPECT_TRUE(rBark.Attribute(szName)->m_bHasDefault) << szName;
    }
}

TEST(UsdExporter, LeafReferencesInstanceHiddenPrototypes)
{
    QTemporaryDir cFolder;
    SUsdScene s;
    SExportOptions o = SUsdScene::ByMaterial();
    o.m_bIncludeLeafReferences = true;
    o.m_fTransformScale = 2.0f;
    struct SLeaf
    {
        int nMesh;
        int nLod;
        EyeVec3 vPosition;
    };
    const SLeaf aLeaves[] = {{7, 0, {1, 2, 3}}, {7, 1, {4, 5, 6}}, {7, 0, {-1, 0, 0}}, {99, 0, {9, 9, 9}}};
    ASSERT_TRUE(s.Export(o, cFolder.filePath("l.usd"),
                         [&](CExportContext& r)
                         {
                             for (const SLeaf& l : aLeaves)
                             {
                                 SExportBatch b = MakeBatch(&s.aSkins[1], 2, eExportLeaves);
                                 b.m_nMeshId = l.nMesh;
                                 b.m_nMeshLod = l.nLod;
                                 b.m_vLeafPosition = l.vPosition;
                                 b.m_vLeafRotationAxis = EyeVec3(0, 0, 1);
                                 b.m_fLeafRotationAngle = 90.0f;
                                 b.m_fScale = 0.5f;
                                 r.AddBatch(b);
                             }
                         }))
        << s.strOutput;
    // The batch of the missing asset is named in a warning and left out.
    EXPECT_NE(s.strOutput.find("The mesh asset 99 (level 0) of a leaf batch is missing"), std::string::npos)
        << s.strOutput;
    const SUsdaLayer u = ReadStage(cFolder.filePath("l.usd"));
    ExpectTargetsResolve(u);
    const SUsdaPrim* pFolder = u.Prim("/l/LeafMeshes");
    ASSERT_NE(pFolder, nullptr);
    // Prototypes defined (readers leave what an "over" holds out of their traversal), hidden; the
    // folder itself is no instance.
    EXPECT_EQ(pFolder->m_strSpecifier, "def");
    ASSERT_EQ(pFolder->m_mapMetadata.count("hidden"), 1u);
    EXPECT_EQ(pFolder->m_mapMetadata.at("hidden").m_strText, "true");
    EXPECT_EQ(pFolder->m_mapMetadata.count("instanceable"), 0u);
    EXPECT_EQ(pFolder->ChildNames(),
              (std::vector<std::string>{"Leaf_Mat_Oak_Leaf_2_lod0", "Leaf_Mat_Oak_Leaf_2_lod1"}));
    for (const auto& p : pFolder->m_vChildren)
    {
        EXPECT_EQ(p->m_strType, "Mesh");
        EXPECT_EQ(p->m_strSpecifier, "def");
        ASSERT_NE(p->Attribute("subdivisionScheme"), nullptr);
        EXPECT_EQ(p->Attribute("subdivisionScheme")->m_sDefault.m_strText, "none");
        EXPECT_EQ(p->m_mapMetadata.at("instanceable").m_strText, "true");
        EXPECT_EQ(p->Attribute("points")->m_sDefault.Size(), 3u);
        EXPECT_EQ(p->Attribute("faceVertexIndices")->m_sDefault.Numbers(), (std::vector<double>{0, 1, 2}));
        EXPECT_EQ(InterpolationOf(*p, "st"), "vertex");
        ASSERT_NE(p->Child("Leaf_MatSG"), nullptr);
        EXPECT_EQ(p->Child("Leaf_MatSG")->Relationship("material:binding")->m_vTargets.at(0),
                  "/l/Materials/Leaf_Mat");
    }
    // One instancer on the object that holds the references.
    const SUsdaPrim* pInstancer = nullptr;
    ForEachPrim(u.m_sRoot,
                [&pInstancer](const SUsdaPrim& p)
                {
                    if (p.m_strType == "PointInstancer")
                    {
                        EXPECT_EQ(pInstancer, nullptr);
                        pInstancer = &p;
                    }
                });
    ASSERT_NE(pInstancer, nullptr);
    EXPECT_EQ(pInstancer->m_strName, "LeafReferences");
    EXPECT_EQ(pInstancer->Relationship("prototypes")->m_vTargets,
              (std::vector<std::string>{"/l/LeafMeshes/Leaf_Mat_Oak_Leaf_2_lod0",
                                        "/l/LeafMeshes/Leaf_Mat_Oak_Leaf_2_lod1"}));
    EXPECT_EQ(pInstancer->Attribute("protoIndices")->m_sDefault.Numbers(), (std::vector<double>{0, 1, 0}));
    // Leaf scale 0.5 times the export's scale.
    for (double d : pInstancer->Attribute("scales")->m_sDefault.Numbers())
        EXPECT_NEAR(d, 0.5 * s.pContext->m_sOptions.m_fTransformScale, 1e-6);
    EXPECT_EQ(pInstancer->Attribute("orientations")->m_strType, "quath[]");
    const std::vector<double> vq = pInstancer->Attribute("orientations")->m_sDefault.Numbers();
    ASSERT_EQ(vq.size(), 12u);
    EXPECT_NEAR(vq[0], 0.70703125, 1e-9);
    EXPECT_NEAR(vq[3], 0.70703125, 1e-9);
    EXPECT_EQ(pInstancer->Attribute("positions")->m_sDefault.Size(), 3u);
}

// Card leaves (no mesh asset) stay in their object's mesh; only leaves of mesh assets are instanced.
TEST(UsdExporter, CardLeavesStayInTheMeshBesideTheInstancedLeaves)
{
    QTemporaryDir cFolder;
    SUsdScene s;
    SExportOptions o = SUsdScene::ByMaterial();
    o.m_eGrouping = 2;
    o.m_bIncludeLeafReferences = true;
    CSkin cCard;
    MakeTriangleSkin(cCard, {{0, 0, 5}, {1, 0, 5}, {0, 1, 5}}, {0, 1, 2});
    ASSERT_TRUE(s.Export(o, cFolder.filePath("c.usd"),
                         [&](CExportContext& r)
                         {
                             for (int nMesh : {7, 7, 0})
                             {
                                 SExportBatch b =
                                     MakeBatch(nMesh != 0 ? &s.aSkins[1] : &cCard, 2, eExportLeaves);
                                 b.m_nMeshId = nMesh;
                                 b.m_vLeafRotationAxis = EyeVec3(0, 0, 1);
                                 r.AddBatch(b);
                             }
                         }))
        << s.strOutput;
    const SUsdaLayer u = ReadStage(cFolder.filePath("c.usd"));
    ExpectTargetsResolve(u);
    std::vector<size_t> vLeafMeshPoints;
    size_t uiInstances = 0;
    ForEachPrim(u.m_sRoot,
                [&](const SUsdaPrim& p)
                {
                    if (p.m_strType == "PointInstancer")
                        uiInstances += p.Attribute("positions")->m_sDefault.Size();
                    else if (p.m_strType == "Mesh" && p.m_strPath == "/c/Leaves")
                        vLeafMeshPoints.push_back(p.Attribute("points")->m_sDefault.Size());
                });
    EXPECT_EQ(uiInstances, 2u);
    std::string strPrims;
    ForEachPrim(u.m_sRoot, [&](const SUsdaPrim& p) { strPrims += p.m_strPath + " " + p.m_strType + "\n"; });
    EXPECT_EQ(vLeafMeshPoints, std::vector<size_t>{3u}) << "the card's triangle in the Leaves mesh\n"
                                                        << strPrims;
}

// Two mesh assets whose names become one prim name ("Oak  Leaf 2" and "Oak-Leaf 2") give two
// prototypes, the second counted on; each instance shows its own asset's mesh.
TEST(UsdExporter, LeafMeshesWhoseNamesBecomeOnePrimNameStayApart)
{
    QTemporaryDir cFolder;
    SUsdScene s;
    CAssets* pAssets = s.tree.model.GetAssets();
    pAssets->AddMesh("Oak-Leaf 2", 8);
    for (CAssets::SMesh& rMesh : pAssets->GetMeshes())
        if (rMesh.m_nID == 8)
        {
            rMesh.m_vLods.resize(1);
            rMesh.m_vLods[0].m_vVertices.resize(4);
            rMesh.m_vLods[0].m_vIndices = {0, 1, 2, 0, 2, 3};
        }
    SExportOptions o = SUsdScene::ByMaterial();
    o.m_bIncludeLeafReferences = true;
    ASSERT_TRUE(s.Export(o, cFolder.filePath("l.usd"),
                         [&](CExportContext& r)
                         {
                             for (int nMesh : {7, 8, 7})
                             {
                                 SExportBatch b = MakeBatch(&s.aSkins[1], 2, eExportLeaves);
                                 b.m_nMeshId = nMesh;
                                 b.m_vLeafRotationAxis = EyeVec3(0, 0, 1);
                                 b.m_fScale = 1.0f;
                                 r.AddBatch(b);
                             }
                         }))
        << s.strOutput;
    const SUsdaLayer u = ReadStage(cFolder.filePath("l.usd"));
    ExpectTargetsResolve(u);
    const SUsdaPrim* pFolder = u.Prim("/l/LeafMeshes");
    ASSERT_NE(pFolder, nullptr);
    EXPECT_EQ(pFolder->ChildNames(),
              (std::vector<std::string>{"Leaf_Mat_Oak_Leaf_2_lod0", "Leaf_Mat_Oak_Leaf_2_lod0_2"}));
    const SUsdaPrim* pInstancer = nullptr;
    ForEachPrim(u.m_sRoot,
                [&pInstancer](const SUsdaPrim& p)
                {
                    if (p.m_strType == "PointInstancer")
                        pInstancer = &p;
                });
    ASSERT_NE(pInstancer, nullptr);
    const std::vector<std::string> vPrototypes = pInstancer->Relationship("prototypes")->m_vTargets;
    const std::vector<double> vIndices = pInstancer->Attribute("protoIndices")->m_sDefault.Numbers();
    ASSERT_EQ(vIndices.size(), 3u);
    // The instances of assets 7, 8 and 7: three, four and three points.
    const size_t auiPoints[3] = {3, 4, 3};
    for (size_t i = 0; i < 3; ++i)
    {
        ASSERT_LT(vIndices[i], static_cast<double>(vPrototypes.size()));
        const SUsdaPrim* pMesh = u.Prim(vPrototypes[static_cast<size_t>(vIndices[i])]);
        ASSERT_NE(pMesh, nullptr);
        EXPECT_EQ(pMesh->Attribute("points")->m_sDefault.Size(), auiPoints[i]) << "instance " << i;
    }
}

// A leaf prototype is as double-sided as its material, like the object meshes of that material: a
// two-sided leaf drawn through the instancer shows from behind as its baked faces do.
TEST(UsdExporter, LeafPrototypesAreDoubleSidedWithTheirMaterial)
{
    // Packing the game materials renders their textures.
    ASSERT_TRUE(CTestEnvironment::GetGLContext()->MakeCurrent());
    for (const bool bGame : {false, true})
    {
        SCOPED_TRACE(bGame ? "game" : "mesh");
        QTemporaryDir cFolder;
        SUsdScene s;
        SExportOptions o = SUsdScene::ByMaterial();
        o.m_bIncludeLeafReferences = true;
        o.m_bGame = bGame;
        ASSERT_TRUE(s.Export(o, cFolder.filePath("d.usd"),
                             [&](CExportContext& r)
                             {
                                 // Material 1 (Bark Dark) is two-sided, material 2 (Leaf) is not.
                                 for (int nMaterial : {1, 2})
                                 {
                                     SExportBatch b = MakeBatch(&s.aSkins[1], nMaterial, eExportLeaves);
                                     b.m_nMeshId = 7;
                                     b.m_vLeafRotationAxis = EyeVec3(0, 0, 1);
                                     b.m_fScale = 1.0f;
                                     r.AddBatch(b);
                                 }
                             }))
            << s.strOutput;
        const SUsdaLayer u = ReadStage(cFolder.filePath("d.usd"));
        EXPECT_EQ(u.Prim("/d/LOD0") != nullptr, bGame);
        const std::pair<const char*, bool> aCases[] = {{"Bark_Dark_Mat_Oak_Leaf_2_lod0", true},
                                                       {"Leaf_Mat_Oak_Leaf_2_lod0", false}};
        for (const auto& [szMesh, bTwoSided] : aCases)
        {
            const SUsdaPrim* p = u.Prim("/d/LeafMeshes/" + std::string(szMesh));
            ASSERT_NE(p, nullptr) << szMesh << " among "
                                  << ::testing::PrintToString(u.Prim("/d/LeafMeshes")->ChildNames());
            const SUsdaAttribute* a = p->Attribute("doubleSided");
            ASSERT_NE(a, nullptr) << szMesh;
            EXPECT_TRUE(a->m_bUniform);
            EXPECT_EQ(a->m_sDefault.m_dNumber, bTwoSided ? 1.0 : 0.0) << szMesh;
        }
    }
}

// With unwrapped texture coordinates a leaf prototype's "st" lies where the unwrap group of its batch
// was placed, as the leaf's own faces do.
TEST(UsdExporter, LeafPrototypeCoordinatesFollowTheirUnwrapGroup)
{
    QTemporaryDir cFolder;
    SUsdScene s;
    SExportOptions o = SUsdScene::ByMaterial();
    o.m_bIncludeLeafReferences = true;
    o.m_bTextureUnwrapUVs = true;
    SExportBatch sLeaf;
    ASSERT_TRUE(s.Export(o, cFolder.filePath("w.usd"),
                         [&](CExportContext& r)
                         {
                             SExportBatch b = MakeBatch(&s.aSkins[1], 2, eExportLeaves);
                             b.m_nMeshId = 7;
                             b.m_nMeshLod = 0;
                             b.m_vTexCoordOffset = EyeVec2(0.5f, 0.0f);
                             b.m_vLeafRotationAxis = EyeVec3(0, 0, 1);
                             b.m_fScale = 1.0f;
                             r.AddBatch(b);
                             SUnwrapGroupKey k;
                             ComputeUnwrappedUVs(r, k, r.m_vBatches.back(), true, false, 0);
                             SUnwrapGroup& g = r.m_mapUnwrapGroups[k];
                             g.m_fAngle = 0.5f;
                             g.m_vMin = EyeVec2(-1.0f, -1.0f);
                             g.m_vMax = EyeVec2(2.0f, 2.0f);
                             g.m_vPosition = EyeVec2(0.25f, 0.5f);
                             g.m_vSize = EyeVec2(0.5f, 0.25f);
                             sLeaf = r.m_vBatches.back();
                         }))
        << s.strOutput;
    const SUnwrapGroup* pGroup = FindUnwrapGroup(*s.pContext, sLeaf);
    ASSERT_NE(pGroup, nullptr);
    const SUsdaLayer u = ReadStage(cFolder.filePath("w.usd"));
    const SUsdaPrim* pPrototype = u.Prim("/w/LeafMeshes/Leaf_Mat_Oak_Leaf_2_lod0");
    ASSERT_NE(pPrototype, nullptr);
    const std::vector<double> vSt = pPrototype->Attribute("primvars:st")->m_sDefault.Numbers();
    const EyeVec2 aUv[3] = {EyeVec2(0, 0), EyeVec2(0, 0), EyeVec2(0.5f, 1.0f)};
    ASSERT_EQ(vSt.size(), 6u);
    for (size_t i = 0; i < 3; ++i)
    {
        const EyeVec2 vExpected = MapLeafMeshUnwrappedUV(*pGroup, sLeaf, aUv[i]);
        EXPECT_NEAR(vSt[2 * i], vExpected.x, 1e-6) << i;
        EXPECT_NEAR(vSt[2 * i + 1], vExpected.y, 1e-6) << i;
        // Inside the group's rectangle, not at the asset's own coordinates.
        EXPECT_GE(vSt[2 * i], 0.25 - 1e-6) << i;
        EXPECT_LE(vSt[2 * i], 0.75 + 1e-6) << i;
        EXPECT_GE(vSt[2 * i + 1], 0.5 - 1e-6) << i;
        EXPECT_LE(vSt[2 * i + 1], 0.75 + 1e-6) << i;
    }
}

// The tree information of the model's root goes into the layer's custom data, the eight words only,
// texts kept whole.
TEST(UsdExporter, TreeInformationInTheLayerData)
{
    QTemporaryDir cFolder;
    SUsdScene s;
    CStartNode cStart;
    cStart.m_mapTreeInfo = {{"Names", "Oak, \"English\" oak"},
                            {"Biome", "Temperate"},
                            {"Description", "Two lines\nof text"},
                            {"Planter", "not a word of the set"}};
    CNode* pBefore = s.tree.model.m_pRootNode;
    s.tree.model.m_pRootNode = &cStart;
    const bool bWritten = s.Export(SUsdScene::ByMaterial(), cFolder.filePath("t.usd"));
    s.tree.model.m_pRootNode = pBefore;
    ASSERT_TRUE(bWritten) << s.strOutput;
    const SUsdaLayer u = ReadStage(cFolder.filePath("t.usd"));
    ASSERT_EQ(u.m_mapMetadata.count("customLayerData"), 1u);
    std::map<std::string, std::string> mapData;
    for (const auto& [strKey, rValue] : u.m_mapMetadata.at("customLayerData").m_mapEntries)
        mapData[strKey] = rValue.m_strText;
    EXPECT_EQ(mapData, (std::map<std::string, std::string>{{"Names", "Oak, \"English\" oak"},
                                                           {"Biome", "Temperate"},
                                                           {"Description", "Two lines\nof text"}}));
}

TEST(UsdExporter, GameStageLevelsOfDetailAndGameMaterials)
{
    // Packing the game materials renders their textures.
    ASSERT_TRUE(CTestEnvironment::GetGLContext()->MakeCurrent());
    struct SCase
    {
        int nLodMode;
        std::vector<std::string> vChildren;
    };
    const SCase aCases[] = {{0, {"LOD0"}}, {1, {"LOD0", "LOD1", "LOD2"}}};
    for (const SCase& c : aCases)
    {
        QTemporaryDir cFolder;
        SUsdScene s;
        s.tree.model.GetAssets()->GetMaterial(2)->m_strName = "Feuille \xc3\xa9";
        SExportOptions o = SUsdScene::ByMaterial();
        o.m_bGame = true;
        o.m_strTexturePacking = "Standard";
        o.m_eLodMode = c.nLodMode;
        o.m_bAnimationWind = true;
        o.m_fAnimationFPS = 10.0f;
        o.m_fAnimationLength = 1.0f;
        ASSERT_TRUE(s.Export(o, cFolder.filePath("Game Tree.usd"), nullptr, 3)) << s.strOutput;
        const SUsdaLayer u = ReadStage(cFolder.filePath("Game Tree.usd"));
        std::vector<std::string> vChildren = u.Prim("/Game_Tree")->ChildNames();
        vChildren.erase(std::remove(vChildren.begin(), vChildren.end(), "Materials"), vChildren.end());
        EXPECT_EQ(vChildren, c.vChildren) << c.nLodMode;
        // Static: no time codes whatever the animation options; no spines, no material file of its own.
        EXPECT_EQ(u.m_mapMetadata.count("endTimeCode"), 0u);
        EXPECT_EQ(CountTimeSamples(u), 0u);
        EXPECT_FALSE(QFileInfo::exists(cFolder.filePath("Game Tree.gxmat")));
        ExpectMeshesAgreeWithObjects(u, *s.pContext, true);
        ExpectTargetsResolve(u);
        // The billboard cards belong to no portion: they too name an entry of the record arrays.
        ExpectPrimvarIndicesInRange(u);
        // Two materials, each a preview surface, a primvar reader and one texture per output of the
        // standard packing (colour, normal, subsurface, occlusion-roughness-metalness-height).
        EXPECT_EQ(ExpectShaderInputsKnown(u), 12u);
        // The hierarchy primvars without the option that asks for them in mesh exports.
        const SUsdaPrim* pMesh = u.Prim("/Game_Tree/LOD0/Bark_Dark");
        ASSERT_NE(pMesh, nullptr);
        for (const char* szPrimvar : {"geom_type", "hierarchy", "hierarchy_level", "anchor", "spine"})
            EXPECT_EQ(InterpolationOf(*pMesh, szPrimvar), "uniform") << szPrimvar;
        EXPECT_EQ(pMesh->Child("Spine"), nullptr);
        EXPECT_EQ(pMesh->Attribute("velocities"), nullptr);
        // The game material file names the materials as the stage does.
        pugi::xml_document cDocument;
        ASSERT_TRUE(cDocument.load_file(cFolder.filePath("Game Tree.gxgmat").toStdString().c_str()));
        const pugi::xml_node cMaterials = cDocument.child("Materials");
        EXPECT_EQ(cMaterials.attribute("Count").as_int(), 2);
        std::vector<std::string> vNames;
        for (const pugi::xml_node& m : cMaterials.children("Material"))
            vNames.push_back(m.attribute("Name").value());
        // Both carry the name made a valid prim name.
        EXPECT_EQ(vNames, (std::vector<std::string>{"Bark_Dark_Mat", "Feuille___Mat"}));
        EXPECT_NE(u.Prim("/Game_Tree/Materials/Feuille___Mat/Feuille___MatShader"), nullptr);
    }
}

TEST(UsdExporter, PackedChannelsFeedTheInputsTheirSuffixNames)
{
    struct SCase
    {
        const char* szSuffix;
        int nMipmapMode;
        // input:channel pairs, and the words that feed nothing
        std::vector<std::string> vChannels;
        std::vector<std::string> vUnwired;
    };
    const SCase aCases[] = {
        {"_Color", 1, {"diffuseColor:rgb", "opacity:a"}, {}},
        {"_Color", 0, {"diffuseColor:rgb"}, {}},
        {"_Normal", 2, {"normal:rgb"}, {}},
        {"_AO_Roughness_Metallic_Height", 0, {"occlusion:r", "roughness:g", "metallic:b"}, {"Height"}},
        // A word that names nothing still holds its channel; alpha named by a word is not the opacity.
        {"_Metal_Wet_AO_Alpha", 1, {"metallic:r", "occlusion:b", "opacity:a"}, {"Wet"}},
        {"_Subsurface", 0, {}, {"Subsurface"}},
        {"_Base_Color", 1, {"diffuseColor:rgb", "opacity:a"}, {}},
        {"_Opacity", 1, {"opacity:r"}, {}},
        // A colour needs the first three channels.
        {"_Roughness_Color", 0, {"roughness:r"}, {"Color"}},
        {"", 0, {}, {}},
    };
    for (const SCase& c : aCases)
    {
        std::vector<std::string> vUnwired;
        std::vector<std::string> vChannels;
        for (const SUsdPackedChannel& r :
             CTreeGeometryUSDGameExporter::PackedChannels(c.szSuffix, c.nMipmapMode, vUnwired))
        {
            vChannels.push_back(r.m_strInput + ":" + r.m_strChannel);
            EXPECT_EQ(r.m_strType, ShaderInputs().at("UsdPreviewSurface").at(r.m_strInput)) << c.szSuffix;
        }
        EXPECT_EQ(vChannels, c.vChannels) << c.szSuffix << " " << c.nMipmapMode;
        EXPECT_EQ(vUnwired, c.vUnwired) << c.szSuffix;
    }
}

// The sample through the standard packing: every channel the packing gives a surface input reaches it
// through the texture reader's component, so that leaf cards are cut out by the colour's alpha.
TEST(UsdExporter, AGameExportOfTheSampleWiresEveryPackedChannel)
{
    QTemporaryDir cFolder;
    const SProgramRun sRun = RunProgramOffscreen(
        {SampleModelPath("Broadleaf.gxm"), "-export_game", cFolder.filePath("g.usd")}, cFolder.path());
    ASSERT_EQ(sRun.nExitCode, 0) << sRun.strOutput;
    const SUsdaLayer u = ReadStage(cFolder.filePath("g.usd"));
    ExpectTargetsResolve(u);
    ExpectShaderInputsKnown(u);
    const SUsdaPrim* pMaterials = u.Prim("/g/Materials");
    ASSERT_NE(pMaterials, nullptr);
    ASSERT_FALSE(pMaterials->m_vChildren.empty());
    size_t uiCutOut = 0;
    for (const auto& pMaterial : pMaterials->m_vChildren)
    {
        SCOPED_TRACE(pMaterial->m_strName);
        const std::string M = pMaterial->m_strPath + "/" + pMaterial->m_strName;
        const SUsdaPrim* pSurface = u.Prim(M + "Shader");
        ASSERT_NE(pSurface, nullptr);
        const std::pair<const char*, const char*> aWires[] = {
            {"diffuseColor", "_Color.outputs:rgb"},
            {"opacity", "_Color.outputs:a"},
            {"normal", "_Normal.outputs:rgb"},
            {"occlusion", "_AO_Roughness_Metallic_Height.outputs:r"},
            {"roughness", "_AO_Roughness_Metallic_Height.outputs:g"},
            {"metallic", "_AO_Roughness_Metallic_Height.outputs:b"}};
        for (const auto& [szInput, szSource] : aWires)
        {
            const SUsdaAttribute* a = pSurface->Attribute(std::string("inputs:") + szInput);
            ASSERT_NE(a, nullptr) << szInput;
            EXPECT_EQ(a->m_vConnections, std::vector<std::string>{M + szSource}) << szInput;
            // The reader declares the component it gives, a single float unless it is the colour.
            const std::string strSource = M + szSource;
            const size_t uiDot = strSource.find('.');
            const SUsdaAttribute* pOutput =
                u.Prim(strSource.substr(0, uiDot))->Attribute(strSource.substr(uiDot + 1));
            ASSERT_NE(pOutput, nullptr) << szSource;
            EXPECT_EQ(pOutput->m_strType,
                      std::string(szSource).find("outputs:rgb") != std::string::npos ? "float3" : "float");
        }
        // Colour stays sRGB, the data texture is read as plain values.
        EXPECT_EQ(u.Prim(M + "_Color")->Attribute("inputs:sourceColorSpace"), nullptr);
        EXPECT_EQ(u.Prim(M + "_AO_Roughness_Metallic_Height")
                      ->Attribute("inputs:sourceColorSpace")
                      ->m_sDefault.m_strText,
                  "raw");
        uiCutOut += pSurface->Attribute("inputs:opacityThreshold") != nullptr ? 1 : 0;
    }
    // The leaves are two-sided: their cards are cut out.
    EXPECT_GE(uiCutOut, 1u);
    // Only what the preview surface has no input for is named in a warning, once per run.
    std::istringstream cLines(sRun.strOutput);
    size_t uiWarnings = 0;
    for (std::string strLine; std::getline(cLines, strLine);)
        if (strLine.find("which no input of the preview surface takes") != std::string::npos)
        {
            ++uiWarnings;
            EXPECT_TRUE(strLine.find("holds \"Subsurface\"") != std::string::npos ||
                        strLine.find("holds \"Height\"") != std::string::npos)
                << strLine;
        }
    EXPECT_EQ(uiWarnings, 2u) << sRun.strOutput;
}

namespace
{
// A game exporter whose packing gives outputs 0 ("_Color"), 2 ("_Normal") and 3 ("_Wetness", no
// surface input) and fails for the material Leaf.
class CPackingUsdGameExporter : public CTreeGeometryUSDGameExporter
{
  public:
    CPackingUsdGameExporter() : CTreeGeometryUSDGameExporter(false) {}

  protected:
    bool PackMaterialTextures(SExportMaterial& rMaterial, std::vector<SPackedTexture>& rvTextures,
                              std::vector<std::string>& rvSuffixes) override
    {
        if (rMaterial.m_strName == "Leaf_Mat")
            return false;
        rvTextures.assign(4, SPackedTexture());
        rvSuffixes.assign(16, std::string());
        for (const auto& [nIndex, szSuffix] :
             {std::pair<int, const char*>{0, "_Color"}, {2, "_Normal"}, {3, "_Wetness"}})
        {
            rvTextures[static_cast<size_t>(nIndex)].m_bUsed = true;
            rvTextures[static_cast<size_t>(nIndex)].m_strFile =
                "/elsewhere/" + rMaterial.m_strName + szSuffix + ".png";
            rvSuffixes[static_cast<size_t>(nIndex)] = szSuffix;
        }
        return true;
    }
};
} // namespace

TEST(UsdExporter, PackedTexturesFeedPreviewSurfaceInputsAndTheCountHoldsWrittenMaterials)
{
    CTreeGeometryExporter* pRegistered = FindGameExporter("x.usd");
    ASSERT_NE(pRegistered, nullptr);
    CPackingUsdGameExporter cPacking;
    RegisterExporter("usd", &cPacking);
    QTemporaryDir cFolder;
    SUsdScene s;
    SExportOptions o = SUsdScene::ByMaterial();
    o.m_bGame = true;
    o.m_strTexturePacking = "Standard";
    const bool bWritten = s.Export(o, cFolder.filePath("p.usd"));
    RegisterExporter("usd", pRegistered);
    ASSERT_TRUE(bWritten) << s.strOutput;
    EXPECT_NE(s.strOutput.find("\"Leaf_Mat\" could not be packed"), std::string::npos) << s.strOutput;
    EXPECT_NE(s.strOutput.find("\"_Wetness\" holds \"Wetness\", which no input"), std::string::npos)
        << s.strOutput;
    const SUsdaLayer u = ReadStage(cFolder.filePath("p.usd"));
    ExpectTargetsResolve(u);
    ExpectShaderInputsKnown(u);
    const std::string M = "/p/Materials/Bark_Dark_Mat/";
    ASSERT_NE(u.Prim(M + "Bark_Dark_MatShader"), nullptr);
    const SUsdaPrim& rSurface = *u.Prim(M + "Bark_Dark_MatShader");
    EXPECT_EQ(rSurface.Attribute("inputs:diffuseColor")->m_vConnections,
              std::vector<std::string>{M + "Bark_Dark_Mat_Color.outputs:rgb"});
    EXPECT_EQ(rSurface.Attribute("inputs:normal")->m_vConnections,
              std::vector<std::string>{M + "Bark_Dark_Mat_Normal.outputs:rgb"});
    // The standard definition's first output keeps the opacity in its alpha.
    EXPECT_EQ(rSurface.Attribute("inputs:opacity")->m_vConnections,
              std::vector<std::string>{M + "Bark_Dark_Mat_Color.outputs:a"});
    // The packed images lie beside the stage.
    EXPECT_EQ(u.Prim(M + "Bark_Dark_Mat_Color")->Attribute("inputs:file")->m_sDefault.m_strText,
              "Bark_Dark_Mat_Color.png");
    ASSERT_NE(u.Prim(M + "Bark_Dark_Mat_Wetness"), nullptr);
    EXPECT_EQ(u.Prim("/p/Materials/Leaf_Mat"), nullptr);
    // The leaf faces bind nothing, since their material was not written.
    EXPECT_EQ(u.Prim("/p/LOD0/Leaf/Leaf_MatSG")->Relationship("material:binding"), nullptr);
    pugi::xml_document cDocument;
    ASSERT_TRUE(cDocument.load_file(cFolder.filePath("p.gxgmat").toStdString().c_str()));
    const pugi::xml_node cMaterials = cDocument.child("Materials");
    EXPECT_EQ(cMaterials.attribute("Count").as_int(), 1);
    std::vector<int> vIndices;
    for (const pugi::xml_node& m : cMaterials.child("Material").children("Map"))
    {
        vIndices.push_back(m.attribute("Index").as_int());
        EXPECT_TRUE(m.attribute("ColorR").empty());
    }
    EXPECT_EQ(vIndices, (std::vector<int>{0, 2, 3}));
}

TEST(UsdExporter, BillboardMaterialsFollowTheLevelOfDetailMode)
{
    // Packing the game materials renders their textures.
    ASSERT_TRUE(CTestEnvironment::GetGLContext()->MakeCurrent());
    // A material named as billboard materials are is written only when billboards are exported.
    QTemporaryDir cFolder;
    SUsdScene s;
    s.tree.model.GetAssets()->GetMaterial(2)->m_strName = "x_Billboard_Mat";
    SExportOptions o = SUsdScene::ByMaterial();
    o.m_bGame = true;
    o.m_strTexturePacking = "Standard";
    ASSERT_TRUE(s.Export(o, cFolder.filePath("b.usd"))) << s.strOutput;
    pugi::xml_document cDocument;
    ASSERT_TRUE(cDocument.load_file(cFolder.filePath("b.gxgmat").toStdString().c_str()));
    EXPECT_EQ(cDocument.child("Materials").attribute("Count").as_int(), 1);
    const SUsdaLayer u = ReadStage(cFolder.filePath("b.usd"));
    EXPECT_EQ(u.Prim("/b/Materials")->ChildNames(), std::vector<std::string>{"Bark_Dark_Mat"});
    ExpectTargetsResolve(u);
}

TEST(UsdExporter, FailedOrCancelledRunsReportFailureAndKeepTheTarget)
{
    CExportManager* pManager = CExportManager::Instance();
    CExportProgressDialog* pDialog = pManager->GetProgressDialog();
    ASSERT_NE(pDialog, nullptr);
    enum EFault
    {
        eCancel,
        eMaterialFile,
        eMissingFolder
    };
    for (const bool bGame : {false, true})
        for (EFault eFault : {eCancel, eMaterialFile, eMissingFolder})
        {
            QTemporaryDir cFolder;
            const QString strTarget =
                eFault == eMissingFolder ? cFolder.filePath("none/tree.usd") : cFolder.filePath("tree.usd");
            if (eFault != eMissingFolder)
            {
                QFile cOld(strTarget);
                ASSERT_TRUE(cOld.open(QIODevice::WriteOnly));
                cOld.write("previous\n");
            }
            // A folder where the material file would go cannot be opened as a file.
            if (eFault == eMaterialFile)
            {
                ASSERT_TRUE(QDir().mkdir(cFolder.filePath(bGame ? "tree.gxgmat" : "tree.gxmat")));
            }
            SUsdScene s;
            SExportOptions o = SUsdScene::ByMaterial();
            o.m_bGame = bGame;
            QTimer cPress;
            if (eFault == eCancel)
            {
                pDialog->Reset();
                pDialog->show();
                QObject::connect(&cPress, &QTimer::timeout,
                                 [pDialog]()
                                 {
                                     if (pDialog->m_strMessage == "Exporting geometry")
                                         pDialog->Cancel();
                                 });
                cPress.start(0);
            }
            const bool bWritten = s.Export(o, strTarget);
            cPress.stop();
            if (eFault == eCancel)
            {
                EXPECT_TRUE(pManager->CheckCancel());
                // Cancelled where no file was: none is left, not a part of one.
                cPress.start(0);
                const QString strFresh = cFolder.filePath("fresh.usd");
                EXPECT_FALSE(s.Export(o, strFresh)) << bGame;
                cPress.stop();
                EXPECT_TRUE(pManager->CheckCancel()) << bGame;
                EXPECT_FALSE(QFileInfo::exists(strFresh)) << bGame;
                pDialog->Reset();
                pDialog->hide();
            }
            EXPECT_FALSE(bWritten) << bGame << " " << eFault;
            if (eFault != eMissingFolder)
            {
                EXPECT_EQ(ReadTextFile(strTarget), "previous\n") << bGame << " " << eFault;
            }
            else
            {
                EXPECT_FALSE(QFileInfo::exists(cFolder.filePath("none")));
            }
            for (const QString& strName : QDir(cFolder.path()).entryList(QDir::Files | QDir::Hidden))
                EXPECT_TRUE(strName == "tree.usd" || strName.endsWith(".png") || strName.endsWith(".gxmat") ||
                            strName.endsWith(".gxgmat"))
                    << strName.toStdString();
        }
}

namespace
{
// A root whose collected geometry follows the timeline. By material: a box (material 1) that grows with
// the frame, and a leaf skin (material 2) at frames 1 and 2 only. By generator hierarchy: a twig below
// a branch from frame 0, the branch's own box from frame 1 on.
class CGrowingTestRoot : public CTestRootNode
{
  public:
    CNode* CreateInstance(int32_t, CGenerator*) override { return new CGrowingTestRoot; }
    void CollectExportBatches(CExportContext* pContext) override
    {
        const uint32_t uiFrame = pContext->m_pModel->m_sTimelineData.m_uiCurrentFrame;
        MakeBoxSkin(m_aSkins[0], EyeVec3(0, 0, 0), 1.0f + static_cast<float>(uiFrame));
        if (m_bHierarchy)
        {
            MakeBoxSkin(m_aSkins[1], EyeVec3(0, 0, 5), 0.5f);
            SExportBatch t = MakeBatch(&m_aSkins[1], 1);
            t.m_pNode = &m_cTwig;
            t.m_pGenerator = m_cTwig.m_pGenerator;
            t.m_pHierarchyParent = &m_cBranch;
            // The twig's spine grows a sample each frame: two at frame 0.
            m_vSpine.resize(uiFrame + 2);
            for (size_t i = 0; i < m_vSpine.size(); ++i)
            {
                m_vSpine[i].m_vPosition = EyeVec3(0, 0, 4.5f + 0.25f * static_cast<float>(i));
                m_vSpine[i].m_fRadius = 0.1f;
            }
            t.m_pLodGeometry = &m_vSpine;
            if (uiFrame <= m_uiTwigLastFrame)
                pContext->AddBatch(t);
            if (uiFrame >= 1 && uiFrame <= m_uiBranchLastFrame)
            {
                SExportBatch b = MakeBatch(&m_aSkins[0], 1);
                b.m_pNode = &m_cBranch;
                b.m_pGenerator = m_cBranch.m_pGenerator;
                // The branch's spine of three samples comes with its geometry.
                m_vBranchSpine.resize(3);
                for (size_t i = 0; i < m_vBranchSpine.size(); ++i)
                {
                    m_vBranchSpine[i].m_vPosition = EyeVec3(0, 0, static_cast<float>(i));
                    m_vBranchSpine[i].m_fRadius = 0.2f;
                }
                b.m_pLodGeometry = &m_vBranchSpine;
                pContext->AddBatch(b);
            }
            return;
        }
        SExportBatch b = MakeBatch(&m_aSkins[0], 1);
        b.m_pNode = this;
        b.m_pGenerator = m_pGenerator;
        pContext->AddBatch(b);
        // A leaf of the mesh asset 7 more each frame (none at frame 0), and at frame 3 one of the
        // asset 6, whose key comes first.
        if (m_bLeaves)
            for (uint32_t k = 0; k < uiFrame + (uiFrame == 3 ? 1 : 0); ++k)
            {
                SExportBatch l = MakeBatch(&m_aSkins[0], 1, eExportLeaves);
                l.m_nMeshId = k < uiFrame ? 7 : 6;
                l.m_vLeafPosition = EyeVec3(static_cast<float>(uiFrame), 0, static_cast<float>(k));
                l.m_vLeafRotationAxis = EyeVec3(0, 0, 1);
                l.m_fScale = 1.0f;
                pContext->AddBatch(l);
            }
        if (uiFrame == 1 || uiFrame == 2)
        {
            MakeTriangleSkin(m_aSkins[1], {{0, 0, 10}, {0, 0, 20}, {6, 0, 18}}, {0, 1, 2});
            pContext->AddBatch(MakeBatch(&m_aSkins[1], 2));
        }
    }
    bool m_bHierarchy = false;
    bool m_bLeaves = false;
    // The last frames that hold the twig's and the branch's batches.
    uint32_t m_uiTwigLastFrame = UINT32_MAX;
    uint32_t m_uiBranchLastFrame = UINT32_MAX;
    CTestStickNode m_cBranch;
    CTestStickNode m_cTwig;
    CSkin m_aSkins[2];
    std::vector<SSpinePoint> m_vSpine;
    std::vector<SSpinePoint> m_vBranchSpine;
};

// A model headed by the growing root, with the materials Bark (1) and Leaf (2), the generators
// Branch and Twig, and a timeline of frames 0 to 3, exported as a growth animation.
struct SGrowingModel
{
    explicit SGrowingModel(bool bHierarchy)
    {
        CGrowingTestRoot* pTemplate = new CGrowingTestRoot;
        model.AddNodeTemplate(pTemplate);
        CGenerator* pGenerator = new CGenerator(&model, pTemplate);
        model.AddGenerator(pGenerator);
        CNode* pNode = pGenerator->CreateNode(1);
        pRoot = dynamic_cast<CGrowingTestRoot*>(pNode);
        EXPECT_NE(pRoot, nullptr);
        pNode->SetGenerator(pGenerator);
        model.AddChild(pNode, true);
        pGenerator->AddNode(pNode);
        model.m_pRootNode = pNode;
        for (const auto& [szName, pStick] :
             {std::pair<const char*, CTestStickNode*>{"Branch", &pRoot->m_cBranch},
              {"Twig", &pRoot->m_cTwig}})
        {
            CGenerator* p = new CGenerator(&model, pTemplate);
            model.AddGenerator(p);
            p->SetName(szName);
            pStick->SetGenerator(p);
        }
        pRoot->m_bHierarchy = bHierarchy;
        model.GetAssets()->AddMaterial("Bark", 1);
        model.GetAssets()->AddMaterial("Leaf", 2);
        // Leaf mesh assets: 6 of four points, 7 of three.
        for (int nMesh : {6, 7})
        {
            model.GetAssets()->AddMesh("Leaf " + std::to_string(nMesh), nMesh);
            for (CAssets::SMesh& rMesh : model.GetAssets()->GetMeshes())
                if (rMesh.m_nID == nMesh)
                {
                    rMesh.m_vLods.resize(1);
                    rMesh.m_vLods[0].m_vVertices.resize(nMesh == 6 ? 4 : 3);
                    rMesh.m_vLods[0].m_vIndices = {0, 1, 2};
                }
        }
        model.m_sTimelineData.m_uiEndFrame = 3;
    }
    bool Export(const QString& strPath, bool bSpines = false, bool bLeaves = false, bool bGeometry = true)
    {
        SExportOptions o = SUsdScene::ByMaterial();
        o.m_bInclude3dGeometry = bGeometry;
        o.m_bIncludeBranchSpines = bSpines;
        o.m_bIncludeLeafReferences = bLeaves;
        pRoot->m_bLeaves = bLeaves;
        if (pRoot->m_bHierarchy)
        {
            o.m_eGrouping = 0;
            o.m_nGroupHierarchyLevel = 2;
        }
        o.m_bAnimationGrowth = true;
        o.m_bAnimationWind = bWind;
        o.m_fAnimationFPS = fFps;
        o.m_fAnimationLength = fLength;
        CExportContext cContext(&model, o);
        testing::internal::CaptureStdout();
        const bool bWritten = cContext.Export(strPath.toStdString());
        strOutput = testing::internal::GetCapturedStdout();
        return bWritten;
    }
    CTreeModel model;
    CGrowingTestRoot* pRoot = nullptr;
    float fFps = 24.0f;
    float fLength = 0.125f;
    bool bWind = false;
    std::string strOutput;
};

// Largest coordinate of a list of points.
double Extent(const SUsdaValue& v)
{
    double d = 0.0;
    for (double x : v.Numbers())
        d = std::max(d, std::abs(x));
    return d;
}
} // namespace

TEST(UsdExporter, AGrowthAnimationKeepsItsLastFrameAndObjectsComeAndGo)
{
    QTemporaryDir cFolder;
    SGrowingModel m(false);
    m.fFps = 30.0f;
    m.fLength = 0.5f;
    ASSERT_TRUE(m.Export(cFolder.filePath("g.usd"))) << m.strOutput;
    const SUsdaLayer u = ReadStage(cFolder.filePath("g.usd"));
    // The timeline's frames 0 to 3, each its own sample, the last one included; a time code is a frame,
    // and players take their rate from framesPerSecond (24 when it is missing). The range is the
    // animation's length times its rate, as for wind.
    EXPECT_EQ(u.m_mapMetadata.at("endTimeCode").m_dNumber, 15.0);
    EXPECT_EQ(u.m_mapMetadata.at("timeCodesPerSecond").m_dNumber, 30.0);
    ASSERT_EQ(u.m_mapMetadata.count("framesPerSecond"), 1u);
    EXPECT_EQ(u.m_mapMetadata.at("framesPerSecond").m_dNumber, 30.0);
    ExpectTargetsResolve(u);

    const SUsdaPrim* pBark = u.Prim("/g/Bark");
    ASSERT_NE(pBark, nullptr);
    EXPECT_EQ(pBark->m_strType, "Mesh");
    const SUsdaAttribute* pPoints = pBark->Attribute("points");
    ASSERT_NE(pPoints, nullptr);
    std::vector<double> vTimes;
    for (const auto& [dTime, rValue] : pPoints->m_mapSamples)
        vTimes.push_back(dTime);
    ASSERT_EQ(vTimes, (std::vector<double>{0, 1, 2, 3}));
    // The last sample holds the last frame's box, four times the first one.
    const double dFirst = Extent(pPoints->m_mapSamples.at(0));
    ASSERT_GT(dFirst, 0.0);
    EXPECT_NEAR(Extent(pPoints->m_mapSamples.at(3)) / dFirst, 4.0, 1e-4);
    EXPECT_NEAR(Extent(pPoints->m_mapSamples.at(2)) / dFirst, 3.0, 1e-4);
    EXPECT_EQ(pBark->Attribute("faceVertexCounts")->m_mapSamples.at(3).Size(), 6u);

    // The leaf object first comes at frame 1: a mesh from the start, empty before; it is gone at frame 3,
    // where its arrays and its subset are empty instead of holding frame 2.
    const SUsdaPrim* pLeaf = u.Prim("/g/Leaf");
    ASSERT_NE(pLeaf, nullptr);
    EXPECT_EQ(pLeaf->m_strType, "Mesh");
    EXPECT_EQ(pLeaf->Attribute("xformOpOrder")->m_sDefault.Texts(),
              std::vector<std::string>{"xformOp:translate"});
    const std::pair<const char*, std::vector<size_t>> aArrays[] = {
        {"points", {0, 3, 3, 0}}, {"faceVertexCounts", {0, 1, 1, 0}}, {"faceVertexIndices", {0, 3, 3, 0}}};
    for (const auto& [szName, vSizes] : aArrays)
    {
        const SUsdaAttribute* a = pLeaf->Attribute(szName);
        ASSERT_NE(a, nullptr) << szName;
        for (int t = 0; t <= 3; ++t)
        {
            ASSERT_EQ(a->m_mapSamples.count(t), 1u) << szName << " " << t;
            EXPECT_EQ(a->m_mapSamples.at(t).Size(), vSizes[static_cast<size_t>(t)]) << szName << " " << t;
        }
    }
    const SUsdaAttribute* pNormals = pLeaf->Attribute("normals");
    ASSERT_NE(pNormals, nullptr);
    EXPECT_EQ(pNormals->m_mapSamples.at(3).Size(), 0u);
    const SUsdaPrim* pSubset = pLeaf->Child("Leaf_MatSG");
    ASSERT_NE(pSubset, nullptr);
    const SUsdaAttribute* pFaces = pSubset->Attribute("indices");
    EXPECT_EQ(pFaces->m_mapSamples.at(0).Size(), 0u);
    EXPECT_EQ(pFaces->m_mapSamples.at(2).Numbers(), std::vector<double>{0});
    EXPECT_EQ(pFaces->m_mapSamples.at(3).Size(), 0u);

    // Wind on top of growth keeps that range.
    m.bWind = true;
    ASSERT_TRUE(m.Export(cFolder.filePath("gw.usd"))) << m.strOutput;
    EXPECT_EQ(ReadStage(cFolder.filePath("gw.usd")).m_mapMetadata.at("endTimeCode").m_dNumber, 15.0);
}

// An object that the hierarchy holds before it has geometry of its own is a scope until then and a
// mesh from its first frame with geometry, set up as one and empty before; it does not turn back.
TEST(UsdExporter, AGrowingObjectWithoutGeometryAtFirstBecomesAMeshOnce)
{
    QTemporaryDir cFolder;
    SGrowingModel m(true);
    ASSERT_TRUE(m.Export(cFolder.filePath("h.usd"))) << m.strOutput;
    const SUsdaLayer u = ReadStage(cFolder.filePath("h.usd"));
    ExpectTargetsResolve(u);
    // The first batch names both objects of its chain: the branch's object is "Twig", the twig's
    // "Twig_2" below it.
    const SUsdaPrim* pBranch = u.Prim("/h/Twig");
    ASSERT_NE(pBranch, nullptr) << ::testing::PrintToString(u.Prim("/h")->ChildNames());
    const SUsdaPrim* pTwig = pBranch->Child("Twig_2");
    ASSERT_NE(pTwig, nullptr) << ::testing::PrintToString(pBranch->ChildNames());
    EXPECT_EQ(pTwig->m_strType, "Mesh");
    EXPECT_EQ(pBranch->m_strType, "Mesh");
    // Set up as a mesh: the attributes of the first visit are there.
    ASSERT_NE(pBranch->Attribute("doubleSided"), nullptr);
    EXPECT_EQ(InterpolationOf(*pBranch, "st"), "faceVarying");
    EXPECT_EQ(pBranch->Attribute("xformOpOrder")->m_sDefault.Texts(),
              std::vector<std::string>{"xformOp:translate"});
    // Empty at frame 0, the growing box from frame 1 on.
    const SUsdaAttribute* pPoints = pBranch->Attribute("points");
    ASSERT_NE(pPoints, nullptr);
    ASSERT_EQ(pPoints->m_mapSamples.size(), 4u);
    EXPECT_EQ(pPoints->m_mapSamples.at(0).Size(), 0u);
    EXPECT_EQ(pBranch->Attribute("faceVertexCounts")->m_mapSamples.at(0).Size(), 0u);
    const double dFirst = Extent(pPoints->m_mapSamples.at(1));
    ASSERT_GT(dFirst, 0.0);
    EXPECT_NEAR(Extent(pPoints->m_mapSamples.at(3)) / dFirst, 2.0, 1e-4);
    EXPECT_EQ(pBranch->Attribute("faceVertexCounts")->m_mapSamples.at(3).Size(), 6u);
    EXPECT_EQ(pTwig->Attribute("points")->m_mapSamples.size(), 4u);
}

// A growing spine gains samples: at every frame its curve's vertex count and widths agree with its
// points. The twig's spine grows from two samples at frame 0; the branch's, of three, comes at frame 1
// and is empty before.
TEST(UsdExporter, AGrowingSpineKeepsItsCountsAndWidthsWithItsPoints)
{
    QTemporaryDir cFolder;
    SGrowingModel m(true);
    ASSERT_TRUE(m.Export(cFolder.filePath("s.usd"), true)) << m.strOutput;
    const SUsdaLayer u = ReadStage(cFolder.filePath("s.usd"));
    struct SCase
    {
        const char* szCurve;
        size_t auiSamples[4];
    };
    const SCase aCases[] = {{"/s/Twig/Twig_2_Spine", {2, 3, 4, 5}}, {"/s/Twig_Spine", {0, 3, 3, 3}}};
    for (const SCase& c : aCases)
    {
        const SUsdaPrim* pSpine = u.Prim(c.szCurve);
        ASSERT_NE(pSpine, nullptr) << c.szCurve;
        const auto At = [pSpine](const char* szName, double dTime) { return pSpine->ValueAt(szName, dTime); };
        for (int t = 0; t <= 3; ++t)
        {
            const SUsdaValue* pPoints = At("points", t);
            const SUsdaValue* pCounts = At("curveVertexCounts", t);
            const SUsdaValue* pWidths = At("widths", t);
            ASSERT_TRUE(pPoints != nullptr && pCounts != nullptr && pWidths != nullptr)
                << c.szCurve << " " << t;
            const size_t n = c.auiSamples[t];
            EXPECT_EQ(pPoints->Size(), n) << c.szCurve << " " << t;
            EXPECT_EQ(pCounts->Numbers(), n == 0 ? std::vector<double>{} : std::vector<double>{double(n)})
                << c.szCurve << " " << t;
            EXPECT_EQ(pWidths->Size(), n) << c.szCurve << " " << t;
        }
    }
}

// A spine whose object a growth frame leaves out, or whose object comes without spine samples, is
// empty from that frame on, whether the object is a mesh or a scope (no geometry exported): the twig
// is gone at frame 3, or the branch's batch is, while the twig below keeps its object.
TEST(UsdExporter, AGrowingSpineIsEmptyOnceItsObjectLeaves)
{
    struct SCase
    {
        bool bTwigLeaves;
        const char* szCurve;
        size_t auiSamples[4];
    };
    const SCase aCases[] = {{true, "/l/Twig/Twig_2_Spine", {2, 3, 4, 0}},
                            {false, "/l/Twig_Spine", {0, 3, 3, 0}}};
    for (const bool bGeometry : {false, true})
        for (const SCase& c : aCases)
        {
            SCOPED_TRACE(bGeometry ? "with geometry" : "without geometry");
            QTemporaryDir cFolder;
            SGrowingModel m(true);
            (c.bTwigLeaves ? m.pRoot->m_uiTwigLastFrame : m.pRoot->m_uiBranchLastFrame) = 2;
            ASSERT_TRUE(m.Export(cFolder.filePath("l.usd"), true, false, bGeometry)) << m.strOutput;
            const SUsdaLayer u = ReadStage(cFolder.filePath("l.usd"));
            EXPECT_EQ(u.m_mapMetadata.at("endTimeCode").m_dNumber, 3.0) << c.szCurve;
            const SUsdaPrim* pSpine = u.Prim(c.szCurve);
            ASSERT_NE(pSpine, nullptr) << c.szCurve;
            // The curve stands beside its object's prim.
            const std::string strCurve = c.szCurve;
            const std::string strObject = strCurve.substr(0, strCurve.size() - std::string("_Spine").size());
            ASSERT_NE(u.Prim(strObject), nullptr) << strObject;
            EXPECT_EQ(u.Prim(strObject)->m_strType, bGeometry ? "Mesh" : "Scope") << strObject;
            for (int t = 0; t <= 3; ++t)
            {
                const SUsdaValue* pPoints = pSpine->ValueAt("points", t);
                const SUsdaValue* pCounts = pSpine->ValueAt("curveVertexCounts", t);
                const SUsdaValue* pWidths = pSpine->ValueAt("widths", t);
                // A time without a sample would hold the frame before.
                if (pPoints == nullptr || pCounts == nullptr || pWidths == nullptr)
                {
                    ADD_FAILURE() << c.szCurve << " has no sample at " << t;
                    continue;
                }
                const size_t n = c.auiSamples[t];
                EXPECT_EQ(pPoints->Size(), n) << c.szCurve << " " << t;
                EXPECT_EQ(pCounts->Numbers(), n == 0 ? std::vector<double>{} : std::vector<double>{double(n)})
                    << c.szCurve << " " << t;
                EXPECT_EQ(pWidths->Size(), n) << c.szCurve << " " << t;
            }
        }
}

// The leaf references of a growth animation are sampled with their frames: the instancer is empty
// before its first leaf, holds each frame's leaves at that frame, and every instance keeps showing its
// own asset's mesh when a prototype whose key comes first joins later.
TEST(UsdExporter, GrowingLeafReferencesAreSampledWithTheirFrames)
{
    QTemporaryDir cFolder;
    SGrowingModel m(false);
    ASSERT_TRUE(m.Export(cFolder.filePath("r.usd"), false, true)) << m.strOutput;
    const SUsdaLayer u = ReadStage(cFolder.filePath("r.usd"));
    ExpectTargetsResolve(u);
    const SUsdaPrim* pInstancer = u.Prim("/r/Bark/LeafReferences");
    ASSERT_NE(pInstancer, nullptr);
    const std::vector<std::string> vPrototypes = pInstancer->Relationship("prototypes")->m_vTargets;
    const auto At = [pInstancer](const char* szName, double dTime)
    { return pInstancer->ValueAt(szName, dTime); };
    // The export's unit scale: the leaf of frame 1 lies at x = 1.
    ASSERT_NE(At("positions", 1), nullptr);
    const double dUnit = At("positions", 1)->Numbers().at(0);
    ASSERT_GT(dUnit, 0.0);
    for (int t = 0; t <= 3; ++t)
    {
        // Frame t holds t leaves of the asset 7 at x = t, and frame 3 one of the asset 6 after them.
        std::vector<size_t> vExpected(static_cast<size_t>(t), 3);
        if (t == 3)
            vExpected.push_back(4);
        const SUsdaValue* pPositions = At("positions", t);
        const SUsdaValue* pIndices = At("protoIndices", t);
        ASSERT_TRUE(pPositions != nullptr && pIndices != nullptr) << t;
        ASSERT_EQ(pPositions->Size(), vExpected.size()) << t;
        ASSERT_EQ(pIndices->Size(), vExpected.size()) << t;
        for (const char* szName : {"scales", "orientations"})
            EXPECT_EQ(At(szName, t)->Size(), vExpected.size()) << szName << " " << t;
        for (size_t i = 0; i < vExpected.size(); ++i)
        {
            EXPECT_NEAR(pPositions->m_vItems[i].Numbers().at(0), dUnit * t, 1e-5) << t;
            const double d = pIndices->Numbers()[i];
            ASSERT_LT(d, static_cast<double>(vPrototypes.size())) << t;
            const SUsdaPrim* pMesh = u.Prim(vPrototypes[static_cast<size_t>(d)]);
            ASSERT_NE(pMesh, nullptr);
            EXPECT_EQ(pMesh->Attribute("points")->m_sDefault.Size(), vExpected[i]) << t << " instance " << i;
        }
    }
}

TEST(UsdExporter, TheGameDialogOffersWhatTheStageHolds)
{
    STestTree tree;
    CTreeGeometryExporter* pGame = FindGameExporter("tree.usd");
    ASSERT_NE(pGame, nullptr);
    CExportMeshDialogGame cDialog(nullptr);
    const Ui_CExportMeshDialogGame& u = *cDialog.m_pUi;
    u.m_pIncludeLeafReferences->setChecked(true);
    EXPECT_TRUE(pGame->SetupGameDialog(cDialog));
    cDialog.Setup({&tree.model}, pGame, "tree.usd");
    // No bones, lightmap coordinates or vertex packing in the stage; leaf references are.
    EXPECT_FALSE(u.m_pIncludeBones->isVisibleTo(&cDialog));
    EXPECT_FALSE(u.m_pIncludeLightmapUVs->isVisibleTo(&cDialog));
    EXPECT_FALSE(u.m_pVertexPacking->isVisibleTo(&cDialog));
    EXPECT_FALSE(u.m_pBillboardVertexPacking->isVisibleTo(&cDialog));
    EXPECT_TRUE(u.m_pIncludeLeafReferences->isVisibleTo(&cDialog));
    EXPECT_TRUE(u.m_pIncludeLeafReferences->isChecked());
    EXPECT_EQ(cDialog.GetOptions().m_nTextureMaxSize, 1024);
}

TEST(UsdExporter, BillboardLevelsAndAMissingBillboard)
{
    // Packing the game materials renders their textures.
    ASSERT_TRUE(CTestEnvironment::GetGLContext()->MakeCurrent());
    struct SCase
    {
        int nLodMode;
        int nViews;
        std::vector<std::string> vChildren;
        int nMaterials;
        bool bWarning;
    };
    const SCase aCases[] = {{2, 8, {"LOD0", "LOD1", "LOD2", "Billboard"}, 3, false},
                            {3, 8, {"Billboard"}, 1, false},
                            // No view to render: the last level stands in with its materials, and
                            // the run says so.
                            {3, 0, {"LOD2"}, 2, true}};
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.nLodMode * 10 + c.nViews);
        QTemporaryDir cFolder;
        SUsdScene s;
        SExportOptions o = SUsdScene::ByMaterial();
        o.m_bGame = true;
        o.m_strTexturePacking = "Standard";
        o.m_eLodMode = c.nLodMode;
        o.m_nTextureBillboardCount = c.nViews;
        o.m_bTextureBillboardTopDown = c.nViews > 0;
        ASSERT_TRUE(s.Export(o, cFolder.filePath("bb.usd"), nullptr, 3)) << s.strOutput;
        const SUsdaLayer u = ReadStage(cFolder.filePath("bb.usd"));
        std::vector<std::string> vChildren = u.Prim("/bb")->ChildNames();
        vChildren.erase(std::remove(vChildren.begin(), vChildren.end(), "Materials"), vChildren.end());
        EXPECT_EQ(vChildren, c.vChildren);
        EXPECT_EQ(s.strOutput.find("No billboard was made") != std::string::npos, c.bWarning) << s.strOutput;
        // The billboard renders the model's own nodes, of which this scene has none: its object
        // holds no cards here.
        ExpectMeshesAgreeWithObjects(u, *s.pContext, true, 0);
        ExpectTargetsResolve(u);
        pugi::xml_document cDocument;
        ASSERT_TRUE(cDocument.load_file(cFolder.filePath("bb.gxgmat").toStdString().c_str()));
        EXPECT_EQ(cDocument.child("Materials").attribute("Count").as_int(), c.nMaterials);
        EXPECT_EQ(u.Prim("/bb/Materials")->m_vChildren.size(), static_cast<size_t>(c.nMaterials));
    }
}
