// The target node: its schema and identity, finding the target on the parent's surface, the frame
// aimed there, the marker mesh, drawing, linking beside the parent and its model-file record.

#include "generators/spine/TargetNode.h"

#include "eye/EyeProperty.h"
#include "eye/EyeSysApp.h"
#include "eye/EyeXMLInterface.h"
#include "generators/common/KindHelpTexts.h"
#include "generators/common/KindRecords.h"
#include "generators/spine/SpineNode.h"
#include "model/geometry/MeshInfo.h"
#include "model/geometry/SkinVertex.h"
#include "model/graph/Generator.h"
#include "model/graph/GeneratorBatches.h"
#include "model/graph/NodeFactory.h"
#include "model/graph/NodeKindSupport.h"
#include "model/graph/NodeServices.h"
#include "model/tree/TreeModel.h"

#include "platform/OpenGL.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <numbers>
#include <sstream>

namespace
{
// Gives a tree a point on its parent's surface, or a free one, to which children attach.
// ComputeNode places the node beside the parent, finds the target by the chosen style and builds a
// frame there by first pointing one axis and then rolling another into line; AttachChild hands
// that position and frame to the children. ComputeGeometry then builds a marker at the node
// itself, which UploadGeometry passes to the generator's batches. One schema and two marker meshes
// are shared by the nodes of this kind, and surface queries are passed on to the parent.
const uint8_t c_aTargetClassGuid[16] = {0xA2, 0x13, 0x30, 0xA5, 0x84, 0xE5, 0x84, 0x4C,
                                        0x90, 0x43, 0x7D, 0xD6, 0xCB, 0x2F, 0x9F, 0x1C};
const uint8_t c_aTargetKindGuid[16] = {0xBA, 0x3B, 0xB7, 0xFA, 0xCA, 0xF2, 0xF6, 0x45,
                                       0xA5, 0x71, 0x60, 0x49, 0xA2, 0x46, 0x1A, 0x9C};

// Constructing this static object registers the kind during static initialization, before any code
// asks the factory for it by name. The lambda returns a plain new node, so whoever calls it takes
// ownership.
const SNodeKindRegistration s_cTargetRegistration("Target", "CTargetNode",
                                                  []() -> CNode* { return new CTargetNode; });

// Geometry kind of the marker mesh in the generator's batches.
constexpr int32_t c_nMarkerGeometryKind = 20;

// The position in this list is the number TargetAxisOfChoice switches on, so 3 must stay -X. Both
// lists stand above the record rows because those copy them during static initialization, which
// runs from top to bottom within a file.
const std::vector<const char*> c_vAxisChoices = {"X", "Y", "Z", "-X", "-Y", "-Z"};
// The order matches the cases of ChoiceDirection: 0 to 2 come from the hit, 3 to 5 from the
// parent's frame, 6 to 8 from the world and 9 from the target line.
const std::vector<const char*> c_vDirectionChoices = {"Normal",   "Tangent",  "Binormal", "Object X",
                                                      "Object Y", "Object Z", "World X",  "World Y",
                                                      "World Z",  "Target"};

// Each row starts with its record number, the index by which GetValueFloat and GetValueInt read
// the value. A new row needs a matching enum entry and a place in the order list below.
const SKindRecordRow c_aTargetRecordRows[] = {
    {0, "Settings:Size", 'R', 'p', 1.0f, 0.0f, 0.0f, FLT_MAX, nullptr, nullptr, 0, "n", {}},
    {1,
     "Settings:Style",
     'I',
     'p',
     0.0f,
     0.0f,
     0.0f,
     1.0f,
     nullptr,
     nullptr,
     0,
     "cgR",
     {"Laser", "Closest point", "Manual", "Target locked", "Disabled"}},
    {2, "Settings:Point:Axis", 'I', 'p', 1.0f, 0.0f, 0.0f, 1.0f, nullptr, nullptr, 0, "cgR", c_vAxisChoices},
    {3, "Settings:Point:Towards", 'I', 'p', 0.0f, 0.0f, 0.0f, 1.0f, nullptr, nullptr, 0, "cgR",
     c_vDirectionChoices},
    {4, "Settings:Align:Axis", 'I', 'p', 2.0f, 0.0f, 0.0f, 1.0f, nullptr, nullptr, 0, "cgR", c_vAxisChoices},
    {5, "Settings:Align:With", 'I', 'p', 1.0f, 0.0f, 0.0f, 1.0f, nullptr, nullptr, 0, "cgR",
     c_vDirectionChoices},
};
// Stops the build when a row is added without its enum entry, or the reverse.
static_assert(std::size(c_aTargetRecordRows) == CTargetNode::eRecordCount);

// Lists record numbers in order: the style comes before the size although its record number is
// higher.
const int32_t c_anTargetOrder[CTargetNode::eRecordCount] = {1, 0, 2, 3, 4, 5};

// The schema belongs to the kind, not to a node. The first BuildPropertyRecords fills it, and the
// accessors further down return references into it.
SKindSchema& TargetSchema()
{
    return KindSchema<CTargetNode>();
}

// The shared marker meshes: a slim spike along +Z for the laser, a small diamond for the closest point.
SMeshData& LaserMarker()
{
    // A function-local static is constructed on first use, so it does not depend on the order in
    // which static objects are set up.
    static SMeshData s_sMesh;
    return s_sMesh;
}

SMeshData& ClosestMarker()
{
    static SMeshData s_sMesh;
    return s_sMesh;
}

void AddMarkerTriangle(SMeshData& rMesh, const EyeVec3& a, const EyeVec3& b, const EyeVec3& c)
{
    // One flat normal serves all three corners, and vertices are not shared between triangles, so
    // the edges stay sharp. The corners must run counter-clockwise seen from outside and must not
    // lie on one line.
    const EyeVec3 vNormal = (b - a).Cross(c - a).Normalized();
    for (const EyeVec3* pCorner : {&a, &b, &c})
    {
        SMeshVertex sVertex;
        sVertex.m_vPosition = *pCorner;
        sVertex.m_vNormal = vNormal;
        rMesh.m_vIndices.push_back(static_cast<uint32_t>(rMesh.m_vVertices.size()));
        rMesh.m_vVertices.push_back(sVertex);
    }
}

// A double pyramid of the given half height along Z over a square of the given half width.
void BuildDiamond(SMeshData& rMesh, float fHalfWidth, float fBottom, float fTop)
{
    const EyeVec3 vTop(0.0f, 0.0f, fTop);
    const EyeVec3 vBottom(0.0f, 0.0f, fBottom);
    const EyeVec3 aRing[4] = {EyeVec3(fHalfWidth, 0.0f, 0.0f), EyeVec3(0.0f, fHalfWidth, 0.0f),
                              EyeVec3(-fHalfWidth, 0.0f, 0.0f), EyeVec3(0.0f, -fHalfWidth, 0.0f)};
    // Four sides with an upper and a lower triangle each give 8 triangles and 24 vertices.
    for (int i = 0; i < 4; ++i)
    {
        const EyeVec3& a = aRing[i];
        const EyeVec3& b = aRing[(i + 1) % 4];
        AddMarkerTriangle(rMesh, a, b, vTop);
        // The ring corners are swapped for the lower half; in the upper order its normals would
        // point into the body.
        AddMarkerTriangle(rMesh, b, a, vBottom);
    }
}

// Guards the one-time fill of both shared meshes for the whole process.
std::once_flag s_cMarkerOnce;
} // namespace

