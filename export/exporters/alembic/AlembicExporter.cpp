/*
 * Writes a collected tree as an Alembic archive, driven by one static exporter object that
 * registers itself at program start. Export runs RunExport under an exception guard and then
 * resets the members. RunExport writes the material file, builds the source tables, opens the
 * archive, stores the leaf prototypes and then walks the object tree once per frame through
 * WriteObject, which calls the mesh, leaf reference and spine writers. Archive objects stay in
 * m_mapObjects between frames, so later frames add samples to them, and an object first met late
 * is padded to keep sample numbers equal to frame numbers. The source and prototype tables must be
 * complete before the frames, because faces and references store indices into them.
 */
#include "export/exporters/alembic/AlembicExporter.h"

#include "export/ExportManager.h"
#include "export/context/ExportContext.h"
#include "export/materials/MaterialFile.h"
#include "eye/EyeDisplayObject.h"
#include "eye/EyeSysApp.h"
#include "model/geometry/MeshInfo.h"
#include "model/graph/Generator.h"
#include "model/graph/Node.h"
#include "model/graph/SpinePoint.h"
#include "model/tree/TreeModel.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <deque>
#include <set>
#include <stdexcept>

namespace
{
// Cuts at the last dot, so "out/tree.abc" becomes "out/tree". A path without a dot comes back
// unchanged.
std::string WithoutExtension(const std::string& strPath)
{
    const size_t uiDot = strPath.rfind('.');
    return uiDot == std::string::npos ? strPath : strPath.substr(0, uiDot);
}

// The spine samples a batch's level-of-detail record starts with (null: none).
const std::vector<SSpinePoint>* SpineOf(const SExportBatch& rBatch)
{
    // The cast is unchecked: it holds only while the vector stays the first thing in the record.
    return rBatch.m_pLodGeometry != nullptr
               ? static_cast<const std::vector<SSpinePoint>*>(rBatch.m_pLodGeometry)
               : nullptr;
}

// Identifies the origin of a batch by address: the scene object, or else the node plus its part
// number. Part 0 gives the plain node address, which is the key RegisterNode and WriteSpine use.
uintptr_t SourceKey(const SExportBatch& rBatch)
{
    return rBatch.m_pSceneObject != nullptr
               ? reinterpret_cast<uintptr_t>(rBatch.m_pSceneObject)
               : reinterpret_cast<uintptr_t>(rBatch.m_pNode) + static_cast<uintptr_t>(rBatch.m_nPart);
}

const float c_afInstance[12] = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 1};

// The face sets of a mesh: one per export name of the export's materials (two materials may share
// one), in the order the names first appear by ascending material id, each listing the faces that
// fnFaces (material id, list) appends for every material of that name.
template <typename TFaces>
std::vector<std::pair<std::string, std::vector<int32_t>>>
FaceSetsByName(const std::map<int32_t, SExportMaterial>& mapMaterials, const TFaces& fnFaces)
{
    // With ids 3 "Bark", 5 "Leaf" and 9 "Bark" the result is "Bark" with the faces of 3 and 9,
    // then "Leaf". The vector keeps the order of first appearance, and mapIndex finds a name's
    // place in it.
    std::vector<std::pair<std::string, std::vector<int32_t>>> vSets;
    std::map<std::string, size_t> mapIndex;
    for (const auto& [nId, rMaterial] : mapMaterials)
    {
        // emplace stores the next free position only for a new name; for a known one it returns
        // the existing entry, whose position is then used.
        const auto [it, bNew] = mapIndex.emplace(rMaterial.m_strName, vSets.size());
        if (bNew)
            vSets.emplace_back(rMaterial.m_strName, std::vector<int32_t>());
        // Called for materials without faces as well, so their names still get a set, possibly an
        // empty one.
        fnFaces(nId, vSets[it->second].second);
    }
    return vSets;
}
} // namespace

CTreeGeometryAlembicExporter::CTreeGeometryAlembicExporter() : m_bRegistered(true)
{
    RegisterExporter(GetExtension(), this);
}

CTreeGeometryAlembicExporter::~CTreeGeometryAlembicExporter()
{
    // Takes the address out of the registry again, which would otherwise keep pointing at a
    // destroyed exporter.
    if (m_bRegistered)
        UnregisterExporter(GetExtension(), this);
}

const std::vector<std::string>& CTreeGeometryAlembicExporter::GeometryTypeNames()
{
    // The position is the number WriteMesh stores per face from the vertex's m_eGeometryType, so
    // the order must follow that numbering: 4 reads as "Leaf".
    static const std::vector<std::string> s_v = {"Branch", "SubDBranch", "Cap", "Frond",
                                                 "Leaf",   "FacingLeaf", "Mesh"};
    return s_v;
}

// Joins material, mesh and level of detail, turning a run of whitespace in the mesh name into one
// underscore: "Green", "Oak  leaf" and 0 give "Green_Oak_leaf_lod0". Different mesh names can end
// up equal this way, which WriteLeafMeshes resolves.
std::string CTreeGeometryAlembicExporter::LeafMeshName(const std::string& strMaterial,
                                                       const std::string& strMesh, int nLod)
{
    std::string strName;
    for (char c : strMesh)
    {
        // isspace is undefined for negative values, which plain char can have for bytes outside
        // ASCII, hence the cast.
        if (std::isspace(static_cast<unsigned char>(c)))
        {
            if (!strName.empty() && strName.back() == '_')
                continue;
            strName += '_';
        }
        else
            strName += c;
    }
    return strMaterial + "_" + strName + "_lod" + std::to_string(nLod);
}

// The first "Leaf" keeps its name, the second becomes "Leaf_2" and the third "Leaf_3". Spaces
// become underscores before counting, so "Big Leaf" and "Big_Leaf" compete for the same name. If a
// generator is really called "Leaf_3" and came first, the search moves on to "Leaf_4".
std::string CTreeGeometryAlembicExporter::UniqueSourceName(const std::string& strName,
                                                           std::map<std::string, int>& rCounts)
{
    std::string strBase = strName;
    for (char& c : strBase)
        if (c == ' ')
            c = '_';
    // The lookup creates a missing entry with 0, which marks a name not yet given out.
    int& rCount = rCounts[strBase];
    if (rCount == 0)
    {
        rCount = 1;
        return strBase;
    }
    // Counted names skip every name already given out, counted or real.
    std::string strCandidate;
    int n = rCount;
    do
    {
        ++n;
        strCandidate = strBase + "_" + std::to_string(n);
    } while (rCounts.count(strCandidate) > 0 && rCounts[strCandidate] > 0);
    // Remembers the last number, so the next duplicate continues from there. The candidate is
    // entered as well, so that a later generator with exactly that name is counted as a duplicate.
    rCounts[strBase] = n;
    rCounts[strCandidate] = 1;
    return strCandidate;
}

