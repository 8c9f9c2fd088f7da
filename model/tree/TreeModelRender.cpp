// The model's half of a drawn frame: the render pass, the render-mode programs and the per-frame
// constants of the shader constant block.

#include "model/tree/TreeModel.h"
#include "model/tree/WindState.h"

#include "eye/EyeSysApp.h"
#include "model/graph/Generator.h"
#include "model/graph/GeneratorBatches.h"
#include "model/graph/Node.h"
#include "model/tree/ModelServices.h"
#include "model/tree/ModelShaders.h"
#include "platform/OpenGL.h"
// clang-format off
#include "eye/ConstantBuffer.h"
#include "eye/EyeTexture.h"
#include "eye/Navigation.h"
#include "eye/ViewState.h"
// clang-format on

#include <QDir>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>

// Gets a CTreeModel ready to be drawn: it brings forces, geometry, levels of detail and batches up
// to date, compiles the programs of the current render mode and fills the shared shader constants.
// SetRenderMode only marks the programs stale; BuildRenderModeShaders fills m_pShaderTable, from
// which the bind functions pick. Constants meet in g_cConstantBuffer, addressed by float index,
// where a later write replaces an earlier one. UpdateFacingMatrix has to run before
// SetFrameShaderConstants, which multiplies its result in. The file-local functions are registered
// in g_sBatchDrawServices at start-up, so that the generators' drawing can call back into the
// model.
SModelShaderHooks g_sModelShaderHooks;

namespace
{
// Degrees per radian, for the atan2 and asin results in UpdateFacingMatrix.
constexpr float c_fDegrees = 57.2957763671875f;

// The variant texts of the geometry kinds.
std::string Variant(const char* szGeometry, const char* szPurpose)
{
    // Variant("TREE_GEOM_LEAF1", "SHADER_DEPTH") gives "#define TREE_GEOM_LEAF1" and "#define
    // SHADER_DEPTH", each with its own newline, so the text can be appended straight to a
    // prologue.
    return std::string("#define ") + szGeometry + "\n#define " + szPurpose + "\n";
}

bool IsNavigating()
{
    // Without an application nothing counts as navigating, so RenderPass then does its idle work
    // in each pass.
    return g_pSysApp != nullptr && (g_pSysApp->IsNavigating(0) || g_pSysApp->IsNavigating(1));
}

// The first file of the application's render-mode folder by name, letter case ignored. (Linux file
// systems list a folder in no particular order; by name, "_____Standard.fx" leads, as on systems that list
// folders alphabetically.) Sub-folders such as "_Material" are no render modes.
std::string FirstRenderMode()
{
    const QDir cFolder(QString::fromStdString(GetRenderModeFolder()));
    const QStringList vEntries =
        cFolder.entryList(QDir::Files | QDir::Readable | QDir::NoSymLinks, QDir::Name | QDir::IgnoreCase);
    // An empty result leaves m_strRenderMode empty, and the next BuildRenderModeShaders looks in
    // the folder again.
    return vEntries.isEmpty() ? std::string() : vEntries.first().toStdString();
}

// The batch-draw services the model provides to the generators' drawing.
bool BindKindProgram(CTreeModel* pModel, int32_t nKind, int32_t eProgram)
{
    // A value that is neither depth nor solid selects the render-mode slot.
    return BindModelShader(pModel, nKind, eProgram == eBatchProgramDepth, eProgram == eBatchProgramSolid,
                           false);
}

int32_t GetKindDrawLayer(CTreeModel* pModel, int32_t nKind)
{
    // The index is checked first because a kind outside the slot table would read past the array;
    // such kinds go to layer 0.
    return nKind >= 0 && nKind < c_nGeometryKindCount ? pModel->m_aShaderSlots[nKind].m_nDrawPass : 0;
}

bool IsKindVisible(CTreeModel* pModel, int32_t nKind)
{
    // Kinds without a slot cannot be switched off and count as visible. The others are shown while
    // their bit is set in m_uiDrawFlags.
    return nKind < 0 || nKind >= c_nGeometryKindCount ||
           (pModel->m_uiDrawFlags & pModel->m_aShaderSlots[nKind].m_uiDrawFlagBit) != 0;
}

void SetServiceDrawColor(const float afColor[4])
{
    // The colour is kept in two places: the fixed-function state for drawing without a program,
    // and floats 426 to 429 for the shaders.
    glColor4fv(afColor);
    g_cConstantBuffer.Set4(426, afColor);
    // A program that is already bound has to see the new colour before its next draw; otherwise
    // the values just wait in the buffer.
    if (IsShaderProgramBound())
        g_cConstantBuffer.Upload();
}

int32_t GetSelectionStyle()
{
    return g_nSelectionStyle;
}

// The model's services are in place from the start.
const bool s_bServicesRegistered = []
{
    // Runs during static initialization, before main. BuildRenderModeShaders repeats the call,
    // which stores the same pointers again.
    RegisterModelDrawServices();
    return true;
}();
} // namespace

void RegisterModelDrawServices()
{
    g_sBatchDrawServices.m_pfnBindKindProgram = BindKindProgram;
    g_sBatchDrawServices.m_pfnGetKindDrawLayer = GetKindDrawLayer;
    g_sBatchDrawServices.m_pfnIsKindVisible = IsKindVisible;
    g_sBatchDrawServices.m_pfnSetDrawColor = SetServiceDrawColor;
    // Picking and drawing share one function: a pick colour travels through the same constants as
    // a visible one.
    g_sBatchDrawServices.m_pfnSetPickColor = SetServiceDrawColor;
    g_sBatchDrawServices.m_pfnGetSelectionStyle = GetSelectionStyle;
}

void BindLightEnvironment(CTreeModel* pModel)
{
    // The hook is optional; without it the light's constants and textures stay as they were.
    if (g_sModelShaderHooks.m_pfnBindLightEnvironment != nullptr && pModel != nullptr)
        g_sModelShaderHooks.m_pfnBindLightEnvironment(pModel);
}

std::string FormatWindModeDefines(int nMode)
{
    std::string strText;
    // Each mode gets a line, so a shader can test any of them with #if. For nMode 9 the line of
    // mode 9 ends in 1 and the others in 0; an nMode outside the range turns them all off.
    for (int i = 0; i < c_nWindModeCount; ++i)
        strText += std::string("#define GX_WIND_SHADER_MODE_") + GetWindModeDefineSuffix(i) +
                   (i == nMode ? " 1\n" : " 0\n");
    return strText;
}