// Choice 2 and any number outside the list both give +Z.
EyeVec3 TargetAxisOfChoice(int32_t nChoice)
{
    switch (nChoice)
    {
    case 0:
        return EyeVec3(1.0f, 0.0f, 0.0f);
    case 1:
        return EyeVec3(0.0f, 1.0f, 0.0f);
    case 3:
        return EyeVec3(-1.0f, 0.0f, 0.0f);
    case 4:
        return EyeVec3(0.0f, -1.0f, 0.0f);
    case 5:
        return EyeVec3(0.0f, 0.0f, -1.0f);
    default:
        return EyeVec3(0.0f, 0.0f, 1.0f);
    }
}

// ---- Construction and identity ---------------------------------------------------------------------

CTargetNode::CTargetNode()
{
    // The base class reaches the values through this pointer, while the array itself is a member
    // of this class.
    m_pDerivedValues = m_aDerivedValues;
    m_nNumDerivedValues = eRecordCount;
}

CTargetNode::~CTargetNode()
{
    // The array is destroyed before the base destructor runs, so the pointer is cleared here to
    // keep the base from reaching dead values.
    m_pDerivedValues = nullptr;
    m_nNumDerivedValues = 0;
}

void CTargetNode::LoadMarkerMeshes()
{
    // Both the schema setup and the geometry pass come through here. Later calls return at once,
    // and a call on another thread waits until the first has finished. A file that could not be
    // read is not tried again, since the built-in shape then fills the mesh.
    std::call_once(s_cMarkerOnce,
                   []()
                   {
                       const std::string strFolder =
                           (g_pSysApp != nullptr ? g_pSysApp->GetApplicationFolder() : std::string(".")) +
                           "/../app_data/";
                       if (LaserMarker().m_vVertices.empty())
                           FillMarkerMesh(LaserMarker(), strFolder + "laser.obj", true);
                       if (ClosestMarker().m_vVertices.empty())
                           FillMarkerMesh(ClosestMarker(), strFolder + "closest.obj", false);
                   });
}

// Shapes are in marker units, which ComputeGeometry scales by half the size value. At size 1 the
// laser spike reaches from -0.1 to 0.5 along the node's Z axis.
void CTargetNode::BuildMarkerShape(bool bLaser, SMeshData& rMesh)
{
    rMesh.m_vVertices.clear();
    rMesh.m_vIndices.clear();
    if (bLaser)
        BuildDiamond(rMesh, 0.15f, -0.2f, 1.0f);
    else
        BuildDiamond(rMesh, 0.35f, -0.35f, 0.35f);
}