// Two points give "{0, 0, 0}, {0, 1.5, 0}", and an empty list gives an empty text. %g keeps six
// significant digits, so three numbers fit the buffer with plenty of room.
std::string CTreeGeometryAlembicExporter::SpineText(const std::vector<EyeVec3>& vPoints)
{
    std::string s;
    char acPoint[128];
    for (size_t i = 0; i < vPoints.size(); ++i)
    {
        std::snprintf(acPoint, sizeof(acPoint), "{%g, %g, %g}", vPoints[i].x, vPoints[i].y, vPoints[i].z);
        if (i > 0)
            s += ", ";
        s += acPoint;
    }
    return s;
}

// Turns 0, 1, 2, 3 into 3, 2, 1, 0, which flips the winding of the face. WriteMesh passes both the
// point and the vertex indices of a polygon through here, so the corners of the two lists stay
// paired.
std::vector<uint32_t> CTreeGeometryAlembicExporter::ReversedCorners(const uint32_t* pCorners, int nCorners)
{
    std::vector<uint32_t> v;
    for (int k = nCorners - 1; k >= 0; --k)
        v.push_back(pCorners[k]);
    return v;
}

// Builds a rotation from an axis and an angle in degrees, multiplies it by the export's axis
// matrix and scales the result uniformly. Rows are the images of the base vectors: 90 degrees
// about z gives a first row of (0, 1, 0) before the export's axes are applied. The axis must have
// unit length, or the formula yields no pure rotation.
EyeMatrix3 CTreeGeometryAlembicExporter::LeafReferenceTransform(const EyeVec3& vAxis, float fAngle,
                                                                const float afTransform[9], float fScale)
{
    const float r = fAngle * 3.14159265358979f / 180.0f;
    const float c = std::cos(r), s = std::sin(r), t = 1.0f - c;
    const float x = vAxis.x, y = vAxis.y, z = vAxis.z;
    const float afRotation[9] = {t * x * x + c,     t * x * y + s * z, t * x * z - s * y,
                                 t * x * y - s * z, t * y * y + c,     t * y * z + s * x,
                                 t * x * z + s * y, t * y * z - s * x, t * z * z + c};
    EyeMatrix3 m;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
        {
            float f = 0.0f;
            for (int k = 0; k < 3; ++k)
                f += afRotation[3 * i + k] * afTransform[3 * k + j];
            m(i, j) = f * fScale;
        }
    return m;
}

EyeVec3 CTreeGeometryAlembicExporter::Axis(const EyeVec3& v) const
{
    // Reads m_pContext, so it may be called only after Export has set the context.
    return m_pContext->TransformPosition(v);
}

bool CTreeGeometryAlembicExporter::Export(CExportContext* pContext, const std::string& strPath)
{
    m_strPath = strPath;
    m_strFilename = strPath;
    m_pContext = pContext;
    bool bResult = false;
    try
    {
        bResult = RunExport();
    }
    catch (const std::exception& e)
    {
        EyePrintf(g_pSysApp, "<error> Unable to write the Alembic file [%s]: %s\n", strPath.c_str(),
                  e.what());
        // The pointer is null until RunExport creates the archive, so a failure before that, as in
        // the material file step, does not remove a file already at the target path.
        if (m_pArchive)
        {
            // A broken archive does not stay under the target's name.
            m_mapObjects.clear();
            m_pArchive.reset();
            std::remove(strPath.c_str());
        }
        bResult = false;
    }
    // Runs after success and failure alike, because the same static object serves the next export.
    Reset();
    return bResult;
}

// Leftovers would disturb the next export: an old entry in m_mapObjects would report its transform
// as created, and the new archive would not get that object. m_pTop belongs to the archive and is
// dropped before it.
void CTreeGeometryAlembicExporter::Reset()
{
    m_vPoints.clear();
    m_vPreviousPoints.clear();
    m_vVelocities.clear();
    m_vSpinePositions.clear();
    m_mapSources.clear();
    m_vSourceOrder.clear();
    m_vSourcePaths.clear();
    m_vGeometryTypeNames.clear();
    m_mapObjects.clear();
    m_vAnchors.clear();
    m_vSpines.clear();
    m_mapLeafMeshes.clear();
    m_vLeafMeshNames.clear();
    m_mapLeafMeshIndex.clear();
    m_mapSourceNames.clear();
    m_oLeafMeshes = abc::CXform();
    m_pTop = nullptr;
    m_pArchive.reset();
}

bool CTreeGeometryAlembicExporter::RunExport()
{
    CExportContext& c = *m_pContext;
    const SExportOptions& o = c.m_sOptions;
    // Comes first, so that a failure here ends the export before the archive is created.
    // "tree.abc" gets its materials in "tree.gxmat" beside it.
    if (!WriteMaterialFile(c, WithoutExtension(m_strPath) + ".gxmat", m_strPath, true, nullptr, false))
        return false;
    CExportManager* pManager = CExportManager::Instance();
    pManager->SetProgress("Exporting geometry", 0.0f);
    m_vGeometryTypeNames = GeometryTypeNames();
    // The tables must be final before the first mesh is written, because faces refer to them by
    // index. Without the extra attributes they stay empty and go unused.
    if (o.m_bCacheAlembicExtraAttributes)
        BuildSourceRecords();

    m_pArchive = std::make_unique<abc::CAlembicArchive>();
    if (!m_pArchive->Open(m_strPath))
    {
        EyePrintf(g_pSysApp, "<error> Unable to write the Alembic file [%s].\n", m_strPath.c_str());
        return false;
    }
    m_pTop = m_pArchive->Top();
    // A static export (no frame rate) keeps the default sampling: one sample, no 1/0 cycle.
    const uint32_t uiTs = o.m_fAnimationFPS > 0.0f
                              ? m_pArchive->AddTimeSampling(1.0 / static_cast<double>(o.m_fAnimationFPS), 0.0)
                              : 0;
    // Written once, before the frames: the references look up their prototype's number in the
    // index built here.
    if (o.m_bIncludeLeafReferences)
        WriteLeafMeshes();

    c.BeginWindAnimation(0.0f, 10.0f);
    for (int f = 0;; ++f)
    {
        // A static export may have no frame to advance to. Frame 0 is written even then, and the
        // loop ends at the first refusal after it.
        const bool bMore = c.AdvanceAnimationFrame();
        if (!bMore && f > 0)
            break;
        // Cancelling only leaves the loop. The archive is still closed below and contains what was
        // written up to then.
        if (pManager->CheckCancel())
            break;
        // A frame count of 0 is treated as 1, which keeps the division defined.
        pManager->SetProgress(f == 0 ? "Exporting geometry" : "Exporting animation",
                              static_cast<float>(f) / static_cast<float>(std::max(c.m_nNumFrames, 1)));
        // Without growth the faces do not change, so frames after the first need just new point
        // positions.
        const bool bPositionsOnly = f > 0 && !o.m_bAnimationGrowth;
        WriteObject(c.m_sRoot, m_pTop, uiTs, bPositionsOnly, f);
    }
    // The objects were created in the archive and are released before it is closed.
    m_mapObjects.clear();
    m_mapLeafMeshes.clear();
    const bool bClosed = m_pArchive->Close();
    if (!bClosed)
    {
        // An unfinished archive does not stay under the target's name.
        EyePrintf(g_pSysApp, "<error> Unable to finish the Alembic file [%s].\n", m_strPath.c_str());
        std::remove(m_strPath.c_str());
    }
    return bClosed;
}