bool BindModelShader(CTreeModel* pModel, int nKind, bool bDepth, bool bFlatColor, bool bFlatColor2)
{
    // False means that nothing was bound and the previous program is still current, so the caller
    // must not draw as if the kind's program were active.
    if (pModel == nullptr || !pModel->m_pShaderTable || nKind < 0 || nKind >= c_nGeometryKindCount)
        return false;
    // Depth outranks flat colour: with bDepth and bFlatColor both set the depth slot is used.
    // Either flat-colour flag leads to the same solid slot.
    const int nSlot = bDepth ? eSlotDepth : ((bFlatColor || bFlatColor2) ? eSlotSolid : eSlotRenderMode);
    return BindShaderProgram(pModel->m_pShaderTable->m_aaKinds[nKind][nSlot]);
}

void UnbindModelShader()
{
    UnbindShaderProgram();
}

void BindBlendMaskTexture(int nMask, int nSlot)
{
    const std::vector<std::string>& rList = CTreeModel::GetBlendMaskList();
    // Slots 0 and 1 map to texture units 9 and 10. An index outside either range leaves the units
    // untouched.
    if (nMask < 0 || static_cast<size_t>(nMask) >= rList.size() || nSlot < 0 || nSlot > 1)
        return;
    // One handle per mask keeps its cached texture alive for the run.
    static std::map<std::string, std::unique_ptr<EyeTexture>> s_mapMasks;
    // Keyed by name and not by index, so a changed order of the mask list still finds the right
    // texture. The lookup inserts an empty pointer on first use.
    std::unique_ptr<EyeTexture>& rTexture = s_mapMasks[rList[static_cast<size_t>(nMask)]];
    if (!rTexture)
    {
        // Load is called once per name in a run. The handle stays in the map even if nothing was
        // loaded, in which case the unit keeps its former texture.
        rTexture = std::make_unique<EyeTexture>();
        rTexture->Load(rList[static_cast<size_t>(nMask)], true);
    }
    if (rTexture->IsLoaded())
        g_cConstantBuffer.SetTexture(rTexture->GetTextureName(), 9u + static_cast<unsigned>(nSlot), false,
                                     false);
}

void SetDefaultShaderConstants(CTreeModel* pModel)
{
    float afProjection[16], afModelview[16];
    // The matrices come from the current OpenGL state, so the caller must have set up projection
    // and modelview before this call.
    glGetFloatv(GL_PROJECTION_MATRIX, afProjection);
    glGetFloatv(GL_MODELVIEW_MATRIX, afModelview);
    const EyeMatrix4 cProduct = NavigationMultiply(EyeMatrix4(afProjection), EyeMatrix4(afModelview));
    g_cConstantBuffer.SetMatrix(0, cProduct.Data());
    EyeMatrix4 cIdentity;
    cIdentity.SetIdentity();
    // The modelview already carries any object transform; the separate object matrix at float 32
    // is therefore the identity, or it would be applied twice.
    g_cConstantBuffer.SetMatrix(32, cIdentity.Data());
    if (pModel != nullptr && pModel->m_pShaderTable)
        BindShaderProgram(pModel->m_pShaderTable->m_sTexturePreview);
}

// Render pass ---------------------------------------------------------------------------------------

void CTreeModel::RenderPass(SViewState* pView)
{
    // Each pass does one step of the progressive compute and asks for another frame, which keeps
    // the work going. The flag is read again further down: while it is still set, the regular
    // compute block is skipped.
    if (m_bDeferredCompute)
    {
        bool bChanged = false;
        ComputeProgressive(bChanged);
        RequestRedraw();
    }
    // Costly refreshes wait until the camera is at rest, so that navigation stays fluid.
    if (!IsNavigating())
    {
        if (m_bRefreshDisplacementChoices)
        {
            // Picked up later in this same pass, where InvalidateRendering is called, unless a
            // deferred compute skips that block.
            m_bInvalidateRendering = true;
            RefreshDisplacementChoices(true, true);
            MarkAllDirty();
            if (g_pSysApp != nullptr)
                g_pSysApp->RequestPropertyBarUpdate(false, false);
            RequestRedraw();
            m_bRefreshDisplacementChoices = false;
        }
        m_bComputedSinceDraw = false;
    }
    // The flag is cleared only in a pass without navigation. While the camera moves it survives,
    // and each pass requests another, so a frame still follows when the movement ends.
    if (m_bComputedSinceDraw)
        RequestRedraw();
    // The light's tone mapper is part of every program's defines: a changed one makes them stale,
    // whichever way the light was changed.
    if (m_pShaderTable && !m_bRenderModesDirty && g_sModelShaderHooks.m_pfnTonemapperDefine != nullptr &&
        g_sModelShaderHooks.m_pfnTonemapperDefine(this) != m_pShaderTable->m_strTonemapDefine)
    {
        // BuildRenderModeShaders records the define it used in the table, which ends the mismatch.
        // Once the flag is set the comparison is skipped, as the rebuild asks the hook afresh.
        m_bRenderModesDirty = true;
        RequestRedraw();
    }

    if (!m_bDeferredCompute)
    {
        // A force came, went (an undo step, a deletion, a read) or was renamed: every generator
        // brings its bindings in step.
        if (m_bForcesChanged || m_bRefreshForceBindings)
        {
            // Bindings are synchronized before ApplyDirtyObjects below, so that changed forces are
            // applied to generators that know the current list.
            for (CGenerator* pGenerator : m_vGenerators)
                pGenerator->SyncForces(m_vForces);
            m_bForcesChanged = false;
            m_bRefreshForceBindings = false;
        }
        if (!m_setChangedForces.empty() || !m_setChangedForcesDeferred.empty())
            ApplyDirtyObjects();
        // RebuildLodBatches does nothing without this flag, so a pass that is about to compute
        // sets it here.
        if (m_bNeedsCompute)
            m_bPostComputeDue = true;
        UpdatePreviewLod(pView);
        if (m_bNeedsCompute)
        {
            // The first compute begins in manual mode at position 0, the most detailed end.
            // UpdatePreviewLod has already run above, so it sees these values on its next call.
            if (!m_bHasComputed)
            {
                m_nLodPreviewMode = 0;
                m_fLodManualPosition = 0.0f;
            }
            // A compute that returns false ends the pass here; batches, lower levels and streamed
            // textures wait for a later one.
            if (!ComputeModel())
                return;
            // The lightmap view has no idle draw that follows the compute: the pass itself culls
            // the proxies and, unless an export is writing the model, starts the leaf-collision
            // pass, once the model is computed.
            if (m_bLightmapRenderMode)
            {
                // The model can still need computing after ComputeModel returned true. Culling and
                // collision then wait for the pass requested here.
                if (m_bNeedsCompute)
                    RequestRedraw();
                else
                {
                    CullPendingProxies(false);
                    const auto pfnExporting = GetModelServiceFactories().m_pfnIsExportProgressVisible;
                    if (pfnExporting == nullptr || !pfnExporting())
                        StartDueCollisionPass();
                }
            }
            // New geometry invalidates the lightmap layout. Outside the lightmap view the flag
            // just stays set until the view is switched on.
            m_bUnwrapStale = true;
        }
        if (m_bLightmapRenderMode && m_bUnwrapStale && !m_bOcclusionRender)
            UpdateUnwrapLayout();
        // A pick render must not change the model it is picking from, so the removals stay queued
        // for the next ordinary pass.
        if (pView == nullptr || !pView->m_bPickRender)
        {
            // A node that is selected again keeps its control points, and the clear below drops it
            // from the queue too. The loop walks the member list itself, so RemoveControlPoints
            // must not add to or erase from it.
            for (CNode* pNode : m_vControlPointRemovals)
                if (!pNode->IsSelected())
                    RemoveControlPoints(pNode, false);
            m_vControlPointRemovals.clear();
        }
        if (m_bGrowControlPointSelection)
            GrowControlPointSelection();
        if (m_bShrinkControlPointSelection)
            ShrinkControlPointSelection();
        UpdateInteractiveLevelLimit();
        if (m_bInvalidateRendering)
        {
            InvalidateRendering();
            m_bInvalidateRendering = false;
        }
        if (!m_bOcclusionRender)
            glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    }
    // From here on the work also runs during a deferred compute, so that what has been computed so
    // far can be shown.
    if (m_bRebuildGeneratorBatches)
        RebuildGeneratorBatches(0, false);
    // Rebuilt batches and a new ray-cast target both set the flag; the pass-through marks follow.
    if (m_bRayCastTargetChanged)
    {
        // Cleared before the call, so a request raised while the marks are refreshed is kept for
        // the next pass.
        m_bRayCastTargetChanged = false;
        RefreshPassThroughFlags();
    }
    // The lightmap view is pinned to level 0 by UpdatePreviewLod and needs no batches of the lower
    // levels.
    if (!m_bLightmapRenderMode)
        RebuildLodBatches(false);
    // Material textures the streamer finished since the last pass go to the GPU.
    if (m_pAssets != nullptr && GetModelServiceFactories().m_pfnApplyLoadedTextures != nullptr)
        GetModelServiceFactories().m_pfnApplyLoadedTextures(m_pAssets);
}

