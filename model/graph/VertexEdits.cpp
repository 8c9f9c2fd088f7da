/*
 * Keeps the hand-made changes to one skin's vertices and applies them to the mesh. BindToMesh ties
 * a record to a skin, sizes its parallel lists to the vertex count and captures a frame per
 * vertex. Stored moves and rotations are relative to those frames, while the offset and rotation
 * of a running manipulation are kept apart until CommitManipulation folds them in. ApplyMoves and
 * ApplyRotations write both into the skin, and a table of service functions gives other code
 * access.
 */
#include "model/graph/VertexEdits.h"

#include "eye/EyeSysApp.h"
#include "eye/EyeXMLInterface.h"
#include "model/geometry/Skin.h"
#include "model/graph/FreehandData.h"
#include "model/graph/Node.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

// WriteXml and ReadXml use the byte sizes 12, 36 and 8 as plain numbers. A type that changed size
// would make them read or write past the lists and would no longer match stored documents.
static_assert(sizeof(EyeVec3) == 12 && sizeof(EyeMatrix3) == 36 && sizeof(EyeVec2) == 8,
              "the document blobs are the lists' raw bytes");

namespace
{
// More vertices than any mesh of a node holds: a larger count in a document is damage, and
// allocating for it would exhaust memory.
constexpr int c_nMaxVertexEditCount = 1 << 24;

const EyeVec3 c_vLineColor(0.0f, 0.0f, 0.0f);
const EyeVec3 c_vPointColor(1.0f, 1.0f, 1.0f);

// A count read from a document: negative reads 0, beyond the limit drops the list with a message.
int ReadEditCount(EyeXMLInterface* pXml, const char* szKey)
{
    const int n = pXml->ReadInt(szKey, 0);
    if (n <= 0)
        return 0;
    if (n > c_nMaxVertexEditCount)
    {
        EyePrintf(g_pSysApp,
                  "<error>Damaged vertex edits: \"%s\" is %d, more than a mesh can hold.  That list of "
                  "edits is dropped.\n",
                  szKey, n);
        return 0;
    }
    return n;
}

// The caller sizes the list from the stored count beforehand, and nBytesEach has to equal the size
// of T, as the copy relies on it.
template <typename T> void ReadEditBlob(EyeXMLInterface* pXml, const char* szKey, std::vector<T>& vList, int nBytesEach)
{
    if (vList.empty())
        return;
    // A blob that does not hold the whole list leaves the zeros the list was sized with.
    std::vector<unsigned char> vBytes(vList.size() * static_cast<size_t>(nBytesEach));
    // The length fits an int because counts are capped: 16,777,216 rotations of 36 bytes make
    // 603,979,776. Reading into a separate buffer keeps a failed read from leaving half a list
    // behind.
    if (!pXml->ReadBinary(szKey, vBytes.data(), static_cast<int>(vBytes.size())))
        return;
    std::memcpy(static_cast<void*>(vList.data()), vBytes.data(), vBytes.size());
    // Lists of floats holding a number that is not finite are damaged: reported and dropped.
    if constexpr (!std::is_integral_v<T>)
        if (!CheckFiniteBlob(reinterpret_cast<const float*>(vList.data()), vBytes.size() / sizeof(float),
                             szKey))
            vList.clear();
}

// Negative indices become 0 before the cast, since -1 would turn into 4294967295.
std::shared_ptr<SVertexEdits> CreateServiceRecord(int32_t nSkin, int32_t nLod)
{
    return std::make_shared<SVertexEdits>(static_cast<uint32_t>(std::max(nSkin, 0)),
                                          static_cast<uint32_t>(std::max(nLod, 0)));
}

bool BindServiceRecord(SVertexEdits& rEdits, CNode* pNode, CSkin* pSkin, int32_t nSkin, int32_t nLod)
{
    return rEdits.BindToMesh(pNode, pSkin, static_cast<uint32_t>(std::max(nSkin, 0)),
                             static_cast<uint32_t>(std::max(nLod, 0)));
}

// Installs the services during static initialisation. Calling the function again is harmless, as
// it assigns the same pointers.
[[maybe_unused]] const bool g_bVertexEditServicesInstalled = []()
{
    InstallVertexEditServices();
    return true;
}();
} // namespace