// Source records --------------------------------------------------------------------------------

CTreeGeometryAlembicExporter::SAlembicSource& CTreeGeometryAlembicExporter::SourceOf(uintptr_t uiKey)
{
    // Returns the record for a key, creating it when missing. The order of creation is kept
    // separately, since the map cannot give it back.
    const auto [it, bNew] = m_mapSources.try_emplace(uiKey);
    if (bNew)
        m_vSourceOrder.push_back(uiKey);
    return it->second;
}

CTreeGeometryAlembicExporter::SAlembicSource&
CTreeGeometryAlembicExporter::RegisterSource(uintptr_t uiKey, const std::string& strName, CNode* pParent,
                                             std::map<std::string, int>& rCounts)
{
    // A key is named once; further calls return the existing record without using up another name.
    auto it = m_mapSources.find(uiKey);
    if (it != m_mapSources.end())
        return it->second;
    CNode* pRoot = m_pContext->m_pModel != nullptr ? m_pContext->m_pModel->m_pRootNode : nullptr;
    std::string strParentPath;
    int nParentLevel = 0;
    // The model's root node gets no record, so nodes directly below it start a path at level 1.
    if (pParent != nullptr && pParent != pRoot)
    {
        // Climbs to the topmost missing ancestor first. A parent therefore precedes its children
        // in m_vSourceOrder, and its path is ready to be extended here.
        const SAlembicSource& rParent = RegisterNode(pParent, rCounts);
        strParentPath = rParent.m_strPath;
        nParentLevel = rParent.m_nLevel;
    }
    // Taken after the ancestors are registered, so they get the lower numbers: a "Branch" on a
    // "Branch" gives "Branch/Branch_2". The counts span the whole tree, so names do not repeat
    // under different parents either.
    const std::string strUnique = UniqueSourceName(strName, rCounts);
    SAlembicSource& r = SourceOf(uiKey);
    r.m_strPath = strParentPath.empty() && nParentLevel == 0 ? strUnique : strParentPath + "/" + strUnique;
    r.m_nLevel = nParentLevel + 1;
    return r;
}

CTreeGeometryAlembicExporter::SAlembicSource&
CTreeGeometryAlembicExporter::RegisterNode(CNode* pNode, std::map<std::string, int>& rCounts)
{
    // Ancestors are registered under the plain node address, the same key as part 0 of that node.
    // A node without a generator is called "Node".
    CGenerator* pGenerator = pNode->GetGenerator();
    return RegisterSource(reinterpret_cast<uintptr_t>(pNode),
                          pGenerator != nullptr ? pGenerator->GetName() : "Node", pNode->GetParentNode(),
                          rCounts);
}

void CTreeGeometryAlembicExporter::BuildSourceRecords()
{
    CExportContext& c = *m_pContext;
    std::map<std::string, int>& rCounts = m_mapSourceNames;
    // Geometry of neither a node nor a scene object has no record.
    for (const SExportBatch& b : c.m_vBatches)
    {
        const uintptr_t uiKey = SourceKey(b);
        // Several batches can come from the same part of a node; the first of them makes the
        // record.
        if (m_mapSources.count(uiKey) > 0)
            continue;
        if (b.m_pSceneObject != nullptr)
            RegisterSource(uiKey, b.m_pSceneObject->GetName(), nullptr, rCounts);
        else if (b.m_pNode != nullptr)
        {
            // The batch's own generator and hierarchy parent take precedence over those of its
            // node, and the node's values fill in where the batch has none.
            CGenerator* pGenerator = b.m_pGenerator != nullptr ? b.m_pGenerator : b.m_pNode->GetGenerator();
            CNode* pParent =
                b.m_pHierarchyParent != nullptr ? b.m_pHierarchyParent : b.m_pNode->GetParentNode();
            RegisterSource(uiKey, pGenerator != nullptr ? pGenerator->GetName() : "Node", pParent, rCounts);
        }
    }

    // Anchors and spine texts, breadth first over the object tree.
    EyeMatrix4 mAxis;
    // Copies the export's 3 x 3 axis matrix into the upper left of a 4 x 4 one, so that it can be
    // combined with a scene object's matrix.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            mAxis(i, j) = c.m_afTransform[3 * i + j];
    std::deque<const SExportHierarchy*> dqObjects{&c.m_sRoot};
    while (!dqObjects.empty())
    {
        // The reference is to the object the pointer leads to, not to the slot in the queue, so it
        // stays valid after pop_front.
        const SExportHierarchy& O = *dqObjects.front();
        dqObjects.pop_front();
        for (const SExportHierarchy* pChild : O.m_vChildren)
            dqObjects.push_back(pChild);
        for (const SExportBatch* pBatch : O.m_vBatches)
        {
            const SExportBatch& b = *pBatch;
            if (b.m_pNode == nullptr)
            {
                if (b.m_pSceneObject != nullptr)
                    // The object's own matrix, then the export's axes (Multiply answers other x this).
                    SourceOf(SourceKey(b)).m_mAnchor = mAxis.Multiply(b.m_pSceneObject->GetLocalMatrix());
                continue;
            }
            // The node's start point and frame are the fallback; where spine samples exist, the
            // first one replaces both.
            EyeVec3 p = b.m_pNode->m_vecStart;
            EyeMatrix3 R = b.m_pNode->m_matStartFrame;
            const std::vector<SSpinePoint>* pSpine = SpineOf(b);
            if (pSpine != nullptr && !pSpine->empty())
            {
                p = pSpine->front().m_vPosition;
                R = pSpine->front().m_mOrientation;
            }
            // Taken relative to the object, as the mesh points are in an export without growth,
            // and then brought into the export's axes.
            p = Axis(p - O.m_vPosition);
            EyeMatrix3 Rt(Axis(R.GetRow(0)), Axis(R.GetRow(1)), Axis(R.GetRow(2)));
            // The axis conversion can carry a scale. Orthonormalizing leaves a pure rotation frame
            // in the anchor.
            Rt.Orthonormalize();
            SAlembicSource& r = SourceOf(SourceKey(b));
            for (int i = 0; i < 3; ++i)
            {
                // Rotation goes into the first three rows and the position into the fourth, the
                // row-vector layout that WriteLeafReferences also uses for its matrices.
                for (int j = 0; j < 3; ++j)
                    r.m_mAnchor(i, j) = Rt(i, j);
                r.m_mAnchor(i, 3) = 0.0f;
                r.m_mAnchor(3, i) = p[i];
            }
            r.m_mAnchor(3, 3) = 1.0f;
            if (pSpine != nullptr && !pSpine->empty())
            {
                std::vector<EyeVec3> vPoints;
                for (const SSpinePoint& q : *pSpine)
                    vPoints.push_back(Axis(q.m_vPosition - O.m_vPosition));
                // Batches that share a record append their spines to one text, separated like the
                // points within a spine.
                if (!r.m_strSpine.empty())
                    r.m_strSpine += ", ";
                r.m_strSpine += SpineText(vPoints);
            }
        }
    }
    // Records in the order they were made (a parent before its children), not in the order of their
    // keys: those are addresses, which differ from run to run, and the file would too.
    for (uintptr_t uiKey : m_vSourceOrder)
    {
        SAlembicSource& r = m_mapSources.at(uiKey);
        // The index is the position in the three parallel tables filled below, so one number
        // selects path, anchor and spine together. Lookups test for an index of at least 0 before
        // they use it.
        r.m_nIndex = static_cast<int>(m_vSourcePaths.size());
        m_vSourcePaths.push_back(r.m_strPath);
        m_vAnchors.push_back(r.m_mAnchor);
        m_vSpines.push_back(r.m_strSpine);
    }
    // Faces, spines and references without a record (geometry without a source, an owner that has none,
    // or geometry collected after the records, as growth animations collect every frame) point at a
    // trailing entry without a path, at level 0: never at another node's path.
    m_vSourcePaths.emplace_back();
    m_vAnchors.emplace_back();
    m_vSpines.emplace_back();
}