void CTreeModel::RebuildLodBatches(bool bForce)
{
    // bForce replaces only the test of the preview position. A compute must still be due for
    // follow-up, levels must be enabled and there must be more than one. At position 0 only level
    // 0 is shown, so the lower levels are not built until they are wanted.
    if (!(m_fLodPreviewPosition > 0.0f || bForce) || !m_bPostComputeDue || !m_bLodEnabled || m_nLodCount <= 1)
        return;
    if (g_pSysApp != nullptr)
        g_pSysApp->MakeGLContextCurrent();
    ComputeLods();
    // Each generator needs room for all levels before the loop below fills them one by one.
    for (CGenerator* pGenerator : m_vGenerators)
        pGenerator->ResizeGeometryBatches(m_nLodCount);
    for (int32_t nLod = 0; nLod < m_nLodCount; ++nLod)
        RebuildGeneratorBatches(nLod, true);
    // The rebuilt batches take their ambient occlusion from the volume again; their lightmap layout
    // follows.
    ComputeVertexAmbientOcclusion();
    m_bUnwrapStale = true;
}

// Render-mode programs ------------------------------------------------------------------------------

void CTreeModel::SetRenderMode(const std::string& strFileName)
{
    // Nothing is compiled here; the flag only marks the programs stale. The two view flags come
    // from a case-sensitive search of the file name, so "Leaf_lightmap.fx" turns on the lightmap
    // view and "Leaf_Lightmap.fx" does not.
    m_strRenderMode = strFileName;
    m_bLightmapRenderMode = strFileName.find("_lightmap") != std::string::npos;
    m_bScribedRenderMode = strFileName.find("_scribed") != std::string::npos;
    m_bRenderModesDirty = true;
}

// Builds the defines that all programs of one build share. The values are baked into the text, so
// a change of sample count, wind option or screenshot assist reaches the shaders only through a
// rebuild.
std::string CTreeModel::BuildShaderPrologue()
{
    char szLine[64];
    // The fixed text takes 27 characters, an int at most 11 and the newline one, so 64 bytes hold
    // any count.
    std::snprintf(szLine, sizeof(szLine), "#define NUM_SHADOW_SAMPLES %d\n",
                  g_pSysApp != nullptr ? g_pSysApp->GetShadowSampleCount() : 1);
    std::string strText = szLine;
    strText += "#define GX_OPENGL 1\n#define GX_WIND_VURUDIZ 1\n#define GX_WIND_CODE_GPU\n";
    // The legacy wind shaders are built for the option flags of the legacy block.
    const int nWindMode = m_sWindState.m_nMode;
    // Only modes 0 to 5 have legacy parameters; other modes get no GX_WIND_LEGACY_ lines at all.
    if (nWindMode >= 0 && nWindMode <= 5)
    {
        const SLegacyWindParams& rLegacy = m_sWindState.GetLegacyParams();
        for (int i = 0; i < eWindOptionCount; ++i)
        {
            char szOption[96];
            // The buffer holds option names of up to 65 characters. A longer one would be cut and
            // lose its newline, running into the next define.
            std::snprintf(szOption, sizeof(szOption), "#define GX_WIND_LEGACY_%s %s\n",
                          GetLegacyWindOptionName(i), rLegacy.m_abOptions[i] ? "true" : "false");
            strText += szOption;
        }
    }
    if (m_afScreenshotAssist[0] > 0.0f)
        strText += "#define SCREENSHOT_ASSIST true\n";
    return strText;
}

