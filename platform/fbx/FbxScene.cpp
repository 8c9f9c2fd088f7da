/*
 * Turns an in-memory scene into a binary FBX file and holds the scene-side work that export needs:
 * matrix arithmetic, axis conversion, mesh and node assembly, and default bind poses. Export asks
 * the scene for its records, which a one-shot builder collects by walking the node tree, then
 * encodes them and writes the bytes. Objects and connections gather in two separate records during
 * the walk, because the definitions placed before them need the final counts. Axis conversion and
 * bind pose creation change the scene itself, so they must run before the export.
 */
#include "platform/fbx/FbxScene.h"

#include "platform/fbx/FbxRecord.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>
#include <unistd.h>

namespace
{
constexpr double c_dPi = 3.14159265358979323846;
// Degrees per radian: multiply radians by it to get degrees, divide degrees by it to get radians.
// ToEuler and FromTRS use it in these two directions.
constexpr double c_dDegrees = 180.0 / c_dPi;

// nAxis must be 0, 1 or 2, as it indexes v unchecked. A sign of 0 counts as positive.
void AxisVector(int nAxis, int nSign, double v[3])
{
    v[0] = v[1] = v[2] = 0.0;
    v[nAxis] = nSign < 0 ? -1.0 : 1.0;
}

// r must be a different array from a and b, because r[0] is stored while the later lines still
// read the inputs. The order of the operands sets the sign: x cross y gives +z, y cross x gives
// -z.
void Cross(const double a[3], const double b[3], double r[3])
{
    r[0] = a[1] * b[2] - a[2] * b[1];
    r[1] = a[2] * b[0] - a[0] * b[2];
    r[2] = a[0] * b[1] - a[1] * b[0];
}

// Builds the records of one scene.
class CRecordBuilder
{
  public:
    // Only a reference to the scene is kept, so the scene must outlive the builder.
    CRecordBuilder(const FbxScene& rScene, uint32_t uiVersion) : m_rScene(rScene), m_uiVersion(uiVersion) {}
    // Can be called once per builder: it moves the collected records out at the end.
    std::vector<FbxRecord> Build();

  private:
    void VisitNode(const FbxNode* pNode);
    void AddModel(const FbxNode* pNode);
    void AddMesh(const FbxMesh* pMesh);
    void AddCurve(const FbxNurbsCurve* pCurve);
    void AddSkeleton(const FbxSkeleton* pSkeleton);
    void AddMaterial(const FbxSurfacePhong* pMaterial);
    void AddTexture(const FbxFileTexture* pTexture);
    void AddSkin(const FbxSkin* pSkin);
    void AddVertexCache(const FbxVertexCacheDeformer* pDeformer);
    // Answers true the first time an id is seen and false after that. The Add methods of shareable
    // objects start with it, so a mesh or texture used in several places gets a single record
    // while its callers still add one connection per use.
    bool FirstTime(int64_t nId) { return m_setDone.insert(nId).second; }
    // Object-to-object link, child id first. The parent id 0 stands for the scene root, which has
    // no record of its own.
    void Connect(int64_t nChild, int64_t nParent)
    {
        m_cConnections.Child("C")
            .Add(FbxValue::String("OO"))
            .Add(FbxValue::Long(nChild))
            .Add(FbxValue::Long(nParent));
    }
    // Object-to-property link: as Connect, with the name of the parent's property as a fourth
    // value, so that a texture lands on a given channel of its material.
    void ConnectProperty(int64_t nChild, int64_t nParent, const std::string& strProperty)
    {
        m_cConnections.Child("C")
            .Add(FbxValue::String("OP"))
            .Add(FbxValue::Long(nChild))
            .Add(FbxValue::Long(nParent))
            .Add(FbxValue::String(strProperty));
    }
    // Must be called once for each record appended to m_cObjects, under that record's name, or the
    // numbers in "Definitions" no longer match the objects. A new type starts from 0, the value
    // the map gives a new key.
    void Count(const std::string& strType) { ++m_mapCounts[strType]; }