// Objects ----------------------------------------------------------------------------------------

void CTreeGeometryAlembicExporter::WriteObject(SExportHierarchy& O, abc::SAbcObject* pParent, uint32_t uiTs,
                                               bool bPositionsOnly, int nFrame)
{
    CExportManager* pManager = CExportManager::Instance();
    if (pManager->CheckCancel())
        return;
    const SExportOptions& o = m_pContext->m_sOptions;
    // Keyed by name, so the names in the object tree must be distinct. The entry is held by
    // pointer and keeps its address while the recursion below adds further entries.
    std::unique_ptr<SAlembicObjects>& pEntry = m_mapObjects[O.m_strName];
    if (!pEntry)
        pEntry = std::make_unique<SAlembicObjects>();
    SAlembicObjects& E = *pEntry;
    if (!E.m_oXform.IsCreated())
    {
        E.m_oXform.Create(*m_pArchive, pParent, O.m_strName, uiTs);
        // An object first met in frame 5 gets five identity samples for frames 0 to 4, so that its
        // next sample lands on frame 5.
        for (int i = 0; i < nFrame; ++i)
            E.m_oXform.SetTranslation(0.0, 0.0, 0.0);
    }
    if (o.m_bAnimationGrowth)
        // Positions stay absolute: every frame's transform is the identity, frame 0's included.
        E.m_oXform.SetTranslation(0.0, 0.0, 0.0);
    else
    {
        // The offset from the parent. WriteMesh and WriteSpine subtract the object's position from
        // their points in this case, so changing one side alone would displace the geometry.
        const EyeVec3 t = Axis(O.m_vRelativePosition);
        E.m_oXform.SetTranslation(t.x, t.y, t.z);
    }
    if (o.m_bInclude3dGeometry && !O.m_vVertices.empty())
        WriteMesh(O, E, uiTs, bPositionsOnly, nFrame);
    // References are written once, in frame 0: the archive objects for them are locals of
    // WriteLeafReferences and take no later samples.
    if (o.m_bIncludeLeafReferences && nFrame == 0 && !O.m_mapLeafReferences.empty())
        WriteLeafReferences(O, E.m_oXform, uiTs);
    if (o.m_bIncludeBranchSpines && !O.m_vSpinePoints.empty())
        WriteSpine(O, E, uiTs, nFrame);
    // Children come after this object's own transform, which must exist to be their parent in the
    // archive.
    for (SExportHierarchy* pChild : O.m_vChildren)
    {
        if (pManager->CheckCancel())
            break;
        WriteObject(*pChild, E.m_oXform.Object(), uiTs, bPositionsOnly, nFrame);
    }
}