bool CTreeModel::BuildRenderModeShaders()
{
    // Drains errors left by earlier drawing, so they are not taken for errors of the shader
    // builds.
    while (glGetError() != GL_NO_ERROR)
    {
    }
    RegisterModelDrawServices();
    if (!m_pShaderTable)
        m_pShaderTable = std::make_shared<SModelShaderTable>();
    // The table is reused between builds: a slot that a failed build does not reach keeps the
    // program it had.
    SModelShaderTable& t = *m_pShaderTable;
    if (m_strRenderMode.empty())
        SetRenderMode(FirstRenderMode());
    const std::string& strFile = m_strRenderMode;
    // Without an application there is nobody to answer a prompt, so that counts as batch mode as
    // well.
    const bool bBatch = g_pSysApp == nullptr || g_pSysApp->IsBatchMode();
    int nResult = eShaderSuccess;
    for (int nAttempt = 0;; ++nAttempt)
    {
        // Built anew in each attempt, so a retry works with the current settings.
        std::string strPrologue = BuildShaderPrologue();
        SShaderProgram sScratch;
        // A trial build into a scratch program finds out whether vertex texture fetch works. Its
        // failure does not count as a failed attempt: the hook switches the feature off, and the
        // prologue is built again because the hook may have changed what it is made from.
        if (LoadRenderModeShader(sScratch, strFile, strPrologue + "#define SHADER_VTF_CHECK\n", false) !=
            eShaderSuccess)
        {
            if (g_sModelShaderHooks.m_pfnDisableVertexTextureFetch != nullptr)
                g_sModelShaderHooks.m_pfnDisableVertexTextureFetch(this);
            strPrologue = BuildShaderPrologue();
        }
        const std::string strWind = g_sModelShaderHooks.m_pfnWindModeDefines != nullptr
                                        ? g_sModelShaderHooks.m_pfnWindModeDefines(this)
                                        : FormatWindModeDefines(9);
        const std::string strTonemap = g_sModelShaderHooks.m_pfnTonemapperDefine != nullptr
                                           ? g_sModelShaderHooks.m_pfnTonemapperDefine(this)
                                           : std::string("TONEMAP_NONE");
        // Recorded even if the build fails later; otherwise RenderPass would see a mismatch and
        // mark the programs dirty in each frame.
        t.m_strTonemapDefine = strTonemap;
        const std::string P = strPrologue + strWind + "\n" + "#define " + strTonemap + "\n";

        // Builds one slot; a failure stops the remaining builds of this attempt.
        auto Build = [&](SShaderProgram& rSlot, const std::string& strVariant)
        {
            // nResult keeps the first failure, and the loop judges the attempt by it. It has to be
            // reset before the first build of each attempt.
            if (nResult == eShaderSuccess)
                nResult = LoadRenderModeShader(rSlot, strFile, P + strVariant, true);
        };
        auto BuildKind =
            [&](int nKind, const char* szGeometry, const std::string& strRender, const char* szDepthGeometry)
        {
            // Only the render-mode slot takes strRender. Depth and the two solid slots are built
            // from the plain geometry, so blend defines such as those of kind 1 do not reach them.
            Build(t.m_aaKinds[nKind][eSlotRenderMode], strRender);
            Build(t.m_aaKinds[nKind][eSlotDepth], Variant(szDepthGeometry, "SHADER_DEPTH"));
            Build(t.m_aaKinds[nKind][eSlotSolid], Variant(szDepthGeometry, "SHADER_SOLID"));
            Build(t.m_aaKinds[nKind][eSlotSecondSolid], Variant(szDepthGeometry, "SHADER_SOLID"));
            (void)szGeometry;
        };
        nResult = eShaderSuccess;
        const std::string strBranch = Variant("TREE_GEOM_BRANCH", "SHADER_RENDER_MODE");
        BuildKind(0, "TREE_GEOM_BRANCH", strBranch, "TREE_GEOM_BRANCH");
        BuildKind(1, "TREE_GEOM_BRANCH",
                  "#define TREE_GEOM_BRANCH_BLEND\n#define TREE_GEOM_BRANCH\n#define SHADER_RENDER_MODE\n",
                  "TREE_GEOM_BRANCH");
        BuildKind(3, "TREE_GEOM_BRANCH", strBranch, "TREE_GEOM_BRANCH");
        BuildKind(6, "TREE_GEOM_FROND", Variant("TREE_GEOM_FROND", "SHADER_RENDER_MODE"), "TREE_GEOM_FROND");
        BuildKind(4, "TREE_GEOM_BRANCH", strBranch, "TREE_GEOM_BRANCH");
        BuildKind(5, "TREE_GEOM_BRANCH", strBranch, "TREE_GEOM_BRANCH");
        BuildKind(8, "TREE_GEOM_LEAF1", Variant("TREE_GEOM_LEAF1", "SHADER_RENDER_MODE"), "TREE_GEOM_LEAF1");
        BuildKind(10, "TREE_GEOM_LEAF2", Variant("TREE_GEOM_LEAF2", "SHADER_RENDER_MODE"), "TREE_GEOM_LEAF2");
        BuildKind(7, "TREE_GEOM_FACINGLEAF1", Variant("TREE_GEOM_FACINGLEAF1", "SHADER_RENDER_MODE"),
                  "TREE_GEOM_FACINGLEAF1");
        BuildKind(9, "TREE_GEOM_FACINGLEAF2", Variant("TREE_GEOM_FACINGLEAF2", "SHADER_RENDER_MODE"),
                  "TREE_GEOM_FACINGLEAF2");
        BuildKind(15, "TREE_GEOM_ZONE", Variant("TREE_GEOM_ZONE", "SHADER_RENDER_MODE"), "TREE_GEOM_ZONE");
        // Kinds 16 and 17 are flat even in their render-mode slot, unlike kind 15, which uses the
        // render mode's own shading.
        BuildKind(16, "TREE_GEOM_ZONE", Variant("TREE_GEOM_ZONE", "SHADER_SOLID"), "TREE_GEOM_ZONE");
        BuildKind(17, "TREE_GEOM_ZONE", Variant("TREE_GEOM_ZONE", "SHADER_SOLID"), "TREE_GEOM_ZONE");
        // Kind 18 shares the programs of 15, and kinds 2 and 20 those of 0. The copies have to
        // follow the builds of 0 and 15, or they would hold the programs of the previous build.
        for (int s = 0; s < eSlotCount; ++s)
        {
            t.m_aaKinds[18][s] = t.m_aaKinds[15][s];
            t.m_aaKinds[2][s] = t.m_aaKinds[0][s];
            t.m_aaKinds[20][s] = t.m_aaKinds[0][s];
        }
        BuildKind(21, "TREE_GEOM_BRANCH",
                  "#define TREE_GEOM_STITCH_BLEND\n#define TREE_GEOM_BRANCH\n#define SHADER_RENDER_MODE\n",
                  "TREE_GEOM_BRANCH");
        Build(t.m_sMeshRenderMode, "#define MESH_GEOM\n#define SHADER_RENDER_MODE\n");
        Build(t.m_sMeshSolid, "#define MESH_GEOM\n#define SHADER_SOLID\n");
        Build(t.m_sGround, "#define MESH_GEOM\n#define SHADER_GROUND\n");
        Build(t.m_sTexturePreview, "#define MESH_GEOM\n#define SHADER_TEXTURE_PREVIEW\n");
        Build(t.m_sEnvironment, "#define SHADER_ENVIRONMENT\n");
        // Built only while it has no program, so the material preview keeps the shading it first
        // got when the render mode changes.
        if (t.m_sMeshRenderMode2.m_uiProgram == 0)
            Build(t.m_sMeshRenderMode2, "#define MESH_GEOM\n #define SHADER_RENDER_MODE\n");

        // An abort is final: the interactive application exits, while batch mode leaves the loop
        // and returns false.
        if (nResult == eShaderAbort)
        {
            // Interactive: the user chose to quit.
            if (!bBatch)
                std::exit(-1);
            break;
        }
        if (nResult == eShaderSuccess)
            break;
        // Retry. Without a user to answer, the same inputs fail again: give up after a few attempts.
        if (bBatch && nAttempt + 1 >= c_nBatchShaderRetries)
            break;
    }
    while (glGetError() != GL_NO_ERROR)
    {
    }
    // Cleared after a failure too, so a broken shader is not compiled again in each frame; the
    // next change of mode or tone mapper sets it again.
    m_bRenderModesDirty = false;
    if (g_pSysApp != nullptr)
    {
        g_pSysApp->RequestPropertyBarUpdate(true, false);
        g_pSysApp->RequestMaterialPaneRefresh();
    }
    RequestRedraw();
    return nResult == eShaderSuccess;
}

