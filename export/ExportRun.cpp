// The export run: naming, building and finishing the object tree, the export's axes for bones and
// collision objects, and the hand-over to the registered exporter.

#include "export/context/ExportContext.h"

#include "export/ExportManager.h"
#include "export/TreeGeometryExporter.h"
#include "export/materials/MaterialFile.h"
#include "eye/EyeSysApp.h"
#include "model/file/TreeDocument.h"
#include "model/tree/TreeModel.h"
#include "scene/EyeLight.h"
#include "scene/Fan.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <new>

namespace
{
// The path without everything from its last "." on (the whole path without one).
std::string WithoutExtension(const std::string& strPath)
{
    const size_t uiDot = strPath.rfind('.');
    return uiDot == std::string::npos ? strPath : strPath.substr(0, uiDot);
}
} // namespace

// Selector 0 gives 0, and every selector outside 0 and 2 to 9, 1 included, gives 1. 2 to 4 pick a
// color component, 5 the blend, 6 the ambient occlusion, and 7 to 9 a color component darkened by
// the occlusion: with m_vColor.x at 0.5 and an occlusion of 0.4, selector 7 gives 0.2. Nothing is
// clamped.
float SExportVertex::GetChannelValue(int nSelector) const
{
    switch (nSelector)
    {
    case 0:
        return 0.0f;
    case 2:
        return m_vColor.x;
    case 3:
        return m_vColor.y;
    case 4:
        return m_vColor.z;
    case 5:
        return m_fBlend;
    case 6:
        return m_fAmbientOcclusion;
    case 7:
        return m_vColor.x * m_fAmbientOcclusion;
    case 8:
        return m_vColor.y * m_fAmbientOcclusion;
    case 9:
        return m_vColor.z * m_fAmbientOcclusion;
    default:
        return 1.0f;
    }
}

// Overwrites the colors of the object and its whole subtree with the four channels chosen in the
// options. It may run only once per built tree: a second pass would take the packed channels for
// the source colors.
void CExportContext::PackVertexColors(SExportHierarchy& rObject)
{
    // Each iteration reads and writes only its own vertex, so how the loop is split among threads
    // does not change the result.
    const int nCount = static_cast<int>(rObject.m_vVertices.size());
    const SExportOptions& o = m_sOptions;
#pragma omp parallel for schedule(static)
    for (int i = 0; i < nCount; ++i)
    {
        SExportVertex& v = rObject.m_vVertices[static_cast<size_t>(i)];
        // All four channels are read before m_vColor is written, because selectors 2 to 4 and 7 to
        // 9 read it. With red from 3 and green from 2, writing red at once would spoil green.
        const float r = v.GetChannelValue(o.m_nColorRed);
        const float g = v.GetChannelValue(o.m_nColorGreen);
        const float b = v.GetChannelValue(o.m_nColorBlue);
        const float a = v.GetChannelValue(o.m_nColorAlpha);
        v.m_vColor = EyeVec3(r, g, b);
        v.m_fColorAlpha = a;
    }
    for (SExportHierarchy* pChild : rObject.m_vChildren)
        PackVertexColors(*pChild);
}

// With children A, B and C under the root, mode 0 leaves A, mode 3 leaves C and other modes leave
// all three. The root owns its children, so the dropped ones are deleted here and pointers to them
// must not be used afterwards. A root with one child or none stays as it is.
void CExportContext::KeepExportedLevelsOfDetail()
{
    std::vector<SExportHierarchy*>& vLods = m_sRoot.m_vChildren;
    if (m_sOptions.m_eLodMode == 0)
        while (vLods.size() > 1)
        {
            delete vLods.back();
            vLods.pop_back();
        }
    else if (m_sOptions.m_eLodMode == 3)
        while (vLods.size() > 1)
        {
            delete vLods.front();
            vLods.erase(vLods.begin());
        }
    // Counted again after the deletions, so that the count matches the children that are left.
    CountHierarchyNodes();
}