    const FbxScene& m_rScene;
    uint32_t m_uiVersion;
    // Child answers a reference into a vector of records, so appending another object here can
    // move the earlier ones. A method must therefore finish with its own record before it calls
    // another Add method or appends a second object.
    FbxRecord m_cObjects{"Objects"};
    FbxRecord m_cConnections{"Connections"};
    std::set<int64_t> m_setDone;
    // Ordered by type name, which is also the order of the "ObjectType" entries in the file.
    std::map<std::string, int> m_mapCounts;
};

// Writes the four leading strings of a property; the caller chains the values after them. The
// answered reference holds only until the next property is appended to rProperties.
FbxRecord& P(FbxRecord& rProperties, const std::string& strName, const std::string& strType,
             const std::string& strLabel, const std::string& strFlags)
{
    return rProperties.Child("P")
        .Add(FbxValue::String(strName))
        .Add(FbxValue::String(strType))
        .Add(FbxValue::String(strLabel))
        .Add(FbxValue::String(strFlags));
}

void PInt(FbxRecord& r, const std::string& strName, int n)
{
    P(r, strName, "int", "Integer", "").Add(FbxValue::Int(n));
}
void PEnum(FbxRecord& r, const std::string& strName, int n)
{
    P(r, strName, "enum", "", "").Add(FbxValue::Int(n));
}
// The flag goes out as a 32-bit integer 0 or 1, not as the one-byte bool type 'C'.
void PBool(FbxRecord& r, const std::string& strName, bool b)
{
    P(r, strName, "bool", "", "").Add(FbxValue::Int(b ? 1 : 0));
}
void PDouble(FbxRecord& r, const std::string& strName, double d)
{
    P(r, strName, "double", "Number", "").Add(FbxValue::Double(d));
}
void PString(FbxRecord& r, const std::string& strName, const std::string& s)
{
    P(r, strName, "KString", "", "").Add(FbxValue::String(s));
}
void PVector(FbxRecord& r, const std::string& strName, const std::string& strType, const double v[3])
{
    P(r, strName, strType, "", "A")
        .Add(FbxValue::Double(v[0]))
        .Add(FbxValue::Double(v[1]))
        .Add(FbxValue::Double(v[2]));
}

// The codes are those that the mesh methods test: BeginPolygon fills material indices for 3,
// AddPolygon fills UV indices for 2. An unknown code gives "NoMappingInformation".
const char* MappingName(int n)
{
    switch (n)
    {
    case 1:
        return "ByControlPoint";
    case 2:
        return "ByPolygonVertex";
    case 3:
        return "ByPolygon";
    case 4:
        return "ByEdge";
    case 5:
        return "AllSame";
    default:
        return "NoMappingInformation";
    }
}

// 0 is direct, 1 is index, and any other value is written as "IndexToDirect".
const char* ReferenceName(int n)
{
    return n == 0 ? "Direct" : n == 1 ? "Index" : "IndexToDirect";
}

// Keeps the first nComponents numbers of each point, one point after the other. nComponents must
// lie between 0 and 4, the size of the arrays.
std::vector<double> Flatten(const std::vector<std::array<double, 4>>& v, int nComponents)
{
    std::vector<double> vOut;
    vOut.reserve(v.size() * static_cast<size_t>(nComponents));
    for (const auto& a : v)
        for (int k = 0; k < nComponents; ++k)
            vOut.push_back(a[static_cast<size_t>(k)]);
    return vOut;
}

// A node without an attribute, or with one of a type not listed, stays "Null". The skeleton test
// matches the one in AddSkeleton, so that a joint's model and its attribute carry the same class.
void ModelClassOf(const FbxNode* pNode, std::string& rstrClass)
{
    rstrClass = "Null";
    const FbxNodeAttribute* pAttribute = pNode->GetNodeAttribute();
    if (pAttribute == nullptr)
        return;
    switch (pAttribute->GetAttributeType())
    {
    case FbxNodeAttribute::eMesh:
        rstrClass = "Mesh";
        break;
    case FbxNodeAttribute::eNurbsCurve:
        rstrClass = "NurbsCurve";
        break;
    case FbxNodeAttribute::eSkeleton:
        rstrClass = static_cast<const FbxSkeleton*>(pAttribute)->m_nSkeletonType == 0 ? "Root" : "LimbNode";
        break;
    }
}

// Emits the top-level records in file order. The tree walk and the poses fill m_cObjects,
// m_cConnections and m_mapCounts; only then can "Definitions" be written, after which the two
// collected records are moved in behind it.
std::vector<FbxRecord> CRecordBuilder::Build()
{
    std::vector<FbxRecord> vTop;
    const FbxDocumentInfo* pInfo = m_rScene.GetSceneInfo();

    // This reference, like the later ones into vTop, is used only until the next top-level record
    // is appended, since that may move the vector's elements.
    FbxRecord& rHeader = vTop.emplace_back("FBXHeaderExtension");
    rHeader.Child("FBXHeaderVersion").Add(FbxValue::Int(1003));
    rHeader.Child("FBXVersion").Add(FbxValue::Int(static_cast<int32_t>(m_uiVersion)));
    rHeader.Child("EncryptionType").Add(FbxValue::Int(0));
    FbxRecord& rTime = rHeader.Child("CreationTimeStamp");
    rTime.Child("Version").Add(FbxValue::Int(1000));
    // The stamp is the constant 1970-01-01 00:00:00.000, so it does not vary from one export to
    // the next.
    for (const char* sz : {"Year", "Month", "Day", "Hour", "Minute", "Second", "Millisecond"})
        rTime.Child(sz).Add(FbxValue::Int(std::string(sz) == "Year"                                ? 1970
                                          : std::string(sz) == "Month" || std::string(sz) == "Day" ? 1
                                                                                                   : 0));
    std::string strApplication = "Grovix";
    if (pInfo != nullptr)
    {
        // The application name in the document info replaces the default. Without the info or
        // without that key the default goes into both "Creator" records.
        auto it = pInfo->m_mapOriginal.find("ApplicationName");
        if (it != pInfo->m_mapOriginal.end())
            strApplication = it->second;
    }
    rHeader.Child("Creator").Add(FbxValue::String(strApplication));
    if (pInfo != nullptr)
    {
        FbxRecord& rInfo = rHeader.Child("SceneInfo");
        rInfo.Add(FbxValue::String(FbxObjectName(pInfo->m_strName, "SceneInfo")))
            .Add(FbxValue::String("UserData"));
        rInfo.Child("Type").Add(FbxValue::String("UserData"));
        rInfo.Child("Version").Add(FbxValue::Int(100));
        FbxRecord& rMeta = rInfo.Child("MetaData");
        rMeta.Child("Version").Add(FbxValue::Int(100));
        rMeta.Child("Title").Add(FbxValue::String(""));
        rMeta.Child("Subject").Add(FbxValue::String(""));
        rMeta.Child("Author").Add(FbxValue::String(""));
        rMeta.Child("Keywords").Add(FbxValue::String(pInfo->m_strKeywords));
        rMeta.Child("Revision").Add(FbxValue::String(""));
        rMeta.Child("Comment").Add(FbxValue::String(pInfo->m_strComment));
        // Each entry of the map becomes a string property with a prefix: the key "ApplicationName"
        // is written as "Original|ApplicationName".
        FbxRecord& rProperties = rInfo.Child("Properties70");
        for (const auto& [strKey, strValue] : pInfo->m_mapOriginal)
            PString(rProperties, "Original|" + strKey, strValue);
    }
    // The length 16 is passed explicitly, so the size of the raw value does not depend on where a
    // zero byte would end the literal.
    vTop.emplace_back("FileId").Add(
        FbxValue::Raw(std::string("\x28\xb3\x2a\xeb\xb6\x24\xcc\xc2\xbf\xc8\xb0\x2a"
                                  "\xa9\x2b\xfc\xf1",
                                  16)));
    vTop.emplace_back("CreationTime").Add(FbxValue::String("1970-01-01 10:00:00:000"));
    vTop.emplace_back("Creator").Add(FbxValue::String(strApplication));

    const FbxGlobalSettings& s = m_rScene.m_sSettings;
    FbxRecord& rGlobal = vTop.emplace_back("GlobalSettings");
    rGlobal.Child("Version").Add(FbxValue::Int(1000));
    FbxRecord& rGlobalProperties = rGlobal.Child("Properties70");
    PInt(rGlobalProperties, "UpAxis", s.m_sAxis.m_nUpAxis);
    PInt(rGlobalProperties, "UpAxisSign", s.m_sAxis.m_nUpSign);
    PInt(rGlobalProperties, "FrontAxis", s.m_sAxis.m_nFrontAxis);
    PInt(rGlobalProperties, "FrontAxisSign", s.m_sAxis.m_nFrontSign);
    PInt(rGlobalProperties, "CoordAxis", s.m_sAxis.m_nCoordAxis);
    PInt(rGlobalProperties, "CoordAxisSign", s.m_sAxis.m_nCoordSign);
    // ConvertScene stores here the up axis that the scene had before its conversion, while the
    // axes above are those the nodes are in now.
    PInt(rGlobalProperties, "OriginalUpAxis", s.m_nOriginalUpAxis);
    PInt(rGlobalProperties, "OriginalUpAxisSign", s.m_nOriginalUpSign);
    PDouble(rGlobalProperties, "UnitScaleFactor", s.m_dUnitCm);
    PDouble(rGlobalProperties, "OriginalUnitScaleFactor", s.m_dUnitCm);
    PEnum(rGlobalProperties, "TimeMode", s.m_nTimeMode);
    PEnum(rGlobalProperties, "TimeProtocol", 2);
    P(rGlobalProperties, "TimeSpanStart", "KTime", "Time", "").Add(FbxValue::Long(0));
    P(rGlobalProperties, "TimeSpanStop", "KTime", "Time", "").Add(FbxValue::Long(s.m_nTimeSpanStop));
    // The custom rate counts only in time mode 14; in the other modes -1 is written in its place.
    PDouble(rGlobalProperties, "CustomFrameRate", s.m_nTimeMode == 14 ? s.m_dCustomFrameRate : -1.0);

    FbxRecord& rDocuments = vTop.emplace_back("Documents");
    rDocuments.Child("Count").Add(FbxValue::Int(1));
    FbxRecord& rDocument = rDocuments.Child("Document");
    rDocument.Add(FbxValue::Long(m_rScene.m_nId)).Add(FbxValue::String("")).Add(FbxValue::String("Scene"));
    PString(rDocument.Child("Properties70"), "ActiveAnimStackName", "");
    // The same 0 that VisitNode uses as parent id for the topmost nodes, so both must change
    // together.
    rDocument.Child("RootNode").Add(FbxValue::Long(0));
    vTop.emplace_back("References");

    // The walk starts at the root's children. The root itself gets no "Model" record, and its own
    // transform is not written.
    for (const FbxNode* pChild : m_rScene.m_pRoot->m_vChildren)
        VisitNode(pChild);
    // A pose points to its nodes by id and needs no connection. Its nodes should belong to the
    // walked tree, otherwise the ids name models that the file does not hold.
    for (const FbxPose* pPose : m_rScene.m_vPoses)
    {
        FbxRecord& r = m_cObjects.Child("Pose");
        r.Add(FbxValue::Long(pPose->m_nId))
            .Add(FbxValue::String(FbxObjectName(pPose->m_strName, "Pose")))
            .Add(FbxValue::String("BindPose"));
        r.Child("Type").Add(FbxValue::String("BindPose"));
        r.Child("Version").Add(FbxValue::Int(100));
        r.Child("NbPoseNodes").Add(FbxValue::Int(static_cast<int32_t>(pPose->m_vNodes.size())));
        for (const auto& [pNode, sMatrix] : pPose->m_vNodes)
        {
            FbxRecord& rPoseNode = r.Child("PoseNode");
            rPoseNode.Child("Node").Add(FbxValue::Long(pNode->m_nId));
            rPoseNode.Child("Matrix").Add(FbxValue::DoubleArray(sMatrix.FileOrder()));
        }
        Count("Pose");
    }

    FbxRecord& rDefinitions = vTop.emplace_back("Definitions");
    rDefinitions.Child("Version").Add(FbxValue::Int(100));
    // Starts at 1 for "GlobalSettings", which is no object and so is missing from m_mapCounts. Two
    // models and one geometry give a total of 4.
    int nTotal = 1;
    for (const auto& [strType, n] : m_mapCounts)
        nTotal += n;
    rDefinitions.Child("Count").Add(FbxValue::Int(nTotal));
    // Add answers the "ObjectType" record itself, so the "Count" child hangs under it, beside the
    // type name.
    rDefinitions.Child("ObjectType")
        .Add(FbxValue::String("GlobalSettings"))
        .Child("Count")
        .Add(FbxValue::Int(1));
    for (const auto& [strType, n] : m_mapCounts)
        rDefinitions.Child("ObjectType").Add(FbxValue::String(strType)).Child("Count").Add(FbxValue::Int(n));

    // Moving leaves both members spent, so nothing may be added to them from here on.
    vTop.push_back(std::move(m_cObjects));
    vTop.push_back(std::move(m_cConnections));
    vTop.emplace_back("Takes").Child("Current").Add(FbxValue::String(""));
    return vTop;
}

// Depth first, parent before children, with one level of recursion for each level of the tree. It
// relies on AddChild having set m_pParent together with m_vChildren, because the parent is read
// without a null test.
void CRecordBuilder::VisitNode(const FbxNode* pNode)
{
    AddModel(pNode);
    Connect(pNode->m_nId, pNode->m_pParent == m_rScene.m_pRoot ? 0 : pNode->m_pParent->m_nId);
    if (const FbxNodeAttribute* pAttribute = pNode->GetNodeAttribute())
    {
        switch (pAttribute->GetAttributeType())
        {
        case FbxNodeAttribute::eMesh:
            AddMesh(static_cast<const FbxMesh*>(pAttribute));
            break;
        case FbxNodeAttribute::eNurbsCurve:
            AddCurve(static_cast<const FbxNurbsCurve*>(pAttribute));
            break;
        case FbxNodeAttribute::eSkeleton:
            AddSkeleton(static_cast<const FbxSkeleton*>(pAttribute));
            break;
        }
        // Made outside the Add methods, so it also happens when the attribute has been written
        // before. A mesh shared by two nodes gives one "Geometry" record and two connections.
        Connect(pAttribute->m_nId, pNode->m_nId);
    }
    // Connections follow the order of m_vMaterials. AddMaterial answers positions in that list,
    // and polygon material numbers refer to them, so sorting here would put materials on the wrong
    // faces.
    for (const FbxSurfacePhong* pMaterial : pNode->m_vMaterials)
    {
        AddMaterial(pMaterial);
        Connect(pMaterial->m_nId, pNode->m_nId);
    }
    for (const FbxNode* pChild : pNode->m_vChildren)
        VisitNode(pChild);
}

// Has no FirstTime test, as AddChild keeps a node under a single parent and the walk therefore
// meets it once.
void CRecordBuilder::AddModel(const FbxNode* pNode)
{
    std::string strClass;
    ModelClassOf(pNode, strClass);
    FbxRecord& r = m_cObjects.Child("Model");
    r.Add(FbxValue::Long(pNode->m_nId))
        .Add(FbxValue::String(FbxObjectName(pNode->m_strName, "Model")))
        .Add(FbxValue::String(strClass));
    r.Child("Version").Add(FbxValue::Int(232));
    FbxRecord& rProperties = r.Child("Properties70");
    PEnum(rProperties, "InheritType", 1);
    if (pNode->GetNodeAttribute() != nullptr)
        PInt(rProperties, "DefaultAttributeIndex", 0);
    // These are the arrays that LocalTransform passes to FromTRS, with the rotation in degrees
    // about x, y and z. They go out as stored.
    PVector(rProperties, "Lcl Translation", "Lcl Translation", pNode->m_adTranslation);
    PVector(rProperties, "Lcl Rotation", "Lcl Rotation", pNode->m_adRotation);
    PVector(rProperties, "Lcl Scaling", "Lcl Scaling", pNode->m_adScaling);
    r.Child("Shading").Add(FbxValue::Bool(pNode->m_nShadingMode != 0));
    r.Child("Culling").Add(FbxValue::String("CullingOff"));
    Count("Model");
}

// Writes the points, the corners, each layer element once, then the layers that refer to the
// elements by number, and last the deformers. A mesh that was already written is left out together
// with all of this.
void CRecordBuilder::AddMesh(const FbxMesh* pMesh)
{
    if (!FirstTime(pMesh->m_nId))
        return;
    FbxRecord& r = m_cObjects.Child("Geometry");
    r.Add(FbxValue::Long(pMesh->m_nId))
        .Add(FbxValue::String(FbxObjectName(pMesh->m_strName, "Geometry")))
        .Add(FbxValue::String("Mesh"));
    r.Child("GeometryVersion").Add(FbxValue::Int(124));
    // Only the first three numbers of a point are written, unlike curve points, which keep four.
    std::vector<double> vPositions;
    vPositions.reserve(pMesh->m_vControlPoints.size() * 3);
    for (const auto& a : pMesh->m_vControlPoints)
        for (int k = 0; k < 3; ++k)
            vPositions.push_back(a[static_cast<size_t>(k)]);
    r.Child("Vertices").Add(FbxValue::DoubleArray(std::move(vPositions)));
    // The last corner of each polygon is stored as -(index + 1).
    std::vector<int32_t> vCorners = pMesh->m_vPolygonVertices;
    // The corners changed here are a copy, so the mesh keeps its plain indices and can be exported
    // again. With starts 0 and 3 and seven corners the polygons end at 3 and 7; a triangle 0, 1, 2
    // is stored as 0, 1, -3. Adding 1 before the sign change lets index 0 be marked too, as -1.
    for (size_t p = 0; p < pMesh->m_vPolygonStarts.size(); ++p)
    {
        const size_t uiEnd = p + 1 < pMesh->m_vPolygonStarts.size()
                                 ? static_cast<size_t>(pMesh->m_vPolygonStarts[p + 1])
                                 : vCorners.size();
        // A polygon without corners is skipped. Its end equals its start, so the entry before the
        // end belongs to the previous polygon and would be flipped back to a plain index.
        if (uiEnd > static_cast<size_t>(pMesh->m_vPolygonStarts[p]))
            vCorners[uiEnd - 1] = -vCorners[uiEnd - 1] - 1;
    }
    r.Child("PolygonVertexIndex").Add(FbxValue::IntArray(std::move(vCorners)));

    // Elements are numbered per kind in the order they are written.
    std::map<const FbxLayerElement*, int> mapTyped;
    // This array and the record names below are indexed by m_eKind, so their order has to follow
    // the values of EKind. A new kind needs an entry in both and a case in the switch.
    int anCounts[4] = {0, 0, 0, 0};
    static const char* const s_aszRecord[4] = {"LayerElementMaterial", "LayerElementNormal", "LayerElementUV",
                                               "LayerElementColor"};
    for (const FbxLayer& rLayer : pMesh->m_vLayers)
        for (const FbxLayerElement* pElement :
             {rLayer.m_pMaterials, rLayer.m_pNormals, rLayer.m_pDiffuseUV, rLayer.m_pVertexColors})
        {
            // An element used by several layers is written when first met; the later layers find
            // its number in mapTyped.
            if (pElement == nullptr || mapTyped.count(pElement) != 0)
                continue;
            // The number before the increment is taken, so the first UV element is 0 and the
            // second 1, independent of how many normals were written.
            const int nTyped = anCounts[pElement->m_eKind]++;
            mapTyped[pElement] = nTyped;
            FbxRecord& e = r.Child(s_aszRecord[pElement->m_eKind]);
            e.Add(FbxValue::Int(nTyped));
            e.Child("Version").Add(FbxValue::Int(101));
            e.Child("Name").Add(FbxValue::String(pElement->m_strName));
            e.Child("MappingInformationType").Add(FbxValue::String(MappingName(pElement->m_nMapping)));
            e.Child("ReferenceInformationType").Add(FbxValue::String(ReferenceName(pElement->m_nReference)));
            switch (pElement->m_eKind)
            {
            case FbxLayerElement::eMaterial:
                e.Child("Materials").Add(FbxValue::IntArray(pElement->m_vIndex));
                break;
            case FbxLayerElement::eNormal:
            {
                // Normals are held as four numbers each, but the file wants xyz and w apart.
                // (0,0,1,1) and (1,0,0,1) become "Normals" 0,0,1,1,0,0 and "NormalsW" 1,1. The
                // loop condition leaves out a trailing group of fewer than four numbers, which
                // keeps the two arrays in step.
                std::vector<double> vXyz, vW;
                for (size_t i = 0; i + 4 <= pElement->m_vDirect.size(); i += 4)
                {
                    vXyz.insert(vXyz.end(), pElement->m_vDirect.begin() + static_cast<long>(i),
                                pElement->m_vDirect.begin() + static_cast<long>(i) + 3);
                    vW.push_back(pElement->m_vDirect[i + 3]);
                }
                e.Child("Normals").Add(FbxValue::DoubleArray(std::move(vXyz)));
                e.Child("NormalsW").Add(FbxValue::DoubleArray(std::move(vW)));
                e.Child("NormalsIndex").Add(FbxValue::IntArray(pElement->m_vIndex));
                break;
            }
            case FbxLayerElement::eUV:
                e.Child("UV").Add(FbxValue::DoubleArray(pElement->m_vDirect));
                e.Child("UVIndex").Add(FbxValue::IntArray(pElement->m_vIndex));
                break;
            case FbxLayerElement::eVertexColor:
                e.Child("Colors").Add(FbxValue::DoubleArray(pElement->m_vDirect));
                e.Child("ColorIndex").Add(FbxValue::IntArray(pElement->m_vIndex));
                break;
            }
        }
    // A second pass, because a layer holds only kind and number of its elements, and the numbers
    // are complete only after the first pass.
    for (size_t l = 0; l < pMesh->m_vLayers.size(); ++l)
    {
        const FbxLayer& rLayer = pMesh->m_vLayers[l];
        FbxRecord& rLayerRecord = r.Child("Layer");
        rLayerRecord.Add(FbxValue::Int(static_cast<int32_t>(l)));
        rLayerRecord.Child("Version").Add(FbxValue::Int(100));
        for (const FbxLayerElement* pElement :
             {rLayer.m_pNormals, rLayer.m_pMaterials, rLayer.m_pVertexColors, rLayer.m_pDiffuseUV})
        {
            if (pElement == nullptr)
                continue;
            FbxRecord& rUse = rLayerRecord.Child("LayerElement");
            rUse.Child("Type").Add(FbxValue::String(s_aszRecord[pElement->m_eKind]));
            // The lookup finds an entry for each element, since the first pass went through the
            // same four pointers of each layer. A pointer added to this list alone would be
            // inserted silently with number 0.
            rUse.Child("TypedIndex").Add(FbxValue::Int(mapTyped[pElement]));
        }
    }
    Count("Geometry");
    // The deformers come last because AddSkin and AddVertexCache append to m_cObjects, after which
    // r may no longer be valid.
    for (const FbxObject* pDeformer : pMesh->m_vDeformers)
        if (const FbxSkin* pSkin = dynamic_cast<const FbxSkin*>(pDeformer))
        {
            AddSkin(pSkin);
            Connect(pSkin->m_nId, pMesh->m_nId);
        }
    // A separate loop over the same list, so that skins are written and connected before vertex
    // caches, whatever their order in m_vDeformers.
    for (const FbxObject* pDeformer : pMesh->m_vDeformers)
        if (const FbxVertexCacheDeformer* pCache = dynamic_cast<const FbxVertexCacheDeformer*>(pDeformer))
        {
            AddVertexCache(pCache);
            Connect(pCache->m_nId, pMesh->m_nId);
        }
}

// Writes the deformer and, if it has one, its cache as a second object connected to it. The caller
// connects the deformer to the geometry.
void CRecordBuilder::AddVertexCache(const FbxVertexCacheDeformer* pDeformer)
{
    if (!FirstTime(pDeformer->m_nId))
        return;
    FbxRecord& r = m_cObjects.Child("Deformer");
    r.Add(FbxValue::Long(pDeformer->m_nId))
        .Add(FbxValue::String(FbxObjectName(pDeformer->m_strName, "Deformer")))
        .Add(FbxValue::String("VertexCacheDeformer"));
    r.Child("Version").Add(FbxValue::Int(100));
    FbxRecord& rProperties = r.Child("Properties70");
    PString(rProperties, "ChannelName", pDeformer->m_strChannelName);
    PEnum(rProperties, "ChannelType", pDeformer->m_nChannelType);
    PBool(rProperties, "Active", pDeformer->m_bActive);
    Count("Deformer");
    // r and rProperties must not be used from here on, as the "Cache" record goes into the same
    // vector of objects. A deformer without a cache is still written, just without this
    // connection.
    if (const FbxCache* pCache = pDeformer->m_pCache)
    {
        FbxRecord& c = m_cObjects.Child("Cache");
        c.Add(FbxValue::Long(pCache->m_nId))
            .Add(FbxValue::String(FbxObjectName(pCache->m_strName, "Cache")))
            .Add(FbxValue::String(""));
        c.Child("Version").Add(FbxValue::Int(100));
        FbxRecord& rCache = c.Child("Properties70");
        P(rCache, "CacheFileName", "KString", "XRefUrl", "").Add(FbxValue::String(pCache->m_strRelativeFile));
        P(rCache, "CacheAbsoluteFileName", "KString", "XRefUrl", "")
            .Add(FbxValue::String(pCache->m_strAbsoluteFile));
        // Format 1 is written as 1 and every other format as 2.
        PEnum(rCache, "CacheFileType", pCache->m_nFormat == 1 ? 1 : 2);
        Count("Cache");
        Connect(pCache->m_nId, pDeformer->m_nId);
    }
}

void CRecordBuilder::AddCurve(const FbxNurbsCurve* pCurve)
{
    if (!FirstTime(pCurve->m_nId))
        return;
    // The deformers go first here, before r is taken, for the same reason that AddMesh puts them
    // last: they append to m_cObjects and could leave r dangling.
    for (const FbxObject* pDeformer : pCurve->m_vDeformers)
        if (const FbxVertexCacheDeformer* pCache = dynamic_cast<const FbxVertexCacheDeformer*>(pDeformer))
        {
            AddVertexCache(pCache);
            Connect(pCache->m_nId, pCurve->m_nId);
        }
    FbxRecord& r = m_cObjects.Child("Geometry");
    r.Add(FbxValue::Long(pCurve->m_nId))
        .Add(FbxValue::String(FbxObjectName(pCurve->m_strName, "Geometry")))
        .Add(FbxValue::String("NurbsCurve"));
    r.Child("Type").Add(FbxValue::String("NurbsCurve"));
    r.Child("NurbsCurveVersion").Add(FbxValue::Int(100));
    r.Child("Order").Add(FbxValue::Int(pCurve->m_nOrder));
    r.Child("Dimension").Add(FbxValue::Int(pCurve->m_nDimension));
    r.Child("Form").Add(FbxValue::String("Open"));
    r.Child("Rational").Add(FbxValue::Int(0));
    // Four numbers per control point are written, although "Rational" is fixed at 0. The form is
    // likewise fixed as "Open" for every curve.
    r.Child("Points").Add(FbxValue::DoubleArray(Flatten(pCurve->m_vControlPoints, 4)));
    r.Child("KnotVector").Add(FbxValue::DoubleArray(pCurve->m_vKnots));
    Count("Geometry");
}

// Writes the attribute only; VisitNode connects it to its node. Type 0 is the root joint, any
// other type a limb.
void CRecordBuilder::AddSkeleton(const FbxSkeleton* pSkeleton)
{
    if (!FirstTime(pSkeleton->m_nId))
        return;
    const bool bRoot = pSkeleton->m_nSkeletonType == 0;
    FbxRecord& r = m_cObjects.Child("NodeAttribute");
    r.Add(FbxValue::Long(pSkeleton->m_nId))
        .Add(FbxValue::String(FbxObjectName(pSkeleton->m_strName, "NodeAttribute")))
        .Add(FbxValue::String(bRoot ? "Root" : "LimbNode"));
    PDouble(r.Child("Properties70"), "Size", pSkeleton->m_dSize);
    FbxRecord& rFlags = r.Child("TypeFlags");
    if (bRoot)
        rFlags.Add(FbxValue::String("Null")).Add(FbxValue::String("Skeleton")).Add(FbxValue::String("Root"));
    else
        rFlags.Add(FbxValue::String("Skeleton"));
    Count("NodeAttribute");
}

void CRecordBuilder::AddMaterial(const FbxSurfacePhong* pMaterial)
{
    if (!FirstTime(pMaterial->m_nId))
        return;
    FbxRecord& r = m_cObjects.Child("Material");
    r.Add(FbxValue::Long(pMaterial->m_nId))
        .Add(FbxValue::String(FbxObjectName(pMaterial->m_strName, "Material")))
        .Add(FbxValue::String(""));
    r.Child("Version").Add(FbxValue::Int(102));
    r.Child("ShadingModel").Add(FbxValue::String("phong"));
    r.Child("MultiLayer").Add(FbxValue::Int(0));
    FbxRecord& rProperties = r.Child("Properties70");
    PString(rProperties, "ShadingModel", "Phong");
    // Without a diffuse colour neither property appears. With one, the same three numbers go out
    // under two names and types.
    if (pMaterial->m_bDiffuseSet)
    {
        PVector(rProperties, "DiffuseColor", "Color", pMaterial->m_adDiffuse);
        PVector(rProperties, "Diffuse", "Vector3D", pMaterial->m_adDiffuse);
    }
    Count("Material");
    // Runs after the material's own record is finished, since AddTexture appends to m_cObjects. A
    // texture used by two properties gives one "Texture" record and two connections, each with its
    // property name.
    for (const auto& [strProperty, vTextures] : pMaterial->m_mapTextures)
        for (const FbxFileTexture* pTexture : vTextures)
        {
            AddTexture(pTexture);
            ConnectProperty(pTexture->m_nId, pMaterial->m_nId, strProperty);
        }
}

// The object name appears twice, as the record's second value and as "TextureName", and both are
// built from the same string. "Media" carries that name with the class "Video".
void CRecordBuilder::AddTexture(const FbxFileTexture* pTexture)
{
    if (!FirstTime(pTexture->m_nId))
        return;
    FbxRecord& r = m_cObjects.Child("Texture");
    r.Add(FbxValue::Long(pTexture->m_nId))
        .Add(FbxValue::String(FbxObjectName(pTexture->m_strName, "Texture")))
        .Add(FbxValue::String(""));
    r.Child("Type").Add(FbxValue::String("TextureVideoClip"));
    r.Child("Version").Add(FbxValue::Int(202));
    r.Child("TextureName").Add(FbxValue::String(FbxObjectName(pTexture->m_strName, "Texture")));
    FbxRecord& rProperties = r.Child("Properties70");
    PEnum(rProperties, "TextureTypeUse", pTexture->m_nTextureTypeUse);
    PEnum(rProperties, "CurrentMappingType", pTexture->m_nMappingType);
    PEnum(rProperties, "CurrentTextureBlendMode", pTexture->m_nBlendMode);
    PString(rProperties, "UVSet", pTexture->m_strUVSet);
    PBool(rProperties, "UseMaterial", pTexture->m_bUseMaterial);
    PBool(rProperties, "UVSwap", pTexture->m_bUVSwap);
    PBool(rProperties, "PremultiplyAlpha", pTexture->m_bPremultiplyAlpha);
    r.Child("Media").Add(FbxValue::String(FbxObjectName(pTexture->m_strName, "Video")));
    r.Child("FileName").Add(FbxValue::String(pTexture->m_strFileName));
    r.Child("RelativeFilename").Add(FbxValue::String(pTexture->m_strRelativeFileName));
    // Zero offset and unit scale, with no cropping below: the texture's placement is written as
    // neutral for each texture.
    r.Child("ModelUVTranslation").Add(FbxValue::Double(0.0)).Add(FbxValue::Double(0.0));
    r.Child("ModelUVScaling").Add(FbxValue::Double(1.0)).Add(FbxValue::Double(1.0));
    r.Child("Texture_Alpha_Source").Add(FbxValue::String("None"));
    r.Child("Cropping")
        .Add(FbxValue::Int(0))
        .Add(FbxValue::Int(0))
        .Add(FbxValue::Int(0))
        .Add(FbxValue::Int(0));
    Count("Texture");
}

// Writes the skin and then its clusters as separate objects. Both count as "Deformer", although a
// cluster's name has the class "SubDeformer", so a skin with two clusters adds 3 to that type.
void CRecordBuilder::AddSkin(const FbxSkin* pSkin)
{
    if (!FirstTime(pSkin->m_nId))
        return;
    FbxRecord& r = m_cObjects.Child("Deformer");
    r.Add(FbxValue::Long(pSkin->m_nId))
        .Add(FbxValue::String(FbxObjectName(pSkin->m_strName, "Deformer")))
        .Add(FbxValue::String("Skin"));
    r.Child("Version").Add(FbxValue::Int(101));
    r.Child("Link_DeformAcuracy").Add(FbxValue::Double(50.0));
    Count("Deformer");
    // Clusters need no FirstTime test of their own as long as each belongs to one skin, because
    // the skin is written once. r is not used any more in this loop.
    for (const FbxCluster* pCluster : pSkin->m_vClusters)
    {
        FbxRecord& c = m_cObjects.Child("Deformer");
        c.Add(FbxValue::Long(pCluster->m_nId))
            .Add(FbxValue::String(FbxObjectName(pCluster->m_strName, "SubDeformer")))
            .Add(FbxValue::String("Cluster"));
        c.Child("Version").Add(FbxValue::Int(100));
        c.Child("UserData").Add(FbxValue::String("")).Add(FbxValue::String(""));
        c.Child("Mode").Add(FbxValue::String(pCluster->m_nLinkMode == 0 ? "Normalize" : "Additive"));
        // Indexes and weights are parallel arrays: entry i of one belongs to entry i of the other.
        // AddControlPointIndex keeps them the same length.
        c.Child("Indexes").Add(FbxValue::IntArray(pCluster->m_vIndices));
        c.Child("Weights").Add(FbxValue::DoubleArray(pCluster->m_vWeights));
        // Readers take "Transform" as the mesh in the link's space (the inverse bind matrix).
        c.Child("Transform")
            .Add(FbxValue::DoubleArray(
                (pCluster->m_sTransformLink.AffineInverse() * pCluster->m_sTransform).FileOrder()));
        // The link's matrix goes out unchanged, so TransformLink * Transform gives the mesh matrix
        // back. With the link at x = 5 and the mesh at x = 2, "Transform" holds x = -3, and 5 - 3
        // = 2.
        c.Child("TransformLink").Add(FbxValue::DoubleArray(pCluster->m_sTransformLink.FileOrder()));
        Count("Deformer");
        Connect(pCluster->m_nId, pSkin->m_nId);
        // The bone's model is the child and the cluster the parent. A cluster without a link is
        // written too, but has no bone connected.
        if (pCluster->m_pLink != nullptr)
            Connect(pCluster->m_pLink->m_nId, pCluster->m_nId);
    }
}
} // namespace