bool CTargetNode::ReadMarkerFile(const std::string& strPath, SMeshData& rMesh)
{
    // Reads the v, vn and f lines of an OBJ file and ignores other keys. Triangles collect in a
    // local mesh that replaces rMesh at the very end, so a malformed file leaves the caller's mesh
    // as it was.
    std::ifstream cFile(strPath);
    if (!cFile)
        return false;
    std::vector<EyeVec3> vPositions;
    std::vector<EyeVec3> vNormals;
    SMeshData sRead;
    // An OBJ index: 1-based, or negative counting back from the last one read; 0 when it names none.
    auto Resolve = [](long nIndex, size_t nCount) -> size_t
    {
        if (nIndex > 0 && static_cast<size_t>(nIndex) <= nCount)
            return static_cast<size_t>(nIndex);
        // With 5 entries read, -1 gives 5 + 1 - 1 = 5, the last one, and -5 gives 1. The result is
        // 1-based in both cases, which leaves 0 free to mean no match.
        if (nIndex < 0 && static_cast<size_t>(-nIndex) <= nCount)
            return nCount + 1 - static_cast<size_t>(-nIndex);
        return 0;
    };
    std::string strLine;
    while (std::getline(cFile, strLine))
    {
        std::istringstream cLine(strLine);
        std::string strKey;
        if (!(cLine >> strKey) || strKey[0] == '#')
            continue;
        if (strKey == "v" || strKey == "vn")
        {
            EyeVec3 v;
            // One unreadable vertex rejects the whole file, because skipping it would shift the
            // numbers the faces refer to.
            if (!(cLine >> v.x >> v.y >> v.z))
                return false;
            (strKey == "v" ? vPositions : vNormals).push_back(v);
            continue;
        }
        if (strKey != "f")
            continue;
        // Corners "p", "p/t", "p//n" or "p/t/n".
        std::vector<size_t> vCornerPositions;
        std::vector<size_t> vCornerNormals;
        std::string strCorner;
        while (cLine >> strCorner)
        {
            // The two slash positions tell the forms apart. In "7/2/5" they differ and the normal
            // is 5; in "7//5" they differ too; in "7/2" they are the same, so there is no normal.
            const size_t nFirstSlash = strCorner.find('/');
            const size_t nLastSlash = strCorner.rfind('/');
            char* pEnd = nullptr;
            const std::string strPosition = strCorner.substr(0, nFirstSlash);
            const long nPosition = std::strtol(strPosition.c_str(), &pEnd, 10);
            // The whole text before the slash must be a number: "3a" stops at the letter and
            // rejects the file. The empty check is needed because strtol on an empty string also
            // ends at the terminator.
            if (strPosition.empty() || *pEnd != '\0')
                return false;
            const size_t nResolved = Resolve(nPosition, vPositions.size());
            if (nResolved == 0)
                return false;
            vCornerPositions.push_back(nResolved - 1);
            // Zero marks a corner without a normal, which later takes the face's flat one. Stored
            // normals stay 1-based for that reason, whereas positions are stored 0-based. A normal
            // that is given but does not resolve rejects the file.
            size_t nNormal = 0;
            if (nFirstSlash != std::string::npos && nLastSlash != nFirstSlash &&
                nLastSlash + 1 < strCorner.size())
            {
                const std::string strNormal = strCorner.substr(nLastSlash + 1);
                const long nRead = std::strtol(strNormal.c_str(), &pEnd, 10);
                nNormal = *pEnd == '\0' ? Resolve(nRead, vNormals.size()) : 0;
                if (nNormal == 0)
                    return false;
            }
            vCornerNormals.push_back(nNormal);
        }
        if (vCornerPositions.size() < 3)
            return false;
        // Splits a polygon into a fan around its first corner: a quad becomes (0, 1, 2) and (0, 2,
        // 3). This fits convex faces.
        for (size_t k = 1; k + 1 < vCornerPositions.size(); ++k)
        {
            const size_t anCorners[3] = {0, k, k + 1};
            const EyeVec3& a = vPositions[vCornerPositions[0]];
            const EyeVec3& b = vPositions[vCornerPositions[k]];
            const EyeVec3& c = vPositions[vCornerPositions[k + 1]];
            const EyeVec3 vFace = (b - a).Cross(c - a);
            // A face without area keeps its zero vector, since normalizing it would divide by
            // zero.
            const EyeVec3 vFaceNormal = vFace.Length() > 0.0f ? vFace.Normalized() : vFace;
            for (size_t nCorner : anCorners)
            {
                SMeshVertex sVertex;
                sVertex.m_vPosition = vPositions[vCornerPositions[nCorner]];
                const size_t nNormal = vCornerNormals[nCorner];
                sVertex.m_vNormal = nNormal != 0 ? vNormals[nNormal - 1] : vFaceNormal;
                // Each corner becomes a vertex of its own, so the index is simply the vertex count
                // before the push.
                sRead.m_vIndices.push_back(static_cast<uint32_t>(sRead.m_vVertices.size()));
                sRead.m_vVertices.push_back(sVertex);
            }
        }
    }
    // A readable file without a single face counts as a failure, so the caller falls back to the
    // built-in shape instead of an empty marker.
    if (sRead.m_vIndices.empty())
        return false;
    rMesh.m_vVertices = std::move(sRead.m_vVertices);
    rMesh.m_vIndices = std::move(sRead.m_vIndices);
    return true;
}

bool CTargetNode::WriteMarkerFile(const std::string& strPath, const SMeshData& rMesh)
{
    // Writes a file that ReadMarkerFile can read back. Positions and normals are listed one per
    // vertex in the same order, which lets a face use one number for both.
    std::ofstream cFile(strPath);
    if (!cFile)
        return false;
    char szLine[128];
    cFile << "# Target marker: " << rMesh.m_vIndices.size() / 3 << " triangles\n";
    for (const SMeshVertex& rVertex : rMesh.m_vVertices)
    {
        const EyeVec3& p = rVertex.m_vPosition;
        // Nine significant digits are enough for a float to read back as the same value. Three
        // such numbers stay well within the 128 characters of the buffer.
        std::snprintf(szLine, sizeof(szLine), "v %.9g %.9g %.9g\n", static_cast<double>(p.x),
                      static_cast<double>(p.y), static_cast<double>(p.z));
        cFile << szLine;
    }
    for (const SMeshVertex& rVertex : rMesh.m_vVertices)
    {
        const EyeVec3& n = rVertex.m_vNormal;
        std::snprintf(szLine, sizeof(szLine), "vn %.9g %.9g %.9g\n", static_cast<double>(n.x),
                      static_cast<double>(n.y), static_cast<double>(n.z));
        cFile << szLine;
    }
    for (size_t i = 0; i + 2 < rMesh.m_vIndices.size(); i += 3)
    {
        cFile << "f";
        for (size_t k = 0; k < 3; ++k)
        {
            // OBJ counts from 1, so mesh index 0 is written as "1//1".
            const uint32_t n = rMesh.m_vIndices[i + k] + 1;
            cFile << ' ' << n << "//" << n;
        }
        cFile << '\n';
    }
    // Written text may still sit in the stream's buffer; flushing first lets the returned state
    // include a failed disk write.
    cFile.flush();
    return static_cast<bool>(cFile);
}

void CTargetNode::FillMarkerMesh(SMeshData& rMesh, const std::string& strPath, bool bLaser)
{
    // The path is recorded before the read, so the mesh keeps it even when the built-in shape is
    // used.
    rMesh.m_strFilename = strPath;
    if (ReadMarkerFile(strPath, rMesh))
        return;
    EyePrintf(g_pSysApp, "<warning>The marker mesh [%s] could not be read; the built-in marker is used.\n",
              strPath.c_str());
    BuildMarkerShape(bLaser, rMesh);
}

EyeGuid CTargetNode::GetClassGuid() const
{
    return EyeGuid::FromBytes(c_aTargetClassGuid);
}

std::string CTargetNode::GetClassName() const
{
    return "Target";
}

std::string CTargetNode::GetTypeName() const
{
    return "Target";
}

EyeGuid CTargetNode::GetKindGuid() const
{
    return EyeGuid::FromBytes(c_aTargetKindGuid);
}

void CTargetNode::GetKindColor(float afColor[4], const TGeneratorProperties* /*pGeneratorProperties*/)
{
    afColor[0] = 192.0f / 255.0f;
    afColor[1] = 75.0f / 255.0f;
    afColor[2] = 75.0f / 255.0f;
    afColor[3] = 1.0f;
}

CNode* CTargetNode::CreateInstance(int32_t /*nCountHint*/, CGenerator* /*pGenerator*/)
{
    return new CTargetNode();
}

CNode** CTargetNode::CreateInstanceArray(int32_t nCount)
{
    return CreateNodeArray<CTargetNode>(nCount);
}