// Frame constants -----------------------------------------------------------------------------------

float g_afFacingMatrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Turns the direction of view, or of the light in a shadow pass, into the rotation for
// camera-facing leaves. pView must not be null, even in a shadow pass.
void CTreeModel::UpdateFacingMatrix(SViewState* pView)
{
    float d[3] = {0.0f, 0.0f, 0.0f};
    const bool bFromLight = m_bShadowPass && !pView->m_bPickRender;
    if (bFromLight)
    {
        const float* c = g_cConstantBuffer.m_afValues;
        // The light direction is read from the constant block itself, so floats 106 to 108 must
        // have been written before this call.
        d[0] = c[106];
        d[1] = c[107];
        d[2] = c[108];
    }
    else
        std::copy(pView->m_afDirection, pView->m_afDirection + 3, d);
    // For direction (0, 1, 0) atan2 gives 90 degrees, so the yaw is 0 and the tilt 270. For (1, 0,
    // 0) atan2 gives 180, so the yaw is 90.
    const float fYaw = std::atan2(d[1], -d[0]) * c_fDegrees - 90.0f;
    // Rounding can push a unit vector's z slightly past 1, where asin would return NaN and spoil
    // the whole matrix; hence the clamp.
    const float fTilt = 270.0f - std::asin(std::clamp(d[2], -1.0f, 1.0f)) * c_fDegrees;
    const EyeMatrix4 Rz = NavigationRotation(EyeVec3(0, 0, 1), fYaw);
    const EyeMatrix4 Rx = NavigationRotation(EyeVec3(1, 0, 0), fTilt);
    // With the same argument order as projection times view, the yaw is applied first and the tilt
    // second.
    const EyeMatrix4 cFacing = NavigationMultiply(Rx, Rz);
    std::copy(cFacing.Data(), cFacing.Data() + 16, m_afFacingMatrix);
    // The copy for immediate-mode facing leaves: as it is seen from the light, transposed otherwise.
    for (int nRow = 0; nRow < 4; ++nRow)
        for (int nColumn = 0; nColumn < 4; ++nColumn)
            g_afFacingMatrix[4 * nRow + nColumn] =
                bFromLight ? m_afFacingMatrix[4 * nRow + nColumn] : m_afFacingMatrix[4 * nColumn + nRow];
}