// ---------------------------------------------------------------------------------------------

FbxMatrix FbxMatrix::operator*(const FbxMatrix& o) const
{
    // Row times column, for column vectors: in A * B the right-hand matrix B acts first. The sum
    // goes into a separate matrix, so a variable can be assigned a product that contains itself,
    // as in M = A * M.
    FbxMatrix r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
        {
            double d = 0.0;
            for (int k = 0; k < 4; ++k)
                d += m[i][k] * o.m[k][j];
            r.m[i][j] = d;
        }
    return r;
}

// Holds for affine matrices only: the bottom row is taken to be 0, 0, 0, 1 and is never read.
FbxMatrix FbxMatrix::AffineInverse() const
{
    // The 3 x 3 part by its adjugate, then the translation taken back through it.
    const double(&a)[4][4] = m;
    // The cofactors of the first row serve twice, for the determinant and as the first column of
    // the inverse.
    const double c00 = a[1][1] * a[2][2] - a[1][2] * a[2][1], c01 = a[1][2] * a[2][0] - a[1][0] * a[2][2],
                 c02 = a[1][0] * a[2][1] - a[1][1] * a[2][0];
    const double dDeterminant = a[0][0] * c00 + a[0][1] * c01 + a[0][2] * c02;
    FbxMatrix r;
    // A matrix that flattens space, for instance with a scale of 0 on one axis, has no inverse.
    // The caller then gets a default-constructed matrix instead of infinities, and no sign of the
    // failure.
    if (dDeterminant == 0.0 || !std::isfinite(dDeterminant))
        return r;
    const double f = 1.0 / dDeterminant;
    r.m[0][0] = c00 * f;
    r.m[0][1] = (a[0][2] * a[2][1] - a[0][1] * a[2][2]) * f;
    r.m[0][2] = (a[0][1] * a[1][2] - a[0][2] * a[1][1]) * f;
    r.m[1][0] = c01 * f;
    r.m[1][1] = (a[0][0] * a[2][2] - a[0][2] * a[2][0]) * f;
    r.m[1][2] = (a[0][2] * a[1][0] - a[0][0] * a[1][2]) * f;
    r.m[2][0] = c02 * f;
    r.m[2][1] = (a[0][1] * a[2][0] - a[0][0] * a[2][1]) * f;
    r.m[2][2] = (a[0][0] * a[1][1] - a[0][1] * a[1][0]) * f;
    // Needs the finished 3 x 3 part of r. For a scale of 2 with a translation of 6 along x, the
    // inverse has 0.5 on the diagonal and -(0.5 * 6) = -3 as translation.
    for (int i = 0; i < 3; ++i)
        r.m[i][3] = -(r.m[i][0] * a[0][3] + r.m[i][1] * a[1][3] + r.m[i][2] * a[2][3]);
    return r;
}