void CTreeGeometryAlembicExporter::WriteMesh(SExportHierarchy& O, SAlembicObjects& E, uint32_t uiTs,
                                             bool bPositionsOnly, int nFrame)
{
    CExportContext& c = *m_pContext;
    const SExportOptions& o = c.m_sOptions;
    abc::CAlembicArchive& a = *m_pArchive;
    // Colours are left out only when a model says that it computes none; an export without a model
    // writes them.
    const bool bColors = c.m_pModel == nullptr || c.m_pModel->m_bComputeVertexColors;
    const bool bExtra = o.m_bCacheAlembicExtraAttributes;
    // Number of the trailing entry without a path. The tables are empty only when the extra
    // attributes are off, and then the number is not used.
    const uint32_t uiNoSource = static_cast<uint32_t>(m_vSourcePaths.empty() ? 0 : m_vSourcePaths.size() - 1);
    if (!E.m_oMesh.IsCreated())
    {
        E.m_oMesh.Create(a, E.m_oXform.Object(), O.m_strName + "_Shape", uiTs);
        abc::SAbcProperty* pArb = E.m_oMesh.ArbGeomParams();
        E.m_oBlendAo.Create(a, pArb, "blend_ao", true, abc::ePodFloat32, 3, "rgb", abc::eScopeFaceVarying,
                            uiTs);
        if (bColors)
            E.m_oColor.Create(a, pArb, "color", true, abc::ePodFloat32, 3, "rgb", abc::eScopeFaceVarying,
                              uiTs);
        if (bExtra)
        {
            E.m_oGeomType.Create(a, pArb, "geom_type", true, abc::ePodString, 1, "", abc::eScopeUniform,
                                 uiTs);
            E.m_oHierarchy.Create(a, pArb, "hierarchy", true, abc::ePodString, 1, "", abc::eScopeUniform,
                                  uiTs);
            E.m_oHierarchyLevel.Create(a, pArb, "hierarchy_level", false, abc::ePodUint16, 1, "",
                                       abc::eScopeUniform, uiTs);
            E.m_oAnchor.Create(a, pArb, "anchor", true, abc::ePodFloat32, 16, "matrix", abc::eScopeUniform,
                               uiTs);
            E.m_oSpine.Create(a, pArb, "spine", true, abc::ePodString, 1, "", abc::eScopeUniform, uiTs);
        }
        // A mesh first met in a later frame is padded with a degenerate triangle per earlier frame.
        const float afZero[9] = {};
        const int32_t anZero[3] = {0, 0, 0};
        const uint32_t auiZero[3] = {0, 0, 0};
        const int32_t anThree[1] = {3};
        const uint16_t uiLevel = 0;
        // A mesh first met in frame 3 gets samples 0, 1 and 2 here. The attributes are padded
        // along with the mesh, as otherwise their sample numbers would fall behind the frame
        // number.
        for (int i = 0; i < nFrame; ++i)
        {
            abc::SPolyMeshSample s;
            s.m_pPositions = afZero;
            s.m_uiPoints = 3;
            s.m_pFaceIndices = anZero;
            s.m_uiFaceIndices = 3;
            s.m_pFaceCounts = anThree;
            s.m_uiFaces = 1;
            s.m_pVelocities = o.m_bAnimationVelocities ? afZero : nullptr;
            s.m_sUVs = {afZero, 3, auiZero, 3, abc::eScopeFaceVarying};
            s.m_sNormals = {afZero, 3, auiZero, 3, abc::eScopeFaceVarying};
            E.m_oMesh.Set(s);
            E.m_oBlendAo.Set(afZero, 3, auiZero, 3);
            if (bColors)
                E.m_oColor.Set(afZero, 3, auiZero, 3);
            if (bExtra)
            {
                // The string attributes get their complete tables in the padding too, with index 0
                // for the single face.
                E.m_oGeomType.SetStrings(m_vGeometryTypeNames, auiZero, 1);
                E.m_oHierarchy.SetStrings(m_vSourcePaths, auiZero, 1);
                E.m_oHierarchyLevel.Set(&uiLevel, 1);
                E.m_oAnchor.Set(m_vAnchors.data(), m_vAnchors.size(), auiZero, 1);
                E.m_oSpine.SetStrings(m_vSpines, auiZero, 1);
            }
        }
    }

    // Points of the frame.
    c.ComputeWindFrame(1, O, -1, c_afInstance, m_vPoints,
                       o.m_bAnimationVelocities ? &m_vPreviousPoints : nullptr);
    // The positions are a flat list of x, y, z, so 12 floats are 4 points.
    const int nPoints = static_cast<int>(m_vPoints.size() / 3);
    // Sized and zeroed even without velocities, so the loop below can write by the same index as
    // the points.
    m_vVelocities.assign(m_vPoints.size(), 0.0f);
    const float fFps = o.m_fAnimationFPS;
#pragma omp parallel for schedule(static)
    for (int i = 0; i < nPoints; ++i)
    {
        EyeVec3 p(m_vPoints[3 * i], m_vPoints[3 * i + 1], m_vPoints[3 * i + 2]);
        // With growth the transforms are the identity and points stay absolute; otherwise the
        // object's position is in its transform and must come off here.
        if (!o.m_bAnimationGrowth)
            p = p - O.m_vPosition;
        p = Axis(p);
        if (o.m_bAnimationVelocities)
        {
            EyeVec3 q(m_vPreviousPoints[3 * i], m_vPreviousPoints[3 * i + 1], m_vPreviousPoints[3 * i + 2]);
            if (!o.m_bAnimationGrowth)
                q = q - O.m_vPosition;
            // Distance since the previous frame; multiplied by the frame rate below it becomes
            // distance per second. A shift of 0.02 at 30 frames per second gives 0.6. A static
            // export has a rate of 0 and thus zero velocity.
            EyeVec3 v = p - Axis(q);
            // With growth the vertex's own motion is added to that of the wind. m_vIndices leads
            // from the point to a vertex, and both steps are checked against the list sizes before
            // use.
            if (o.m_bAnimationGrowth && static_cast<size_t>(i) < O.m_vIndices.size() &&
                O.m_vIndices[i] < O.m_vVertices.size())
                v += Axis(O.m_vVertices[O.m_vIndices[i]].m_vMotion);
            v *= fFps;
            m_vVelocities[3 * i] = v.x;
            m_vVelocities[3 * i + 1] = v.y;
            m_vVelocities[3 * i + 2] = v.z;
        }
        m_vPoints[3 * i] = p.x;
        m_vPoints[3 * i + 1] = p.y;
        m_vPoints[3 * i + 2] = p.z;
    }
    // Positions and velocities are the whole sample here. The velocities and points were computed
    // above, so this branch must not move up.
    if (bPositionsOnly)
    {
        abc::SPolyMeshSample s;
        s.m_pPositions = m_vPoints.data();
        s.m_uiPoints = static_cast<size_t>(nPoints);
        s.m_pVelocities = o.m_bAnimationVelocities ? m_vVelocities.data() : nullptr;
        E.m_oMesh.Set(s);
        return;
    }

    // Per-vertex values.
    const int nVertices = static_cast<int>(O.m_vVertices.size());
    std::vector<float> vNormals(3 * nVertices), vUVs(2 * nVertices), vBlendAo(3 * nVertices),
        vColors(3 * nVertices);
#pragma omp parallel for schedule(static)
    for (int i = 0; i < nVertices; ++i)
    {
        const SExportVertex& v = O.m_vVertices[i];
        // Normals go through the direction transform, not the position transform the points use.
        const EyeVec3 n = c.TransformDirection(v.m_vNormal);
        vNormals[3 * i] = n.x;
        vNormals[3 * i + 1] = n.y;
        vNormals[3 * i + 2] = n.z;
        vUVs[2 * i] = v.m_vTexCoord.x;
        vUVs[2 * i + 1] = v.m_vTexCoord.y;
        vBlendAo[3 * i] = v.m_fBlend;
        vBlendAo[3 * i + 1] = v.m_fAmbientOcclusion;
        // The attribute has three components: blend in the first, ambient occlusion in the second,
        // and the third stays 0.
        vBlendAo[3 * i + 2] = 0.0f;
        vColors[3 * i] = v.m_vColor.x;
        vColors[3 * i + 1] = v.m_vColor.y;
        vColors[3 * i + 2] = v.m_vColor.z;
    }

    // Faces in ascending material id, corners reversed.
    std::vector<int32_t> vFaceIndices, vFaceCounts;
    // Two index lists run in parallel: vFaceIndices selects points for positions, while vCorners
    // selects vertices for normals, UVs and colours. Corners that share a point can so differ in
    // their other values.
    std::vector<uint32_t> vCorners, vGeomTypes, vSources;
    std::vector<uint16_t> vLevels;
    std::map<int32_t, std::pair<int32_t, int32_t>> mapFaceRanges;
    for (const auto& [nMaterial, vPolygons] : O.m_mapPolygons)
    {
        // The map runs through the materials in ascending id, so the faces of one material are
        // consecutive. With 10 faces for id 2 and 4 for id 5 the ranges are {0, 10} and {10, 4}.
        const int32_t nFirst = static_cast<int32_t>(vFaceCounts.size());
        for (const SExportPolygon& p : vPolygons)
        {
            const int nCorners = p.IsQuad() ? 4 : 3;
            vFaceCounts.push_back(nCorners);
            for (uint32_t k : ReversedCorners(p.m_anPoints, nCorners))
                vFaceIndices.push_back(static_cast<int32_t>(k));
            for (uint32_t k : ReversedCorners(p.m_anVertices, nCorners))
                vCorners.push_back(k);
            if (bExtra)
            {
                // The extra attributes have one value per face, taken from the face's first
                // vertex. A geometry type outside the name table falls back to 0, "Branch".
                const SExportVertex& v = O.m_vVertices[p.m_anVertices[0]];
                vGeomTypes.push_back(v.m_eGeometryType < m_vGeometryTypeNames.size() ? v.m_eGeometryType : 0);
                auto it = m_mapSources.find(v.m_pInstance);
                const bool bKnown = it != m_mapSources.end() && it->second.m_nIndex >= 0;
                // A vertex whose source has no record, or one without an index, points at the
                // trailing entry, with level 0.
                vSources.push_back(bKnown ? static_cast<uint32_t>(it->second.m_nIndex) : uiNoSource);
                vLevels.push_back(bKnown ? static_cast<uint16_t>(it->second.m_nLevel) : 0);
            }
        }
        mapFaceRanges[nMaterial] = {nFirst, static_cast<int32_t>(vFaceCounts.size()) - nFirst};
    }
    abc::SPolyMeshSample s;
    s.m_pPositions = m_vPoints.data();
    s.m_uiPoints = static_cast<size_t>(nPoints);
    s.m_pVelocities = o.m_bAnimationVelocities ? m_vVelocities.data() : nullptr;
    s.m_pFaceIndices = vFaceIndices.data();
    s.m_uiFaceIndices = vFaceIndices.size();
    s.m_pFaceCounts = vFaceCounts.data();
    s.m_uiFaces = vFaceCounts.size();
    s.m_sNormals = {vNormals.data(), static_cast<size_t>(nVertices), vCorners.data(), vCorners.size(),
                    abc::eScopeFaceVarying};
    s.m_sUVs = {vUVs.data(), static_cast<size_t>(nVertices), vCorners.data(), vCorners.size(),
                abc::eScopeFaceVarying};
    E.m_oMesh.Set(s);
    E.m_oBlendAo.Set(vBlendAo.data(), nVertices, vCorners.data(), vCorners.size());
    if (E.m_oColor.IsCreated())
        E.m_oColor.Set(vColors.data(), nVertices, vCorners.data(), vCorners.size());
    if (bExtra)
    {
        // The tables are passed whole with one index per face, so a path or anchor shared by many
        // faces is listed once.
        E.m_oGeomType.SetStrings(m_vGeometryTypeNames, vGeomTypes.data(), vGeomTypes.size());
        E.m_oHierarchy.SetStrings(m_vSourcePaths, vSources.data(), vSources.size());
        E.m_oHierarchyLevel.Set(vLevels.data(), vLevels.size());
        E.m_oAnchor.Set(m_vAnchors.data(), m_vAnchors.size(), vSources.data(), vSources.size());
        E.m_oSpine.SetStrings(m_vSpines, vSources.data(), vSources.size());
    }

    // One face set per material name of the export; the numbers are the positions of the material's
    // faces. Faces carry the id the record is kept under: a record copied from the library's default
    // material (an id the library lacks) keeps the default's own id.
    const auto vSets = FaceSetsByName(c.m_mapMaterials,
                                      [&mapFaceRanges](int32_t nId, std::vector<int32_t>& rvFaces)
                                      {
                                          // Adds the material's consecutive face numbers: a range
                                          // of {10, 4} appends 10, 11, 12 and 13. A material
                                          // without faces in this mesh adds nothing.
                                          auto it = mapFaceRanges.find(nId);
                                          if (it != mapFaceRanges.end())
                                              for (int32_t k = 0; k < it->second.second; ++k)
                                                  rvFaces.push_back(it->second.first + k);
                                      });
    for (const auto& [strMaterial, vFaces] : vSets)
    {
        // Faces of "Bark" form the set "BarkSG", assigned to "/Materials/Bark". The name is also
        // how a later frame finds the set again.
        const std::string strName = strMaterial + "SG";
        const bool bNew = !E.m_oMesh.HasFaceSet(strName);
        abc::CFaceSet& rSet = bNew ? E.m_oMesh.CreateFaceSet(strName) : E.m_oMesh.GetFaceSet(strName);
        if (bNew)
        {
            rSet.SetTimeSampling(uiTs);
            rSet.AddMaterialAssignment("/Materials/" + strMaterial);
            // Earlier frames contain the single padding triangle, so the set lists face 0 for
            // them.
            for (int i = 0; i < nFrame; ++i)
                rSet.SetFaces({0});
        }
        // Set even when the list is empty, so that the sets get a sample for each frame written in
        // full.
        rSet.SetFaces(vFaces);
    }
}