void CTreeModel::SetFrameShaderConstants(SViewState* pView)
{
    CConstantBuffer& b = g_cConstantBuffer;
    float* c = b.m_afValues;
    b.Set4(402, 0.0f, 0.0f, 0.0f, 1.0f);
    // In a shadow pass the scene is drawn from the light, so its matrix takes the place of the
    // camera's. The camera values below are still written from pView.
    if (m_bShadowPass)
        b.SetMatrix(0, m_afLightViewProjection);
    else
        b.SetMatrix(
            0, NavigationMultiply(EyeMatrix4(pView->m_afProjectionMatrix), EyeMatrix4(pView->m_afViewMatrix))
                   .Data());
    float afEye[3] = {pView->m_afEye[0], pView->m_afEye[1], pView->m_afEye[2]};
    // An orthographic view has parallel rays, so the eye is moved back by the far distance: eye
    // (0, 0, 0), direction (0, 1, 0) and far plane 1000 give (0, -1000, 0). Directions from the
    // eye to the tree are then nearly parallel.
    if (pView->m_bOrthographic)
        for (int i = 0; i < 3; ++i)
            afEye[i] -= pView->m_fFarPlane * pView->m_afDirection[i];
    b.Set4(98, afEye[0], afEye[1], afEye[2], 1.0f);
    b.Set4(102, pView->m_afDirection[0], pView->m_afDirection[1], pView->m_afDirection[2], 0.0f);
    // The copy keeps the eye as the view has it, without the orthographic shift.
    std::copy(pView->m_afEye, pView->m_afEye + 3, m_afCameraCopy);
    std::copy(pView->m_afDirection, pView->m_afDirection + 3, m_afCameraCopy + 3);
    c[109] = 0.0f;
    b.Set4(382, m_bShadowPass ? 1.0f : 0.0f, 0.0f, 0.0f, 0.0f);
    // Facing x C: C holds the 3 x 3 block at floats 89-97 in its upper three columns.
    EyeMatrix4 C;
    C.SetIdentity();
    // The source is packed three floats to a column and the target four: column 1, row 2 moves
    // from float 94 to C[6].
    for (int nColumn = 0; nColumn < 3; ++nColumn)
        for (int nRow = 0; nRow < 3; ++nRow)
            C[4 * nColumn + nRow] = c[89 + 3 * nColumn + nRow];
    b.SetMatrix(64, NavigationMultiply(EyeMatrix4(m_afFacingMatrix), C).Data());
    b.SetMatrix(16, pView->m_afInverseViewMatrix);
    c[370] = m_fLodBlend;
    c[371] = m_fLodPreviewPosition;
    c[372] = 0.0f;
    c[373] = 0.0f;
    b.Set4(438, m_afUserShaderConstant1);
    b.Set4(474, m_afUserShaderConstant2);
    for (int i = 0; i < 12; ++i)
        c[454 + i] = m_afScreenshotAssist[i];
    b.Set4(390, float(m_nUnwrapLayout), m_fLightmapWorldScale, m_bLightmapRenderMode ? 1.0f : 0.0f, 0.0f);
    // Depth reference: centre and half depth of the tree along the view.
    const EyeBounds cBox = GetBoundingBox();
    EyeVec3 vSize, vCentre;
    if (cBox.IsValid())
    {
        vSize = cBox.GetSize();
        vCentre = cBox.GetCenter();
    }
    const float* dir = pView->m_afDirection;
    // A negative reference means the real box: a size of (4, 4, 10) seen along (0, 1, 0) has a
    // half depth of 2. Otherwise the reference is a fraction of the height on the z axis and the
    // half depth ignores the direction: 0.5 gives height 5 and half depth 5 for the same box.
    if (pView->m_fDepthReference < 0.0f)
        b.Set4(398, vCentre.x, vCentre.y, vCentre.z,
               0.5f *
                   (vSize.x * std::fabs(dir[0]) + vSize.y * std::fabs(dir[1]) + vSize.z * std::fabs(dir[2])));
    else
        b.Set4(398, 0.0f, 0.0f, vSize.z * pView->m_fDepthReference,
               0.5f * std::max(std::sqrt(vSize.x * vSize.x + vSize.y * vSize.y), vSize.z));
    // Tells the shaders about style 0, the one for which ApplyTransparencyStyle turns on alpha to
    // coverage.
    c[419] = m_nTransparencyStyle == 0 ? 1.0f : 0.0f;
    // Float 394 is left to its writers (texture packing, previews, an image's "Clip below ground"),
    // each of which sets it back to 0 when done.
    c[177] = g_pSysApp != nullptr ? g_pSysApp->GetTexelDensityTarget() : 256.0f;
    UpdateLightMatrices(pView);
}

void CTreeModel::UpdateLightMatrices(SViewState*)
{
    CConstantBuffer& b = g_cConstantBuffer;
    // A shadow pass has the light's matrix at float 0 already, so the copy for shadow lookups at
    // float 48 is written only for ordinary passes.
    if (!m_bShadowPass)
    {
        b.SetMatrix(48, m_afLightViewProjection);
        // The shadow map the window rendered, on the shadow unit: not while it is the target being drawn.
        if (m_uiShadowTexture != 0)
            b.SetTexture(m_uiShadowTexture, 6, false, false);
    }
    BindLightEnvironment(this);
}

namespace
{
// The material's textures and values through the batch-draw service the asset library provides.
void SetMaterialParameters(CTreeModel* pModel, int32_t nMaterial)
{
    if (g_sBatchDrawServices.m_pfnSetDrawMaterial != nullptr)
        g_sBatchDrawServices.m_pfnSetDrawMaterial(pModel, uint32_t(nMaterial), 0);
}

EyeMatrix4 CurrentMatrix(GLenum eWhich)
{
    float af[16];
    glGetFloatv(eWhich, af);
    return EyeMatrix4(af);
}

// A map's adjustment block (16 floats from float 178) made neutral.
void NeutralAdjustments(float* c, int nBlock)
{
    // Entries 0, 5, 10 and 15 are the diagonal, so the block becomes a 4 x 4 identity. Block 2
    // begins at float 210.
    for (int i = 0; i < 16; ++i)
        c[178 + 16 * nBlock + i] = (i % 5 == 0) ? 1.0f : 0.0f;
}
} // namespace

void CTreeModel::SetMaterialPreviewConstants(int32_t nMaterial, bool bSingleMap, bool bPlain,
                                             const float* pafEye)
{
    CConstantBuffer& b = g_cConstantBuffer;
    float* c = b.m_afValues;
    // Comes first, because the steps below replace some of the textures and adjustments it sets
    // and read the texture size it writes.
    SetMaterialParameters(this, nMaterial);
    auto BuiltIn = [this](int n) -> unsigned
    {
        const SModelServiceFactories& r = GetModelServiceFactories();
        return m_pAssets != nullptr && r.m_pfnGetDefaultTexture != nullptr
                   ? r.m_pfnGetDefaultTexture(m_pAssets, n)
                   : 0u;
    };
    if (bPlain)
    {
        for (unsigned uiUnit : {0u, 2u, 3u, 4u})
            b.SetTexture(BuiltIn(0), uiUnit, false, false);
        b.SetTexture(BuiltIn(1), 1, false, false);
        // The RGB maps of units 0 to 4.
        for (int nBlock : {0, 2, 4, 6, 8})
            NeutralAdjustments(c, nBlock);
    }
    else if (bSingleMap)
    {
        b.SetTexture(BuiltIn(0), 0, false, false);
        NeutralAdjustments(c, 0);
    }
    // Replaces the window's shadow map on the shadow unit, so that the tree's shadows do not fall
    // on the preview.
    b.SetTexture(BuiltIn(0), 6, false, false);
    b.SetMatrix(
        0,
        NavigationMultiply(CurrentMatrix(GL_PROJECTION_MATRIX), CurrentMatrix(GL_MODELVIEW_MATRIX)).Data());
    EyeMatrix4 cIdentity;
    cIdentity.SetIdentity();
    b.SetMatrix(32, cIdentity.Data());
    const EyeVec3 vEye(pafEye[0], pafEye[1], pafEye[2]);
    const float fLength = vEye.Length();
    // The preview looks from the eye at the origin: eye (0, -5, 0) gives (0, 1, 0). An eye at the
    // origin has no direction, so straight down is used instead of dividing by zero.
    const EyeVec3 vLook = fLength > 0.0f ? vEye * (-1.0f / fLength) : EyeVec3(0.0f, 0.0f, -1.0f);
    b.Set4(98, vEye.x, vEye.y, vEye.z, 1.0f);
    b.Set4(102, vLook.x, vLook.y, vLook.z, 1.0f);
    // The vector (2, -2, -2) has length sqrt(12), so this factor makes the light direction a unit
    // vector.
    const float fLight = 1.0f / std::sqrt(12.0f);
    b.Set4(106, 2.0f * fLight, -2.0f * fLight, -2.0f * fLight, 1.0f);
    c[370] = 1.0f;
    c[371] = 0.0f;
    c[372] = 0.0f;
    c[373] = 0.0f;
    // The texture's aspect, from the size the material parameters wrote (floats 175, 176).
    const float w = c[175], h = c[176];
    // A texture of 1024 x 512 gives float 174 the value 2 and float 173 the value 1. A missing
    // size is skipped, which also avoids a division by zero.
    if (!bPlain && w > 0.0f && h > 0.0f)
    {
        if (w > h)
        {
            c[174] = w / h;
            c[173] = 1.0f;
        }
        else
        {
            c[173] = h / w;
            c[174] = 1.0f;
        }
        // Applied on top of the aspect: the 2 and 1 of the example become 12 and 0.5.
        if (bSingleMap)
        {
            c[174] *= 6.0f;
            c[173] *= 0.5f;
        }
    }
    BindLightEnvironment(this);
    if (m_pShaderTable)
        BindShaderProgram(m_pShaderTable->m_sMeshRenderMode2);
}

