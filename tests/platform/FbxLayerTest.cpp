// Our FBX layer: the binary encoding of records against hand-worked bytes, and tiny scenes written to
// files and read back by Assimp (an independent reader) and by the tests' own record reader.

#include "platform/fbx/FbxRecord.h"
#include "platform/fbx/FbxScene.h"
#include "support/AssimpRestPose.h"
#include "support/FbxBinaryReader.h"
#include "support/VertexCacheReader.h"

#include <assimp/Importer.hpp>
#include <assimp/scene.h>
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cmath>
#include <cstring>

namespace
{
// Appends one char at a time, so zero bytes stay inside the string where a C string would stop at
// the first. Values from 0 to 255 keep their bit pattern: 0xff becomes the byte ff whether or not
// char is signed.
std::string Bytes(std::initializer_list<int> l)
{
    std::string s;
    for (int n : l)
        s += static_cast<char>(n);
    return s;
}

// Searches depth first: the node itself, then its children in order, so the first match in that
// order wins when names repeat. pNode must not be null, as its name is read at once; a null result
// means the name is nowhere in this subtree.
const aiNode* FindAiNode(const aiNode* pNode, const std::string& strName)
{
    if (strName == pNode->mName.C_Str())
        return pNode;
    for (unsigned i = 0; i < pNode->mNumChildren; ++i)
        if (const aiNode* p = FindAiNode(pNode->mChildren[i], strName))
            return p;
    return nullptr;
}
} // namespace

// Compares the encoder's output byte by byte with literals, so a mistake shared by our writer and
// the tests' own reader cannot hide here as it could in a round trip.
TEST(FbxRecordEncoding, RecordsMatchHandWorkedBytes)
{
    struct SCase
    {
        const char* szWhat;
        FbxRecord cRecord;
        uint32_t uiVersion;
        std::string strBytes;
        // Where the record starts in the file: its end offset is absolute.
        size_t uiOffset;
    };
    // One int32 value takes five bytes, the type letter 'I' and four little-endian bytes. This
    // record is used twice below, once for each header width.
    FbxRecord cInt("A");
    cInt.Add(FbxValue::Int(1));
    FbxRecord cNested("N");
    cNested.Child("C").Add(FbxValue::String("ab"));
    FbxRecord cEmpty("E");
    FbxRecord cMixed("M");
    cMixed.Add(FbxValue::Bool(true)).Add(FbxValue::Long(5)).Add(FbxValue::Double(1.5));
    FbxRecord cArray("V");
    cArray.Add(FbxValue::IntArray({1, -1}));
    // Before 7500 a record header is three 32-bit words (end offset, value count, byte length of
    // the values), a name length byte and the name: 14 bytes for a one-letter name. The first case
    // ends at 27 + 14 + 5 = 46. The nested case has a child of 14 + 7 = 21 bytes, ending at 35,
    // and 13 zero bytes for the end record, which makes 48. The array's 21 value bytes are the
    // type letter, three 32-bit words (count, encoding, byte size) and 8 bytes of data. From 7500
    // on the three header words are 64-bit: 24 + 1 + 1 + 5 = 31.
    const SCase aCases[] = {
        {"one int32 as the file's first record", cInt, 7300,
         Bytes({46, 0, 0, 0, 1, 0, 0, 0, 5, 0, 0, 0, 1, 'A', 'I', 1, 0, 0, 0}), 27},
        {"child with a string, then the end record", cNested, 7300,
         Bytes({48, 0, 0, 0,   0,   0, 0, 0, 0, 0,   0,   0, 1, 'N', 35, 0, 0, 0, 1, 0, 0, 0, 7, 0,
                0,  0, 1, 'C', 'S', 2, 0, 0, 0, 'a', 'b', 0, 0, 0,   0,  0, 0, 0, 0, 0, 0, 0, 0, 0}),
         0},
        {"no values, no children: the end record", cEmpty, 7300,
         Bytes({27, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 'E', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}), 0},
        {"bool, int64, double", cMixed, 7300,
         Bytes({14 + 2 + 9 + 9,
                0,
                0,
                0,
                3,
                0,
                0,
                0,
                20,
                0,
                0,
                0,
                1,
                'M',
                'C',
                1,
                'L',
                5,
                0,
                0,
                0,
                0,
                0,
                0,
                0,
                'D',
                0,
                0,
                0,
                0,
                0,
                0,
                0xf8,
                0x3f}),
         0},
        {"small int array, stored plain", cArray, 7300,
         Bytes({14 + 21, 0, 0, 0, 1, 0, 0, 0, 21, 0, 0, 0, 1, 'V',  'i',  2,    0,   0,
                0,       0, 0, 0, 0, 8, 0, 0, 0,  1, 0, 0, 0, 0xff, 0xff, 0xff, 0xff}),
         0},
        {"64-bit offsets from 7500 on", cInt, 7500,
         Bytes({31, 0, 0, 0, 0, 0, 0, 0, 1, 0,   0,   0, 0, 0, 0, 0,
                5,  0, 0, 0, 0, 0, 0, 0, 1, 'A', 'I', 1, 0, 0, 0}),
         0},
    };
    for (const SCase& c : aCases)
    {
        // The filler stands in for what precedes the record in a file. The encoder appends to the
        // string and takes the end offset from its length, so 27 filler bytes (the 23-byte magic
        // and the 4-byte version) turn 19 into 46.
        std::string strOut(c.uiOffset, 'x');
        ASSERT_TRUE(EncodeFbxRecord(c.cRecord, c.uiVersion, strOut)) << c.szWhat;
        EXPECT_EQ(strOut.substr(c.uiOffset), c.strBytes) << c.szWhat;
    }
}