void CTreeGeometryAlembicExporter::WriteSpine(SExportHierarchy& O, SAlembicObjects& E, uint32_t uiTs,
                                              int nFrame)
{
    CExportContext& c = *m_pContext;
    const SExportOptions& o = c.m_sOptions;
    abc::CAlembicArchive& a = *m_pArchive;
    if (!E.m_oSpineCurves.IsCreated())
    {
        E.m_oSpineCurves.Create(a, E.m_oXform.Object(), O.m_strName + "_Spine", uiTs);
        if (o.m_bCacheAlembicExtraAttributes)
        {
            // The owner's plain address is the key of its part 0. Indexing the last table entry is
            // valid here because BuildSourceRecords adds one whenever the extra attributes are on.
            auto it = m_mapSources.find(reinterpret_cast<uintptr_t>(O.m_pOwner));
            const bool bKnown = it != m_mapSources.end() && it->second.m_nIndex >= 0;
            const uint32_t uiIndex = bKnown ? static_cast<uint32_t>(it->second.m_nIndex)
                                            : static_cast<uint32_t>(m_vSourcePaths.size() - 1);
            const uint16_t uiLevel = bKnown ? static_cast<uint16_t>(it->second.m_nLevel) : 0;
            // The hierarchy values are constant for the curve, so these locals write one sample
            // and are then done.
            abc::CGeomParam cHierarchy, cLevel;
            abc::SAbcProperty* pArb = E.m_oSpineCurves.ArbGeomParams();
            cHierarchy.Create(a, pArb, "hierarchy", true, abc::ePodString, 1, "", abc::eScopeConstant, uiTs);
            cHierarchy.SetStrings(m_vSourcePaths, &uiIndex, 1);
            cLevel.Create(a, pArb, "hierarchy_level", false, abc::ePodUint16, 1, "", abc::eScopeConstant,
                          uiTs);
            cLevel.Set(&uiLevel, 1);
        }
        // Frames before the spine appeared get a sample without points.
        for (int i = 0; i < nFrame; ++i)
            E.m_oSpineCurves.Set(nullptr, 0, {}, abc::eCurveLinear, nullptr);
    }
    c.ComputeWindFrame(2, O, -1, c_afInstance, m_vSpinePositions, nullptr);
    // The shorter of the two counts bounds the loop, which reads positions and spine samples by
    // the same index.
    const int n = static_cast<int>(std::min(m_vSpinePositions.size() / 3, O.m_vSpinePoints.size()));
    std::vector<float> vWidths(n);
#pragma omp parallel for schedule(static)
    for (int i = 0; i < n; ++i)
    {
        EyeVec3 p(m_vSpinePositions[3 * i], m_vSpinePositions[3 * i + 1], m_vSpinePositions[3 * i + 2]);
        if (!o.m_bAnimationGrowth)
            p = p - O.m_vPosition;
        p = Axis(p);
        m_vSpinePositions[3 * i] = p.x;
        m_vSpinePositions[3 * i + 1] = p.y;
        m_vSpinePositions[3 * i + 2] = p.z;
        // A width is a plain number that Axis does not convert, so the export's scale is applied
        // to it directly to match the positions.
        vWidths[i] = o.m_fTransformScale * O.m_vSpinePoints[i].m_af[6];
    }
    // Passes one curve made of all n points.
    E.m_oSpineCurves.Set(m_vSpinePositions.data(), n, {n}, abc::eCurveLinear, vWidths.data());
}