// Column by column, so element [r][c] lands at position c * 4 + r and the translation at 12, 13
// and 14. The records must use this instead of a copy of m, which is indexed by row first.
std::vector<double> FbxMatrix::FileOrder() const
{
    std::vector<double> v;
    v.reserve(16);
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            v.push_back(m[r][c]);
    return v;
}

// Angles are in degrees. A point is scaled first, then turned about x, y and z, then moved.
// ToEuler undoes just this order, so the two must change together.
FbxMatrix FbxMatrix::FromTRS(const double t[3], const double r[3], const double s[3])
{
    auto Rotation = [](int nAxis, double dDegrees)
    {
        FbxMatrix q;
        const double c = std::cos(dDegrees / c_dDegrees), si = std::sin(dDegrees / c_dDegrees);
        // The two other axes in cyclic order give the right sign for all three rotations. For z
        // they are 0 and 1, and 90 degrees takes +x to +y; for y they are 2 and 0.
        const int a = (nAxis + 1) % 3, b = (nAxis + 2) % 3;
        q.m[a][a] = c;
        q.m[a][b] = -si;
        q.m[b][a] = si;
        q.m[b][b] = c;
        return q;
    };
    // Only the cells that differ from the identity are set, here and in the lambda, so this relies
    // on a default-constructed matrix being the identity.
    FbxMatrix sT, sS;
    for (int k = 0; k < 3; ++k)
    {
        sT.m[k][3] = t[k];
        sS.m[k][k] = s[k];
    }
    return sT * Rotation(2, r[2]) * Rotation(1, r[1]) * Rotation(0, r[0]) * sS;
}

