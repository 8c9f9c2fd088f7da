// Our Alembic layer: the Ogawa bytes of a tiny archive against a hand-worked layout, the stored-sample
// rule (repeated samples are not stored again), the schema metadata and property layout the standard
// readers look for, and name errors. Archives are read back by the tests' own reader.

#include "platform/alembic/AlembicArchive.h"
#include "platform/alembic/AlembicSchemas.h"
#include "support/AlembicTestReader.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cstring>
#include <fstream>
#include <iterator>

namespace
{
// A file that can't be opened gives an empty vector, so a failed write shows up as a size mismatch
// in the caller. Binary mode keeps the platform from translating line ends, which would shift the
// byte positions.
std::vector<uint8_t> FileBytes(const std::string& strPath)
{
    std::ifstream f(strPath, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// Appends the low byte first by shifting, so the expected bytes don't depend on the host's byte
// order: 347 is 0x15B and becomes 5B 01 followed by six zero bytes.
void Put64(std::vector<uint8_t>& v, uint64_t x)
{
    for (int i = 0; i < 8; ++i)
        v.push_back(static_cast<uint8_t>(x >> (8 * i)));
}
void Put32(std::vector<uint8_t>& v, uint32_t x)
{
    for (int i = 0; i < 4; ++i)
        v.push_back(static_cast<uint8_t>(x >> (8 * i)));
}
void PutText(std::vector<uint8_t>& v, const std::string& s)
{
    v.insert(v.end(), s.begin(), s.end());
}
// Copies the bit pattern through an integer, so a double gets the same low-byte-first order as the
// other numbers: 1.0 becomes six zero bytes, then F0 3F.
void PutDouble(std::vector<uint8_t>& v, double d)
{
    uint64_t x;
    std::memcpy(&x, &d, 8);
    Put64(v, x);
}
// Top bit of a child position: set when the child is a data block, clear when it is a group. D
// alone is a data child without content, as in the last entry of the root group.
constexpr uint64_t D = 0x8000000000000000ull;
} // namespace

// Writes one object with one single-byte property, builds the same file by hand in e, compares the
// two byte for byte, then reads the file back through the test reader.
TEST(AlembicLayer, TinyArchiveBytesMatchTheHandWorkedOgawaLayout)
{
    QTemporaryDir cDir;
    const std::string strPath = cDir.filePath("tiny.abc").toStdString();
    {
        // The archive lives in its own block and must close successfully before the file is read.
        // The root group lies at the end of the file while its position is in the header, so only
        // a finished file can be compared.
        abc::CAlembicArchive a;
        ASSERT_TRUE(a.Open(strPath));
        abc::SAbcObject* pX = a.CreateObject(a.Top(), "x", {});
        abc::SAbcProperty* pP = a.CreateScalar(&pX->m_sProperties, "p", {}, abc::ePodUint8, 1, 0);
        const uint8_t uiValue = 7;
        a.SetScalar(pP, &uiValue);
        ASSERT_TRUE(a.Close());
    }
    const std::string strMeta = "_ai_AlembicVersion=Grovix Ogawa writer 1.8.12";
    // The length is part of the layout: the metadata block at 262 takes 8 size bytes and 45 text
    // bytes, which puts the next block at 315. A text of another length moves that block, the root
    // group at 347 and the root position in the header.
    ASSERT_EQ(strMeta.size(), 45u);
    const uint8_t uiValue = 7;
    uint64_t auiKey[2];
    // The key comes from the archive's own hash function, so the comparison below checks where the
    // key is stored and in which word order, not the hash algorithm itself.
    abc::CAlembicArchive::HashBytes(&uiValue, 1, auiKey);

    // A data block is its byte count and then its bytes; a group is its child count and then one
    // 8-byte position per child. Children come before their parents, which need the children's
    // positions. The number opening each comment below is the size of e at that point, so a block
    // that changes size moves all later positions: the block at 40 takes 8 + 17 bytes, hence the
    // next one at 65.
    std::vector<uint8_t> e;
    PutText(e, "Ogawa");
    e.push_back(0xff); // frozen
    e.push_back(0);
    e.push_back(1); // version 0 1
    Put64(e, 347);  // root group
    // 16: archive version, 28: library version.
    Put64(e, 4), Put32(e, 0);
    // The number is the 1.8.12 of strMeta packed as 1 x 10000 + 8 x 100 + 12, so the two have to
    // change together.
    Put64(e, 4), Put32(e, 10812);
    // 40: the sample of "p": key and value.
    Put64(e, 17), Put64(e, auiKey[0]), Put64(e, auiKey[1]), e.push_back(7);
    // 65: the group of "p" (one stored sample).
    Put64(e, 1), Put64(e, 40 | D);
    // 81: property headers of x: scalar, uint8, extent 1, homogenous, constant; 1 sample; name "p".
    Put64(e, 7), Put32(e, 0x1C11), e.push_back(1), e.push_back(1), PutText(e, "p");
    // 96: the compound group of x.
    Put64(e, 2), Put64(e, 65), Put64(e, 81 | D);
    // 120: x has no children: only the 32 hash bytes.
    Put64(e, 32), e.insert(e.end(), 32, 0);
    // 160: the group of x: properties, headers.
    Put64(e, 2), Put64(e, 96), Put64(e, 120 | D);
    // 184: the top object's child headers: "x" without metadata, then the hash bytes.
    Put64(e, 38), Put32(e, 1), PutText(e, "x"), e.push_back(0), e.insert(e.end(), 32, 0);
    // 230: the top group: its empty compound (0), x, the headers.
    Put64(e, 3), Put64(e, 0), Put64(e, 160), Put64(e, 184 | D);
    // 262: archive metadata.
    Put64(e, 45), PutText(e, strMeta);
    // 315: time samplings: the default one (1 s per cycle from 0) used by at most 1 sample.
    Put64(e, 24), Put32(e, 1), PutDouble(e, 1.0), Put32(e, 1), PutDouble(e, 0.0);
    // 347: the root group.
    Put64(e, 6), Put64(e, 16 | D), Put64(e, 28 | D), Put64(e, 230), Put64(e, 262 | D), Put64(e, 315 | D), Put64(e, D);

    const std::vector<uint8_t> vFile = FileBytes(strPath);
    // The size must match first, or the loop below could read past the end of vFile. The hand-made
    // layout has 403 bytes: the root group at 347 plus 8 + 6 x 8.
    ASSERT_EQ(vFile.size(), e.size());
    // Stops at the first differing byte; its index, held against the positions noted above, tells
    // which block is wrong.
    for (size_t i = 0; i < e.size(); ++i)
        ASSERT_EQ(vFile[i], e[i]) << "byte " << i;

    abctest::CArchiveReader r;
    ASSERT_TRUE(r.Load(strPath)) << r.Error();
    const abctest::SObject* pX = r.Find("/x");
    ASSERT_NE(pX, nullptr);
    const abctest::SProperty* pP = pX->Property("p");
    ASSERT_NE(pP, nullptr);
    EXPECT_EQ(pP->m_uiNumSamples, 1u);
    EXPECT_EQ(pP->SampleBytes(0), std::vector<uint8_t>{7});
}

// Writes the same sample sequence to an array and a scalar property, one archive per case, and
// checks both how many samples are stored and what each index reads back.
TEST(AlembicLayer, RepeatedSamplesAreStoredOnceAndReadBackPerIndex)
{
    struct SCase
    {
        std::vector<int> vSamples;
        // One for the first sample plus the samples from the first change to the last. For 4 4 6 6
        // 8 the changes are at indices 2 and 4, so 2, 3 and 4 count, and 1 + 3 = 4; the early
        // repeat at index 1 is left out.
        size_t uiStored;
    };
    const SCase aCases[] = {
        {{5}, 1},                // one sample
        {{5, 5, 5}, 1},          // constant
        {{1, 2, 3}, 3},          // every sample differs
        {{4, 4, 6, 6, 8}, 4},    // a repeat before a change is stored as a reference
        {{1, 2, 2, 2}, 2},       // trailing repeats are not stored
    };
    QTemporaryDir cDir;
    int k = 0;
    for (const SCase& c : aCases)
    {
        const std::string strPath = cDir.filePath(QString("s%1.abc").arg(k++)).toStdString();
        {
            abc::CAlembicArchive a;
            ASSERT_TRUE(a.Open(strPath));
            // Index 0 is the default time sampling that an archive already has, so this one gets
            // index 1, and the reader must find two in total.
            const uint32_t uiTs = a.AddTimeSampling(1.0 / 24.0, 0.0);
            abc::SAbcObject* pO = a.CreateObject(a.Top(), "o", {});
            abc::SAbcProperty* pArray = a.CreateArray(&pO->m_sProperties, "a", {}, abc::ePodInt32, 1, uiTs);
            abc::SAbcProperty* pScalar = a.CreateScalar(&pO->m_sProperties, "s", {}, abc::ePodInt32, 1, uiTs);
            for (int v : c.vSamples)
            {
                // One buffer serves both properties: the array takes the two values as one sample,
                // while the scalar has extent 1 and takes only the first.
                const int32_t an[2] = {v, -v};
                a.SetArray(pArray, an, 2);
                a.SetScalar(pScalar, an);
            }
            ASSERT_TRUE(a.Close());
        }
        abctest::CArchiveReader r;
        ASSERT_TRUE(r.Load(strPath)) << r.Error();
        ASSERT_EQ(r.TimeSamplings().size(), 2u);
        EXPECT_DOUBLE_EQ(r.TimeSamplings()[1].m_dTimePerCycle, 1.0 / 24.0);
        const abctest::SObject* pO = r.Find("/o");
        ASSERT_NE(pO, nullptr);
        const abctest::SProperty* pArray = pO->Property("a");
        const abctest::SProperty* pScalar = pO->Property("s");
        ASSERT_NE(pArray, nullptr);
        ASSERT_NE(pScalar, nullptr);
        // The sample count covers every sample set, including repeats that are not stored.
        EXPECT_EQ(pArray->m_uiNumSamples, c.vSamples.size());
        EXPECT_EQ(pArray->StoredSamples(), c.uiStored);
        EXPECT_EQ(pScalar->StoredSamples(), c.uiStored);
        EXPECT_EQ(pArray->m_uiTimeSampling, 1u);
        // Goes through all indices that were set, not just the stored ones: in 1 2 2 2, index 3
        // has no stored sample of its own and must still give 2.
        for (size_t i = 0; i < c.vSamples.size(); ++i)
        {
            EXPECT_EQ(pArray->Ints(static_cast<uint32_t>(i)), (std::vector<int32_t>{c.vSamples[i], -c.vSamples[i]}))
                << "case " << k << " sample " << i;
            EXPECT_EQ(pScalar->Ints(static_cast<uint32_t>(i)), std::vector<int32_t>{c.vSamples[i]});
        }
    }
}

// Builds one archive with a transform as parent of a mesh, a curve and a point set, and a face set
// below the mesh, then checks metadata, property paths, time samplings and values of each.
TEST(AlembicLayer, SchemasCarryTheStandardMetadataAndProperties)
{
    QTemporaryDir cDir;
    const std::string strPath = cDir.filePath("mesh.abc").toStdString();
    {
        abc::CAlembicArchive a;
        ASSERT_TRUE(a.Open(strPath));
        const uint32_t uiTs = a.AddTimeSampling(1.0 / 30.0, 0.0);
        abc::CXform cX;
        cX.Create(a, a.Top(), "tree", uiTs);
        cX.SetTranslation(1.0, 2.0, 3.0);
        abc::CPolyMesh cMesh;
        cMesh.Create(a, cX.Object(), "tree_Shape", uiTs);
        const float afP[] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
        const int32_t anIdx[] = {0, 2, 1};
        const int32_t anCounts[] = {3};
        const float afUV[] = {0, 0, 1, 0, 0, 1};
        const uint32_t auiUVIdx[] = {0, 2, 1};
        abc::SPolyMeshSample s;
        s.m_pPositions = afP;
        s.m_uiPoints = 3;
        s.m_pFaceIndices = anIdx;
        s.m_uiFaceIndices = 3;
        s.m_pFaceCounts = anCounts;
        s.m_uiFaces = 1;
        // Three UV pairs and three indices into them, one index per face corner, which is what the
        // face-varying scope asks for.
        s.m_sUVs = {afUV, 3, auiUVIdx, 3, abc::eScopeFaceVarying};
        cMesh.Set(s);
        // A positions-only sample.
        const float afP2[] = {0, 0, 1, 1, 0, 1, 0, 1, 1};
        // Without faces or UVs in this sample, the earlier ones must carry over: the checks below
        // expect two index samples of which one is stored, and UV indices that still read back at
        // sample 1.
        abc::SPolyMeshSample s2;
        s2.m_pPositions = afP2;
        s2.m_uiPoints = 3;
        cMesh.Set(s2);
        abc::CFaceSet& rSet = cMesh.CreateFaceSet("BarkSG");
        rSet.SetTimeSampling(uiTs);
        rSet.AddMaterialAssignment("/Materials/Bark");
        rSet.SetFaces({0});
        abc::CGeomParam cGeomType;
        cGeomType.Create(a, cMesh.ArbGeomParams(), "geom_type", true, abc::ePodString, 1, "", abc::eScopeUniform, uiTs);
        // Picks entry 1 of the string table, "Leaf". The uniform scope has one value per face and
        // the mesh has one face, so a single index is enough.
        const uint32_t uiType = 1;
        cGeomType.SetStrings({"Branch", "Leaf"}, &uiType, 1);
        abc::CCurves cCurve;
        cCurve.Create(a, cX.Object(), "tree_Spine", uiTs);
        const float afW[] = {0.5f, 0.25f, 0.125f};
        cCurve.Set(afP, 3, {3}, abc::eCurveLinear, afW);
        abc::CPoints cPoints;
        cPoints.Create(a, cX.Object(), "tree_Group", 0);
        const uint64_t auiIds[] = {0, 1, 2};
        cPoints.Set(auiIds, afP, 3);
        ASSERT_TRUE(a.Close());
    }
    abctest::CArchiveReader r;
    ASSERT_TRUE(r.Load(strPath)) << r.Error();
    EXPECT_EQ(r.ArchiveVersion(), 0);
    // Only a lower bound here; the exact number is pinned by the byte comparison of the first
    // test.
    EXPECT_GE(r.LibraryVersion(), 9999);

    struct SObjectCase
    {
        const char* szPath;
        const char* szSchema;
        const char* szTitle;
        // Null when the object must carry no base type. The check asks count first because at
        // throws on a missing key.
        const char* szBase;
    };
    // Each title is the schema name, a colon and the compound property that holds the schema's
    // data; the property paths looked up further down start with that compound.
    const SObjectCase aObjects[] = {
        {"/tree", "AbcGeom_Xform_v3", "AbcGeom_Xform_v3:.xform", nullptr},
        {"/tree/tree_Shape", "AbcGeom_PolyMesh_v1", "AbcGeom_PolyMesh_v1:.geom", "AbcGeom_GeomBase_v1"},
        {"/tree/tree_Shape/BarkSG", "AbcGeom_FaceSet_v1", "AbcGeom_FaceSet_v1:.faceset", "AbcGeom_GeomBase_v1"},
        {"/tree/tree_Spine", "AbcGeom_Curve_v2", "AbcGeom_Curve_v2:.geom", "AbcGeom_GeomBase_v1"},
        {"/tree/tree_Group", "AbcGeom_Points_v1", "AbcGeom_Points_v1:.geom", "AbcGeom_GeomBase_v1"},
    };
    for (const SObjectCase& c : aObjects)
    {
        const abctest::SObject* p = r.Find(c.szPath);
        ASSERT_NE(p, nullptr) << c.szPath;
        EXPECT_EQ(p->m_mapMeta.at("schema"), c.szSchema) << c.szPath;
        EXPECT_EQ(p->m_mapMeta.at("schemaObjTitle"), c.szTitle) << c.szPath;
        EXPECT_EQ(p->m_mapMeta.count("schemaBaseType") ? p->m_mapMeta.at("schemaBaseType") : std::string(),
                  c.szBase != nullptr ? c.szBase : "")
            << c.szPath;
    }

    const abctest::SObject* pTree = r.Find("/tree");
    const abctest::SProperty* pOps = pTree->Property(".xform/.ops");
    const abctest::SProperty* pVals = pTree->Property(".xform/.vals");
    ASSERT_NE(pOps, nullptr);
    ASSERT_NE(pVals, nullptr);
    EXPECT_EQ(pOps->SampleBytes(0), std::vector<uint8_t>{0x10});
    // The list of operations stays on the default sampling, while the values, which may change
    // over time, use the one passed to Create.
    EXPECT_EQ(pOps->m_uiTimeSampling, 0u);
    EXPECT_EQ(pVals->m_nExtent, 3);
    EXPECT_EQ(pVals->m_uiTimeSampling, 1u);
    EXPECT_EQ(pVals->Doubles(0), (std::vector<double>{1.0, 2.0, 3.0}));
    ASSERT_NE(pTree->Property(".xform/isNotConstantIdentity"), nullptr);

    const abctest::SObject* pMesh = r.Find("/tree/tree_Shape");
    const abctest::SProperty* pP = pMesh->Property(".geom/P");
    ASSERT_NE(pP, nullptr);
    EXPECT_EQ(pP->m_mapMeta.at("geoScope"), "vtx");
    EXPECT_EQ(pP->m_mapMeta.at("interpretation"), "point");
    EXPECT_EQ(pP->m_nPod, abc::ePodFloat32);
    EXPECT_EQ(pP->m_nExtent, 3);
    EXPECT_EQ(pP->m_uiNumSamples, 2u);
    EXPECT_EQ(pP->StoredSamples(), 2u);
    // The z of the first point in the second sample, which tells it apart from the first sample,
    // where it is 0.
    EXPECT_EQ(pP->Floats(1)[2], 1.0f);
    const abctest::SProperty* pIdx = pMesh->Property(".geom/.faceIndices");
    ASSERT_NE(pIdx, nullptr);
    EXPECT_EQ(pIdx->m_uiNumSamples, 2u);
    EXPECT_EQ(pIdx->StoredSamples(), 1u);
    EXPECT_EQ(pIdx->Ints(1), (std::vector<int32_t>{0, 2, 1}));
    const abctest::SProperty* pBounds = pMesh->Property(".geom/.selfBnds");
    ASSERT_NE(pBounds, nullptr);
    // Minimum corner first, then maximum. The second sample lies in the plane z = 1, so the box
    // must follow the positions-only sample instead of keeping the first one's bounds.
    EXPECT_EQ(pBounds->Doubles(1), (std::vector<double>{0, 0, 1, 1, 1, 1}));
    const abctest::SProperty* pUV = pMesh->Property(".geom/uv");
    ASSERT_NE(pUV, nullptr);
    // An indexed parameter is a compound with .vals and .indices as children, so the value type
    // and extent are described in the metadata of the compound.
    EXPECT_EQ(pUV->m_nKind, 0);
    EXPECT_EQ(pUV->m_mapMeta.at("geoScope"), "fvr");
    EXPECT_EQ(pUV->m_mapMeta.at("isGeomParam"), "true");
    EXPECT_EQ(pUV->m_mapMeta.at("podName"), "float32_t");
    EXPECT_EQ(pUV->m_mapMeta.at("podExtent"), "2");
    EXPECT_EQ(pUV->m_mapMeta.at("interpretation"), "vector");
    ASSERT_NE(pUV->Child(".vals"), nullptr);
    ASSERT_NE(pUV->Child(".indices"), nullptr);
    EXPECT_EQ(pUV->Child(".indices")->Uints(1), (std::vector<uint32_t>{0, 2, 1}));
    EXPECT_EQ(pUV->Child(".indices")->m_nPod, abc::ePodUint32);
    const abctest::SProperty* pType = pMesh->Property(".geom/.arbGeomParams/geom_type");
    ASSERT_NE(pType, nullptr);
    EXPECT_EQ(pType->m_mapMeta.at("geoScope"), "uni");
    EXPECT_EQ(pType->Child(".vals")->Strings(0), (std::vector<std::string>{"Branch", "Leaf"}));

    const abctest::SObject* pSet = r.Find("/tree/tree_Shape/BarkSG");
    ASSERT_NE(pSet->Property(".material.assign"), nullptr);
    EXPECT_EQ(pSet->Property(".material.assign")->Strings(0), std::vector<std::string>{"/Materials/Bark"});
    EXPECT_EQ(pSet->Property(".faceset/.faces")->Ints(0), std::vector<int32_t>{0});

    const abctest::SObject* pSpine = r.Find("/tree/tree_Spine");
    EXPECT_EQ(pSpine->Property(".geom/nVertices")->Ints(0), std::vector<int32_t>{3});
    EXPECT_EQ(pSpine->Property(".geom/curveBasisAndType")->SampleBytes(0), (std::vector<uint8_t>{1, 0, 0, 0}));
    EXPECT_EQ(pSpine->Property(".geom/width")->Floats(0), (std::vector<float>{0.5f, 0.25f, 0.125f}));
    const abctest::SObject* pGroup = r.Find("/tree/tree_Group");
    EXPECT_EQ(pGroup->Property(".geom/.pointIds")->Uint64s(0), (std::vector<uint64_t>{0, 1, 2}));
    // Points of a point set have scope "var", unlike the "vtx" of the mesh's P.
    EXPECT_EQ(pGroup->Property(".geom/P")->m_mapMeta.at("geoScope"), "var");
}

TEST(AlembicLayer, InvalidOrTakenNamesAreRefused)
{
    // Declared before the archive and so destroyed after it: the file is released before the
    // folder is removed, also when an assertion leaves the test early.
    QTemporaryDir cDir;
    abc::CAlembicArchive a;
    ASSERT_TRUE(a.Open(cDir.filePath("names.abc").toStdString()));
    abc::SAbcObject* pO = a.CreateObject(a.Top(), "Branches", {});
    EXPECT_THROW(a.CreateObject(a.Top(), "Branches", {}), std::runtime_error);
    EXPECT_THROW(a.CreateObject(a.Top(), "", {}), std::runtime_error);
    // A slash separates the levels of an object path, as in "/tree/tree_Shape", so a name can't
    // contain one.
    EXPECT_THROW(a.CreateObject(a.Top(), "a/b", {}), std::runtime_error);
    a.CreateScalar(&pO->m_sProperties, "p", {}, abc::ePodUint8, 1, 0);
    EXPECT_THROW(a.CreateScalar(&pO->m_sProperties, "p", {}, abc::ePodUint8, 1, 0), std::runtime_error);
    // The name is new, so the time sampling is the only reason to refuse: none was added, which
    // leaves index 0 as the only one that exists.
    EXPECT_THROW(a.CreateScalar(&pO->m_sProperties, "q", {}, abc::ePodUint8, 1, 7), std::runtime_error);
    // The refused calls must leave the archive usable, so closing it still succeeds.
    EXPECT_TRUE(a.Close());
}

// A path in a missing folder is reported by the return value and IsValid, not by an exception as
// with bad names.
TEST(AlembicLayer, AnArchiveThatCannotBeCreatedIsNotValid)
{
    abc::CAlembicArchive a;
    EXPECT_FALSE(a.Open("/nonexistent-folder/x.abc"));
    EXPECT_FALSE(a.IsValid());
}