// Leaf meshes and references -------------------------------------------------------------------

void CTreeGeometryAlembicExporter::WriteLeafMeshes()
{
    CExportContext& c = *m_pContext;
    abc::CAlembicArchive& a = *m_pArchive;
    // The prototypes sit beside the tree's root object, which is named after the file: a file named
    // "LeafMeshes" gives its prototypes the next free name.
    m_oLeafMeshes.Create(a, m_pTop, c.m_sRoot.m_strName == "LeafMeshes" ? "LeafMeshes_2" : "LeafMeshes", 0);
    CAssets* pAssets = c.m_pModel != nullptr ? c.m_pModel->GetAssets() : nullptr;
    const bool bColors = c.m_pModel == nullptr || c.m_pModel->m_bComputeVertexColors;
    std::set<std::string> setNames;
    for (const SExportBatch& b : c.m_vBatches)
    {
        if (!c.IsLeafReference(b))
            continue;
        // Leaves with the same material, mesh and level of detail share a prototype; the first
        // batch with the combination creates it.
        const TLeafMeshKey key(b.m_nMaterial, b.m_nMeshId, b.m_nMeshLod);
        if (m_mapLeafMeshes.count(key) > 0 || pAssets == nullptr)
            continue;
        SMeshInfo* pInfo = pAssets->GetMeshInfo(b.m_nMeshId);
        // A batch whose mesh or level of detail does not exist gets no prototype and leaves no
        // entry in the index.
        if (pInfo == nullptr || b.m_nMeshLod < 0 ||
            static_cast<size_t>(b.m_nMeshLod) >= pInfo->m_vLods.size())
            continue;
        const SMeshData& rLod = pInfo->m_vLods[static_cast<size_t>(b.m_nMeshLod)];
        const auto itMaterial = c.m_mapMaterials.find(b.m_nMaterial);
        const std::string strMaterial =
            itMaterial != c.m_mapMaterials.end() ? itMaterial->second.m_strName : "";
        std::string strName = LeafMeshName(strMaterial, pInfo->m_strName, b.m_nMeshLod);
        // LeafMeshName can map "Oak leaf" and "Oak_leaf" to one name. The second becomes "..._2"
        // and the next "..._3", since siblings in the archive need distinct names.
        if (setNames.count(strName) > 0)
        {
            int n = 2;
            while (setNames.count(strName + "_" + std::to_string(n)) > 0)
                ++n;
            strName += "_" + std::to_string(n);
        }
        setNames.insert(strName);

        const SUnwrapGroup* pUnwrap = FindUnwrapGroup(c, b);
        auto pMesh = std::make_unique<abc::CPolyMesh>();
        pMesh->Create(a, m_oLeafMeshes.Object(), strName, 0);
        const int nVertices = static_cast<int>(rLod.m_vVertices.size());
        std::vector<float> vP(3 * nVertices), vN(3 * nVertices), vUV(2 * nVertices), vC(3 * nVertices);
#pragma omp parallel for schedule(static)
        for (int i = 0; i < nVertices; ++i)
        {
            const SMeshVertex& v = rLod.m_vVertices[i];
            for (int k = 0; k < 3; ++k)
            {
                // The prototype stays in the mesh's own axes. The matrix from
                // LeafReferenceTransform already contains the export's axes, so converting here as
                // well would apply them twice.
                vP[3 * i + k] = v.m_vPosition[k];
                vN[3 * i + k] = v.m_vNormal[k];
                vC[3 * i + k] = v.m_vColor[k];
            }
            // A batch outside the unwrap groups has no group, and its prototype keeps the mesh's
            // texture coordinates.
            const EyeVec2 vUv =
                pUnwrap != nullptr ? MapLeafMeshUnwrappedUV(*pUnwrap, b, v.m_vTexCoords) : v.m_vTexCoords;
            vUV[2 * i] = vUv.x;
            vUV[2 * i + 1] = vUv.y;
        }
        const int nTriangles = static_cast<int>(rLod.m_vIndices.size() / 3);
        std::vector<int32_t> vIdx(3 * nTriangles), vCounts(nTriangles, 3);
#pragma omp parallel for schedule(static)
        for (int i = 0; i < nTriangles; ++i)
        {
            // Swapping the second and third corner turns 0, 1, 2 into 0, 2, 1. This flips the
            // winding as ReversedCorners does for the tree mesh.
            vIdx[3 * i] = static_cast<int32_t>(rLod.m_vIndices[3 * i]);
            vIdx[3 * i + 1] = static_cast<int32_t>(rLod.m_vIndices[3 * i + 2]);
            vIdx[3 * i + 2] = static_cast<int32_t>(rLod.m_vIndices[3 * i + 1]);
        }
        if (bColors)
        {
            abc::CGeomParam cColor;
            cColor.Create(a, pMesh->ArbGeomParams(), "color", false, abc::ePodFloat32, 3, "rgb",
                          abc::eScopeVarying, 0);
            cColor.Set(vC.data(), nVertices);
        }
        abc::SPolyMeshSample s;
        s.m_pPositions = vP.data();
        s.m_uiPoints = nVertices;
        s.m_pFaceIndices = vIdx.data();
        s.m_uiFaceIndices = vIdx.size();
        s.m_pFaceCounts = vCounts.data();
        s.m_uiFaces = vCounts.size();
        // There is no index list: normals and UVs have one value per vertex, in the same order as
        // the positions.
        s.m_sNormals = {vN.data(), static_cast<size_t>(nVertices), nullptr, 0, abc::eScopeVarying};
        s.m_sUVs = {vUV.data(), static_cast<size_t>(nVertices), nullptr, 0, abc::eScopeVarying};
        pMesh->Set(s);
        std::vector<int32_t> vAll(nTriangles);
        for (int i = 0; i < nTriangles; ++i)
            vAll[i] = i;
        // Each face set lists the faces of its own material: all of them for the prototype's
        // material, none for the others.
        const int32_t nOwnId = b.m_nMaterial;
        for (const auto& [strMaterial, vFaces] :
             FaceSetsByName(c.m_mapMaterials,
                            [nOwnId, &vAll](int32_t nId, std::vector<int32_t>&rvFaces)
                            {
                                if (nId == nOwnId)
                                    rvFaces.insert(rvFaces.end(), vAll.begin(), vAll.end());
                            }))
        {
            abc::CFaceSet& rSet = pMesh->CreateFaceSet(strMaterial + "SG");
            rSet.AddMaterialAssignment("/Materials/" + strMaterial);
            rSet.SetFaces(vFaces);
        }
        // Kept in the map until RunExport has written the frames; its key order also determines
        // the numbering below.
        m_mapLeafMeshes[key] = std::move(pMesh);
    }
    // Names in key order.
    int k = 0;
    // Names and numbers come from the same pass, so the number stored for a key is the position of
    // its name in m_vLeafMeshNames.
    for (const auto& [key, pMesh] : m_mapLeafMeshes)
    {
        m_vLeafMeshNames.push_back(pMesh->Object()->m_strName);
        m_mapLeafMeshIndex[key] = k++;
    }
}