TEST(FbxRecordEncoding, LargeArraysAreCompressedAndFilesEndWithTheFooter)
{
    // 64 values make 256 bytes of plain data, enough to be compressed, while the two-value array
    // of the test above is stored plain.
    std::vector<int32_t> vLarge(64);
    for (int i = 0; i < 64; ++i)
        vLarge[static_cast<size_t>(i)] = i * 7;
    std::vector<FbxRecord> vTop(1);
    vTop[0].m_strName = "Big";
    vTop[0].Add(FbxValue::IntArray(vLarge));
    vTop[0].Child("D").Add(FbxValue::DoubleArray({0.5, -2.0}));
    // 7300 and 7400 share the 32-bit record header, and 7500 uses the 64-bit one, so both layouts
    // go through the whole-file writer.
    for (uint32_t uiVersion : {7300u, 7400u, 7500u})
    {
        std::string strFile;
        ASSERT_TRUE(EncodeFbxFile(vTop, uiVersion, strFile));
        // The length is given because the magic holds zero bytes: 20 characters of text with its
        // two trailing spaces, then 00 1a 00. The version follows directly at byte 23.
        EXPECT_EQ(strFile.substr(0, 23), std::string("Kaydara FBX Binary  \0\x1a\0", 23));
        uint32_t uiStored = 0;
        std::memcpy(&uiStored, strFile.data() + 23, 4);
        EXPECT_EQ(uiStored, uiVersion);
        // The array's encoding word says 1 (zlib) right after its element count.
        const size_t uiArray = strFile.find('i', 27 + (uiVersion >= 7500 ? 25 : 13) + 3);
        // The search starts behind the record header and the three letters of the name, at byte 43
        // with 32-bit headers and 55 with 64-bit ones. Started any earlier, it could stop at the
        // 'i' of "Big" instead of the array's type letter.
        ASSERT_NE(uiArray, std::string::npos);
        uint32_t uiEncoding = 0;
        // Skips the type letter and the 32-bit element count, 1 + 4 bytes. The copy goes through
        // memcpy because the word can sit at any alignment.
        std::memcpy(&uiEncoding, strFile.data() + uiArray + 5, 4);
        EXPECT_EQ(uiEncoding, 1u) << uiVersion;
        // Reading the bytes back shows that the compressed data unpacks to the same 64 integers
        // and that the nested double array survives beside it.
        SFbxFile sFile;
        std::string strError;
        ASSERT_TRUE(ReadFbxBytes(strFile, sFile, strError)) << strError;
        EXPECT_TRUE(sFile.m_bFooter) << uiVersion;
        // This has to stop the test on failure, since the next lines index the first record.
        ASSERT_EQ(sFile.m_vRecords.size(), 1u);
        EXPECT_EQ(sFile.m_vRecords[0].m_vValues[0].m_vIntegers, vLarge);
        EXPECT_EQ(sFile.m_vRecords[0].m_vChildren[0].m_vValues[0].m_vReals, std::vector<double>({0.5, -2.0}));
    }
}

