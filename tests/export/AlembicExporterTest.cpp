// The Alembic exporter: its naming and geometry helpers, the archive of a small two-box export walked
// by the tests' own reader (objects, face lists with reversed corners, face sets and their material
// assignments, sample counts and time sampling), failures, and the program's command-line export of
// the sample trees, static and with wind frames.

#include "export/exporters/alembic/AlembicExporter.h"
#include "ExportTestSupport.h"
#include "export/ExportManager.h"
#include "export/ExportProgressDialog.h"
#include "export/context/UnwrapLayout.h"
#include "support/AlembicTestReader.h"
#include "support/GeneratorTestKinds.h"
#include "support/ProgramRun.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <functional>
#include <set>

namespace
{
using TAbcEx = CTreeGeometryAlembicExporter;

// Two boxes of quads with the materials Bark and Leaf, grouped by material.
struct SAlembicBoxes
{
    SAlembicBoxes()
    {
        CAssets* pAssets = tree.model.GetAssets();
        pAssets->AddMaterial("Bark", 1);
        pAssets->AddMaterial("Leaf", 2);
        pAssets->AddMaterial("Unused", 3);
        MakeBoxSkin(aSkins[0], EyeVec3(0, 0, 0), 1.0f);
        MakeBoxSkin(aSkins[1], EyeVec3(4, 0, 0), 0.5f);
        MakeTriangleSkin(aSkins[2], {EyeVec3(0, 0, 5), EyeVec3(1, 0, 5), EyeVec3(0, 1, 5)}, {0, 1, 2});
    }
    bool Export(SExportOptions o, const std::string& strPath)
    {
        o.m_eGrouping = 1;
        pContext = std::make_unique<CExportContext>(&tree.model, o);
        pContext->AddBatch(MakeBatch(&aSkins[0], 1));
        SExportBatch b = MakeBatch(&aSkins[1], nSecondMaterial);
        b.m_pSceneObject = pSceneObject;
        pContext->AddBatch(b);
        pContext->AddBatch(MakeBatch(&aSkins[2], 1));
        pContext->CollectMaterials(nullptr);
        return pContext->Export(strPath);
    }
    STestTree tree;
    CSkin aSkins[3];
    // The second box's scene object, when the test gives one.
    EyeDisplayObject* pSceneObject = nullptr;
    // The second box's material id (9: one the library does not hold).
    int32_t nSecondMaterial = 2;
    std::unique_ptr<CExportContext> pContext;
};

void CollectAbcObjects(const SExportHierarchy& O, std::vector<const SExportHierarchy*>& rv)
{
    rv.push_back(&O);
    for (const SExportHierarchy* p : O.m_vChildren)
        CollectAbcObjects(*p, rv);
}

// The reader path of every object of the tree.
void CollectAbcPaths(const SExportHierarchy& O, const std::string& strParent,
                     std::map<const SExportHierarchy*, std::string>& rmap)
{
    const std::string strPath = strParent + "/" + O.m_strName;
    rmap[&O] = strPath;
    for (const SExportHierarchy* p : O.m_vChildren)
        CollectAbcPaths(*p, strPath, rmap);
}

QString WriteAbcOptions(const QTemporaryDir& cFolder, const char* szName, const char* szText)
{
    QFile cFile(cFolder.filePath(szName));
    EXPECT_TRUE(cFile.open(QIODevice::WriteOnly));
    cFile.write(szText);
    return cFile.fileName();
}

// Every object of the archive, depth first.
void WalkAbc(const abctest::SObject& o, std::vector<const abctest::SObject*>& rv)
{
    rv.push_back(&o);
    for (const abctest::SObject& c : o.m_vChildren)
        WalkAbc(c, rv);
}

bool IsAbcSchema(const abctest::SObject& o, const char* szSchema)
{
    auto it = o.m_mapMeta.find("schema");
    return it != o.m_mapMeta.end() && it->second == szSchema;
}

// How often the face sets of a mesh list each of its faces, first samples (a face number beyond the
// faces adds an entry of its own, so that the list is never all ones).
std::vector<int> FaceSetCoverage(const abctest::SObject& rMesh)
{
    const size_t uiFaces = rMesh.Property(".geom/.faceCounts")->Ints(0).size();
    std::vector<int> vSeen(uiFaces, 0);
    for (const abctest::SObject& rSet : rMesh.m_vChildren)
        for (int32_t k : rSet.Property(".faceset/.faces")->Ints(0))
        {
            if (k >= 0 && static_cast<size_t>(k) < uiFaces)
                ++vSeen[static_cast<size_t>(k)];
            else
                vSeen.push_back(k);
        }
    return vSeen;
}
} // namespace

TEST(AlembicExporter, NamesAndTextForms)
{
    struct SLeafMesh
    {
        const char* szMaterial;
        const char* szMesh;
        int nLod;
        const char* szName;
    };
    const SLeafMesh aLeafMeshes[] = {
        {"Oak_Mat", "Big  Leaf", 2, "Oak_Mat_Big_Leaf_lod2"},
        {"Oak_Mat", "Leaf", 0, "Oak_Mat_Leaf_lod0"},
        {"M", "a\tb \n c", 1, "M_a_b_c_lod1"},
        {"M", "a_ b", 0, "M_a_b_lod0"},
        {"M", " lead", 3, "M__lead_lod3"},
    };
    for (const SLeafMesh& c : aLeafMeshes)
        EXPECT_EQ(TAbcEx::LeafMeshName(c.szMaterial, c.szMesh, c.nLod), c.szName) << c.szMesh;

    struct SSources
    {
        std::vector<std::string> vNames;
        std::vector<std::string> vUnique;
    };
    const SSources aSources[] = {
        {{"Leaves", "Leaves", "Leaves"}, {"Leaves", "Leaves_2", "Leaves_3"}},
        {{"Leaf Mesh", "Leaf Mesh"}, {"Leaf_Mesh", "Leaf_Mesh_2"}},
        // A counted name never takes a real one, and a real one given later is counted in turn.
        {{"Leaves_2", "Leaves", "Leaves"}, {"Leaves_2", "Leaves", "Leaves_3"}},
        {{"Leaves", "Leaves", "Leaves_2"}, {"Leaves", "Leaves_2", "Leaves_2_2"}},
        {{"Trunk", "Branches", "Trunk"}, {"Trunk", "Branches", "Trunk_2"}},
    };
    for (const SSources& c : aSources)
    {
        std::map<std::string, int> mapCounts;
        std::vector<std::string> v;
        for (const std::string& s : c.vNames)
            v.push_back(TAbcEx::UniqueSourceName(s, mapCounts));
        EXPECT_EQ(v, c.vUnique);
    }

    EXPECT_EQ(TAbcEx::SpineText({EyeVec3(1, 2, 3), EyeVec3(0.5f, -1, 1e-7f)}), "{1, 2, 3}, {0.5, -1, 1e-07}");
    EXPECT_EQ(TAbcEx::SpineText({}), "");
    EXPECT_EQ(TAbcEx::GeometryTypeNames(), (std::vector<std::string>{"Branch", "SubDBranch", "Cap", "Frond",
                                                                     "Leaf", "FacingLeaf", "Mesh"}));
    const uint32_t auiQuad[4] = {4, 5, 6, 7};
    EXPECT_EQ(TAbcEx::ReversedCorners(auiQuad, 4), (std::vector<uint32_t>{7, 6, 5, 4}));
    EXPECT_EQ(TAbcEx::ReversedCorners(auiQuad, 3), (std::vector<uint32_t>{6, 5, 4}));
}