// Recovers the x, y, z angles in degrees for the order used by FromTRS. The scale is divided out
// first; the columns are expected to be at right angles and not mirrored.
void FbxMatrix::ToEuler(double r[3]) const
{
    double a[3][3];
    for (int c = 0; c < 3; ++c)
    {
        // FromTRS multiplies the scale in from the right, so each column's length is the scale of
        // that axis. A column of length 0 is replaced by that of the identity, which avoids a
        // division by zero.
        const double dLength = std::sqrt(m[0][c] * m[0][c] + m[1][c] * m[1][c] + m[2][c] * m[2][c]);
        for (int k = 0; k < 3; ++k)
            a[k][c] = dLength > 0.0 ? m[k][c] / dLength : (k == c ? 1.0 : 0.0);
    }
    // In this rotation order a[2][0] is minus the sine of the y angle. Away from -1 and 1 the
    // three angles are unique, with y between -90 and 90 degrees. The margin also keeps values
    // that rounding has pushed just past 1 away from asin, which would answer NaN.
    if (a[2][0] < 1.0 - 1e-12 && a[2][0] > -1.0 + 1e-12)
    {
        r[1] = std::asin(-a[2][0]);
        r[0] = std::atan2(a[2][1], a[2][2]);
        r[2] = std::atan2(a[1][0], a[0][0]);
    }
    else if (a[2][0] <= -1.0 + 1e-12)
    {
        // At y = 90 degrees the x and z turns share one axis and only their difference x - z can
        // be known. z is set to 0 and x takes it all: 30, 90, 10 comes back as 20, 90, 0, the same
        // rotation.
        r[1] = c_dPi / 2;
        r[0] = std::atan2(a[0][1], a[0][2]);
        r[2] = 0.0;
    }
    else
    {
        // The mirror case at y = -90 degrees, where x receives the sum x + z.
        r[1] = -c_dPi / 2;
        r[0] = std::atan2(-a[0][1], -a[0][2]);
        r[2] = 0.0;
    }
    for (int k = 0; k < 3; ++k)
        r[k] *= c_dDegrees;
}