TEST(FbxRecordEncoding, ObjectNamesCarryTheirClassAfterZeroOne)
{
    // The explicit length keeps the zero byte inside the expected string: 4 + 2 + 5 = 11.
    EXPECT_EQ(FbxObjectName("Cube", "Model"), std::string("Cube\0\x01Model", 11));
    // An empty name still gets the separator and the class, 0 + 2 + 8 = 10 bytes. The literal is
    // split because D, e and f are hex digits and would otherwise be read as part of the \x01
    // escape.
    EXPECT_EQ(FbxObjectName("", "Deformer"), std::string("\0\x01"
                                                         "Deformer",
                                                         10));
}

namespace
{
// A scene of one triangle mesh with a textured material under a null node, a skeleton of two joints
// binding the mesh, and a NURBS curve.
struct STinyScene
{
    // The order of the steps counts: the manager comes first because it makes every other object,
    // nodes are parented before their global transforms are evaluated, and the bind poses come
    // last, when the skin exists.
    STinyScene()
    {
        pManager = FbxManager::Create();
        pScene = pManager->CreateScene("");
        FbxNode* pGroup = pManager->Make<FbxNode>("Group");
        pScene->GetRootNode()->AddChild(pGroup);
        // Moves the mesh away from the origin through its parent, so a reader or a bind matrix
        // that ignored the parent's transform would be off by 10 in x.
        pGroup->m_adTranslation[0] = 10.0;
        FbxNode* pNode = pManager->Make<FbxNode>("Tri");
        pGroup->AddChild(pNode);
        FbxMesh* pMesh = pManager->Make<FbxMesh>("Tri");
        pMesh->InitControlPoints(3);
        pMesh->m_vControlPoints = {{0, 0, 0, 1}, {1, 0, 0, 1}, {0, 1, 0, 1}};
        pMesh->GetLayer(1);
        FbxLayerElement* pMaterials = pMesh->CreateElement(FbxLayerElement::eMaterial, "material");
        pMaterials->m_nMapping = 3;
        FbxLayerElement* pUV = pMesh->CreateElement(FbxLayerElement::eUV, "uv0");
        // Three (u, v) pairs stored flat, one for each corner in order, with no index array.
        pUV->m_vDirect = {0, 0, 1, 0, 0, 1};
        FbxLayerElement* pSecond = pMesh->CreateElement(FbxLayerElement::eUV, "blend_ao");
        // The other way to store UVs: a single pair that the index array gives to all three
        // corners. The test reads u = 0.25 at the last corner, which is right only if the indices
        // are followed.
        pSecond->m_vDirect = {0.25, 0.75};
        pSecond->m_vIndex = {0, 0, 0};
        // Both UV elements take the diffuse slot, but of different layers; that is what makes them
        // two separate UV channels in the file.
        pMesh->GetLayer(0)->m_pMaterials = pMaterials;
        pMesh->GetLayer(0)->m_pDiffuseUV = pUV;
        pMesh->GetLayer(1)->m_pDiffuseUV = pSecond;
        pNode->SetNodeAttribute(pMesh);
        FbxSurfacePhong* pPhong = pManager->Make<FbxSurfacePhong>("Bark_Mat");
        pPhong->m_bDiffuseSet = true;
        pPhong->ConnectTexture("DiffuseColor", MakeTexture("Bark_Mat_Color", "Bark.png"));
        pPhong->ConnectTexture("NormalMap", MakeTexture("Bark_Mat_Normal", "Bark_Normal.png"));
        // The index returned here is what assigns the polygon to this material in BeginPolygon, so
        // the material has to be added to the node first.
        const int nMaterial = pNode->AddMaterial(pPhong);
        pMesh->BeginPolygon(nMaterial, -1, -1, false);
        for (int c = 0; c < 3; ++c)
            pMesh->AddPolygon(c, c);
        pMesh->EndPolygon();

        FbxNode* pJoint = pManager->Make<FbxNode>("Root");
        FbxSkeleton* pSkeleton = pManager->Make<FbxSkeleton>("");
        pSkeleton->m_nSkeletonType = 0;
        pJoint->SetNodeAttribute(pSkeleton);
        pScene->GetRootNode()->AddChild(pJoint);
        FbxNode* pEnd = pManager->Make<FbxNode>("Bone_1_End");
        pEnd->SetNodeAttribute(pManager->Make<FbxSkeleton>(""));
        pEnd->m_adTranslation[2] = 2.0;
        pJoint->AddChild(pEnd);
        FbxSkin* pSkin = pManager->Make<FbxSkin>("");
        // Both joints bind all three vertices with weight 0.5, so the weights of a vertex add up
        // to 1 and the rest pose neither shrinks nor shifts the mesh.
        for (FbxNode* pLink : {pJoint, pEnd})
        {
            FbxCluster* pCluster = pManager->Make<FbxCluster>("");
            pCluster->m_pLink = pLink;
            // Records the mesh's and the joint's global placement at bind time, so both nodes must
            // already hang in their final place. Here the mesh is at (10, 0, 0) and Bone_1_End at
            // (0, 0, 2): seen from that joint the mesh lies at (10, 0, -2), and adding the joint's
            // own position gives (10, 0, 0) again.
            pCluster->m_sTransform = pNode->EvaluateGlobalTransform();
            pCluster->m_sTransformLink = pLink->EvaluateGlobalTransform();
            for (int i = 0; i < 3; ++i)
                pCluster->AddControlPointIndex(i, 0.5);
            pSkin->AddCluster(pCluster);
        }
        pMesh->AddDeformer(pSkin);

        FbxNurbsCurve* pCurve = pManager->Make<FbxNurbsCurve>("Tri_Spine");
        // A NURBS curve has as many knots as control points plus its order: 4 + 4 = 8, a cubic.
        // The four repeated knots at either end clamp it to its end points. The points all
        // coincide, as the tests look for the curve's node and not its shape.
        pCurve->m_vControlPoints.assign(4, {0, 0, 0, 1});
        pCurve->m_vKnots = {0, 0, 0, 0, 1, 1, 1, 1};
        FbxNode* pSpine = pManager->Make<FbxNode>("Tri_Spine");
        pSpine->SetNodeAttribute(pCurve);
        pGroup->AddChild(pSpine);

        FbxDocumentInfo* pInfo = pManager->Make<FbxDocumentInfo>("SceneInfo");
        pInfo->m_mapOriginal["ApplicationName"] = "Tiny";
        // The trailing newline is deliberate test data: the comment must come back byte for byte.
        pInfo->m_strComment = "Tags: small\n";
        pScene->SetSceneInfo(pInfo);
        pScene->GetGlobalSettings().m_dUnitCm = 2.54;
        // Runs after the skin and its nodes are complete. The pose read back has three entries,
        // fewer than the five nodes placed under the root.
        pManager->CreateMissingBindPoses(pScene);
    }
    ~STinyScene() { pManager->Destroy(); }
    // Uses pManager, so it may be called from the constructor only after the manager is created.
    // The UV set name must match the name of the first UV element, "uv0", since that string is the
    // link between texture and element.
    FbxFileTexture* MakeTexture(const std::string& strName, const std::string& strFile)
    {
        FbxFileTexture* p = pManager->Make<FbxFileTexture>(strName);
        p->m_strFileName = p->m_strRelativeFileName = strFile;
        p->m_strUVSet = "uv0";
        return p;
    }
    FbxManager* pManager;
    FbxScene* pScene;
};
} // namespace