size_t CTargetNode::GetInstanceSize()
{
    return sizeof(CTargetNode);
}

EyeTexture* CTargetNode::GetIconTexture()
{
    return BindKindIcon("/../app_data/generator_target.tga");
}

const std::vector<std::string>& CTargetNode::GetRandomSeedNames()
{
    return TargetSchema().m_vSeedNames;
}

TPropertyRecords& CTargetNode::GetPropertyRecords()
{
    return TargetSchema().m_vRecords;
}

const std::vector<int32_t>& CTargetNode::GetPropertyOrder()
{
    return TargetSchema().m_vOrder;
}

TPropertyRecordMap& CTargetNode::GetPropertyRecordMap()
{
    return TargetSchema().m_mapRecords;
}

uint32_t* CTargetNode::GetSeedSlot(int32_t nSeedPosition)
{
    // The kind has one seed, at position 0, paired with the single seed name set in
    // BuildPropertyRecords. Other positions give null, so callers must check.
    return nSeedPosition == 0 ? &m_uiTargetSeed : nullptr;
}

void CTargetNode::BuildPropertyRecords()
{
    // Comes before the early return below, so the meshes are requested even when another node has
    // already filled the schema.
    LoadMarkerMeshes();
    SKindSchema& rSchema = TargetSchema();
    // Filled records mean that the kind is set up. Going on would repeat the work on a schema
    // other nodes already use.
    if (!rSchema.m_vRecords.empty())
        return;
    rSchema.m_vSeedNames.assign({"Random Seeds:Target"});
    // The records must exist before the loop below can flag them and before help texts are
    // attached; the schema check comes last, when everything is in place.
    WriteKindRecords(c_aTargetRecordRows, std::size(c_aTargetRecordRows), eRecordCount, rSchema.m_vRecords);
    // A setting that moves the target (style, pointing and aligning) also recomputes the parent, whose
    // recompute finds the target again and then the children attached to it.
    for (SPropertyRecord& rRecord : rSchema.m_vRecords)
        if (rRecord.m_bRecomputeNode || rRecord.m_bRecomputeGeometry)
            rRecord.m_bInvalidateParent = true;
    rSchema.m_vOrder.assign(std::begin(c_anTargetOrder), std::end(c_anTargetOrder));
    AddKindHelpTexts("TargetNode", rSchema.m_vRecords);
    CheckKindSchema(rSchema, eRecordCount, "TargetNode", GetName());
}

void CTargetNode::GetPropertyTabs(std::vector<SPropertyTab>& vTabs,
                                  const std::vector<EyeProperty*>* /*pContext*/)
{
    vTabs.clear();
    // The generation tab appears only while the edit mode is below 1. Without an application
    // object it is left out.
    if (g_pSysApp != nullptr && g_pSysApp->GetEditMode() < 1)
        vTabs.push_back({"Gen", "Generation:", "", ""});
    vTabs.push_back({"Settings", "Settings:", "", ""});
}

// The row-based pair and the position-based pair below use two separate fields. A value set by row
// does not show up when read by position.
void CTargetNode::SetSecondValueByRow(int32_t nRow, int32_t nValue)
{
    if (nRow == 0)
        m_nAssetSlotValue = nValue;
}

int32_t CTargetNode::GetSecondValueByRow(int32_t nRow)
{
    return nRow == 0 ? m_nAssetSlotValue : 0;
}

void CTargetNode::SetSecondValue(int32_t nPosition, int32_t nValue)
{
    if (nPosition == 0)
        m_nAssetSlotOverride = nValue;
}

int32_t CTargetNode::GetSecondValue(int32_t nPosition)
{
    return nPosition == 0 ? m_nAssetSlotOverride : 0;
}

bool CTargetNode::IsSecondValueEmpty(int32_t nPosition)
{
    // Zero stands for no override, so storing 0 clears it. Positions other than 0 count as empty.
    return nPosition != 0 || m_nAssetSlotOverride == 0;
}

bool CTargetNode::IsPropertyVisible(EyeProperty* pProperty)
{
    // Hides just the child count row. Before the node's properties exist there is nothing to
    // compare with, so the answer is yes.
    return m_apNodeProperties == nullptr || pProperty == nullptr ||
           pProperty != m_apNodeProperties[ePropNumChildren];
}

void CTargetNode::OnPropertyChanged(EyeProperty* pProperty)
{
    // Values put back by a document load or an undo are not user edits, so the base class's
    // reaction to an edit is skipped.
    if (IsLoadingDocument() || IsRestoringUndo())
        return;
    CNode::OnPropertyChanged(pProperty);
}

bool CTargetNode::IsGeneratorPropertyVisible(EyeProperty* pProperty,
                                             const TGeneratorProperties& /*vGeneratorProperties*/,
                                             bool /*bDisplay*/)
{
    // Generator properties with "Forces:" anywhere in their name are hidden for this kind.
    return pProperty == nullptr || pProperty->GetName().find("Forces:") == std::string::npos;
}

// ---- Persistence and linking ---------------------------------------------------------------------------

void CTargetNode::Save(EyeMasterXMLInterface* pXml)
{
    if (pXml != nullptr)
    {
        pXml->WriteFloat("m_fGizmoOffset_x", m_fGizmoOffset.x);
        pXml->WriteFloat("m_fGizmoOffset_y", m_fGizmoOffset.y);
        pXml->WriteFloat("m_fGizmoOffset_z", m_fGizmoOffset.z);
        // The target is stored because the locked style does not find it again: ComputeNode
        // carries the previous m_fTarget over, so after a load it has to come from the file.
        pXml->WriteFloat("m_fTarget_x", m_fTarget.x);
        pXml->WriteFloat("m_fTarget_y", m_fTarget.y);
        pXml->WriteFloat("m_fTarget_z", m_fTarget.z);
    }
    CNode::Save(pXml);
}