// Works in place: it moves the bone ends into the export's axes and appends each bone's id to its
// parent's child list. Running it twice on the same bones would transform them twice and list
// every child twice.
void CExportContext::TransformAndLinkBones(bool bScaleRadii)
{
    for (auto& [uiId, rBone] : m_mapBones)
    {
        rBone.m_vStart = TransformPosition(rBone.m_vStart);
        rBone.m_vEnd = TransformPosition(rBone.m_vEnd);
        if (bScaleRadii)
            rBone.m_fRadius *= m_sOptions.m_fTransformScale;
        // A bone whose parent is not in the map becomes a root with parent id 0. The order of the
        // bones does not matter, since the map is already complete and only ids are linked.
        const auto itParent = m_mapBones.find(rBone.m_nParentId);
        if (itParent == m_mapBones.end())
            rBone.m_nParentId = 0;
        else
            itParent->second.m_vChildren.push_back(rBone.m_nId);
    }
}

// Prepares the next frame and tells whether another one follows. Without growth or wind the answer
// is false.
bool CExportContext::AdvanceAnimationFrame()
{
    ++m_nFrame;
    bool bMore = false;
    if (m_sOptions.m_bAnimationGrowth && m_pModel != nullptr)
    {
        // Each frame of a growth animation is the tree recomputed at the timeline's current frame and
        // collected again.
        Reset(false);
        // The model, its fan and its wind are brought up to date before CollectExportData, which
        // would otherwise pick up the state of the previous frame.
        CTreeModel& rModel = *m_pModel;
        rModel.MarkAllDirty();
        rModel.ComputeModel();
        rModel.IdleStep(true);
        rModel.RunLeafCollisionNow();
        if (rModel.m_sTimelineData.m_bGrowth)
            rModel.GenerateBreadthFirst();
        if (rModel.m_pFan != nullptr)
            rModel.m_pFan->Compute();
        rModel.UpdateWind();
        rModel.CollectExportData(*this);
        CollectMaterials(nullptr);
        BuildObjectHierarchy();
        m_nNumObjects = 0;
        m_nNumPolygons = 0;
        FinishObject(m_sRoot, EyeVec3(0.0f, 0.0f, 0.0f));
        TransformAndLinkBones(false);
        // The timeline moves on only after the current frame was collected. With the current frame
        // at 10 and the end at 12, three calls collect 10, 11 and 12 and answer true, true and
        // false.
        const uint32_t uiFrame = rModel.m_sTimelineData.m_uiCurrentFrame;
        bMore = uiFrame < rModel.m_sTimelineData.m_uiEndFrame;
        if (bMore)
            rModel.SetTimelineTime(uiFrame + 1);
    }
    if (m_sOptions.m_bAnimationWind)
    {
        // The wind advances even while growth is on, but growth then decides alone when the
        // animation ends.
        const bool bMoreWind = AdvanceWindFrame();
        if (!m_sOptions.m_bAnimationGrowth)
            bMore = bMoreWind;
    }
    return bMore;
}

// Each pointer may be null when its value is not wanted. Without a model or a fan the values are
// 0; the bending value is fetched but not handed out.
void CExportContext::GetBendDetail(float* pFrequency, float* pBranchAmplitude, float* pLeafAmplitude)
{
    float fFrequency = 0.0f;
    float fBranch = 0.0f;
    float fLeaf = 0.0f;
    float fBending = 0.0f;
    if (m_pModel != nullptr && m_pModel->m_pFan != nullptr)
        m_pModel->m_pFan->GetLumberyardValues(fFrequency, fBranch, fLeaf, fBending);
    if (pFrequency != nullptr)
        *pFrequency = fFrequency;
    if (pBranchAmplitude != nullptr)
        *pBranchAmplitude = fBranch;
    if (pLeafAmplitude != nullptr)
        *pLeafAmplitude = fLeaf;
}