// Assimp checks the scene as an outside program sees it; the record reader then checks what is
// asked of the file itself: version, footer, document info and bind pose.
TEST(FbxScene, TinySceneReadsBackInAssimp)
{
    QTemporaryDir cDir;
    for (const char* szVersion : {"FBX201300", "FBX201400"})
    {
        STinyScene s;
        const std::string strPath = cDir.filePath(QString("tiny_%1.fbx").arg(szVersion)).toStdString();
        FbxExporter cExporter;
        cExporter.SetFileExportVersion(szVersion);
        ASSERT_TRUE(cExporter.Initialize(strPath));
        // The file is read back while the exporter is still alive, so Export must have finished
        // writing the target by the time it returns.
        ASSERT_TRUE(cExporter.Export(s.pScene));

        Assimp::Importer cImporter;
        // No post-processing flags, so the counts below are those of the import itself. The scene
        // belongs to cImporter and is valid as long as the importer lives.
        const aiScene* pRead = cImporter.ReadFile(strPath, 0);
        ASSERT_NE(pRead, nullptr) << cImporter.GetErrorString();
        ASSERT_EQ(pRead->mNumMeshes, 1u) << szVersion;
        const aiMesh* pMesh = pRead->mMeshes[0];
        EXPECT_EQ(pMesh->mNumVertices, 3u);
        EXPECT_EQ(pMesh->mNumFaces, 1u);
        // Two UV channels: the layer-0 and layer-1 elements.
        EXPECT_TRUE(pMesh->HasTextureCoords(0));
        EXPECT_TRUE(pMesh->HasTextureCoords(1));
        EXPECT_NEAR(pMesh->mTextureCoords[1][2].x, 0.25f, 1e-6f);
        EXPECT_EQ(pMesh->mNumBones, 2u);
        ASSERT_EQ(pRead->mNumMaterials, 1u);
        aiString strName, strTexture, strNormal;
        pRead->mMaterials[0]->Get(AI_MATKEY_NAME, strName);
        EXPECT_STREQ(strName.C_Str(), "Bark_Mat");
        ASSERT_EQ(pRead->mMaterials[0]->GetTexture(aiTextureType_DIFFUSE, 0, &strTexture), AI_SUCCESS);
        EXPECT_STREQ(strTexture.C_Str(), "Bark.png");
        ASSERT_EQ(pRead->mMaterials[0]->GetTexture(aiTextureType_NORMALS, 0, &strNormal), AI_SUCCESS);
        EXPECT_STREQ(strNormal.C_Str(), "Bark_Normal.png");
        const aiNode* pGroup = FindAiNode(pRead->mRootNode, "Group");
        ASSERT_NE(pGroup, nullptr);
        // Assimp keeps the translation in the fourth column, so a4 is x, the 10 set on the group.
        EXPECT_FLOAT_EQ(pGroup->mTransformation.a4, 10.0f);
        EXPECT_NE(FindAiNode(pGroup, "Tri"), nullptr);
        EXPECT_NE(FindAiNode(pGroup, "Tri_Spine"), nullptr);
        EXPECT_NE(FindAiNode(pRead->mRootNode, "Bone_1_End"), nullptr);
        double dUnit = 0.0;
        // The metadata getter fails when the stored type differs from the one asked for, so the
        // value is tried as a double and then as a float. The tolerance below leaves room for 2.54
        // rounded to a float.
        ASSERT_TRUE(pRead->mMetaData->Get("UnitScaleFactor", dUnit) ||
                    [&]
                    {
                        float f = 0.0f;
                        const bool b = pRead->mMetaData->Get("UnitScaleFactor", f);
                        dUnit = f;
                        return b;
                    }());
        EXPECT_NEAR(dUnit, 2.54, 1e-5);

        SFbxFile sFile;
        std::string strError;
        ASSERT_TRUE(ReadFbxFile(strPath, sFile, strError)) << strError;
        EXPECT_EQ(sFile.m_uiVersion, std::string(szVersion) == "FBX201300" ? 7300u : 7400u);
        EXPECT_TRUE(sFile.m_bFooter);
        const FbxRecord* pInfo = FindFbxRecord(sFile.m_vRecords, "FBXHeaderExtension/SceneInfo");
        ASSERT_NE(pInfo, nullptr);
        const FbxRecord* pComment = FindFbxRecord(pInfo->m_vChildren, "MetaData/Comment");
        ASSERT_NE(pComment, nullptr);
        EXPECT_EQ(pComment->m_vValues[0].m_strBytes, "Tags: small\n");
        const FbxRecord* pApplication = FindFbxProperty(*pInfo, "Original|ApplicationName");
        ASSERT_NE(pApplication, nullptr);
        // The value is the last entry of a property record, behind its name, type and flags.
        EXPECT_EQ(pApplication->m_vValues.back().m_strBytes, "Tiny");
        const FbxRecord* pPose = FindFbxRecord(sFile.m_vRecords, "Objects/Pose");
        ASSERT_NE(pPose, nullptr);
        EXPECT_EQ(FbxChildren(*pPose, "PoseNode").size(), 3u);
    }
}