void CTargetNode::Load(EyeMasterXMLInterface* pXml)
{
    if (pXml != nullptr)
    {
        // The current value serves as the default, so an entry absent from the record leaves the
        // member unchanged.
        m_fGizmoOffset.x = pXml->ReadFloat("m_fGizmoOffset_x", m_fGizmoOffset.x);
        m_fGizmoOffset.y = pXml->ReadFloat("m_fGizmoOffset_y", m_fGizmoOffset.y);
        m_fGizmoOffset.z = pXml->ReadFloat("m_fGizmoOffset_z", m_fGizmoOffset.z);
        m_fTarget.x = pXml->ReadFloat("m_fTarget_x", m_fTarget.x);
        m_fTarget.y = pXml->ReadFloat("m_fTarget_y", m_fTarget.y);
        m_fTarget.z = pXml->ReadFloat("m_fTarget_z", m_fTarget.z);
    }
    CNode::Load(pXml);
    // Marks the node for a new compute, since its frame and marker have to follow from the values
    // just read.
    Invalidate();
}

void CTargetNode::LinkTo(EyeDisplayObject* pParent, bool bLink)
{
    CNode::LinkTo(pParent, bLink);
    // The default offset is for a fresh link only. During a load or an undo the stored offset must
    // survive, and on unlinking there is no parent to stand beside.
    if (!bLink || pParent == nullptr || !pParent->IsNode() || IsLoadingDocument() || IsRestoringUndo())
        return;
    const EyeBounds cBox = pParent->GetBoundingBox();
    const float w = cBox.IsValid() ? cBox.vMax.x - cBox.vMin.x : 0.0f;
    // Half the parent's width plus 1.1 along X: a box 4 wide gives 3.1, and an invalid box gives
    // 1.1.
    const float h = 0.5f * w + 1.1f;
    const std::vector<EyeDisplayObject*>& lChildren = pParent->GetChildren();
    const auto itSelf = std::find(lChildren.begin(), lChildren.end(), static_cast<EyeDisplayObject*>(this));
    // The place among the parent's children becomes the Z offset, so siblings stack instead of
    // overlapping: the third child gets 2. The base call has to come first to enter this node in
    // the list; if it were absent, the distance would be the number of children.
    const float k = static_cast<float>(std::distance(lChildren.begin(), itSelf));
    m_fGizmoOffset = EyeVec3(h, 0.0f, k);
}

// ---- Placement and the target ---------------------------------------------------------------------------

bool CTargetNode::PlacesOnParentObject()
{
    return true;
}

bool CTargetNode::ReadsParentSkinAtPlacement()
{
    // The laser and closest-point styles cast rays at the parent's surface, so they need its skin.
    // The style is the one from the last ComputeNode, not an edit made since.
    return m_eStyle == eStyleLaser || m_eStyle == eStyleClosestPoint || CNode::ReadsParentSkinAtPlacement();
}

EyeVec3 CTargetNode::GetParentObjectOffset()
{
    return m_fGizmoOffset;
}

float CTargetNode::GetValueFloat(int32_t nRecord) const
{
    // The record number is not checked, so it must lie from 0 to eRecordCount - 1.
    return m_aDerivedValues[nRecord].GetFloat(m_vEdits);
}

int32_t CTargetNode::GetValueInt(int32_t nRecord) const
{
    return m_aDerivedValues[nRecord].GetIntPlusOffset(m_vEdits);
}

void CTargetNode::ComputeNode()
{
    m_bValidPosition = false;
    m_bHasSkin = false;
    // Saved before the reset below, as the locked style needs the old target.
    const EyeVec3 vLastTarget = m_fTarget;
    m_bTargetValid = false;
    m_fTarget = EyeVec3();
    m_vLaserEnd = EyeVec3();
    m_mTargetFrame.SetIdentity();
    m_eStyle = m_aDerivedValues[eStyle].GetChoice(m_vEdits, false);

    CNode* pParent = GetParentNode();
    // A node without a parent, disabled or without a start frame leaves here with its target
    // marked invalid, and AttachChild then refuses children.
    if (pParent == nullptr || m_eStyle == eStyleDisabled || !ComputeStartFrame(nullptr))
        return;
    m_bValidPosition = true;
    const EyeVec3 P = m_vecStart;
    const EyeMatrix3 F = m_matStartFrame;

    SSkinVertex sHit;
    bool bHasAttributes = false;
    // The surface comes from the parent's spine owner. When the parent is itself a target, the
    // call passes further up until a node answers with its own surface.
    CNode* pSurface = pParent->GetSpineOwner();
    // On a hit this sets the target, its valid flag and the surface attributes together. On a miss
    // or without a surface it changes none of them, so the caller can tell from the result. The
    // ray structure is requested before each query.
    auto CastRay = [&](const EyeVec3& vDirection) -> bool
    {
        if (pSurface == nullptr)
            return false;
        pSurface->BuildRayCast();
        SRayHit sRay;
        if (!pSurface->m_cRayCast.IntersectInterpolated(P, vDirection, sRay, sHit, nullptr, FLT_MAX))
            return false;
        m_fTarget = sRay.m_vPosition;
        bHasAttributes = true;
        m_bTargetValid = true;
        return true;
    };

    switch (m_eStyle)
    {
    case eStyleLaser:
    {
        // The laser shoots along row 2 of the start frame, its Z axis, so turning the node aims
        // it.
        const EyeVec3 d = F.GetRow(2);
        if (!CastRay(d))
        {
            const float L = pSurface != nullptr ? pSurface->GetLength() : 0.0f;
            // A miss keeps the target invalid and just records where the drawn line should end:
            // with a parent of length 5 that is 20 units along the ray.
            m_vLaserEnd = P + d * (4.0f * L);
        }
        break;
    }
    case eStyleClosestPoint:
    {
        if (pSurface == nullptr)
            break;
        pSurface->BuildRayCast();
        EyeVec3 vClosest;
        uint32_t uiTriangle = 0;
        if (!pSurface->m_cRayCast.FindClosestPoint(P, vClosest, uiTriangle, FLT_MAX))
            break;
        // The closest-point search gives a position but no interpolated normal or tangent. A ray
        // cast towards that point supplies them, and the target is where this ray hits.
        EyeVec3 d = vClosest - P;
        // When the node lies exactly on the surface the difference is zero and must not be
        // normalized.
        if (d.LengthSquared() != 0.0f)
            d.Normalize();
        CastRay(d);
        break;
    }
    case eStyleManual:
        // The target is the node's own position, with no surface vertex behind it, so hit-based
        // directions use their fixed fallbacks.
        m_fTarget = P;
        m_mTargetFrame = F;
        m_bTargetValid = true;
        break;
    case eStyleLocked:
        // Restores the target saved at the top, so the point stays where it was while the parent
        // changes shape.
        m_fTarget = vLastTarget;
        m_bTargetValid = true;
        break;
    default:
        break;
    }

    if (m_bTargetValid)
    {
        // Null tells the frame steps that no surface was hit. Passing sHit unfilled would give
        // them directions that belong to no surface.
        const SSkinVertex* pHit = bHasAttributes ? &sHit : nullptr;
        const EyeVec3 vPointed = PointFrame(pHit);
        // Must follow PointFrame, because it works on the frame which that call leaves in
        // m_mTargetFrame.
        AlignFrame(pHit, vPointed);
    }
}