TEST(AlembicExporter, LeafReferenceTransforms)
{
    const float afIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    const float afSwap[9] = {1, 0, 0, 0, 0, 1, 0, 1, 0};
    struct SCase
    {
        EyeVec3 vAxis;
        float fAngle;
        const float* pAxes;
        float fScale;
        float afExpected[9];
    };
    const SCase aCases[] = {
        {EyeVec3(0, 0, 1), 0.0f, afIdentity, 2.0f, {2, 0, 0, 0, 2, 0, 0, 0, 2}},
        {EyeVec3(0, 0, 1), 90.0f, afIdentity, 1.0f, {0, 1, 0, -1, 0, 0, 0, 0, 1}},
        {EyeVec3(1, 0, 0), 90.0f, afIdentity, 3.0f, {3, 0, 0, 0, 0, 3, 0, -3, 0}},
        // Rows are taken through the axis transform: a Y/Z swap swaps the columns.
        {EyeVec3(0, 0, 1), 90.0f, afSwap, 1.0f, {0, 0, 1, -1, 0, 0, 0, 1, 0}},
    };
    for (const SCase& c : aCases)
    {
        const EyeMatrix3 m = TAbcEx::LeafReferenceTransform(c.vAxis, c.fAngle, c.pAxes, c.fScale);
        for (int i = 0; i < 9; ++i)
            EXPECT_NEAR(m[i], c.afExpected[i], 1e-5f) << "angle " << c.fAngle << " element " << i;
    }
}

TEST(AlembicExporter, TwoBoxesGiveMeshesFaceSetsAndAssignments)
{
    for (float fFps : {0.0f, 24.0f})
    {
        QTemporaryDir cFolder;
        const std::string strPath = cFolder.filePath("x.abc").toStdString();
        SAlembicBoxes s;
        SExportOptions o;
        o.m_fAnimationFPS = fFps;
        ASSERT_TRUE(s.Export(o, strPath));
        EXPECT_TRUE(QFileInfo::exists(cFolder.filePath("x.gxmat")));

        abctest::CArchiveReader r;
        ASSERT_TRUE(r.Load(strPath)) << r.Error();
        // A static export without a frame rate stays on the default sampling: never a cycle of 1/0.
        for (const abctest::STimeSampling& t : r.TimeSamplings())
            EXPECT_TRUE(std::isfinite(t.m_dTimePerCycle));
        ASSERT_EQ(r.TimeSamplings().size(), fFps > 0.0f ? 2u : 1u);
        if (fFps > 0.0f)
            EXPECT_DOUBLE_EQ(r.TimeSamplings()[1].m_dTimePerCycle, 1.0 / 24.0);

        std::vector<const SExportHierarchy*> vObjects;
        CollectAbcObjects(s.pContext->m_sRoot, vObjects);
        std::map<const SExportHierarchy*, std::string> mapPaths;
        CollectAbcPaths(s.pContext->m_sRoot, "", mapPaths);
        size_t uiMeshes = 0;
        for (const SExportHierarchy* pO : vObjects)
        {
            const SExportHierarchy& O = *pO;
            const abctest::SObject* pX = r.Find(mapPaths[pO]);
            ASSERT_NE(pX, nullptr) << mapPaths[pO];
            EXPECT_TRUE(IsAbcSchema(*pX, "AbcGeom_Xform_v3"));
            const abctest::SProperty* pVals = pX->Property(".xform/.vals");
            ASSERT_NE(pVals, nullptr);
            EXPECT_EQ(pVals->m_uiNumSamples, 1u);
            EXPECT_EQ(pVals->m_uiTimeSampling, fFps > 0.0f ? 1u : 0u);
            const EyeVec3 t = s.pContext->TransformPosition(O.m_vRelativePosition);
            EXPECT_EQ(pVals->Doubles(0), (std::vector<double>{t.x, t.y, t.z}));
            const abctest::SObject* pShape = pX->Child(O.m_strName + "_Shape");
            if (O.m_vVertices.empty())
            {
                EXPECT_EQ(pShape, nullptr) << O.m_strName;
                continue;
            }
            ++uiMeshes;
            ASSERT_NE(pShape, nullptr) << O.m_strName;
            EXPECT_TRUE(IsAbcSchema(*pShape, "AbcGeom_PolyMesh_v1"));

            // Faces in ascending material id, corners reversed (positions and face-varying indices).
            std::vector<int32_t> vCounts, vIndices;
            std::vector<uint32_t> vCorners;
            std::map<int32_t, std::vector<int32_t>> mapFaces;
            for (const auto& [nMaterial, vPolygons] : O.m_mapPolygons)
                for (const SExportPolygon& p : vPolygons)
                {
                    const int n = p.IsQuad() ? 4 : 3;
                    mapFaces[nMaterial].push_back(static_cast<int32_t>(vCounts.size()));
                    vCounts.push_back(n);
                    for (int k = n - 1; k >= 0; --k)
                    {
                        vIndices.push_back(static_cast<int32_t>(p.m_anPoints[k]));
                        vCorners.push_back(p.m_anVertices[k]);
                    }
                }
            EXPECT_EQ(pShape->Property(".geom/.faceCounts")->Ints(0), vCounts);
            EXPECT_EQ(pShape->Property(".geom/.faceIndices")->Ints(0), vIndices);
            EXPECT_EQ(pShape->Property(".geom/uv/.indices")->Uints(0), vCorners);
            EXPECT_EQ(pShape->Property(".geom/N/.indices")->Uints(0), vCorners);
            EXPECT_EQ(pShape->Property(".geom/P")->Floats(0).size(), 3 * O.m_vIndices.size());
            ASSERT_NE(pShape->Property(".geom/.arbGeomParams/blend_ao/.vals"), nullptr);
            EXPECT_EQ(pShape->Property(".geom/.arbGeomParams/blend_ao/.indices")->Uints(0), vCorners);
            // Without the extra attributes none of them is written.
            EXPECT_EQ(pShape->Property(".geom/.arbGeomParams/hierarchy"), nullptr);

            // One face set per material of the export, also for materials the object does not use.
            ASSERT_EQ(pShape->m_vChildren.size(), s.pContext->m_mapMaterials.size());
            for (const auto& [nId, rMaterial] : s.pContext->m_mapMaterials)
            {
                const abctest::SObject* pSet = pShape->Child(rMaterial.m_strName + "SG");
                ASSERT_NE(pSet, nullptr) << rMaterial.m_strName;
                EXPECT_TRUE(IsAbcSchema(*pSet, "AbcGeom_FaceSet_v1"));
                EXPECT_EQ(pSet->Property(".material.assign")->Strings(0),
                          std::vector<std::string>{"/Materials/" + rMaterial.m_strName});
                EXPECT_EQ(pSet->Property(".faceset/.faces")->Ints(0), mapFaces[rMaterial.m_nID])
                    << O.m_strName << " " << rMaterial.m_strName;
            }
        }
        EXPECT_EQ(uiMeshes, 2u);
    }
}