void InstallVertexEditServices()
{
    g_sVertexEditServices.m_pfnCreate = &CreateServiceRecord;
    g_sVertexEditServices.m_pfnBindToMesh = &BindServiceRecord;
    // Lambdas without captures convert to the plain function pointers that the table holds.
    g_sVertexEditServices.m_pfnHasEdits = [](const SVertexEdits& rEdits) { return rEdits.m_bEdited; };
    g_sVertexEditServices.m_pfnSave = [](SVertexEdits& rEdits, EyeMasterXMLInterface* pXml)
    { rEdits.WriteXml(pXml); };
    g_sVertexEditServices.m_pfnLoad = [](SVertexEdits& rEdits, EyeMasterXMLInterface* pXml)
    { rEdits.ReadXml(pXml); };
    g_sVertexEditServices.m_pfnApplyMoves = [](SVertexEdits& rEdits) { rEdits.ApplyMoves(); };
    g_sVertexEditServices.m_pfnApplyRotations = [](SVertexEdits& rEdits) { rEdits.ApplyRotations(); };
}

SVertexEdits::SVertexEdits(uint32_t uiSkin, uint32_t uiLod) : m_uiSkin(uiSkin), m_uiLod(uiLod)
{
}

// Drops every edit, custom vertices and deletions included. With the last count at 0, the next
// BindToMesh cannot take the branch that carries old edits over.
void SVertexEdits::Unbind()
{
    m_pNode = nullptr;
    m_pSkin = nullptr;
    m_uiSkin = 0;
    m_uiLod = 0;
    m_aSelection.clear();
    m_aLineColors.clear();
    m_aPointColors.clear();
    m_aMoves.clear();
    m_aRotations.clear();
    m_aCustomVertices.clear();
    m_aDeleted.clear();
    m_aFrames.clear();
    m_vecOffset = EyeVec3();
    m_vecRotationAxis = EyeVec3();
    m_fRotationAngle = 0.0f;
    m_uiSelectedCount = 0;
    m_uiLastCount = 0;
    m_fSoftRadius = 0.0f;
    m_vecCenter = EyeVec3();
    m_fMeshScale = 1.0f;
    m_bSoftSelection = false;
    m_bBlockManipulator = true;
    m_bEdited = false;
    m_strTitle.clear();
    m_strReport.clear();
}

// Answers true only when the edits were reset for a different mesh; false covers a failed bind as
// well as kept edits.
bool SVertexEdits::BindToMesh(CNode* pNode, CSkin* pSkin, uint32_t uiSkin, uint32_t uiLod)
{
    m_uiSkin = uiSkin;
    m_uiLod = uiLod;
    if (pSkin == nullptr || pSkin->m_uiNumIndices == 0 || pSkin->m_uiNumVertices == 0 || pSkin->m_pVertices == nullptr)
    {
        Unbind();
        return false;
    }
    m_pNode = pNode;
    m_pSkin = pSkin;
    const uint32_t n = pSkin->m_uiNumVertices;
    // With an unchanged vertex count the edits stay as they are, and only positions and frames are
    // refreshed from the mesh.
    if (n == m_aSelection.size())
    {
        for (uint32_t i = 0; i < n; ++i)
            m_aSelection[i].m_vecPosition = pSkin->m_pVertices[i].m_vPosition;
        CaptureFrames();
        return false;
    }

    const size_t m = m_aMoves.size();
    // Tells added custom vertices from a new mesh. With a last count of 100, a computed count
    // still at 100, 100 moves and 103 vertices now, the edits are kept and vertices 100 to 102 are
    // new. This has to be decided before m_uiLastCount is overwritten below.
    const bool bKeep = m_uiLastCount != 0 && m_uiLastCount == pSkin->m_uiComputedVertexCount && m <= n;
    bool bReset = false;
    m_aSelection.resize(n);
    m_aLineColors.assign(n, c_vLineColor);
    m_aPointColors.assign(n, c_vPointColor);
    if (bKeep)
    {
        // Vertices were added on top of the same mesh (custom vertices): the old ones keep their
        // edits, the new ones come in selected, ready to be moved.
        m_aDeleted.resize(n, 0);
        m_aMoves.resize(n, EyeVec3());
        m_aRotations.resize(n, EyeMatrix3());
        for (uint32_t i = 0; i < n; ++i)
        {
            const bool bNew = i >= m;
            m_aSelection[i].m_bSelected = bNew;
            m_aSelection[i].m_fWeight = bNew ? 1.0f : 0.0f;
            // The flag list may already have been longer than the list of moves, so resizing alone
            // would not clear an old flag here.
            if (bNew)
                m_aDeleted[i] = 0;
        }
    }
    else
    {
        bReset = true;
        m_bEdited = false;
        m_aDeleted.assign(n, 0);
        if (m != n)
        {
            m_aMoves.assign(n, EyeVec3());
            m_aRotations.assign(n, EyeMatrix3());
        }
        for (SVertexSelection& rSelection : m_aSelection)
        {
            rSelection.m_bSelected = false;
            rSelection.m_fWeight = 0.0f;
        }
    }

    // Typical edge length: the square root of the mean area of ten spread-out triangles.
    const uint32_t T = pSkin->m_uiNumIndices / 3;
    m_fMeshScale = 1.0f;
    if (T > 0 && pSkin->m_pIndices != nullptr)
    {
        double dSum = 0.0;
        for (uint32_t k = 0; k < 10; ++k)
        {
            // Strides of 127 wrapped by the triangle count: 1000 triangles give 0, 127, 254 and so
            // on to 889, then 16 and 143. A mesh with fewer than ten triangles is sampled
            // repeatedly. The 64-bit product cannot overflow.
            const uint32_t t = static_cast<uint32_t>((static_cast<uint64_t>(k) * 127u) % T);
            const uint32_t a = pSkin->m_pIndices[3 * t], b = pSkin->m_pIndices[3 * t + 1], c = pSkin->m_pIndices[3 * t + 2];
            if (a >= n || b >= n || c >= n)
                continue;
            const EyeVec3 p0 = pSkin->m_pVertices[a].m_vPosition;
            const EyeVec3 p1 = pSkin->m_pVertices[b].m_vPosition;
            const EyeVec3 p2 = pSkin->m_pVertices[c].m_vPosition;
            // Half the length of the cross product is the triangle's area: two perpendicular edges
            // of length 2 give 4, so an area of 2 and, if all samples agree, a scale of about
            // 1.41.
            dSum += 0.5 * static_cast<double>((p0 - p1).Cross(p2 - p1).Length());
        }
        m_fMeshScale = static_cast<float>(std::sqrt(dSum / 10.0));
    }
    m_uiLastCount = pSkin->m_uiComputedVertexCount;
    // Runs after the selection has its new size; otherwise this call would see a mismatch and
    // replace the moves and rotations just carried over.
    CopyMeshPositions();
    CaptureFrames();
    return bReset;
}