EyeVec3 CTargetNode::ChoiceDirection(int32_t nChoice, const SSkinVertex* pHit) const
{
    const CNode* pParent = GetParentNode();
    const EyeMatrix3 matParent = pParent != nullptr ? pParent->m_matStartFrame : EyeMatrix3();
    switch (nChoice)
    {
    case 0:
        // Without a hit, normal, tangent and binormal fall back to Z, X and Y of the world.
        return pHit != nullptr ? pHit->m_vNormal : EyeVec3(0.0f, 0.0f, 1.0f);
    case 1:
        return pHit != nullptr ? pHit->m_vTangent : EyeVec3(1.0f, 0.0f, 0.0f);
    case 2:
        return pHit != nullptr ? pHit->m_vBinormal : EyeVec3(0.0f, 1.0f, 0.0f);
    case 3:
    case 4:
    case 5:
        // Choices 3 to 5 map onto rows 0 to 2 of the parent's start frame, so "Object Y", choice
        // 4, is row 1.
        return matParent.GetRow(nChoice - 3);
    case 6:
        return EyeVec3(1.0f, 0.0f, 0.0f);
    case 7:
        return EyeVec3(0.0f, 1.0f, 0.0f);
    case 8:
        return EyeVec3(0.0f, 0.0f, 1.0f);
    case 9:
    {
        // Points from the target back to the node. When the two coincide, as in the manual style,
        // the vector stays zero, since it cannot be normalized.
        EyeVec3 v = m_vecStart - m_fTarget;
        if (v.LengthSquared() != 0.0f)
            v.Normalize();
        return v;
    }
    default:
        return EyeVec3(0.0f, 0.0f, 1.0f);
    }
}

EyeVec3 CTargetNode::PointFrame(const SSkinVertex* pHit)
{
    const EyeVec3 a = TargetAxisOfChoice(GetValueInt(ePointAxis));
    const EyeVec3 t = ChoiceDirection(GetValueInt(ePointTowards), pHit);
    // Asks for the rotation that carries the chosen axis onto the chosen direction. That direction
    // is returned because the roll in AlignFrame needs it.
    CalculateRotationToVector(t, a, m_mTargetFrame);
    return t;
}

void CTargetNode::AlignFrame(const SSkinVertex* pHit, const EyeVec3& vPointed)
{
    // The align axis is first taken through the pointed frame, which shows where it lies after
    // PointFrame; the roll then starts from there.
    const EyeVec3 w = m_mTargetFrame.TransformVector(TargetAxisOfChoice(GetValueInt(eAlignAxis)));
    const EyeVec3 u = ChoiceDirection(GetValueInt(eAlignWith), pHit);
    RollFrameTowardVector(u, w, vPointed, m_mTargetFrame);
}

bool CTargetNode::AttachChild(float /*fPercent*/, float /*fAngle*/, int32_t /*nAnchorIndex*/,
                              EyeVec3& rvPosition, EyeMatrix3& rmatStartFrame, EyeMatrix3& rmatAttachFrame,
                              float& /*rfPathValue*/, float& /*rfRadius*/, void* /*pContext*/,
                              uint32_t /*uiSeedId*/, CGenerator* /*pGenerator*/, bool /*bFlag*/)
{
    // Children are refused until ComputeNode has found a target, and the outputs then stay
    // untouched.
    if (!m_bTargetValid || m_eStyle == eStyleDisabled)
        return false;
    rvPosition = m_fTarget;
    // Position along the parent and angle do not matter: each child gets the same point and frame.
    // Path value and radius keep what the caller put in.
    rmatStartFrame = m_mTargetFrame;
    rmatAttachFrame = m_mTargetFrame;
    return true;
}

CNode* CTargetNode::GetSpineOwner()
{
    CNode* pParent = GetParentNode();
    // A target has no spine of its own, so the question climbs to the parent. A target without a
    // parent returns itself, which ends the climb.
    return pParent != nullptr ? pParent->GetSpineOwner() : this;
}

CNode* CTargetNode::FindBranchAncestor()
{
    return nullptr;
}

float CTargetNode::GetLength()
{
    CNode* pParent = GetParentNode();
    return pParent != nullptr ? pParent->GetLength() : 0.0f;
}

bool CTargetNode::IntersectRay(const EyeVec3& vOrigin, const EyeVec3& vDirection, SSkinVertex& rVertex,
                               SSkinVertexExtra& rExtra, float fAccept, int32_t nHintIndex,
                               float fHintDistance)
{
    CNode* pParent = GetParentNode();
    // A ray goes to the direct parent, while IntersectSkin goes to the parent's spine owner.
    // Without a parent both report a miss.
    return pParent != nullptr &&
           pParent->IntersectRay(vOrigin, vDirection, rVertex, rExtra, fAccept, nHintIndex, fHintDistance);
}

bool CTargetNode::IntersectSkin(const EyeVec3& vOrigin, const EyeVec3& vDirection, SSkinVertex& rsVertex,
                                SSkinVertexExtra& rsExtra, uint32_t uiSeedId, float fSize, void* pWeldCache)
{
    CNode* pParent = GetParentNode();
    CNode* pSurface = pParent != nullptr ? pParent->GetSpineOwner() : nullptr;
    return pSurface != nullptr &&
           pSurface->IntersectSkin(vOrigin, vDirection, rsVertex, rsExtra, uiSeedId, fSize, pWeldCache);
}

bool CTargetNode::IsConversionOrTargetKind()
{
    return true;
}