// Face sets are named after the export names of the materials. A material id the library does not
// hold is exported with the library's default material under that id, and two library materials
// may share an export name; either way every face stays in exactly one face set, the one named after
// its material's export name, and a static export gives every face set one sample.
TEST(AlembicExporter, EveryFaceIsInTheFaceSetOfItsMaterialsExportName)
{
    struct SCase
    {
        int32_t nSecondMaterial;
        bool bSharedName; // in the library under a name whose export name is the first material's
        size_t uiFacesInItsSet;
    };
    // The first box and the triangle use material 1; a second material whose export name would be
    // the first's is counted on and has a set of its own, holding its box only.
    for (const SCase& t : {SCase{9, false, 6}, SCase{4, true, 6}})
    {
        QTemporaryDir cFolder;
        const std::string strPath = cFolder.filePath("x.abc").toStdString();
        SAlembicBoxes s;
        if (t.bSharedName)
        {
            // Both export as Oak_Leaf_Mat.
            s.tree.model.GetAssets()->GetMaterial(1)->m_strName = "Oak Leaf";
            s.tree.model.GetAssets()->AddMaterial("Oak_Leaf", t.nSecondMaterial);
        }
        s.nSecondMaterial = t.nSecondMaterial;
        ASSERT_TRUE(s.Export(SExportOptions(), strPath)) << t.nSecondMaterial;
        ASSERT_EQ(s.pContext->m_mapMaterials.count(t.nSecondMaterial), 1u);
        const std::string strSet = s.pContext->m_mapMaterials.at(t.nSecondMaterial).m_strName + "SG";
        if (t.bSharedName)
        {
            EXPECT_EQ(strSet, "Oak_Leaf_2_MatSG");
        }
        abctest::CArchiveReader r;
        ASSERT_TRUE(r.Load(strPath)) << r.Error();
        std::vector<const abctest::SObject*> vAll;
        WalkAbc(r.Top(), vAll);
        size_t uiMeshes = 0, uiFacesInItsSet = 0;
        for (const abctest::SObject* p : vAll)
        {
            if (!IsAbcSchema(*p, "AbcGeom_PolyMesh_v1"))
                continue;
            ++uiMeshes;
            const size_t uiFaces = p->Property(".geom/.faceCounts")->Ints(0).size();
            EXPECT_EQ(FaceSetCoverage(*p), std::vector<int>(uiFaces, 1)) << p->m_strFullName;
            for (const abctest::SObject& rSet : p->m_vChildren)
            {
                const abctest::SProperty* pFaces = rSet.Property(".faceset/.faces");
                EXPECT_EQ(pFaces->m_uiNumSamples, 1u) << rSet.m_strFullName;
                if (rSet.m_strName == strSet)
                    uiFacesInItsSet += pFaces->Ints(0).size();
            }
        }
        EXPECT_EQ(uiMeshes, 2u);
        EXPECT_EQ(uiFacesInItsSet, t.uiFacesInItsSet) << t.nSecondMaterial;
    }
}

TEST(AlembicExporter, ExtraAttributesAndSpinesFollowTheOptions)
{
    QTemporaryDir cFolder;
    const std::string strPath = cFolder.filePath("extra.abc").toStdString();
    SAlembicBoxes s;
    SExportOptions o;
    o.m_bCacheAlembicExtraAttributes = true;
    o.m_fAnimationFPS = 30.0f;
    ASSERT_TRUE(s.Export(o, strPath));
    abctest::CArchiveReader r;
    ASSERT_TRUE(r.Load(strPath)) << r.Error();
    std::vector<const abctest::SObject*> vAll;
    WalkAbc(r.Top(), vAll);
    size_t uiMeshes = 0;
    for (const abctest::SObject* p : vAll)
    {
        if (!IsAbcSchema(*p, "AbcGeom_PolyMesh_v1"))
            continue;
        ++uiMeshes;
        const size_t uiFaces = p->Property(".geom/.faceCounts")->Ints(0).size();
        const abctest::SProperty* pType = p->Property(".geom/.arbGeomParams/geom_type");
        ASSERT_NE(pType, nullptr);
        EXPECT_EQ(pType->m_mapMeta.at("geoScope"), "uni");
        EXPECT_EQ(pType->Child(".vals")->Strings(0), TAbcEx::GeometryTypeNames());
        // The boxes are branch geometry.
        EXPECT_EQ(pType->Child(".indices")->Uints(0), std::vector<uint32_t>(uiFaces, 0u));
        const abctest::SProperty* pLevel = p->Property(".geom/.arbGeomParams/hierarchy_level");
        ASSERT_NE(pLevel, nullptr);
        EXPECT_EQ(pLevel->m_nKind, 2);
        EXPECT_EQ(pLevel->Uint16s(0).size(), uiFaces);
        const abctest::SProperty* pAnchor = p->Property(".geom/.arbGeomParams/anchor");
        ASSERT_NE(pAnchor, nullptr);
        EXPECT_EQ(pAnchor->Child(".vals")->m_nExtent, 16);
        EXPECT_EQ(pAnchor->Child(".indices")->Uints(0).size(), uiFaces);
        ASSERT_NE(p->Property(".geom/.arbGeomParams/spine"), nullptr);
        const abctest::SProperty* pHierarchy = p->Property(".geom/.arbGeomParams/hierarchy");
        ASSERT_NE(pHierarchy, nullptr);
        const size_t uiPaths = pHierarchy->Child(".vals")->Strings(0).size();
        for (uint32_t k : pHierarchy->Child(".indices")->Uints(0))
            EXPECT_LT(k, uiPaths);
    }
    EXPECT_EQ(uiMeshes, 2u);
}

namespace
{
// A scene object whose local matrix the test sets.
class CAnchoredObject : public EyeDisplayObject
{
  public:
    explicit CAnchoredObject(const EyeMatrix4& mLocal) : m_mLocal(mLocal) { SetName("Stone"); }
    EyeGuid GetClassGuid() const override { return EyeGuid{0x5ce9e0b7, 0x3, 0x4, {8, 7, 6, 5, 4, 3, 2, 1}}; }
    std::string GetClassName() const override { return "AnchoredObject"; }
    EyeMatrix4 GetLocalMatrix() override { return m_mLocal; }
    EyeMatrix4 m_mLocal;
};
} // namespace