// An extension of "gxe" takes a path of its own and returns before any object tree is built. Every
// other extension builds and finishes the tree, then passes it to an exporter; the result is false
// when none is found. Nothing is collected from the model here, so the context must be filled
// beforehand.
bool CExportContext::Export(const std::string& strPath)
{
    m_vTextureFiles.clear();
    const size_t uiSlash = strPath.find_last_of("/\\");
    std::string strName = uiSlash == std::string::npos ? strPath : strPath.substr(uiSlash + 1);
    // "trees/big oak.fbx" names the root "big_oak".
    strName = WithoutExtension(strName);
    std::replace(strName.begin(), strName.end(), ' ', '_');
    m_sRoot.m_strName = strName;

    const size_t uiDot = strPath.rfind('.');
    std::string strExtension = uiDot == std::string::npos ? std::string() : strPath.substr(uiDot + 1);
    for (char& c : strExtension)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (strExtension == "gxe")
    {
        // The engine file: the material file of the whole library, and the model document beside it.
        // The export succeeds only when both were written.
        const bool bMaterials =
            WriteMaterialFile(*this, WithoutExtension(strPath) + ".gxmat", strPath, true, nullptr, true);
        // The document that owns the model comes first; the active one is only a fallback, and the
        // cast yields null when it is no tree document.
        CTreeDocument* pDocument = CExportManager::Instance()->FindDocumentOfModel(m_pModel);
        if (pDocument == nullptr && g_pSysApp != nullptr)
            pDocument = dynamic_cast<CTreeDocument*>(g_pSysApp->GetActiveDisplaySystem());
        if (pDocument == nullptr)
            EyePrintf(g_pSysApp, "<error> There is no model document to write as [%s].\n", strPath.c_str());
        // The engine file is a copy: the tree keeps its own file, name, title and unsaved changes.
        bool bDocument = false;
        if (pDocument != nullptr)
        {
            // These four values are put back whether or not Save succeeded. The title is refreshed
            // last, when name and modified flag are the old ones again.
            const std::string strFileName = pDocument->m_strFileName;
            const std::string strName = pDocument->GetName();
            const bool bModified = pDocument->m_bModified;
            const uint64_t nSavedUndoState = pDocument->m_nSavedUndoState;
            bDocument = pDocument->Save(WithoutExtension(strPath) + ".gxe", false, true);
            pDocument->m_strFileName = strFileName;
            pDocument->SetName(strName);
            pDocument->m_bModified = bModified;
            pDocument->m_nSavedUndoState = nSavedUndoState;
            pDocument->UpdateTitle();
        }
        return bMaterials && bDocument;
    }

    const SExportOptions& o = m_sOptions;
    const bool bHierarchy =
        o.m_bInclude3dGeometry || o.m_bIncludeBones || o.m_bIncludeBranchSpines || o.m_bIncludeLeafReferences;
    if (bHierarchy)
        BuildObjectHierarchy();
    // Tests of a machine without the memory for the export's copy of the tree set this.
    if (bHierarchy && std::getenv("GROVIX_TEST_EXPORT_OUT_OF_MEMORY") != nullptr)
        throw std::bad_alloc();
    m_nNumObjects = 0;
    m_nNumPolygons = 0;
    if (bHierarchy)
    {
        if (m_pModel != nullptr && m_pModel->m_pLight != nullptr)
        {
            // Copied before FinishObject runs; without a light the context keeps the values it
            // had.
            m_afAmbientOcclusionAdjust = m_pModel->m_pLight->GetAmbientOcclusionAdjustments();
            m_afGroundEffect = m_pModel->m_pLight->GetGroundEffectParams();
        }
        FinishObject(m_sRoot, EyeVec3(0.0f, 0.0f, 0.0f));
    }
    // From here on the vertices hold the chosen channels instead of their original colors, so this
    // follows FinishObject.
    if (o.m_bGame)
        PackVertexColors(m_sRoot);

    TransformAndLinkBones(true);
    for (SExportCollisionObject& rObject : m_vCollisionObjects)
    {
        rObject.m_vPos1 = TransformPosition(rObject.m_vPos1);
        rObject.m_vPos2 = TransformPosition(rObject.m_vPos2);
        rObject.m_fRadius *= o.m_fTransformScale;
    }

    // A still export counts as one frame. Growth takes precedence over wind, whose count is cut to
    // a whole number: 24 frames per second for 1.3 seconds give 31.
    m_nNumFrames = 1;
    if (o.m_bAnimationGrowth && m_pModel != nullptr)
        m_nNumFrames = static_cast<int32_t>(m_pModel->m_sTimelineData.m_uiEndFrame);
    else if (o.m_bAnimationWind)
        m_nNumFrames = static_cast<int32_t>(o.m_fAnimationFPS * o.m_fAnimationLength);

    CTreeGeometryExporter* pExporter = o.m_bGame ? FindGameExporter(strPath) : FindExporter(strPath);
    return pExporter != nullptr && pExporter->Export(this, strPath);
}