TEST(FbxScene, AxisConversionTurnsTheRootChildrenAndDeclaresTheSystem)
{
    struct SCase
    {
        FbxAxisSystem sTarget;
        int nUp, nFront, nFrontSign, nCoordSign;
        // Where the Z-up point (0, 0, 1) of a root child's translation ends up.
        double adUp[3];
    };
    // Axes count from 0, so 1 is Y and 2 is Z. The scene starts Z-up: a Y-up target moves (0, 0,
    // 1) to (0, 1, 0), and the two Y-up cases differ just in the sign of the third axis. The Max
    // system keeps Z up, so the point stays.
    const SCase aCases[] = {
        {FbxAxisSystem(FbxAxisSystem::eYUp, true, 1, true), 1, 2, 1, 1, {0, 1, 0}},
        {FbxAxisSystem(FbxAxisSystem::eYUp, true, 1, false), 1, 2, 1, -1, {0, 1, 0}},
        {FbxAxisSystem::Max(), 2, 1, -1, 1, {0, 0, 1}},
    };
    for (const SCase& c : aCases)
    {
        STinyScene s;
        FbxNode* pGroup = s.pScene->GetRootNode()->m_vChildren[0];
        // Clears the 10 from the constructor, leaving a pure step along the up axis that can be
        // compared with adUp directly.
        pGroup->m_adTranslation[0] = 0.0;
        pGroup->m_adTranslation[2] = 1.0;
        c.sTarget.ConvertScene(s.pScene);
        const FbxGlobalSettings& rSettings = s.pScene->GetGlobalSettings();
        EXPECT_EQ(rSettings.m_sAxis.m_nUpAxis, c.nUp);
        EXPECT_EQ(rSettings.m_sAxis.m_nFrontAxis, c.nFront);
        EXPECT_EQ(rSettings.m_sAxis.m_nFrontSign, c.nFrontSign);
        EXPECT_EQ(rSettings.m_sAxis.m_nCoordSign, c.nCoordSign);
        // The original up axis is still Z after a conversion to Y-up: the settings remember where
        // the scene came from.
        EXPECT_EQ(rSettings.m_nOriginalUpAxis, 2);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(pGroup->m_adTranslation[k], c.adUp[k], 1e-9) << c.nUp << " " << k;
        // The child's global transform turns with it: its mesh node sits at the turned place.
        const FbxMatrix G = pGroup->m_vChildren[0]->EvaluateGlobalTransform();
        // The translation is the last column, m[k][3]. The mesh node has no offset of its own, so
        // it must land exactly where its parent does.
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(G.m[k][3], c.adUp[k], 1e-9);
    }
}