// Geometry of a scene object is anchored at the object's matrix in the export's axes; geometry of
// neither a node nor a scene object names the empty last source record.
TEST(AlembicExporter, SceneObjectAnchorsAndGeometryWithoutASource)
{
    QTemporaryDir cFolder;
    const std::string strPath = cFolder.filePath("s.abc").toStdString();
    EyeMatrix4 mLocal;
    mLocal.SetIdentity();
    mLocal.SetTranslation(EyeVec3(1, 2, 3));
    CAnchoredObject cStone(mLocal);
    SAlembicBoxes s;
    s.pSceneObject = &cStone;
    SExportOptions o;
    o.m_bCacheAlembicExtraAttributes = true;
    o.m_bTransformSwapYZ = true;
    ASSERT_TRUE(s.Export(o, strPath));
    abctest::CArchiveReader r;
    ASSERT_TRUE(r.Load(strPath)) << r.Error();
    std::vector<const abctest::SObject*> vAll;
    WalkAbc(r.Top(), vAll);
    size_t uiStoneFaces = 0, uiUnsourcedFaces = 0;
    const EyeVec3 t = s.pContext->TransformPosition(EyeVec3(1, 2, 3));
    ASSERT_NE(t.y, 2.0f);
    for (const abctest::SObject* p : vAll)
    {
        if (!IsAbcSchema(*p, "AbcGeom_PolyMesh_v1"))
            continue;
        const abctest::SProperty* pHierarchy = p->Property(".geom/.arbGeomParams/hierarchy");
        const abctest::SProperty* pAnchor = p->Property(".geom/.arbGeomParams/anchor");
        ASSERT_NE(pHierarchy, nullptr);
        ASSERT_NE(pAnchor, nullptr);
        const std::vector<std::string> vPaths = pHierarchy->Child(".vals")->Strings(0);
        ASSERT_FALSE(vPaths.empty());
        EXPECT_EQ(vPaths.back(), "");
        const std::vector<float> vAnchors = pAnchor->Child(".vals")->Floats(0);
        const std::vector<uint32_t> vAnchorOf = pAnchor->Child(".indices")->Uints(0);
        const std::vector<uint32_t> vSourceOf = pHierarchy->Child(".indices")->Uints(0);
        ASSERT_EQ(vAnchorOf.size(), vSourceOf.size());
        for (size_t k = 0; k < vSourceOf.size(); ++k)
        {
            ASSERT_LT(vSourceOf[k], vPaths.size());
            if (vPaths[vSourceOf[k]].empty())
            {
                // The trailing empty entry, never another record.
                EXPECT_EQ(vSourceOf[k], vPaths.size() - 1);
                ++uiUnsourcedFaces;
                continue;
            }
            EXPECT_EQ(vPaths[vSourceOf[k]], "Stone");
            ++uiStoneFaces;
            ASSERT_LE(16 * (vAnchorOf[k] + 1), vAnchors.size());
            const float* pM = &vAnchors[16 * vAnchorOf[k]];
            // The object's translation and rotation in the export's axes (Y and Z swapped).
            EXPECT_NEAR(pM[12], t.x, 1e-6f);
            EXPECT_NEAR(pM[13], t.y, 1e-6f);
            EXPECT_NEAR(pM[14], t.z, 1e-6f);
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j)
                    EXPECT_NEAR(pM[4 * i + j], s.pContext->m_afTransform[3 * i + j], 1e-6f) << i << j;
        }
    }
    EXPECT_EQ(uiStoneFaces, 6u);
    EXPECT_GT(uiUnsourcedFaces, 0u);
}

TEST(AlembicExporter, AMaterialFileThatCannotBeWrittenFailsBeforeTheArchive)
{
    QTemporaryDir cFolder;
    SAlembicBoxes s;
    EXPECT_FALSE(s.Export(SExportOptions(), cFolder.filePath("missing/x.abc").toStdString()));
    EXPECT_FALSE(QFileInfo::exists(cFolder.filePath("missing")));
    // Without 3D geometry the archive holds transforms only.
    SExportOptions o;
    o.m_bInclude3dGeometry = false;
    const std::string strPath = cFolder.filePath("empty.abc").toStdString();
    ASSERT_TRUE(s.Export(o, strPath));
    abctest::CArchiveReader r;
    ASSERT_TRUE(r.Load(strPath)) << r.Error();
    std::vector<const abctest::SObject*> vAll;
    WalkAbc(r.Top(), vAll);
    for (const abctest::SObject* p : vAll)
        EXPECT_FALSE(IsAbcSchema(*p, "AbcGeom_PolyMesh_v1")) << p->m_strFullName;
}

TEST(AlembicExporter, CommandLineExportsOfTheSamplesAreReadBack)
{
    QTemporaryDir cFolder;
    const SProgramRun sRun = RunProgramOffscreen(
        {SampleModelPath("Broadleaf.gxm"), "-export", cFolder.filePath("x.abc")}, cFolder.path());
    ASSERT_EQ(sRun.nExitCode, 0) << sRun.strOutput;
    EXPECT_TRUE(QFileInfo::exists(cFolder.filePath("x.gxmat")));
    abctest::CArchiveReader r;
    ASSERT_TRUE(r.Load(cFolder.filePath("x.abc").toStdString())) << r.Error();
    const abctest::SObject* pRoot = r.Find("/x");
    ASSERT_NE(pRoot, nullptr);
    std::vector<const abctest::SObject*> vAll;
    WalkAbc(r.Top(), vAll);
    size_t uiMeshes = 0;
    for (const abctest::SObject* p : vAll)
    {
        if (IsAbcSchema(*p, "AbcGeom_Xform_v3"))
            EXPECT_EQ(p->Property(".xform/.ops")->m_uiNumSamples, 1u) << p->m_strFullName;
        if (!IsAbcSchema(*p, "AbcGeom_PolyMesh_v1"))
            continue;
        ++uiMeshes;
        EXPECT_EQ(p->Property(".geom/P")->m_uiNumSamples, 1u);
        EXPECT_FALSE(p->m_vChildren.empty()) << "no face sets under " << p->m_strFullName;
        // The object's faces are covered by its face sets, each face once.
        const size_t uiFaces = p->Property(".geom/.faceCounts")->Ints(0).size();
        EXPECT_EQ(FaceSetCoverage(*p), std::vector<int>(uiFaces, 1)) << p->m_strFullName;
    }
    EXPECT_GT(uiMeshes, 0u);
}

// The extra attributes number the sources of a tree the same way in every run: two runs of the
// program on one tree write the same file.
TEST(AlembicExporter, TwoRunsWithExtraAttributesWriteTheSameFile)
{
    QTemporaryDir cFolder;
    const QString strOptions = WriteAbcOptions(cFolder, "extra.ini",
                                               "[Options]\nCacheAlembicExtraAttributes=true\n"
                                               "IncludeBranchSpines=true\n");
    QByteArray aFiles[2];
    for (int k = 0; k < 2; ++k)
    {
        const QString strPath = cFolder.filePath(QString("run%1/p.abc").arg(k));
        ASSERT_TRUE(QDir().mkpath(QFileInfo(strPath).path()));
        const SProgramRun sRun = RunProgramOffscreen(
            {SampleModelPath("Palm.gxm"), "-export", strPath, "-export_options", strOptions}, cFolder.path());
        ASSERT_EQ(sRun.nExitCode, 0) << sRun.strOutput;
        QFile cFile(strPath);
        ASSERT_TRUE(cFile.open(QIODevice::ReadOnly));
        aFiles[k] = cFile.readAll();
    }
    abctest::CArchiveReader r;
    ASSERT_TRUE(r.Load(cFolder.filePath("run0/p.abc").toStdString())) << r.Error();
    std::vector<const abctest::SObject*> vAll;
    WalkAbc(r.Top(), vAll);
    // The tree has sources of several generators to number.
    size_t uiPaths = 0;
    for (const abctest::SObject* p : vAll)
        if (const abctest::SProperty* pHierarchy = p->Property(".geom/.arbGeomParams/hierarchy"))
            uiPaths = std::max(uiPaths, pHierarchy->Child(".vals")->Strings(0).size());
    EXPECT_GT(uiPaths, 2u);
    EXPECT_TRUE(aFiles[0] == aFiles[1]);
}