// bFrontOdd picks between the two axes left for the front: axis 0 when false, otherwise z for Y up
// and y for the rest. The coordinate axis is derived from up and front, never passed in.
FbxAxisSystem::FbxAxisSystem(EUp eUp, bool bFrontOdd, int nFrontSign, bool bRightHanded)
{
    m_nUpAxis = eUp;
    m_nUpSign = 1;
    m_nFrontAxis = bFrontOdd ? (eUp == eYUp ? 2 : 1) : 0;
    m_nFrontSign = nFrontSign < 0 ? -1 : 1;
    // Right-handed: coordinate axis = up x front.
    double u[3], f[3], c[3];
    AxisVector(m_nUpAxis, m_nUpSign, u);
    AxisVector(m_nFrontAxis, m_nFrontSign, f);
    Cross(u, f, c);
    // Up and front are different unit axes, so exactly one component of their cross product is
    // nonzero. Its sign is kept for a right-handed system and reversed for a left-handed one.
    for (int k = 0; k < 3; ++k)
        if (c[k] != 0.0)
        {
            m_nCoordAxis = k;
            m_nCoordSign = (c[k] > 0.0) == bRightHanded ? 1 : -1;
        }
}

// Z up with the front along -Y. Up cross front is then +x, so the coordinate axis is 0 with sign
// 1.
FbxAxisSystem FbxAxisSystem::Max()
{
    return FbxAxisSystem(eZUp, true, -1, true);
}