void CTreeModel::SetObjectShaderConstants(int32_t nMaterial, SViewState* /*pView*/,
                                          const float* pafObjectMatrix, bool bUseColor, const float* pafColor)
{
    CConstantBuffer& b = g_cConstantBuffer;
    SetMaterialParameters(this, nMaterial);
    const float afWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    // With bUseColor set but no colour given, the object is drawn white, still with the solid
    // program.
    SetServiceDrawColor(bUseColor && pafColor != nullptr ? pafColor : afWhite);
    const EyeMatrix4 P = CurrentMatrix(GL_PROJECTION_MATRIX), MV = CurrentMatrix(GL_MODELVIEW_MATRIX);
    const EyeMatrix4 cObject(pafObjectMatrix);
    // The light's matrix knows nothing of the object, so the object matrix is multiplied in. The
    // modelview used otherwise must already contain it.
    if (m_bShadowPass)
        b.SetMatrix(0, NavigationMultiply(EyeMatrix4(m_afLightViewProjection), cObject).Data());
    else
        b.SetMatrix(0, NavigationMultiply(P, MV).Data());
    b.SetMatrix(32, pafObjectMatrix);
    // The camera-to-world matrix without the object's own transform.
    EyeMatrix4 cView = MV;
    cView.Orthonormalize();
    // The modelview is view times object. For an object that is only turned and moved, multiplying
    // by its inverse on the right leaves the view, and inverting that gives camera to world.
    EyeMatrix4 cObjectInverse = cObject;
    cObjectInverse.Invert();
    EyeMatrix4 cCamera = NavigationMultiply(cView, cObjectInverse);
    cCamera.Invert();
    b.SetMatrix(16, cCamera.Data());
    if (m_pShaderTable)
        BindShaderProgram(bUseColor ? m_pShaderTable->m_sMeshSolid : m_pShaderTable->m_sMeshRenderMode);
}

void CTreeModel::SetAmbientColors(const float* pafSky, const float* pafHorizon, const float* pafGround,
                                  float fIntensity)
{
    // Sky, horizon and ground colour take four floats each, from 110 up to 121; the intensity
    // follows directly at 122.
    g_cConstantBuffer.Set4(110, pafSky);
    g_cConstantBuffer.Set4(114, pafHorizon);
    g_cConstantBuffer.Set4(118, pafGround);
    g_cConstantBuffer.m_afValues[122] = fIntensity;
}

void CTreeModel::SetDrawColor(const float* pafColor)
{
    SetServiceDrawColor(pafColor);
}

void CTreeModel::ApplyTransparencyStyle()
{
    const bool bMultisample = GLEW_ARB_multisample != 0;
    // An occlusion render keeps the blend and test state its caller set, except in its shadow
    // pass.
    if (m_bOcclusionRender && !m_bShadowPass)
        return;
    // Shadow maps need plain depth writes, so alpha test, blending and multisampling are all
    // turned off, whatever the style.
    if (m_bShadowPass)
    {
        glAlphaFunc(GL_GREATER, 0.1f);
        glDisable(GL_ALPHA_TEST);
        if (bMultisample)
        {
            glDisable(GL_MULTISAMPLE);
            glDisable(GL_SAMPLE_ALPHA_TO_COVERAGE);
        }
        glDisable(GL_BLEND);
        return;
    }
    auto Enable = [](GLenum e, bool bOn) { bOn ? glEnable(e) : glDisable(e); };
    switch (m_nTransparencyStyle)
    {
    case 0:
        if (bMultisample)
        {
            glEnable(GL_MULTISAMPLE);
            glEnable(GL_SAMPLE_ALPHA_TO_COVERAGE);
        }
        glDisable(GL_BLEND);
        glEnable(GL_ALPHA_TEST);
        break;
    case 1:
    case 2:
    case 3:
    case 4:
        if (bMultisample)
            glDisable(GL_SAMPLE_ALPHA_TO_COVERAGE);
        // Style 1 uses the alpha test, 2 blending, 3 both and 4 neither.
        Enable(GL_BLEND, m_nTransparencyStyle == 2 || m_nTransparencyStyle == 3);
        Enable(GL_ALPHA_TEST, m_nTransparencyStyle == 1 || m_nTransparencyStyle == 3);
        break;
    default:
        // The states stay as they were, and the render-mode overrides below still apply.
        EyePrintf(g_pSysApp, "<error>[INTERNAL ERROR] Invalid transparency style [%d].\n",
                  m_nTransparencyStyle);
        break;
    }
    const std::string& strMode = m_strRenderMode;
    // The dot ties the match to the end of the name before the extension. Blending itself stays as
    // the style set it; only its function is chosen here.
    if (strMode.find("Opacity.") != std::string::npos)
    {
        glDisable(GL_DEPTH_TEST);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE);
        glBlendEquation(GL_FUNC_ADD);
    }
    const bool bOverdraw = strMode.find("Overdraw.") != std::string::npos;
    const bool bSubsurface = strMode.find("Billboard_Subsurface_Amount") != std::string::npos;
    // These modes add up layers, so each fragment must count: depth and alpha tests go off and
    // blending goes on, whatever the style chose above.
    if (bOverdraw || bSubsurface)
    {
        if (bMultisample)
            glDisable(GL_SAMPLE_ALPHA_TO_COVERAGE);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_ALPHA_TEST);
        glEnable(GL_BLEND);
        // Colour is mixed by alpha while alpha adds up. The factors matter only for the overdraw
        // sum, as OpenGL ignores them for GL_MAX.
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE);
        // The subsurface test comes after the overdraw one: a name with both ends with MAX.
        glBlendEquation(bSubsurface ? GL_MAX : GL_FUNC_ADD);
    }
}