void SVertexEdits::CaptureFrames()
{
    // Fetches the skin from the node again by its indices and adopts it, so m_pSkin follows the
    // node when its skin object has changed. Without a node or skin the earlier frames stay.
    CSkin* pSkin = m_pNode != nullptr ? m_pNode->GetSkin(static_cast<int32_t>(m_uiLod), static_cast<int32_t>(m_uiSkin))
                                      : nullptr;
    if (pSkin == nullptr || pSkin->m_pVertices == nullptr)
        return;
    m_pSkin = pSkin;
    m_aFrames.resize(pSkin->m_uiNumVertices);
    for (uint32_t i = 0; i < pSkin->m_uiNumVertices; ++i)
    {
        const SSkinVertex& rVertex = pSkin->m_pVertices[i];
        EyeMatrix3 F(rVertex.m_vTangent, rVertex.m_vBinormal, rVertex.m_vNormal);
        // The rows are tangent, binormal and normal. Making them perpendicular and of unit length
        // removes any scaling, so a move keeps its length when the frame transforms it.
        F.Orthonormalize();
        // Frames are a copy, so ApplyRotations can overwrite the mesh's normals without disturbing
        // the space in which the edits are stored.
        m_aFrames[i] = F;
    }
}

void SVertexEdits::CopyMeshPositions()
{
    if (m_pSkin == nullptr || m_pSkin->m_pVertices == nullptr)
        return;
    const uint32_t n = m_pSkin->m_uiNumVertices;
    // A different vertex count means that the edits no longer belong to these vertices, so moves
    // and rotations start afresh.
    if (m_aSelection.size() != n)
    {
        m_aSelection.resize(n);
        m_aMoves.assign(n, EyeVec3());
        m_aRotations.assign(n, EyeMatrix3());
    }
    for (uint32_t i = 0; i < n; ++i)
        m_aSelection[i].m_vecPosition = m_pSkin->m_pVertices[i].m_vPosition;
}

EyeMatrix3 SVertexEdits::GetVertexFrame(uint32_t uiVertex) const
{
    // A vertex without a captured frame gets the default matrix instead of a read past the list.
    return uiVertex < m_aFrames.size() ? m_aFrames[uiVertex] : EyeMatrix3();
}