TEST(AlembicExporter, WindFramesGiveOneTopologyAndAPositionSamplePerFrame)
{
    QTemporaryDir cFolder;
    const QString strOptions =
        WriteAbcOptions(cFolder, "wind.ini",
                        "[Options]\nAnimationWind=true\nAnimationFPS=10\nAnimationLength=0.5\n"
                        "IncludeBranchSpines=true\nAnimationVelocities=true\n");
    const SProgramRun sRun = RunProgramOffscreen({SampleModelPath("Broadleaf.gxm"), "-export",
                                                  cFolder.filePath("w.abc"), "-export_options", strOptions},
                                                 cFolder.path());
    ASSERT_EQ(sRun.nExitCode, 0) << sRun.strOutput;
    abctest::CArchiveReader r;
    ASSERT_TRUE(r.Load(cFolder.filePath("w.abc").toStdString())) << r.Error();
    ASSERT_EQ(r.TimeSamplings().size(), 2u);
    EXPECT_DOUBLE_EQ(r.TimeSamplings()[1].m_dTimePerCycle, 0.1);
    const abctest::SObject* pRoot = r.Find("/w");
    ASSERT_NE(pRoot, nullptr);
    // 10 frames per second for half a second: five frames, every one of them a sample of the range.
    const uint32_t uiFrames = pRoot->Property(".xform/.ops")->m_uiNumSamples;
    EXPECT_EQ(uiFrames, 5u);
    EXPECT_EQ(r.TimeSamplings()[1].m_uiMaxSamples, uiFrames);
    std::vector<const abctest::SObject*> vAll;
    WalkAbc(r.Top(), vAll);
    size_t uiMoving = 0, uiMeshes = 0, uiSpines = 0, uiVelocitiesChecked = 0;
    for (const abctest::SObject* p : vAll)
    {
        if (IsAbcSchema(*p, "AbcGeom_Curve_v2"))
        {
            ++uiSpines;
            EXPECT_EQ(p->Property(".geom/P")->m_uiNumSamples, uiFrames) << p->m_strFullName;
        }
        if (!IsAbcSchema(*p, "AbcGeom_PolyMesh_v1"))
            continue;
        ++uiMeshes;
        const abctest::SProperty* pP = p->Property(".geom/P");
        EXPECT_EQ(pP->m_uiNumSamples, uiFrames) << p->m_strFullName;
        uiMoving += pP->StoredSamples() > 1;
        const abctest::SProperty* pV = p->Property(".geom/.velocities");
        ASSERT_NE(pV, nullptr) << p->m_strFullName;
        EXPECT_EQ(pV->m_uiNumSamples, uiFrames);
        EXPECT_EQ(pV->Floats(uiFrames - 1).size(), pP->Floats(uiFrames - 1).size());
        // A velocity is the move since the frame before, per second.
        for (uint32_t f = 1; f < uiFrames && pP->StoredSamples() > 1; ++f)
        {
            const std::vector<float> vNow = pP->Floats(f), vBefore = pP->Floats(f - 1), vV = pV->Floats(f);
            ASSERT_EQ(vV.size(), vNow.size());
            ASSERT_EQ(vBefore.size(), vNow.size());
            for (size_t i = 0; i < vNow.size(); i += 97)
            {
                const float fExpected = (vNow[i] - vBefore[i]) * 10.0f;
                EXPECT_NEAR(vV[i], fExpected, 1e-3f + 1e-3f * std::fabs(fExpected))
                    << p->m_strFullName << " " << f;
                ++uiVelocitiesChecked;
            }
        }
        for (const char* szTopology :
             {".geom/.faceIndices", ".geom/.faceCounts", ".geom/uv/.vals", ".geom/N/.vals"})
        {
            const abctest::SProperty* pT = p->Property(szTopology);
            ASSERT_NE(pT, nullptr) << szTopology;
            EXPECT_EQ(pT->m_uiNumSamples, uiFrames) << p->m_strFullName << " " << szTopology;
            EXPECT_EQ(pT->StoredSamples(), 1u) << p->m_strFullName << " " << szTopology;
        }
        for (const abctest::SObject& rSet : p->m_vChildren)
            EXPECT_EQ(rSet.Property(".faceset/.faces")->m_uiNumSamples, 1u);
        EXPECT_EQ(p->Property(".geom/.arbGeomParams/blend_ao/.vals")->m_uiNumSamples, 1u);
    }
    EXPECT_GT(uiMeshes, 0u);
    EXPECT_GT(uiSpines, 0u);
    // The wind moves the tree: positions change from frame to frame.
    EXPECT_GT(uiMoving, 0u);
    EXPECT_GT(uiVelocitiesChecked, 0u);
}

// The source records of a real tree: a node's path is its parent's path and its own name, one level
// deeper; spine widths follow the export's scale as the positions do.
TEST(AlembicExporter, SourcePathsNestByParentAndSpineWidthsFollowTheScale)
{
    QTemporaryDir cFolder;
    std::map<int, std::vector<float>> mapWidths, mapPositions;
    for (int nScale : {1, 2})
    {
        const std::string strName = "scale" + std::to_string(nScale);
        const QString strOptions = WriteAbcOptions(
            cFolder, (strName + ".ini").c_str(),
            ("[Options]\nIncludeBranchSpines=true\nCacheAlembicExtraAttributes=true\nTransformScale=" +
             std::to_string(nScale) + "\n")
                .c_str());
        const QString strArchive = cFolder.filePath(QString::fromStdString(strName + ".abc"));
        const SProgramRun sRun = RunProgramOffscreen(
            {SampleModelPath("Sapling.gxm"), "-export", strArchive, "-export_options", strOptions},
            cFolder.path());
        ASSERT_EQ(sRun.nExitCode, 0) << sRun.strOutput;
        abctest::CArchiveReader r;
        ASSERT_TRUE(r.Load(strArchive.toStdString())) << r.Error();
        std::vector<const abctest::SObject*> vAll;
        WalkAbc(r.Top(), vAll);
        size_t uiNested = 0;
        for (const abctest::SObject* p : vAll)
        {
            if (IsAbcSchema(*p, "AbcGeom_Curve_v2"))
            {
                const abctest::SProperty* pWidth = p->Property(".geom/width");
                ASSERT_NE(pWidth, nullptr) << p->m_strFullName;
                const std::vector<float> v = pWidth->Floats(0);
                mapWidths[nScale].insert(mapWidths[nScale].end(), v.begin(), v.end());
                const std::vector<float> vP = p->Property(".geom/P")->Floats(0);
                mapPositions[nScale].insert(mapPositions[nScale].end(), vP.begin(), vP.end());
            }
            if (!IsAbcSchema(*p, "AbcGeom_PolyMesh_v1") || nScale != 1)
                continue;
            const abctest::SProperty* pHierarchy = p->Property(".geom/.arbGeomParams/hierarchy");
            const abctest::SProperty* pLevel = p->Property(".geom/.arbGeomParams/hierarchy_level");
            ASSERT_NE(pHierarchy, nullptr) << p->m_strFullName;
            ASSERT_NE(pLevel, nullptr) << p->m_strFullName;
            const std::vector<std::string> vPaths = pHierarchy->Child(".vals")->Strings(0);
            const std::set<std::string> setPaths(vPaths.begin(), vPaths.end());
            const std::vector<uint32_t> vSourceOf = pHierarchy->Child(".indices")->Uints(0);
            const std::vector<uint16_t> vLevels = pLevel->Uint16s(0);
            ASSERT_EQ(vLevels.size(), vSourceOf.size());
            for (size_t k = 0; k < vSourceOf.size(); ++k)
            {
                ASSERT_LT(vSourceOf[k], vPaths.size());
                const std::string& strPath = vPaths[vSourceOf[k]];
                ASSERT_FALSE(strPath.empty()) << "a tree face without its node's record";
                const int nDepth = static_cast<int>(std::count(strPath.begin(), strPath.end(), '/')) + 1;
                EXPECT_EQ(vLevels[k], nDepth) << strPath;
                const size_t uiSlash = strPath.rfind('/');
                if (uiSlash != std::string::npos)
                {
                    EXPECT_EQ(setPaths.count(strPath.substr(0, uiSlash)), 1u) << strPath;
                    ++uiNested;
                }
            }
        }
        if (nScale == 1)
            EXPECT_GT(uiNested, 0u) << "the sapling's branches lie under its trunk";
    }
    ASSERT_FALSE(mapWidths[1].empty());
    ASSERT_EQ(mapWidths[1].size(), mapWidths[2].size());
    ASSERT_EQ(mapPositions[1].size(), mapPositions[2].size());
    for (size_t i = 0; i < mapWidths[1].size(); ++i)
        EXPECT_NEAR(mapWidths[2][i], 2.0f * mapWidths[1][i], 1e-5f + 1e-5f * mapWidths[1][i]) << i;
    for (size_t i = 0; i < mapPositions[1].size(); i += 7)
        EXPECT_NEAR(mapPositions[2][i], 2.0f * mapPositions[1][i],
                    1e-4f + 1e-5f * std::fabs(mapPositions[1][i]))
            << i;
}