// Turns the scene in place from the axes in its settings to this system. Only the root's children
// are changed among the nodes; everything deeper follows through its parents. Calling it again
// with the same system finds an identity and leaves the nodes as they are.
void FbxAxisSystem::ConvertScene(FbxScene* pScene) const
{
    FbxGlobalSettings& rSettings = pScene->GetGlobalSettings();
    const FbxAxisSystem& rFrom = rSettings.m_sAxis;
    double us[3], fs[3], ws[3], ud[3], fd[3], wd[3];
    AxisVector(rFrom.m_nUpAxis, rFrom.m_nUpSign, us);
    AxisVector(rFrom.m_nFrontAxis, rFrom.m_nFrontSign, fs);
    // Both third vectors are built as up cross front, so M is a pure rotation and never a
    // mirroring.
    Cross(us, fs, ws);
    AxisVector(m_nUpAxis, m_nUpSign, ud);
    AxisVector(m_nFrontAxis, m_nFrontSign, fd);
    Cross(ud, fd, wd);
    // M = [ud fd wd] [us fs ws]^T: up to up, front to front, a rotation.
    FbxMatrix M;
    // From Y up with front +Z to Z up with front -Y, M keeps x, sends y to z and z to -y: the
    // point (1, 2, 3) becomes (1, -3, 2).
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            M.m[i][j] = ud[i] * us[j] + fd[i] * fs[j] + wd[i] * ws[j];
    // With equal axes the nodes are not touched at all, which spares their angles a round trip
    // through a matrix and the rounding or changed Euler angles that come with it.
    bool bIdentity = true;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            bIdentity = bIdentity && std::abs(M.m[i][j] - (i == j ? 1.0 : 0.0)) < 1e-12;
    if (!bIdentity)
    {
        for (FbxNode* pChild : pScene->GetRootNode()->m_vChildren)
        {
            // M stands on the left, so it acts in the root's space after the node's own transform.
            // A rotation there leaves the column lengths alone, which is why the scaling is not
            // rewritten.
            const FbxMatrix L = M * pChild->LocalTransform();
            for (int k = 0; k < 3; ++k)
                pChild->m_adTranslation[k] = L.m[k][3];
            L.ToEuler(pChild->m_adRotation);
        }
        // Bind matrices follow the nodes they were taken from.
        for (const auto& pObject : pScene->GetManager()->Objects())
        {
            if (FbxCluster* pCluster = dynamic_cast<FbxCluster*>(pObject.get()))
            {
                // Both matrices take the same M, so the product that AddSkin writes as "Transform"
                // stays the same: the inverse of M * link times M * mesh cancels M. Turning only
                // one of them would tear the skin off its bones.
                pCluster->m_sTransform = M * pCluster->m_sTransform;
                pCluster->m_sTransformLink = M * pCluster->m_sTransformLink;
            }
        }
        // Pose matrices are global, so M applies to every entry, not just to the topmost nodes.
        for (FbxPose* pPose : pScene->m_vPoses)
            for (auto& rEntry : pPose->m_vNodes)
                rEntry.second = M * rEntry.second;
    }
    // rFrom refers to m_sAxis itself, so the old axes must be copied out before that member is
    // overwritten. This part also runs when M was the identity.
    rSettings.m_nOriginalUpAxis = rFrom.m_nUpAxis;
    rSettings.m_nOriginalUpSign = rFrom.m_nUpSign;
    rSettings.m_sAxis = *this;
}

// A property can hold several textures, kept in the order of the calls. A null texture is ignored.
void FbxSurfacePhong::ConnectTexture(const std::string& strProperty, FbxFileTexture* pTexture)
{
    if (pTexture != nullptr)
        m_mapTextures[strProperty].push_back(pTexture);
}

// Creates the layers up to nIndex when they are missing: index 2 on an empty mesh makes three.
// Growing may move the existing layers, so a pointer from an earlier call should not be kept
// across one with a higher index. A negative index gives null.
FbxLayer* FbxMesh::GetLayer(int nIndex)
{
    if (nIndex < 0)
        return nullptr;
    if (static_cast<size_t>(nIndex) >= m_vLayers.size())
        m_vLayers.resize(static_cast<size_t>(nIndex) + 1);
    return &m_vLayers[static_cast<size_t>(nIndex)];
}

// The mesh owns the element, and the answered pointer stays valid as more are added, since the
// list holds owning pointers. The caller still has to put it into a layer: AddMesh writes only
// what the layers refer to.
FbxLayerElement* FbxMesh::CreateElement(FbxLayerElement::EKind eKind, const std::string& strName)
{
    auto p = std::make_unique<FbxLayerElement>();
    p->m_eKind = eKind;
    p->m_strName = strName;
    // UVs have 2 numbers and materials none, as they consist of indices alone; normals and colours
    // have 4, which the normal loop in AddMesh counts on.
    p->m_nComponents = eKind == FbxLayerElement::eUV ? 2 : eKind == FbxLayerElement::eMaterial ? 0 : 4;
    m_vElements.push_back(std::move(p));
    return m_vElements.back().get();
}

// Records where the polygon's corners will start, so it must come before its AddPolygon calls. The
// material is stored only if layer 0 already has a material element mapped by polygon (3); the
// unnamed parameters have no effect.
void FbxMesh::BeginPolygon(int nMaterial, int, int, bool)
{
    const size_t uiPolygon = m_vPolygonStarts.size();
    m_vPolygonStarts.push_back(static_cast<int32_t>(m_vPolygonVertices.size()));
    if (m_vLayers.empty())
        return;
    FbxLayerElement* pMaterials = m_vLayers[0].m_pMaterials;
    if (pMaterials != nullptr && pMaterials->m_nMapping == 3 && nMaterial >= 0)
    {
        // Fills the gap left by polygons begun without a material number with 0. If polygons 0 and
        // 1 had none and polygon 2 gets 5, the list becomes 0, 0, 5, so that position and polygon
        // number agree.
        if (pMaterials->m_vIndex.size() <= uiPolygon)
            pMaterials->m_vIndex.resize(uiPolygon + 1, 0);
        pMaterials->m_vIndex[uiPolygon] = nMaterial;
    }
}

// Adds one corner, not a whole polygon, to the polygon last begun.
void FbxMesh::AddPolygon(int nControlPoint, int nUVIndex)
{
    m_vPolygonVertices.push_back(nControlPoint);
    // UV indices are matched to corners by position alone, so once one corner has an index, all of
    // them need one. Nothing is stored unless layer 0 has a UV element mapped by polygon corner
    // (2).
    if (nUVIndex >= 0 && !m_vLayers.empty() && m_vLayers[0].m_pDiffuseUV != nullptr &&
        m_vLayers[0].m_pDiffuseUV->m_nMapping == 2)
        m_vLayers[0].m_pDiffuseUV->m_vIndex.push_back(nUVIndex);
}