TEST(FbxScene, BindMatricesKeepTheSkinnedMeshAtRest)
{
    // At rest every joint's global transform times its bone offset places a bound vertex where the
    // mesh node puts it, before and after an axis conversion.
    QTemporaryDir cDir;
    for (const bool bConvert : {false, true})
    {
        // With joint transform J and mesh transform M, the bone offset is inverse(J) M. Turning
        // both by the same R gives R J inverse(J) M = R M, so the skinned mesh has to turn with
        // its node and keep a zero offset.
        STinyScene s;
        if (bConvert)
            FbxAxisSystem(FbxAxisSystem::eYUp, true, 1, true).ConvertScene(s.pScene);
        const std::string strPath = cDir.filePath(bConvert ? "y.fbx" : "z.fbx").toStdString();
        FbxExporter cExporter;
        ASSERT_TRUE(cExporter.Initialize(strPath));
        ASSERT_TRUE(cExporter.Export(s.pScene));
        Assimp::Importer cImporter;
        const aiScene* pRead = cImporter.ReadFile(strPath, 0);
        ASSERT_NE(pRead, nullptr) << cImporter.GetErrorString();
        ASSERT_EQ(pRead->mNumMeshes, 1u);
        ASSERT_EQ(pRead->mMeshes[0]->mNumBones, 2u);
        EXPECT_LT(LargestRestPoseOffset(pRead), 1e-5f) << bConvert;
    }
}

// Compares the rebuilt matrices and not the angles, because different angle triples can describe
// one rotation. With Y at 90 degrees, as in the last case, the X and Z turns share an axis and
// cannot be told apart.
TEST(FbxScene, EulerAnglesRoundTripThroughMatrices)
{
    const double aadAngles[][3] = {{0, 0, 0},    {30, 0, 0},      {0, -45, 0},
                                   {10, 20, 30}, {-120, 60, 170}, {15, 90, 0}};
    for (const auto& ad : aadAngles)
    {
        // The uniform scale of 2 must not disturb the angles taken from the matrix. Translation
        // and scale are reused for the rebuilt matrix, so any difference comes from the rotation.
        const double t[3] = {1, 2, 3}, s[3] = {2, 2, 2};
        const FbxMatrix M = FbxMatrix::FromTRS(t, ad, s);
        double r[3];
        M.ToEuler(r);
        const FbxMatrix B = FbxMatrix::FromTRS(t, r, s);
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                EXPECT_NEAR(B.m[i][j], M.m[i][j], 1e-9) << ad[0] << " " << ad[1] << " " << ad[2];
    }
}