EyeVec3 CTargetNode::GetReferencePoint(float fPosition, int32_t nAnchor, bool bFromExtension,
                                       const EyeVec3* pPoint)
{
    if (CNode* pParent = GetParentNode())
        return pParent->GetReferencePoint(fPosition, nAnchor, bFromExtension, pPoint);
    return CNode::GetReferencePoint(fPosition, nAnchor, bFromExtension, pPoint);
}

void CTargetNode::CreateHandDrawnFromPoints(const EyeVec3& vAimPoint, float fScale,
                                            const EyeVec3& vTargetPoint)
{
    CNode::CreateHandDrawnFromPoints(vAimPoint, fScale, vTargetPoint);
    const EyeVec3 c = g_pSysApp != nullptr ? g_pSysApp->GetViewDirection() : EyeVec3(0.0f, 1.0f, 0.0f);
    SetSelected(true);
    // Clears the offset beside the parent, so that the anchor values set below decide the position
    // on their own.
    m_fGizmoOffset = EyeVec3();
    CNode* pParent = GetParentNode();
    if (pParent == nullptr)
        return;
    const float r = pParent->GetLength();
    const EyeVec3 o = pParent->GetStartPosition();
    const EyeMatrix3 matParentInverse = pParent->m_matStartFrame.GetInverse();
    // The anchor rows must exist before they can be written; SetRow quietly skips rows that are
    // still absent.
    if (m_apNodeProperties == nullptr)
        RefreshNodeProperties();
    const auto SetRow = [this](int nProperty, float fValue)
    {
        if (m_apNodeProperties != nullptr && m_apNodeProperties[nProperty] != nullptr)
            m_apNodeProperties[nProperty]->SetReal(fValue);
    };
    // The anchor offset in the parent's frame.
    const EyeVec3 e = matParentInverse.TransformVector(vAimPoint - c * (r * 0.1f) - o);
    // The anchor is the drawn point moved against the view direction by a tenth of the parent's
    // length, so a parent of length 10 puts the node 1 unit in front. It is then expressed
    // relative to the parent's start.
    SetRow(ePropAnchorX, e.x);
    SetRow(ePropAnchorY, e.y);
    SetRow(ePropAnchorZ, e.z);
    // The turn that carries the local Z axis onto the view direction, in the parent's frame.
    EyeMatrix3 N;
    CalculateRotationToVector(c, EyeVec3(0.0f, 0.0f, 1.0f), N);
    // The parent's inverse takes its turn out of the view rotation, because the anchor angle and
    // axis are stored relative to the parent.
    const EyeAxisAngle cLocal = matParentInverse.Multiply(N).ToAxisAngle();
    SetRow(ePropAnchorAxisX, cLocal.vAxis.x);
    SetRow(ePropAnchorAxisY, cLocal.vAxis.y);
    SetRow(ePropAnchorAxisZ, cLocal.vAxis.z);
    SetRow(ePropAnchorAngle, cLocal.fAngle);
    // Reading the rows back turns them into the node's anchor edits.
    if (m_apNodeProperties != nullptr)
        for (int nProperty : {static_cast<int>(ePropAnchorX), static_cast<int>(ePropAnchorAxisX)})
            if (m_apNodeProperties[nProperty] != nullptr)
                m_apNodeProperties[nProperty]->GetReal();
    EyePropertyContainer::Update();
    Invalidate();
    if (g_sNodeServices.m_pfnRequestAnchorRefresh != nullptr)
        g_sNodeServices.m_pfnRequestAnchorRefresh();
}

bool CTargetNode::IsSecondaryGeometry()
{
    return true;
}

bool CTargetNode::AcceptsChildGenerators()
{
    return true;
}

bool CTargetNode::UsesAnchorHandles()
{
    return true;
}

// ---- Marker geometry and drawing
// ---------------------------------------------------------------------------

void CTargetNode::ComputeGeometry()
{
    // Covers a node whose geometry is computed before its schema was built; otherwise the call
    // returns at once.
    LoadMarkerMeshes();
    // Styles other than the laser share the diamond.
    const SMeshData& rMesh = m_eStyle == eStyleLaser ? LaserMarker() : ClosestMarker();
    const float s = 0.5f * GetValueFloat(eSize);
    const EyeMatrix3& F = m_matStartFrame;
    const EyeVec3 P = m_vecStart;
    const int nWindMode = CTreeModel::GetWindMode(GetTreeModel());
    // Given as bit patterns, so the two values are exact to the last bit.
    const float fSmall = std::bit_cast<float>(0x38D1B717u);
    const float fPacked = std::bit_cast<float>(0x424A0A23u);

    // The resize must come first, as the loop writes straight through m_pVertices and
    // m_pVertexExtras.
    m_cMarkerSkin.ResizeVertices(static_cast<uint32_t>(rMesh.m_vVertices.size()));
    m_cMarkerSkin.SetAnchor(EyeVec3(), false);
    EyeBounds cBox;
    for (size_t i = 0; i < rMesh.m_vVertices.size(); ++i)
    {
        SSkinVertex& rVertex = m_cMarkerSkin.m_pVertices[i];
        rVertex = SSkinVertex();
        m_cMarkerSkin.m_pVertexExtras[i].Reset();
        const SMeshVertex& rSource = rMesh.m_vVertices[i];
        // Scale, turn, then move: with size 2 the factor is 1, and the spike's tip at (0, 0, 1)
        // lands one unit from the node's start.
        rVertex.m_vPosition = F.TransformVector(rSource.m_vPosition * s) + P;
        rVertex.m_fAmbientOcclusion = 1.0f;
        // Normals are turned but not scaled or moved, so a unit normal stays one.
        rVertex.m_vNormal = F.TransformVector(rSource.m_vNormal);
        rVertex.m_fNormalW = 1.0f;
        rVertex.m_vBinormal = EyeVec3(0.0f, 1.0f, 0.0f);
        rVertex.m_fBinormalW = 0.0f;
        rVertex.m_vTangent = EyeVec3(1.0f, 0.0f, 0.0f);
        rVertex.m_vTexCoords = EyeVec2(0.0f, 0.0f);
        rVertex.m_vWindExtraXY = EyeVec2(0.0f, 0.0f);
        // The LOD position equals the full position, so the marker does not shift between detail
        // levels.
        rVertex.m_vLodPosition = rVertex.m_vPosition;
        rVertex.m_fLodDataW = 1.0f;
        rVertex.m_vAnchor = EyeVec3();
        rVertex.m_uiPickIndex = 0;
        rVertex.m_uiColor = 0xFFFFFFFFu;
        float* pWind = rVertex.m_sBranchWind.m_afWords;
        std::fill(pWind, pWind + 12, 0.0f);
        if (nWindMode == 7)
        {
            for (int k = 0; k < 4; ++k)
            {
                // Mode 7 fills the first two words of each group of three, that is 0, 1, 3, 4, 6,
                // 7, 9 and 10; the third word keeps its zero.
                pWind[3 * k] = fSmall;
                pWind[3 * k + 1] = fPacked;
            }
        }
        else if (nWindMode == 6)
        {
            pWind[8] = fPacked;
            pWind[9] = fPacked;
        }
        cBox.Include(rVertex.m_vPosition);
    }
    m_cMarkerSkin.ResizeTriangleIndices(static_cast<uint32_t>(rMesh.m_vIndices.size()));
    // Indices can be copied unchanged because the skin's vertices stand in the same order as the
    // mesh's.
    std::copy(rMesh.m_vIndices.begin(), rMesh.m_vIndices.end(), m_cMarkerSkin.m_pIndices);
    SetBoundingBox(cBox);
    // ComputeNode clears this flag, so it becomes true again only after the marker has been
    // rebuilt.
    m_bHasSkin = true;
}