namespace
{
// A bark box and four leaf references of one leaf mesh (three at level of detail 0, one at 1).
struct SAlembicLeaves
{
    SAlembicLeaves()
    {
        CAssets* pAssets = tree.model.GetAssets();
        // Export names: Oak_Mat and Bark_Mat.
        pAssets->AddMaterial("Oak", 1);
        pAssets->AddMaterial("Bark", 2);
        pAssets->AddMesh("Big  Leaf", 5);
        SMeshInfo* pMesh = pAssets->GetMeshInfo(5);
        for (int nLod = 0; nLod < 2; ++nLod)
        {
            SMeshData& rLod = pMesh->m_vLods[static_cast<size_t>(nLod)];
            rLod.m_vVertices.resize(3);
            for (int i = 0; i < 3; ++i)
            {
                rLod.m_vVertices[i].m_vPosition =
                    EyeVec3(static_cast<float>(i), static_cast<float>(nLod), 0.0f);
                rLod.m_vVertices[i].m_vTexCoords = EyeVec2(0.5f * static_cast<float>(i), 0.25f);
            }
            rLod.m_vIndices = {0, 1, 2};
        }
        MakeBoxSkin(cBark, EyeVec3(0, 0, 0), 1.0f);
        MakeTriangleSkin(cCard, {EyeVec3(0, 0, 0), EyeVec3(1, 0, 0), EyeVec3(0, 1, 0)}, {0, 1, 2});
    }
    bool Export(SExportOptions o, const std::string& strPath)
    {
        o.m_eGrouping = 1;
        o.m_bIncludeLeafReferences = true;
        pContext = std::make_unique<CExportContext>(&tree.model, o);
        pContext->AddBatch(MakeBatch(&cBark, 2));
        const float afScales[4] = {1.0f, 2.0f, 1.0f, 0.5f};
        for (int k = 0; k < 4; ++k)
        {
            SExportBatch b = MakeBatch(&cCard, 1, eExportLeaves);
            b.m_nMeshId = 5;
            b.m_nMeshLod = k == 3 ? 1 : 0;
            b.m_vLeafPosition = EyeVec3(static_cast<float>(k), 1.0f, 2.0f);
            b.m_vLeafRotationAxis = EyeVec3(0, 0, 1);
            b.m_fScale = afScales[k];
            pContext->AddBatch(b);
        }
        pContext->CollectMaterials(nullptr);
        if (fnBeforeExport)
            fnBeforeExport(*pContext);
        return pContext->Export(strPath);
    }
    // Runs on the context between the batches and the export (a layout of the test's own).
    std::function<void(CExportContext&)> fnBeforeExport;
    const SExportHierarchy* ObjectWithReferences() const
    {
        std::vector<const SExportHierarchy*> v;
        CollectAbcObjects(pContext->m_sRoot, v);
        for (const SExportHierarchy* p : v)
            if (!p->m_mapLeafReferences.empty())
                return p;
        return nullptr;
    }
    STestTree tree;
    CSkin cBark, cCard;
    std::unique_ptr<CExportContext> pContext;
};
} // namespace

TEST(AlembicExporter, LeafReferencesAsPointsOverLeafMeshPrototypes)
{
    QTemporaryDir cFolder;
    const std::string strPath = cFolder.filePath("x.abc").toStdString();
    SAlembicLeaves s;
    SExportOptions o;
    o.m_nCacheAlembicLeafRefs = 1;
    o.m_fAnimationFPS = 30.0f;
    ASSERT_TRUE(s.Export(o, strPath));
    abctest::CArchiveReader r;
    ASSERT_TRUE(r.Load(strPath)) << r.Error();

    // Prototypes: one per (material, mesh, level of detail), corners (i0, i2, i1), static.
    const abctest::SObject* pLeafMeshes = r.Find("/LeafMeshes");
    ASSERT_NE(pLeafMeshes, nullptr);
    EXPECT_EQ(pLeafMeshes->ChildNames(),
              (std::vector<std::string>{"Oak_Mat_Big_Leaf_lod0", "Oak_Mat_Big_Leaf_lod1"}));
    EXPECT_EQ(pLeafMeshes->Property(".xform/.ops"), nullptr);
    for (const abctest::SObject& rProto : pLeafMeshes->m_vChildren)
    {
        EXPECT_TRUE(IsAbcSchema(rProto, "AbcGeom_PolyMesh_v1"));
        EXPECT_EQ(rProto.Property(".geom/.faceIndices")->Ints(0), (std::vector<int32_t>{0, 2, 1}));
        EXPECT_EQ(rProto.Property(".geom/uv")->Floats(0),
                  (std::vector<float>{0, 0.25f, 0.5f, 0.25f, 1.0f, 0.25f}));
        EXPECT_EQ(rProto.Property(".geom/P")->m_uiTimeSampling, 0u);
        // Each face set lists its own material's faces only.
        ASSERT_NE(rProto.Child("Oak_MatSG"), nullptr);
        ASSERT_NE(rProto.Child("Bark_MatSG"), nullptr);
        EXPECT_EQ(rProto.Child("Oak_MatSG")->Property(".faceset/.faces")->Ints(0), std::vector<int32_t>{0});
        EXPECT_EQ(rProto.Child("Bark_MatSG")->Property(".faceset/.faces")->Ints(0), std::vector<int32_t>{});
        EXPECT_EQ(rProto.Child("Bark_MatSG")->Property(".material.assign")->Strings(0),
                  std::vector<std::string>{"/Materials/Bark_Mat"});
    }

    const SExportHierarchy* pO = s.ObjectWithReferences();
    ASSERT_NE(pO, nullptr);
    std::map<const SExportHierarchy*, std::string> mapPaths;
    CollectAbcPaths(s.pContext->m_sRoot, "", mapPaths);
    const abctest::SObject* pGroup = r.Find(mapPaths[pO] + "/" + pO->m_strName + "_Oak_Mat_Group");
    ASSERT_NE(pGroup, nullptr);
    EXPECT_TRUE(IsAbcSchema(*pGroup, "AbcGeom_Points_v1"));
    EXPECT_EQ(pGroup->Property(".geom/.pointIds")->Uint64s(0), (std::vector<uint64_t>{0, 1, 2, 3}));
    const std::vector<float> vP = pGroup->Property(".geom/P")->Floats(0);
    ASSERT_EQ(vP.size(), 12u);
    for (int k = 0; k < 4; ++k)
    {
        const EyeVec3 p =
            s.pContext->TransformPosition(EyeVec3(static_cast<float>(k), 1, 2) - pO->m_vPosition);
        EXPECT_NEAR(vP[3 * k], p.x, 1e-5f);
        EXPECT_NEAR(vP[3 * k + 1], p.y, 1e-5f);
        EXPECT_NEAR(vP[3 * k + 2], p.z, 1e-5f);
    }
    const std::vector<float> vT = pGroup->Property(".geom/.arbGeomParams/transform")->Floats(0);
    ASSERT_EQ(vT.size(), 36u);
    // The second reference has scale 2 and no rotation.
    EXPECT_EQ(std::vector<float>(vT.begin() + 9, vT.begin() + 18),
              (std::vector<float>{2, 0, 0, 0, 2, 0, 0, 0, 2}));
    const abctest::SProperty* pMesh = pGroup->Property(".geom/.arbGeomParams/mesh");
    ASSERT_NE(pMesh, nullptr);
    EXPECT_EQ(pMesh->Child(".vals")->Strings(0), pLeafMeshes->ChildNames());
    EXPECT_EQ(pMesh->Child(".indices")->Uints(0), (std::vector<uint32_t>{0, 0, 0, 1}));
}