TEST(FbxScene, ExporterRefusesAnUnwritablePathAndKeepsTheTarget)
{
    QTemporaryDir cDir;
    STinyScene s;
    FbxExporter cExporter;
    // The parent folder does not exist, so opening fails early, and Export after a failed
    // Initialize must report failure too.
    EXPECT_FALSE(cExporter.Initialize(cDir.filePath("missing/folder/x.fbx").toStdString()));
    EXPECT_FALSE(cExporter.Export(s.pScene));
    // A target that is a folder cannot be replaced: it stays, and no temporary file is left.
    const QString strFolderTarget = cDir.filePath("taken.fbx");
    ASSERT_TRUE(QDir().mkdir(strFolderTarget));
    FbxExporter cSecond;
    // Initialize accepts this target, because the folder around it can be written. The failure
    // shows up in Export, when the finished file should take the target's place.
    ASSERT_TRUE(cSecond.Initialize(strFolderTarget.toStdString()));
    EXPECT_FALSE(cSecond.Export(s.pScene));
    EXPECT_TRUE(QFileInfo(strFolderTarget).isDir());
    // The filter lists files and leaves out folders, so "taken.fbx" itself does not count.
    EXPECT_EQ(QDir(cDir.path()).entryList(QDir::Files).size(), 0);
}

TEST(FbxScene, MayaCacheDescriptionAndBlocks)
{
    struct SCase
    {
        bool bFilePerFrame;
        bool bMcx;
        const char* szFirstData;
    };
    // Covers one file or one per frame, in both formats. Both frames write the same six floats, so
    // whichever frame's file is opened, its data starts with 1.0f.
    for (const SCase& c : {SCase{false, false, "c.mc"}, SCase{false, true, "c.mcx"},
                           SCase{true, false, "cFrame0.mc"}, SCase{true, true, "cFrame1.mcx"}})
    {
        QTemporaryDir cDir;
        FbxManager* pManager = FbxManager::Create();
        FbxCache* pCache = pManager->Make<FbxCache>("c");
        pCache->m_strAbsoluteFile = cDir.filePath("c.xml").toStdString();
        ASSERT_TRUE(pCache->OpenFileForWrite(c.bFilePerFrame, 30.0, "a&\"b<", c.bMcx));
        // Lookup takes the raw channel name; the escaping of &, " and < belongs to the XML text
        // alone.
        EXPECT_EQ(pCache->GetChannelIndex("a&\"b<"), 0);
        const float afPoints[6] = {1, 2, 3, 4, 5, 6};
        for (int nFrame = 0; nFrame < 2; ++nFrame)
            EXPECT_TRUE(pCache->Write(0, nFrame / 30.0, afPoints, 2));
        // The description and data are read after closing, when the time range is known and the
        // files are complete.
        EXPECT_TRUE(pCache->CloseFile());
        pManager->Destroy();
        QFile cXml(cDir.filePath("c.xml"));
        ASSERT_TRUE(cXml.open(QIODevice::ReadOnly));
        const std::string strXml = cXml.readAll().toStdString();
        EXPECT_NE(strXml.find("ChannelName=\"a&amp;&quot;b&lt;\""), std::string::npos) << strXml;
        // 6000 ticks a second: 200 a frame at 30 frames a second; two frames end at 200.
        EXPECT_NE(strXml.find("<cacheTimePerFrame TimePerFrame=\"200\"/>"), std::string::npos);
        EXPECT_NE(strXml.find("<time Range=\"0-200\"/>"), std::string::npos);
        EXPECT_NE(strXml.find(c.bMcx ? "Format=\"mcx\"" : "Format=\"mcc\""), std::string::npos);
        QFile cData(cDir.filePath(c.szFirstData));
        ASSERT_TRUE(cData.open(QIODevice::ReadOnly)) << c.szFirstData;
        const QByteArray a = cData.readAll();
        EXPECT_EQ(a.left(4), QByteArray(c.bMcx ? "FOR8" : "FOR4"));
        // The positions as big-endian floats: 1.0f is 3f 80 00 00.
        const int nValues = a.indexOf("FVCA");
        ASSERT_GE(nValues, 0);
        // mcx: the tag, 4 zero bytes and a 64-bit size; mcc: the tag and a 32-bit size.
        const int nStart = nValues + 4 + (c.bMcx ? 12 : 4);
        EXPECT_EQ(a.mid(nStart, 4), QByteArray("\x3f\x80\x00\x00", 4));
        // One MYCH block holds one frame: a single file has two of them, a per-frame file one.
        EXPECT_EQ(a.count("MYCH"), c.bFilePerFrame ? 1 : 2);
    }
}