void CTargetNode::UploadGeometry(int32_t nNodeIndex, int32_t nRow, int32_t nBucket, int32_t nBucketCount,
                                 bool bForce)
{
    if (m_bGeometryUploaded && !bForce)
        return;
    // A node still waiting for a compute or geometry pass is left out, with its upload flag
    // unchanged, so a later call can send the finished marker.
    if (m_bDeleted || m_bExcluded || m_bNeedsCompute || m_bNeedsGeometry || !m_bShown)
        return;
    if (nBucketCount > 0 && nNodeIndex % nBucketCount != nBucket)
        return;
    if (IsHidden() || m_pGenerator == nullptr || m_pGenerator->IsHidden())
        return;
    // The bounds are copied onto the skin before it is handed over, so they match the box set by
    // ComputeGeometry.
    m_cMarkerSkin.SetBounds(GetBoundingBox());
    m_pGenerator->AddToGeometryBatch(c_nMarkerGeometryKind, static_cast<uint32_t>(nNodeIndex), 0, nRow,
                                     nBucket, 0, &m_cMarkerSkin, 0, 0, 0);
    m_bGeometryUploaded = true;
}

void CTargetNode::CollectSkins(int32_t /*nLod*/, std::vector<CSkin*>& vSkins, bool bIncludeHidden)
{
    if (bIncludeHidden || m_bDeleted || m_bExcluded)
        return;
    if (m_cMarkerSkin.m_uiNumVertices > 0)
        vSkins.push_back(&m_cMarkerSkin);
}

void CTargetNode::DrawNode(bool bChildren, int32_t nPass, int32_t nLod, void* pDrawContext)
{
    if (m_bDeleted || m_bExcluded || m_bCulled)
        return;
    const CTreeModel* pModel = GetTreeModel();
    // This return comes before the call for the children at the end, so without the draw flag they
    // are not drawn from here either.
    if (pModel == nullptr || (pModel->m_uiDrawFlags & 1024u) == 0)
        return;
    if (IsHighlighted())
    {
        // A quarter of the size value: size 2 draws a sphere of radius 0.5 around the node.
        const float fRadius = 0.25f * GetValueFloat(eSize);
        // Saves enables, colour, line width, depth mask and blend function, which the code below
        // changes. Each path from here must reach glPopAttrib.
        glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_LINE_BIT | GL_DEPTH_BUFFER_BIT |
                     GL_COLOR_BUFFER_BIT);
        glDepthMask(GL_FALSE);
        glEnable(GL_BLEND);
        // Colour blends by the sphere's alpha; the target's alpha adds, so the frame's alpha is not thinned.
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE);
        // Without the depth test the highlight shows through the tree in front of it.
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_LIGHTING);
        glDisable(GL_TEXTURE_2D);
        glColor4f(1.0f, 0.0f, 0.0f, 0.6f);
        // A 12 x 12 sphere of latitude bands.
        constexpr int c_nBands = 12;
        for (int i = 0; i < c_nBands; ++i)
        {
            // Each band covers 180 / 12 = 15 degrees of latitude; the first runs from -90 to -75.
            const double dLat0 = std::numbers::pi * (static_cast<double>(i) / c_nBands - 0.5);
            const double dLat1 = std::numbers::pi * (static_cast<double>(i + 1) / c_nBands - 0.5);
            glBegin(GL_QUAD_STRIP);
            // The extra step repeats longitude 0 at 360 degrees and so closes the strip.
            for (int j = 0; j <= c_nBands; ++j)
            {
                const double dLon = 2.0 * std::numbers::pi * j / c_nBands;
                for (double dLat : {dLat0, dLat1})
                {
                    const float x = static_cast<float>(std::cos(dLat) * std::cos(dLon));
                    const float y = static_cast<float>(std::cos(dLat) * std::sin(dLon));
                    const float z = static_cast<float>(std::sin(dLat));
                    glVertex3f(m_vecStart.x + fRadius * x, m_vecStart.y + fRadius * y,
                               m_vecStart.z + fRadius * z);
                }
            }
            glEnd();
        }
        glDepthMask(GL_TRUE);
        if (m_eStyle == eStyleLaser || m_eStyle == eStyleClosestPoint || m_eStyle == eStyleLocked)
        {
            // A found target gets a thin line up to it. A laser that missed gets a line twice as
            // wide to the end point stored by ComputeNode.
            const EyeVec3 vEnd = m_bTargetValid ? m_fTarget : m_vLaserEnd;
            glLineWidth(m_bTargetValid ? 1.0f : 2.0f);
            glColor4f(1.0f, 0.0f, 0.0f, 1.0f);
            glBegin(GL_LINES);
            glVertex3f(m_vecStart.x, m_vecStart.y, m_vecStart.z);
            glVertex3f(vEnd.x, vEnd.y, vEnd.z);
            glEnd();
        }
        glPopAttrib();
    }
    if (bChildren)
        CNode::DrawNode(bChildren, nPass, nLod, pDrawContext);
}