EyeMatrix3 SVertexEdits::GetLiveRotation(float fWeight) const
{
    EyeMatrix3 G;
    // The weight scales the angle, not the matrix: an angle of 0.8 at weight 0.5 turns by 0.4. A
    // zero axis has no direction, so it leaves the matrix at its default.
    if (m_fRotationAngle != 0.0f && m_vecRotationAxis.Length() > 0.0f)
        G.RotateAxisAngle(EyeAxisAngle{m_vecRotationAxis, fWeight * m_fRotationAngle});
    return G;
}

void SVertexEdits::ApplyMoves()
{
    if (m_pSkin == nullptr || m_pSkin->m_pVertices == nullptr)
        return;
    const uint32_t n = m_pSkin->m_uiNumVertices;
    for (uint32_t i = 0; i < n; ++i)
    {
        const EyeVec3 vMove = i < m_aMoves.size() ? m_aMoves[i] : EyeVec3();
        const float w = i < m_aSelection.size() ? m_aSelection[i].m_fWeight : 0.0f;
        EyeVec3& rPosition = m_pSkin->m_pVertices[i].m_vPosition;
        // The stored move is turned from the vertex frame into mesh space, while the live offset
        // is in mesh space already and only weighted. Both are added to the current position, so a
        // second call on the same vertices moves them twice.
        rPosition = rPosition + GetVertexFrame(i).TransformVector(vMove) + m_vecOffset * w;
    }
}

void SVertexEdits::ApplyRotations()
{
    if (m_pSkin == nullptr || m_pSkin->m_pVertices == nullptr)
        return;
    const uint32_t n = m_pSkin->m_uiNumVertices;
    for (uint32_t i = 0; i < n; ++i)
    {
        const EyeMatrix3 R = i < m_aRotations.size() ? m_aRotations[i] : EyeMatrix3();
        const float w = i < m_aSelection.size() ? m_aSelection[i].m_fWeight : 0.0f;
        // R.F.G; Multiply answers its argument times the matrix.
        const EyeMatrix3 RFG = GetLiveRotation(w).Multiply(GetVertexFrame(i).Multiply(R));
        SSkinVertex& rVertex = m_pSkin->m_pVertices[i];
        // Row 2 is the normal, matching the row order in CaptureFrames.
        rVertex.m_vNormal = RFG.GetRow(2);
        // The binormal comes from the new normal and the old tangent, and the tangent is then
        // rebuilt from these two. In this order the tangent ends up perpendicular to the new
        // normal.
        rVertex.m_vBinormal = rVertex.m_vNormal.Cross(rVertex.m_vTangent);
        rVertex.m_vTangent = rVertex.m_vBinormal.Cross(rVertex.m_vNormal);
    }
}

// Moves the live manipulation into the stored edits so that applying them afterwards gives the
// same result as before.
void SVertexEdits::CommitManipulation()
{
    const size_t n = std::min(m_aSelection.size(), std::min(m_aMoves.size(), m_aRotations.size()));
    for (size_t i = 0; i < n; ++i)
    {
        const float w = m_aSelection[i].m_fWeight;
        if (!(w > 0.0f))
            continue;
        const EyeMatrix3 F = GetVertexFrame(static_cast<uint32_t>(i));
        const EyeMatrix3 Fi = F.GetInverse();
        const EyeMatrix3 G = GetLiveRotation(w);
        // The inverse frame cancels the frame that ApplyMoves multiplies in, so the weighted
        // offset comes out unchanged in mesh space.
        m_aMoves[i] = m_aMoves[i] + Fi.TransformVector(m_vecOffset * w);
        // R.F.G.F^-1
        m_aRotations[i] = Fi.Multiply(G.Multiply(F.Multiply(m_aRotations[i])));
    }
    // Left in place, the live values would be applied a second time on top of the stored ones.
    m_vecOffset = EyeVec3();
    m_vecRotationAxis = EyeVec3();
    m_fRotationAngle = 0.0f;
}

void SVertexEdits::AddCustomVertex(float fU, float fV)
{
    if (m_pSkin == nullptr)
        return;
    // Only records the position; the mesh gains a vertex once it is rebuilt with the points from
    // AppendCustomPoints.
    m_aCustomVertices.emplace_back(fU, fV);
    m_bEdited = true;
}

bool SVertexEdits::IsDeleted(uint32_t uiVertex) const
{
    return uiVertex < m_aDeleted.size() && m_aDeleted[uiVertex] == 1;
}