// Nothing to do: AddMesh takes a polygon's end from the start of the next one or from the end of
// the corner list.
void FbxMesh::EndPolygon() {}

void FbxCluster::AddControlPointIndex(int nIndex, double dWeight)
{
    m_vIndices.push_back(nIndex);
    m_vWeights.push_back(dWeight);
}

// Moves the child here from its old parent, so that a node never hangs in two places. Adding it
// again to the same parent puts it last. An ancestor of this node must not be passed, as the walks
// up and down the tree would then not end.
void FbxNode::AddChild(FbxNode* pChild)
{
    if (pChild == nullptr || pChild == this)
        return;
    if (pChild->m_pParent != nullptr)
    {
        auto& v = pChild->m_pParent->m_vChildren;
        v.erase(std::remove(v.begin(), v.end(), pChild), v.end());
    }
    pChild->m_pParent = this;
    m_vChildren.push_back(pChild);
}

// Answers the material's position in the list, the number to hand to BeginPolygon. A material
// already present is not added twice but answers its old position; null gives -1.
int FbxNode::AddMaterial(FbxSurfacePhong* pMaterial)
{
    if (pMaterial == nullptr)
        return -1;
    for (size_t i = 0; i < m_vMaterials.size(); ++i)
        if (m_vMaterials[i] == pMaterial)
            return static_cast<int>(i);
    m_vMaterials.push_back(pMaterial);
    return static_cast<int>(m_vMaterials.size()) - 1;
}

FbxMatrix FbxNode::LocalTransform() const
{
    return FbxMatrix::FromTRS(m_adTranslation, m_adRotation, m_adScaling);
}

// Multiplies the parents in from the left up to and including the root, anew on each call. A child
// at x = 1 under a parent at x = 10 with scale 2 ends up at 10 + 2 * 1 = 12.
FbxMatrix FbxNode::EvaluateGlobalTransform() const
{
    FbxMatrix sGlobal = LocalTransform();
    for (const FbxNode* p = m_pParent; p != nullptr; p = p->m_pParent)
        sGlobal = p->LocalTransform() * sGlobal;
    return sGlobal;
}

// The root is still null here; CreateScene sets it, so a scene is usable only after that call has
// finished.
FbxScene::FbxScene(FbxManager* pManager) : m_pManager(pManager), m_pRoot(nullptr) {}

std::vector<FbxRecord> FbxScene::BuildRecords(uint32_t uiVersion) const
{
    return CRecordBuilder(*this, uiVersion).Build();
}

FbxScene* FbxManager::CreateScene(const std::string& strName)
{
    auto p = std::unique_ptr<FbxScene>(new FbxScene(this));
    // The added offset keeps scene ids well away from 0, the id that connections use for the root.
    p->m_nId = ++m_nLastId + 1000000;
    p->m_strName = strName;
    // The plain pointer is taken before the move, which leaves p empty. The manager owns the scene
    // from then on.
    FbxScene* pScene = p.get();
    m_vObjects.push_back(std::move(p));
    pScene->m_pRoot = Make<FbxNode>("RootNode");
    return pScene;
}

// Adds one pose for the whole scene, with the nodes of all skinned meshes and the bones of their
// clusters. It does nothing if the scene already has a pose or has no skin. Matrices are taken
// from where the nodes stand at the call, so they should be in bind position; a later ConvertScene
// turns the pose along.
void FbxManager::CreateMissingBindPoses(FbxScene* pScene)
{
    if (!pScene->m_vPoses.empty())
        return;
    std::vector<std::pair<FbxNode*, FbxMatrix>> vNodes;
    std::set<const FbxNode*> setTaken;
    auto Take = [&](FbxNode* pNode)
    {
        // A cluster without a link passes null here and is skipped. A bone shared by several
        // clusters is entered only at its first use.
        if (pNode != nullptr && setTaken.insert(pNode).second)
            vNodes.emplace_back(pNode, pNode->EvaluateGlobalTransform());
    };
    // Children are pushed in reverse, so they come off the stack in their own order: A, B are
    // stored as B, A, and A is popped first. An explicit stack replaces recursion.
    std::vector<FbxNode*> vStack(pScene->GetRootNode()->m_vChildren.rbegin(),
                                 pScene->GetRootNode()->m_vChildren.rend());
    while (!vStack.empty())
    {
        FbxNode* pNode = vStack.back();
        vStack.pop_back();
        if (const FbxMesh* pMesh = dynamic_cast<const FbxMesh*>(pNode->GetNodeAttribute()))
            for (const FbxObject* pDeformer : pMesh->m_vDeformers)
                if (const FbxSkin* pSkin = dynamic_cast<const FbxSkin*>(pDeformer))
                {
                    Take(pNode);
                    for (const FbxCluster* pCluster : pSkin->m_vClusters)
                        Take(pCluster->m_pLink);
                }
        vStack.insert(vStack.end(), pNode->m_vChildren.rbegin(), pNode->m_vChildren.rend());
    }
    if (vNodes.empty())
        return;
    FbxPose* pPose = Make<FbxPose>("BindPose");
    pPose->m_vNodes = std::move(vNodes);
    pScene->m_vPoses.push_back(pPose);
}

// A name other than these two leaves the version as it was, without an error. Both versions are
// below 7500 and so use 32-bit offsets, which limits the size of the file.
void FbxExporter::SetFileExportVersion(const std::string& strVersion)
{
    if (strVersion == "FBX201300")
        m_uiVersion = 7300;
    else if (strVersion == "FBX201400")
        m_uiVersion = 7400;
}

namespace
{
// Lies in the same directory as the target, so the later rename stays within one file system. The
// process id keeps two processes apart, but two exports to the same path within one process share
// the name.
std::string TemporaryBeside(const std::string& strPath)
{
    return strPath + ".writing-" + std::to_string(static_cast<long>(getpid()));
}
} // namespace

// Checks early that the directory can be written, by creating and removing the temporary file. An
// existing target is not opened, so it stays intact if the export never happens.
bool FbxExporter::Initialize(const std::string& strPath)
{
    m_strPath = strPath;
    const std::string strTemporary = TemporaryBeside(strPath);
    FILE* pFile = std::fopen(strTemporary.c_str(), "wb");
    if (pFile == nullptr)
    {
        m_strError = "cannot write " + strPath;
        return false;
    }
    std::fclose(pFile);
    std::remove(strTemporary.c_str());
    return true;
}

// Encodes the whole file in memory before touching the disk. It answers false without setting
// m_strError when there is no scene or Initialize has not supplied a path.
bool FbxExporter::Export(const FbxScene* pScene)
{
    if (pScene == nullptr || m_strPath.empty())
        return false;
    std::string strBytes;
    if (!EncodeFbxFile(pScene->BuildRecords(m_uiVersion), m_uiVersion, strBytes))
    {
        m_strError = "the scene is too large for the file version";
        return false;
    }
    const std::string strTemporary = TemporaryBeside(m_strPath);
    FILE* pFile = std::fopen(strTemporary.c_str(), "wb");
    if (pFile == nullptr)
    {
        m_strError = "cannot write " + m_strPath;
        return false;
    }
    const bool bWritten = std::fwrite(strBytes.data(), 1, strBytes.size(), pFile) == strBytes.size();
    // Buffered bytes may reach the disk only at the close, so a full disk can show up here and not
    // in fwrite. Keeping the two results apart makes sure the file is closed even after a failed
    // write.
    const bool bClosed = std::fclose(pFile) == 0;
    // The target is replaced only by a complete file, since the rename is tried after write and
    // close have both succeeded. On any failure the temporary file is removed and the old target
    // remains.
    if (!bWritten || !bClosed || std::rename(strTemporary.c_str(), m_strPath.c_str()) != 0)
    {
        std::remove(strTemporary.c_str());
        m_strError = "cannot write " + m_strPath;
        return false;
    }
    return true;
}