void CTreeGeometryAlembicExporter::WriteLeafReferences(SExportHierarchy& O, abc::CXform& rXform,
                                                       uint32_t uiTs)
{
    CExportContext& c = *m_pContext;
    const SExportOptions& o = c.m_sOptions;
    abc::CAlembicArchive& a = *m_pArchive;
    const bool bExtra = o.m_bCacheAlembicExtraAttributes;
    const uint32_t uiNoSource = static_cast<uint32_t>(m_vSourcePaths.empty() ? 0 : m_vSourcePaths.size() - 1);
    for (const auto& [nMaterial, vReferences] : O.m_mapLeafReferences)
    {
        const auto itMaterial = c.m_mapMaterials.find(nMaterial);
        const std::string strMaterial =
            itMaterial != c.m_mapMaterials.end() ? itMaterial->second.m_strName : "";
        // One group per material within an object, so the material name keeps the groups of the
        // same object apart.
        const std::string strGroup = O.m_strName + "_" + strMaterial + "_Group";
        std::vector<uint64_t> vIds;
        std::vector<float> vPositions, vTransforms;
        std::vector<uint32_t> vSources, vMeshes;
        std::vector<uint16_t> vLevels;
        for (size_t k = 0; k < vReferences.size(); ++k)
        {
            const SExportBatch& r = *vReferences[k];
            // Relative to the object, because the group hangs below the object's transform.
            const EyeVec3 p = Axis(r.m_vLeafPosition - O.m_vPosition);
            const EyeMatrix3 m = LeafReferenceTransform(r.m_vLeafRotationAxis, r.m_fLeafRotationAngle,
                                                        c.m_afTransform, r.m_fScale);
            // The id is the position within this material's list, so it starts again at 0 in each
            // group.
            vIds.push_back(k);
            vPositions.insert(vPositions.end(), {p.x, p.y, p.z});
            for (int i = 0; i < 9; ++i)
                vTransforms.push_back(m[i]);
            // The same key as the node form in SourceKey, so the reference finds the record that
            // its batch registered.
            const uintptr_t uiKey =
                reinterpret_cast<uintptr_t>(r.m_pNode) + static_cast<uintptr_t>(r.m_nPart);
            auto it = m_mapSources.find(uiKey);
            const bool bKnown = it != m_mapSources.end() && it->second.m_nIndex >= 0;
            vSources.push_back(bKnown ? static_cast<uint32_t>(it->second.m_nIndex) : uiNoSource);
            vLevels.push_back(bKnown ? static_cast<uint16_t>(it->second.m_nLevel) : 0);
            auto itMesh = m_mapLeafMeshIndex.find(TLeafMeshKey(r.m_nMaterial, r.m_nMeshId, r.m_nMeshLod));
            // A reference whose prototype was skipped gets number 0, which keeps the list as long
            // as the others.
            vMeshes.push_back(itMesh != m_mapLeafMeshIndex.end() ? static_cast<uint32_t>(itMesh->second) : 0);
        }
        // Mode 1 writes the references as a point cloud with one transform per point. Other values
        // write a group with one transform object per leaf, and the prototype number is not stored
        // there.
        if (o.m_nCacheAlembicLeafRefs == 1)
        {
            abc::CPoints cPoints;
            cPoints.Create(a, rXform.Object(), strGroup, 0);
            abc::SAbcProperty* pArb = cPoints.ArbGeomParams();
            abc::CGeomParam cTransform;
            cTransform.Create(a, pArb, "transform", false, abc::ePodFloat32, 9, "matrix", abc::eScopeVarying,
                              uiTs);
            cPoints.Set(vIds.data(), vPositions.data(), vIds.size());
            cTransform.Set(vTransforms.data(), vIds.size());
            if (bExtra)
            {
                abc::CGeomParam cHierarchy, cLevel;
                cHierarchy.Create(a, pArb, "hierarchy", true, abc::ePodString, 1, "", abc::eScopeVarying,
                                  uiTs);
                cHierarchy.SetStrings(m_vSourcePaths, vSources.data(), vSources.size());
                cLevel.Create(a, pArb, "hierarchy_level", false, abc::ePodUint16, 1, "", abc::eScopeVarying,
                              uiTs);
                cLevel.Set(vLevels.data(), vLevels.size());
            }
            // Without prototypes the indices would refer to an empty table, so the attribute is
            // left out.
            if (!m_vLeafMeshNames.empty())
            {
                abc::CGeomParam cMesh;
                cMesh.Create(a, pArb, "mesh", true, abc::ePodString, 1, "", abc::eScopeVarying, uiTs);
                cMesh.SetStrings(m_vLeafMeshNames, vMeshes.data(), vMeshes.size());
            }
        }
        else
        {
            abc::CXform cGroup;
            cGroup.Create(a, rXform.Object(), strGroup, 0);
            for (size_t k = 0; k < vReferences.size(); ++k)
            {
                abc::CXform cInstance;
                cInstance.Create(a, cGroup.Object(),
                                 O.m_strName + "_" + strMaterial + "_Instance_" + std::to_string(k), 0);
                if (bExtra)
                {
                    abc::CGeomParam cHierarchy, cLevel;
                    abc::SAbcProperty* pArb = cInstance.ArbGeomParams();
                    cHierarchy.Create(a, pArb, "hierarchy", true, abc::ePodString, 1, "", abc::eScopeConstant,
                                      uiTs);
                    cHierarchy.SetStrings(m_vSourcePaths, &vSources[k], 1);
                    cLevel.Create(a, pArb, "hierarchy_level", false, abc::ePodUint16, 1, "",
                                  abc::eScopeConstant, uiTs);
                    cLevel.Set(&vLevels[k], 1);
                }
                // Spreads the nine rotation values over a 4 x 4 matrix stored by rows, with the
                // position in elements 12 to 14. For i = 1 and j = 2, element 6 comes from value 5
                // of the leaf's nine.
                double ad[16];
                for (int i = 0; i < 3; ++i)
                {
                    for (int j = 0; j < 3; ++j)
                        ad[4 * i + j] = vTransforms[9 * k + 3 * i + j];
                    ad[4 * i + 3] = 0.0;
                    ad[12 + i] = vPositions[3 * k + i];
                }
                ad[15] = 1.0;
                cInstance.SetMatrix(ad);
            }
        }
    }
}

namespace
{
// Construction at program start registers the exporter for its extension, and destruction at exit
// removes it, so no other code here has to create one.
CTreeGeometryAlembicExporter s_cAlembicExporter;
} // namespace