void SVertexEdits::AppendCustomPoints(std::vector<double>& vPoints, double dUScale, double dVLimit) const
{
    for (size_t j = 0; j < m_aCustomVertices.size(); ++j)
    {
        // Custom vertices are numbered after the computed ones: with a last count of 100, the
        // third one has deletion flag 102.
        const uint64_t uiIndex = static_cast<uint64_t>(m_uiLastCount) + j;
        if (uiIndex < m_aDeleted.size() && m_aDeleted[static_cast<size_t>(uiIndex)] == 1)
        {
            // A deleted point is replaced by a copy of the first point, or by zeros in an empty
            // list, so it still takes up a place and the points after it keep theirs.
            const double x = vPoints.size() >= 2 ? vPoints[0] : 0.0;
            const double y = vPoints.size() >= 2 ? vPoints[1] : 0.0;
            vPoints.push_back(x);
            vPoints.push_back(y);
        }
        else if (static_cast<double>(m_aCustomVertices[j].y) < dVLimit)
        {
            // Only the first coordinate is scaled; the second is compared with the limit and
            // passed on as stored. A point at or beyond the limit adds nothing.
            vPoints.push_back(dUScale * static_cast<double>(m_aCustomVertices[j].x));
            vPoints.push_back(static_cast<double>(m_aCustomVertices[j].y));
        }
    }
}

// An empty list writes neither count nor blob, which ReadXml takes as a count of 0. For 100 moves
// the blob has 1200 bytes.
void SVertexEdits::WriteXml(EyeXMLInterface* pXml) const
{
    if (!m_aMoves.empty())
    {
        pXml->WriteInt("NumEdits", static_cast<int>(m_aMoves.size()));
        pXml->WriteBinary("VertexMoves", m_aMoves.data(), static_cast<int>(m_aMoves.size() * 12));
    }
    if (!m_aRotations.empty())
    {
        pXml->WriteInt("NumRotates", static_cast<int>(m_aRotations.size()));
        pXml->WriteBinary("VertexRotates", m_aRotations.data(), static_cast<int>(m_aRotations.size() * 36));
    }
    if (!m_aCustomVertices.empty())
    {
        pXml->WriteInt("NumCustom", static_cast<int>(m_aCustomVertices.size()));
        pXml->WriteBinary("CustomVerts", m_aCustomVertices.data(), static_cast<int>(m_aCustomVertices.size() * 8));
    }
    if (!m_aDeleted.empty())
    {
        pXml->WriteInt("NumDeleted", static_cast<int>(m_aDeleted.size()));
        pXml->WriteBinary("Deleted", m_aDeleted.data(), static_cast<int>(m_aDeleted.size()));
    }
    pXml->WriteInt("m_uiLastCount", static_cast<int>(m_uiLastCount));
}

void SVertexEdits::ReadXml(EyeXMLInterface* pXml)
{
    m_aMoves.assign(static_cast<size_t>(ReadEditCount(pXml, "NumEdits")), EyeVec3());
    ReadEditBlob(pXml, "VertexMoves", m_aMoves, 12);
    // Rotations start as zero matrices: a short blob leaves zeros, as it does for the moves.
    std::vector<float> vZero(9, 0.0f);
    m_aRotations.assign(static_cast<size_t>(ReadEditCount(pXml, "NumRotates")), EyeMatrix3(vZero.data()));
    ReadEditBlob(pXml, "VertexRotates", m_aRotations, 36);
    m_aCustomVertices.assign(static_cast<size_t>(ReadEditCount(pXml, "NumCustom")), EyeVec2());
    ReadEditBlob(pXml, "CustomVerts", m_aCustomVertices, 8);
    m_aDeleted.assign(static_cast<size_t>(ReadEditCount(pXml, "NumDeleted")), 0);
    ReadEditBlob(pXml, "Deleted", m_aDeleted, 1);
    // Without an entry the current value stays.
    m_uiLastCount = static_cast<uint32_t>(pXml->ReadInt("m_uiLastCount", static_cast<int>(m_uiLastCount)));
    // The two lists are stored with separate counts, and either may have been dropped as damaged.
    // The moves decide the length, and mismatched rotations are discarded as a whole.
    if (m_aRotations.size() != m_aMoves.size())
        m_aRotations.assign(m_aMoves.size(), EyeMatrix3());
    // Matching the selection to the moves lets BindToMesh recognise a mesh of that size and keep
    // the loaded edits instead of resetting them.
    m_aSelection.resize(m_aMoves.size());
    m_aLineColors.assign(m_aMoves.size(), c_vLineColor);
    m_aPointColors.assign(m_aMoves.size(), c_vPointColor);
    // A loaded record counts as edited even if its lists turned out empty.
    m_bEdited = true;
}