// A card leaf (no mesh asset) beside the referenced leaves stays in the object's mesh.
TEST(AlembicExporter, CardLeavesStayInTheMeshBesideTheReferences)
{
    QTemporaryDir cFolder;
    const std::string strPath = cFolder.filePath("c.abc").toStdString();
    SAlembicLeaves s;
    s.fnBeforeExport = [&s](CExportContext& r)
    {
        SExportBatch b = MakeBatch(&s.cCard, 1, eExportLeaves);
        b.m_vLeafPosition = EyeVec3(9, 9, 9);
        r.AddBatch(b);
    };
    SExportOptions o;
    o.m_nCacheAlembicLeafRefs = 1;
    ASSERT_TRUE(s.Export(o, strPath));
    abctest::CArchiveReader r;
    ASSERT_TRUE(r.Load(strPath)) << r.Error();
    const SExportHierarchy* pO = s.ObjectWithReferences();
    ASSERT_NE(pO, nullptr);
    std::map<const SExportHierarchy*, std::string> mapPaths;
    CollectAbcPaths(s.pContext->m_sRoot, "", mapPaths);
    const abctest::SObject* pGroup = r.Find(mapPaths[pO] + "/" + pO->m_strName + "_Oak_Mat_Group");
    ASSERT_NE(pGroup, nullptr);
    EXPECT_EQ(pGroup->Property(".geom/.pointIds")->Uint64s(0).size(), 4u);
    const abctest::SObject* pShape = r.Find(mapPaths[pO] + "/" + pO->m_strName + "_Shape");
    ASSERT_NE(pShape, nullptr);
    EXPECT_EQ(pShape->Property(".geom/P")->Floats(0).size(), 9u) << "the card's triangle";
}

TEST(AlembicExporter, LeafReferencesAsInstanceTransforms)
{
    QTemporaryDir cFolder;
    const std::string strPath = cFolder.filePath("x.abc").toStdString();
    SAlembicLeaves s;
    SExportOptions o;
    o.m_nCacheAlembicLeafRefs = 0;
    ASSERT_TRUE(s.Export(o, strPath));
    abctest::CArchiveReader r;
    ASSERT_TRUE(r.Load(strPath)) << r.Error();
    const SExportHierarchy* pO = s.ObjectWithReferences();
    ASSERT_NE(pO, nullptr);
    std::map<const SExportHierarchy*, std::string> mapPaths;
    CollectAbcPaths(s.pContext->m_sRoot, "", mapPaths);
    const std::string strGroup = pO->m_strName + "_Oak_Mat_Group";
    const abctest::SObject* pGroup = r.Find(mapPaths[pO] + "/" + strGroup);
    ASSERT_NE(pGroup, nullptr);
    EXPECT_TRUE(IsAbcSchema(*pGroup, "AbcGeom_Xform_v3"));
    EXPECT_EQ(pGroup->Property(".xform/.ops"), nullptr);
    std::vector<std::string> vNames;
    for (int k = 0; k < 4; ++k)
        vNames.push_back(pO->m_strName + "_Oak_Mat_Instance_" + std::to_string(k));
    EXPECT_EQ(pGroup->ChildNames(), vNames);
    const abctest::SObject& rSecond = pGroup->m_vChildren.at(1);
    EXPECT_EQ(rSecond.Property(".xform/.ops")->SampleBytes(0), std::vector<uint8_t>{0x30});
    const EyeVec3 p = s.pContext->TransformPosition(EyeVec3(1, 1, 2) - pO->m_vPosition);
    const std::vector<double> vM = rSecond.Property(".xform/.vals")->Doubles(0);
    ASSERT_EQ(vM.size(), 16u);
    const std::vector<double> vExpected = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, p.x, p.y, p.z, 1};
    for (size_t i = 0; i < 16; ++i)
        EXPECT_NEAR(vM[i], vExpected[i], 1e-5) << i;
}

// Bark and leaf materials whose export names would be one keep names of their own (the later one is
// counted on): a prototype lists its faces in its own material's set, and none in the other's.
TEST(AlembicExporter, PrototypeMaterialsOfOneExportNameKeepFaceSetsOfTheirOwn)
{
    QTemporaryDir cFolder;
    const std::string strPath = cFolder.filePath("x.abc").toStdString();
    SAlembicLeaves s;
    s.tree.model.GetAssets()->GetMaterial(1)->m_strName = "Oak Leaf";
    s.tree.model.GetAssets()->GetMaterial(2)->m_strName = "Oak_Leaf";
    ASSERT_TRUE(s.Export(SExportOptions(), strPath));
    abctest::CArchiveReader r;
    ASSERT_TRUE(r.Load(strPath)) << r.Error();
    const abctest::SObject* pLeafMeshes = r.Find("/LeafMeshes");
    ASSERT_NE(pLeafMeshes, nullptr);
    ASSERT_EQ(pLeafMeshes->m_vChildren.size(), 2u);
    for (const abctest::SObject& rProto : pLeafMeshes->m_vChildren)
    {
        EXPECT_EQ(rProto.ChildNames(), (std::vector<std::string>{"Oak_Leaf_MatSG", "Oak_Leaf_2_MatSG"}));
        ASSERT_NE(rProto.Child("Oak_Leaf_MatSG"), nullptr);
        ASSERT_NE(rProto.Child("Oak_Leaf_2_MatSG"), nullptr);
        EXPECT_EQ(rProto.Child("Oak_Leaf_MatSG")->Property(".faceset/.faces")->Ints(0),
                  std::vector<int32_t>{0});
        EXPECT_EQ(rProto.Child("Oak_Leaf_2_MatSG")->Property(".faceset/.faces")->Ints(0),
                  std::vector<int32_t>{});
    }
}