// Preview level of detail ---------------------------------------------------------------------------

void CTreeModel::UpdatePreviewLod(SViewState* pView)
{
    // Works out a position from 0, the first level, to 1, the last, and derives the shown level
    // and its blend from it. A count of 0 is treated as one level, which keeps n - 1 from going
    // negative.
    const int n = std::max(m_nLodCount, 1);
    if (m_bOcclusionRender || m_bLightmapRenderMode)
    {
        m_fLodPreviewPosition = 0.0f;
        m_nShownLod = 0;
        m_fLodBlend = 1.0f;
    }
    else
    {
        const float fBefore = m_fLodPreviewPosition;
        float c = 0.0f;
        if (m_nLodPreviewMode == 0)
            c = m_fLodManualPosition;
        else if ((m_nLodPreviewMode == 1 || m_nLodPreviewMode == 2) && pView != nullptr)
        {
            // The sentinel corners of an empty box count as they are: the centre is the origin, the
            // radius huge, and the projected size is capped below.
            const EyeBounds cBox = GetBoundingBox();
            const bool bUsable =
                cBox.vMin.x <= cBox.vMax.x && cBox.vMin.y <= cBox.vMax.y && cBox.vMin.z <= cBox.vMax.z;
            const EyeVec3 vCentre = bUsable ? cBox.GetCenter() : EyeVec3();
            // Computed in double, since the extents of an empty box's sentinel corners could
            // overflow a float when squared.
            const double dx = double(cBox.vMax.x) - cBox.vMin.x, dy = double(cBox.vMax.y) - cBox.vMin.y,
                         dz = double(cBox.vMax.z) - cBox.vMin.z;
            const double r = 0.5 * std::sqrt(dx * dx + dy * dy + dz * dz);
            const double dArea = double(pView->m_anViewport[2]) * double(pView->m_anViewport[3]);
            // Written as a negated comparison so that a NaN radius also ends up at position 0.
            if (!(r > 0.0) || dArea < 0.0)
                c = 0.0f;
            else
            {
                const double* m = pView->m_adModelview;
                // The camera's up direction in world space: the second row of the rotation.
                const double u[3] = {m[1], m[5], m[9]};
                double a[3] = {}, b[3] = {};
                // Projects the centre and a point one radius above it on the screen; their
                // distance is the tree's radius in pixels.
                const bool bProjected =
                    gluProject(vCentre.x, vCentre.y, vCentre.z, m, pView->m_adProjection, pView->m_anViewport,
                               &a[0], &a[1], &a[2]) == GL_TRUE &&
                    gluProject(vCentre.x + r * u[0], vCentre.y + r * u[1], vCentre.z + r * u[2], m,
                               pView->m_adProjection, pView->m_anViewport, &b[0], &b[1], &b[2]) == GL_TRUE;
                // A point in the camera's plane has no picture position: the tree is around the camera,
                // as large as it gets.
                double p = bProjected ? std::hypot(b[0] - a[0], b[1] - a[1]) : 1000000.0;
                // The negated test catches NaN as well as values above the cap.
                if (!(p <= 1000000.0))
                    p = 1000000.0;
                const double A = m_nLodPreviewMode == 1 ? 0.2 : 0.04;
                // Compares the squared radius with the viewport area. At 200 pixels in a 1000 x
                // 1000 viewport the share is 0.04: mode 1 gives B of about 0.18 and position 0.82,
                // while mode 2 gives 1 and position 0. At a share of 0.004 or less the last level
                // is reached in both.
                const double B = (p * p / dArea - 0.004) / (A - 0.004);
                // An empty viewport with a radius of 0 pixels makes B NaN, which clamp would pass
                // on; it counts as far away.
                c = std::isnan(B) ? 1.0f : float(1.0 - std::clamp(B, 0.0, 1.0));
            }
        }
        m_fLodPreviewPosition = c;
        // Truncation keeps a level until the next is fully reached: with four levels, position 0.6
        // gives 1.8 and therefore level 1.
        const int nIndex = std::min(n - 1, std::max(0, int(c * float(n - 1))));
        if (nIndex != m_nShownLod)
            m_bOutlineDirty = true;
        m_nShownLod = nIndex;
        const float t = 1.0f - c;
        if (n == 1)
            m_fLodBlend = std::min(t, 1.0f);
        else if (t < 1.0f)
        {
            // The blend runs from 1 down towards 0 within a level: with four levels, position 0.4
            // gives 1.8 and blend 0.8, and position 0.6 gives 1.2 and blend 0.2.
            float f = float(n - 1) * t;
            f -= std::floor(f);
            // Exactly on a level the fraction is 0, which would hide the level just reached; it
            // counts as fully shown.
            m_fLodBlend = (f == 0.0f || f > 1.0f) ? 1.0f : f;
        }
        else
            m_fLodBlend = 1.0f;
        if (fBefore != m_fLodManualPosition && g_pSysApp != nullptr)
            g_pSysApp->RequestUpdate(0);
    }
    // Comes last because it overrides the results above: billboards belong to the last level,
    // shown without blending.
    if (m_bBillboardRender)
    {
        m_fLodPreviewPosition = n == 1 ? 0.0f : 1.0f;
        m_fLodBlend = 1.0f;
        m_nShownLod = n - 1;
        m_bOutlineDirty = true;
    }
}

void CTreeModel::ResetWindSimulation(bool bLightmapMode)
{
    SWindState sReplay(c_nWindModeSdk);
    // The returned state may be the local sReplay, so the reference must not be kept beyond this
    // function.
    const SWindState& rSource = AdvanceFrameWind(bLightmapMode, sReplay);
    float* c = g_cConstantBuffer.m_afValues;
    c[378] = g_pSysApp != nullptr ? g_pSysApp->GetElapsedSeconds() : 0.0f;
    // The wind rows: from 144.z on, one four-float group per row of the mode's block.
    int nRows = 0;
    // Without values the wind rows keep their former contents. The target begins at float 578, so
    // two rows would fill floats 578 to 585.
    if (const float* pValues = rSource.GetShaderValues(nRows))
        std::copy(pValues, pValues + 4 * nRows, c + 4 * 144 + 2);
}