// At a frame rate that does not divide the 6000 ticks of a second (7 or 29.97 a second), every frame's
// time stays on the rate the description states: frame i at start + i x rate, the last at the end of
// the range, whatever the rounding of the seconds the caller passes.
TEST(FbxScene, MayaCacheFramesStayOnTheDescribedRate)
{
    // nRate is 6000 / dFps as a whole number of ticks: 6000 / 7 = 857.14 gives 857, and 6000 /
    // 29.97 = 200.2 gives 200.
    struct SCase
    {
        double dFps;
        int nRate;
        bool bFilePerFrame;
        bool bMcx;
    };
    for (const SCase& c : {SCase{7.0, 857, false, true}, SCase{7.0, 857, true, false},
                           SCase{29.97, 200, false, false}, SCase{29.97, 200, true, true}})
    {
        SCOPED_TRACE(testing::Message() << c.dFps << (c.bFilePerFrame ? " per frame" : " one file"));
        QTemporaryDir cDir;
        FbxManager* pManager = FbxManager::Create();
        FbxCache* pCache = pManager->Make<FbxCache>("c");
        pCache->m_strAbsoluteFile = cDir.filePath("c.xml").toStdString();
        ASSERT_TRUE(pCache->OpenFileForWrite(c.bFilePerFrame, c.dFps, "points", c.bMcx));
        // Long enough for the rounding to show. At 7 frames a second, frame 4 rounded by itself
        // falls on tick 3429, but 4 x 857 is 3428; at 29.97, frame 3 would fall on 601 instead of
        // 600.
        constexpr int c_nFrames = 12;
        for (int nFrame = 0; nFrame < c_nFrames; ++nFrame)
        {
            // The x coordinate carries the frame number, so a lost or swapped frame is visible
            // when the points are read back.
            const float afPoints[3] = {float(nFrame), 0.0f, 1.0f};
            EXPECT_TRUE(pCache->Write(0, nFrame / c.dFps, afPoints, 1));
        }
        EXPECT_TRUE(pCache->CloseFile());
        pManager->Destroy();

        SCacheData sData;
        std::string strError;
        ASSERT_TRUE(ReadMayaCache(cDir.filePath("c.xml").toStdString(), sData, strError)) << strError;
        ASSERT_EQ(sData.m_vFrames.size(), size_t(c_nFrames));
        // The last of 12 frames is 11 steps after the first: 11 x 857 = 9427, or 11 x 200 = 2200.
        // The reader gives seconds, so times are turned back into whole ticks before comparing.
        const long nEnd = (c_nFrames - 1) * c.nRate;
        EXPECT_EQ(std::lround(sData.m_dStart * 6000.0), 0);
        EXPECT_EQ(std::lround(sData.m_dEnd * 6000.0), nEnd);
        for (int i = 0; i < c_nFrames; ++i)
        {
            EXPECT_EQ(std::lround(sData.m_vFrames[i].m_dSeconds * 6000.0), long(i) * c.nRate) << i;
            EXPECT_EQ(sData.m_vFrames[i].m_vPoints.at(0), float(i)) << i;
        }
        QFile cXml(cDir.filePath("c.xml"));
        ASSERT_TRUE(cXml.open(QIODevice::ReadOnly));
        const std::string strXml = cXml.readAll().toStdString();
        const std::string strRate = std::to_string(c.nRate), strEnd = std::to_string(nEnd);
        // Checks the description's text as well, since the frame step and the channel's sampling
        // rate and end time must state the same ticks as the data.
        EXPECT_NE(strXml.find("TimePerFrame=\"" + strRate + "\""), std::string::npos) << strXml;
        EXPECT_NE(strXml.find("SamplingRate=\"" + strRate + "\" StartTime=\"0\" EndTime=\"" + strEnd + "\""),
                  std::string::npos)
            << strXml;
    }
}