// Cancel as the geometry starts: the export still succeeds and leaves a finished archive holding the
// frames written so far (none).
TEST(AlembicExporter, CancelOnTheFirstFrameGivesAFinishedArchive)
{
    CExportManager* pManager = CExportManager::Instance();
    CExportProgressDialog* pDialog = pManager->GetProgressDialog();
    ASSERT_NE(pDialog, nullptr);
    QTemporaryDir cFolder;
    const std::string strPath = cFolder.filePath("c.abc").toStdString();
    SAlembicBoxes s;
    pDialog->Reset();
    pDialog->show();
    QTimer cPress;
    QObject::connect(&cPress, &QTimer::timeout,
                     [pDialog]()
                     {
                         if (pDialog->m_strMessage == "Exporting geometry")
                             pDialog->Cancel();
                     });
    cPress.start(0);
    const bool bWritten = s.Export(SExportOptions(), strPath);
    cPress.stop();
    const bool bCancelled = pManager->CheckCancel();
    pDialog->Reset();
    pDialog->hide();
    ASSERT_TRUE(bCancelled);
    EXPECT_TRUE(bWritten);
    abctest::CArchiveReader r;
    ASSERT_TRUE(r.Load(strPath)) << r.Error();
    EXPECT_TRUE(r.Top().m_vChildren.empty());
}

// A growth animation: positions stay absolute, so every transform holds the identity in every frame,
// the first frame included, and every mesh holds one full sample per frame.
TEST(AlembicExporter, GrowthFramesGiveEveryTransformASamplePerFrame)
{
    QTemporaryDir cFolder;
    const QString strOptions =
        WriteAbcOptions(cFolder, "growth.ini", "[Options]\nAnimationGrowth=true\nAnimationFPS=24\n");
    const SProgramRun sRun = RunProgramOffscreen(
        {SampleModelPath("Sapling.gxm"), "-export", cFolder.filePath("g.abc"), "-export_options", strOptions},
        cFolder.path());
    ASSERT_EQ(sRun.nExitCode, 0) << sRun.strOutput;
    abctest::CArchiveReader r;
    ASSERT_TRUE(r.Load(cFolder.filePath("g.abc").toStdString())) << r.Error();
    const abctest::SObject* pRoot = r.Find("/g");
    ASSERT_NE(pRoot, nullptr);
    const uint32_t uiFrames = pRoot->Property(".xform/.ops")->m_uiNumSamples;
    EXPECT_GT(uiFrames, 1u);
    std::vector<const abctest::SObject*> vAll;
    WalkAbc(*pRoot, vAll);
    size_t uiMeshes = 0;
    for (const abctest::SObject* p : vAll)
    {
        if (IsAbcSchema(*p, "AbcGeom_Xform_v3"))
        {
            const abctest::SProperty* pVals = p->Property(".xform/.vals");
            ASSERT_NE(pVals, nullptr) << p->m_strFullName;
            EXPECT_EQ(pVals->m_uiNumSamples, uiFrames) << p->m_strFullName;
            EXPECT_EQ(pVals->Doubles(0), (std::vector<double>{0, 0, 0})) << p->m_strFullName;
            EXPECT_EQ(pVals->Doubles(uiFrames - 1), (std::vector<double>{0, 0, 0})) << p->m_strFullName;
        }
        if (IsAbcSchema(*p, "AbcGeom_PolyMesh_v1"))
        {
            ++uiMeshes;
            EXPECT_EQ(p->Property(".geom/.faceIndices")->m_uiNumSamples, uiFrames) << p->m_strFullName;
            for (const abctest::SObject& rSet : p->m_vChildren)
                EXPECT_EQ(rSet.Property(".faceset/.faces")->m_uiNumSamples, uiFrames) << rSet.m_strFullName;
        }
    }
    EXPECT_GT(uiMeshes, 0u);
}

// The file's own name becomes the root object: a file named after the prototypes' scope still
// exports, with the prototypes under the next free name.
TEST(AlembicExporter, AFileNamedLeafMeshesKeepsItsPrototypesApart)
{
    QTemporaryDir cFolder;
    const std::string strPath = cFolder.filePath("LeafMeshes.abc").toStdString();
    SAlembicLeaves s;
    SExportOptions o;
    o.m_nCacheAlembicLeafRefs = 1;
    ASSERT_TRUE(s.Export(o, strPath));
    abctest::CArchiveReader r;
    ASSERT_TRUE(r.Load(strPath)) << r.Error();
    const abctest::SObject* pRoot = r.Find("/LeafMeshes");
    ASSERT_NE(pRoot, nullptr);
    EXPECT_TRUE(IsAbcSchema(*pRoot, "AbcGeom_Xform_v3"));
    EXPECT_NE(pRoot->Property(".xform/.vals"), nullptr);
    const abctest::SObject* pPrototypes = r.Find("/LeafMeshes_2");
    ASSERT_NE(pPrototypes, nullptr);
    EXPECT_EQ(pPrototypes->ChildNames(),
              (std::vector<std::string>{"Oak_Mat_Big_Leaf_lod0", "Oak_Mat_Big_Leaf_lod1"}));
}

// With unwrapped UVs the prototypes take the placement of their unwrap group, not the mesh's own
// coordinates.
TEST(AlembicExporter, UnwrappedPrototypesTakeTheirGroupsPlacement)
{
    QTemporaryDir cFolder;
    const std::string strPath = cFolder.filePath("u.abc").toStdString();
    SAlembicLeaves s;
    s.fnBeforeExport = [](CExportContext& c)
    {
        for (SExportBatch& b : c.m_vBatches)
        {
            if (b.m_eGeometryType != eExportLeaves)
                continue;
            SUnwrapGroupKey k;
            ComputeUnwrappedUVs(c, k, b, true, false, 0);
            SUnwrapGroup& g = c.m_mapUnwrapGroups[k];
            g.m_vMin = EyeVec2(0, 0);
            g.m_vMax = EyeVec2(1, 1);
            g.m_fAngle = 0.0f;
            g.m_bFullHeight = false;
            g.m_nUdimTile = 0;
            g.m_vSize = EyeVec2(0.5f, 0.25f);
            g.m_vPosition = EyeVec2(0.25f, 0.5f);
        }
    };
    SExportOptions o;
    o.m_nCacheAlembicLeafRefs = 1;
    o.m_bTextureUnwrapUVs = true;
    ASSERT_TRUE(s.Export(o, strPath));
    abctest::CArchiveReader r;
    ASSERT_TRUE(r.Load(strPath)) << r.Error();
    const abctest::SObject* pLeafMeshes = r.Find("/LeafMeshes");
    ASSERT_NE(pLeafMeshes, nullptr);
    ASSERT_FALSE(pLeafMeshes->m_vChildren.empty());
    // The mesh's (0.5 i, 0.25) placed in the cell at (0.25, 0.5) of size (0.5, 0.25).
    for (const abctest::SObject& rProto : pLeafMeshes->m_vChildren)
    {
        const std::vector<float> vUV = rProto.Property(".geom/uv")->Floats(0);
        const std::vector<float> vExpected = {0.25f, 0.5625f, 0.5f, 0.5625f, 0.75f, 0.5625f};
        ASSERT_EQ(vUV.size(), vExpected.size()) << rProto.m_strName;
        for (size_t i = 0; i < vUV.size(); ++i)
            EXPECT_NEAR(vUV[i], vExpected[i], 1e-6f) << rProto.m_strName << " " << i;
    }
}
