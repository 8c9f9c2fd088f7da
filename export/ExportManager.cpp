#include "export/ExportManager.h"

#include "export/ExportFiles.h"
#include "export/ExportProgressDialog.h"
#include "export/TreeGeometryExporter.h"
#include "export/context/ExportContext.h"
#include "export/context/UnwrapRender.h"
#include "export/materials/MaterialFile.h"
#include "export/materials/TexturePrefetch.h"
#include "eye/EyeSysApp.h"
#include "model/tree/ModelServices.h"
#include "model/tree/TreeModel.h"

#include <QApplication>
#include <QFileInfo>
#include <QMainWindow>
#include <QMessageBox>
#include <cstdio>
#include <new>
#include <sstream>

namespace
{
// The model asks whether an export is writing it before it starts a leaf-collision pass.
const bool s_bExportProgressRegistered = []()
{
    GetModelServiceFactories().m_pfnIsExportProgressVisible = []()
    { return CExportManager::Instance()->IsProgressVisible(); };
    return true;
}();

CExportManager* g_pExportManager = nullptr;

// The unwrapped-texture renderer reports through the manager.
const bool s_bUnwrapProgressRegistered = []()
{
    g_sUnwrapProgressHooks.m_pfnSetProgress = [](const char* szMessage, float fFraction)
    { CExportManager::Instance()->SetProgress(QString::fromUtf8(szMessage), fFraction); };
    g_sUnwrapProgressHooks.m_pfnCheckCancel = []() { return CExportManager::Instance()->CheckCancel(); };
    return true;
}();

bool IsBatchRun()
{
    return g_pSysApp == nullptr || g_pSysApp->IsBatchMode();
}

using TModelKey = std::pair<const CTreeModel*, int32_t>;
using TUvRect = std::array<float, 4>;

// Lightmap coordinates of a game export: every context takes its model's lightmap resolution and lays
// its batches out for it (which may enlarge the resolution); a billboard-only export only sets 16.
void PrepareExportLightmapUVs(CExportManager& rManager, const std::vector<CExportContext*>& vContexts,
                              const SExportOptions& sOptions)
{
    if (!sOptions.m_bGame || !sOptions.m_bIncludeLightmapUVs)
        return;
    rManager.SetProgress("Generating lightmap UVs", 0.0f);
    for (CExportContext* pContext : vContexts)
    {
        if (pContext == nullptr)
            continue;
        if (pContext->m_pModel != nullptr)
            pContext->m_nLightmapResolution = pContext->m_pModel->GetTextureResolution();
        if (sOptions.m_eLodMode == 3)
            pContext->m_nLightmapResolution = 16;
        else
            pContext->GroupBatchesForUnwrap(pContext->m_nLightmapResolution);
    }
}

// The shared atlas layout of a combined export, for one tree's writer: its groups, pages and the
// tables that send the tree's materials to the atlas materials.
void CopyUnwrapLayout(const CExportContext& rCombined, CExportContext& rTree)
{
    rTree.m_mapUnwrapGroups = rCombined.m_mapUnwrapGroups;
    rTree.m_mapAtlasIndexByName = rCombined.m_mapAtlasIndexByName;
    rTree.m_mapAtlasNameByMaterial = rCombined.m_mapAtlasNameByMaterial;
    rTree.m_sUnwrapSettings = rCombined.m_sUnwrapSettings;
    rTree.m_nNumUdimTiles = rCombined.m_nNumUdimTiles;
    rTree.m_strUnwrapName = rCombined.m_strUnwrapName;
    rTree.m_mapUnwrapMaterials = rCombined.m_mapUnwrapMaterials;
    for (const auto& [nId, nTarget] : rCombined.m_mapMaterialRemap)
        rTree.m_mapMaterialRemap[nId] = nTarget;
}
} // namespace

CExportManager::CExportManager() = default;

CExportManager::~CExportManager() = default;

void CExportManager::SetTexturePrefetch(std::unique_ptr<CTexturePrefetch> pPrefetch)
{
    m_pTexturePrefetch = std::move(pPrefetch);
}

CExportManager* CExportManager::Instance()
{
    if (g_pExportManager == nullptr)
        g_pExportManager = new CExportManager;
    return g_pExportManager;
}

QWidget* CExportManager::FindMainWindow()
{
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr)
        return nullptr;
    for (QWidget* pWidget : QApplication::topLevelWidgets())
        if (qobject_cast<QMainWindow*>(pWidget) != nullptr)
            return pWidget;
    return nullptr;
}

CExportProgressDialog* CExportManager::GetProgressDialog()
{
    if (m_pProgressDialog.isNull() && qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr)
        m_pProgressDialog = new CExportProgressDialog(FindMainWindow());
    return m_pProgressDialog.data();
}

bool CExportManager::BeginExportProgress(bool bProcessEvents)
{
    m_cProgressTimer.Start();
    const bool bCursor =
        !IsBatchRun() && qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
    if (bCursor)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    // A batch run never shows the dialog, so it does not build one (one made earlier is reset as usual).
    if (CExportProgressDialog* pDialog = IsBatchRun() ? m_pProgressDialog.data() : GetProgressDialog())
    {
        pDialog->Reset();
        if (!IsBatchRun())
            pDialog->show();
        pDialog->SetCurrent(0.0f);
        if (bProcessEvents)
            QCoreApplication::processEvents();
    }
    return bCursor;
}

void CExportManager::ResetAnimatedTimeline(CTreeModel* pModel, const SExportOptions& sOptions)
{
    if (pModel != nullptr && (sOptions.m_bAnimationGrowth ||
                              (sOptions.m_bAnimationWind && sOptions.m_nAnimationWindStrengthFrom == 2)))
        pModel->SetTimelineTime(0);
}

bool CExportManager::ConfirmReplacedFiles(const QString& strPath)
{
    if (m_pContext == nullptr)
        return true;
    return ConfirmReplacedFiles({{m_pContext, strPath}}, strPath);
}

bool CExportManager::ConfirmReplacedFiles(const std::vector<std::pair<CExportContext*, QString>>& vTargets,
                                          const QString& strNamed, QStringList* pAsked)
{
    if (!m_fnOverwriteQuestion || IsBatchRun())
        return true;
    const QString strNamedPath = QFileInfo(strNamed).absoluteFilePath();
    QStringList astrExisting;
    const auto AddExisting = [&](const QString& strFile)
    {
        const QFileInfo cFile(strFile);
        const QString strAbsolute = cFile.absoluteFilePath();
        if (cFile.exists() && strAbsolute != strNamedPath && !astrExisting.contains(strAbsolute) &&
            (pAsked == nullptr || !pAsked->contains(strAbsolute)))
            astrExisting << strAbsolute;
    };
    for (const auto& [pContext, strPath] : vTargets)
    {
        if (pContext == nullptr)
            continue;
        const std::string strTarget = strPath.toStdString();
        CTreeGeometryExporter* pExporter =
            pContext->m_sOptions.m_bGame ? FindGameExporter(strTarget) : FindExporter(strTarget);
        if (pExporter == nullptr)
            continue;
        // The other trees' files of a combined export are named by the export, not by the user.
        AddExisting(strPath);
        // Over a target the user chose to replace, its own material files (named after it) go with it.
        const QFileInfo cTarget(strPath);
        const bool bReplacesTarget = cTarget.exists() && cTarget.absoluteFilePath() == strNamedPath;
        for (const std::string& strFile : pExporter->CompanionFiles(*pContext, strTarget))
        {
            const QFileInfo cFile(QString::fromStdString(strFile));
            if (!bReplacesTarget || cFile.absolutePath() != cTarget.absolutePath() ||
                cFile.completeBaseName() != cTarget.completeBaseName())
                AddExisting(cFile.filePath());
        }
    }
    if (astrExisting.isEmpty())
        return true;
    if (pAsked != nullptr)
        *pAsked << astrExisting;
    return m_fnOverwriteQuestion(astrExisting);
}

bool CExportManager::ExportTree(CTreeModel* pModel, const SExportOptions& sOptions, const QString& strPath,
                                TAtlasAdjustments& rAdjustments)
{
    const bool bCursor = BeginExportProgress(false);

    m_pModel = pModel;
    m_pContext = new CExportContext(pModel, sOptions);
    m_pContext->m_pTexturePrefetch = m_pTexturePrefetch.get();
    m_strFilename = strPath;
    m_cExportTimer.Start();

    // A growth animation is exported from its last frame.
    if (m_pContext->m_sOptions.m_bAnimationGrowth && pModel != nullptr && pModel->m_sTimelineData.m_bGrowth)
    {
        pModel->SetTimelineTime(pModel->m_sTimelineData.m_uiEndFrame);
        pModel->MarkAllDirty();
        pModel->ComputeModel();
        // Only a compute that left a leaf-collision pass due needs one: it runs here, on this thread
        // (a pass the idle step started is waited for), and the breadth-first pass follows the culled
        // leaves.
        const bool bCollisionDue = pModel->m_bCollisionPassDue && pModel->m_eCollisionQuality != 0;
        pModel->IdleStep(true);
        if (bCollisionDue)
        {
            pModel->RunLeafCollisionNow();
            pModel->GenerateBreadthFirst();
        }
    }
    if (pModel != nullptr)
        pModel->CollectExportData(*m_pContext);
    m_pContext->CollectMaterials(nullptr);
    // Declined: nothing is written, and textures begun early are removed.
    const auto Decline = [&]()
    {
        if (bCursor)
            QApplication::restoreOverrideCursor();
        if (!m_pProgressDialog.isNull())
            m_pProgressDialog->close();
        m_cExportTimer.Stop();
        m_pTexturePrefetch.reset();
        ResetAnimatedTimeline(m_pModel, m_pContext->m_sOptions);
        delete m_pContext;
        m_pContext = nullptr;
        RequestRedraw();
        return false;
    };
    // Unwrapped textures are named by their layout: the question waits for it (the layout renders
    // into the run's own folder, so nothing beside the target is written before the answer).
    const bool bUnwrap = m_pContext->m_sOptions.m_bTextureUnwrapUVs && m_pContext->m_sOptions.m_eLodMode != 3;
    if (!bUnwrap && !ConfirmReplacedFiles(strPath))
        return Decline();
    PrepareExportLightmapUVs(*this, {m_pContext}, m_pContext->m_sOptions);
    if (bUnwrap)
    {
        ExportUnwrappedTextures(*m_pContext, strPath.toStdString(), nullptr, false, false, &rAdjustments);
        if (!ConfirmReplacedFiles(strPath))
            return Decline();
    }

    const bool bWritten = run();

    if (bCursor)
        QApplication::restoreOverrideCursor();
    const QFileInfo cTarget(strPath);
    ShowExportSummary({m_pContext}, {cTarget.completeBaseName().toStdString()}, cTarget.absolutePath(),
                      "." + cTarget.suffix());
    Done();
    return bWritten;
}

bool CExportManager::ExportGame(const std::vector<CTreeModel*>& vModels,
                                const std::vector<std::string>& vNames, const SExportOptions& sOptions,
                                const QString& strFolder, const QString& strExtension,
                                const std::string& strAtlasName, TAtlasAdjustments& rAdjustments,
                                const QString& strNamed)
{
    const bool bCursor = BeginExportProgress(true);

    const size_t uiTrees = std::min(vModels.size(), vNames.size());
    std::vector<CExportContext*> vContexts;
    std::vector<QString> vPaths;
    for (size_t i = 0; i < uiTrees; ++i)
    {
        CExportContext* pContext = new CExportContext(vModels[i], sOptions);
        vContexts.push_back(pContext);
        vPaths.push_back(strFolder + "/" + QString::fromStdString(vNames[i]) + strExtension);
        if (vModels[i] != nullptr)
            vModels[i]->CollectExportData(*pContext);
    }

    // Files of the trees beside the one the user named, and their companions, are replaced only when
    // the user agrees; a refusal writes nothing.
    std::vector<std::pair<CExportContext*, QString>> vTargets;
    for (size_t i = 0; i < uiTrees; ++i)
        vTargets.emplace_back(vContexts[i], vPaths[i]);
    CExportContext* pCombined = nullptr;
    // Declined: nothing is written beside the targets.
    const auto Decline = [&]()
    {
        if (bCursor)
            QApplication::restoreOverrideCursor();
        if (!m_pProgressDialog.isNull())
            m_pProgressDialog->close();
        for (size_t i = 0; i < uiTrees; ++i)
            delete vContexts[i];
        delete pCombined;
        m_pContext = nullptr;
        RequestRedraw();
        return false;
    };
    QStringList astrAsked;
    if (!ConfirmReplacedFiles(vTargets, strNamed, &astrAsked))
        return Decline();

    PrepareExportLightmapUVs(*this, vContexts, sOptions);

    // One material numbering over all trees; the combined context holds the merged set until the end.
    pCombined = new CExportContext(uiTrees > 0 ? vModels[0] : nullptr, sOptions);
    MergeTreeMaterials(*pCombined, vContexts, sOptions);
    const bool bUnwrapped =
        sOptions.m_bTextureUnwrapUVs && sOptions.m_eLodMode != 3 &&
        ExportUnwrappedTextures(*pCombined, strAtlasName + ".tga", &vContexts, false, false, &rAdjustments);
    // The packed textures are named by the trees' materials, merged and (unwrapped) laid out into the
    // atlas only now: a second question names those not asked about already. The layout renders into
    // the run's own folder, so nothing beside the targets is written before the answer.
    if (!ConfirmReplacedFiles(vTargets, strNamed, &astrAsked))
        return Decline();

    bool bAllWritten = true;
    for (size_t i = 0; i < uiTrees; ++i)
    {
        m_pModel = vModels[i];
        m_pContext = vContexts[i];
        m_strFilename = vPaths[i];
        if (bUnwrapped)
            CopyUnwrapLayout(*pCombined, *m_pContext);
        bAllWritten = run() && bAllWritten;
    }

    if (bCursor)
        QApplication::restoreOverrideCursor();
    ShowExportSummary(vContexts, std::vector<std::string>(vNames.begin(), vNames.begin() + uiTrees),
                      strFolder, strExtension);
    for (size_t i = 0; i < uiTrees; ++i)
    {
        ResetAnimatedTimeline(vModels[i], sOptions);
        delete vContexts[i];
    }
    delete pCombined;
    m_pContext = nullptr;
    if (!m_pProgressDialog.isNull())
        m_pProgressDialog->close();
    RequestRedraw();
    return bAllWritten;
}

bool CExportManager::run()
{
    const std::string strTarget = m_strFilename.toUtf8().toStdString();
    bool bResult = false;
    try
    {
        bResult = m_pContext != nullptr && m_pContext->Export(strTarget) && !m_pContext->m_bRenderingFailed;
    }
    catch (const std::bad_alloc&)
    {
        // The export's copy of the tree did not fit in memory: what it holds is given back, no file
        // half written stays beside the target, and the export fails with a message.
        if (m_pContext != nullptr)
            m_pContext->m_sRoot.Reset();
        DiscardTemporaryFile(TemporaryPathFor(strTarget));
        EyePrintf(g_pSysApp, "<error>There is not enough memory to export [%s]: the file was not written.\n",
                  strTarget.c_str());
        bResult = false;
    }
    // Textures begun early that no material file took over are gone before the export answers.
    if (m_pContext != nullptr)
        m_pContext->m_pTexturePrefetch = nullptr;
    m_pTexturePrefetch.reset();
    // A cancelled export says nothing more.
    if (CheckCancel())
        return false;
    if (!bResult)
    {
        const QString strText = QString("Something went wrong when exporting\n%1").arg(m_strFilename);
        if (IsBatchRun() || qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr)
        {
            // A batch run never waits for a click.
            std::printf("<grovix error> %s\n", strText.toUtf8().constData());
            std::fflush(stdout);
        }
        else
            QMessageBox::warning(QApplication::activeWindow(), "Export", strText, QMessageBox::Ok);
    }
    return bResult;
}

void CExportManager::Done()
{
    if (!m_pProgressDialog.isNull())
        m_pProgressDialog->close();
    m_cExportTimer.Stop();
    if (m_pContext != nullptr)
    {
        // Usage report: the extension, then polygons / seconds / frames.
        const int nDot = m_strFilename.lastIndexOf('.');
        const std::string strExtension =
            nDot >= 0 ? m_strFilename.mid(nDot + 1).toStdString() : std::string();
        char szSeconds[32];
        std::snprintf(szSeconds, sizeof(szSeconds), "%g",
                      static_cast<double>(m_cExportTimer.GetElapsedSeconds()));
        ReportAnalyticsEvent(m_pContext->m_sOptions.m_bGame ? "game_export" : "export", strExtension,
                             std::to_string(m_pContext->m_nNumPolygons) + "/" + szSeconds + "/" +
                                 std::to_string(m_pContext->m_nNumFrames));
    }
    if (m_pContext != nullptr)
        ResetAnimatedTimeline(m_pModel, m_pContext->m_sOptions);
    delete m_pContext;
    m_pContext = nullptr;
    RequestRedraw();
}

void CExportManager::SetProgress(const QString& strMessage, float fFraction)
{
    // Progress shows in the export progress dialog, which only interactive exports open. Reports are
    // frequent: the dialog repaints and events run only at the first step, on a new message, or
    // when half a second has passed.
    if (!IsProgressVisible())
        return;
    CExportProgressDialog* pDialog = m_pProgressDialog.data();
    const QString strPrevious = pDialog->m_strMessage;
    const bool bFirstStep = pDialog->m_fCurrent < 1e-5f;
    pDialog->SetCurrentMessage(strMessage);
    pDialog->SetCurrent(fFraction);
    m_cProgressTimer.Stop();
    if (bFirstStep || m_cProgressTimer.GetElapsedMilliseconds() > 500.0f || strMessage != strPrevious)
    {
        pDialog->repaint();
        QCoreApplication::processEvents();
        m_cProgressTimer.Start();
    }
}

bool CExportManager::CheckCancel()
{
    if (!IsProgressVisible())
        return false;
    m_cProgressTimer.Stop();
    if (m_cProgressTimer.GetElapsedMilliseconds() > 250.0f)
    {
        QCoreApplication::processEvents();
        m_cProgressTimer.Start();
    }
    return m_pProgressDialog->m_bCanceled;
}

bool CExportManager::IsProgressVisible() const
{
    return !m_pProgressDialog.isNull() && m_pProgressDialog->isVisible();
}

// ---------------------------------------------------------------------------------------------
// Combined exports

bool UvBoundsLess(const std::array<float, 4>& a, const std::array<float, 4>& b)
{
    for (int i = 0; i < 4; ++i)
    {
        if (a[static_cast<size_t>(i)] < b[static_cast<size_t>(i)] - 1e-5f)
            return true;
        if (b[static_cast<size_t>(i)] < a[static_cast<size_t>(i)] - 1e-5f)
            return false;
    }
    return false;
}

void MakeUniqueMaterialName(std::string& rstrName, const std::map<int32_t, CAssets::SMaterial>& mapMerged)
{
    std::vector<std::string> vParts;
    {
        std::string strPart;
        for (char c : rstrName)
        {
            if (c == ' ')
            {
                vParts.push_back(strPart);
                strPart.clear();
            }
            else
                strPart += c;
        }
        vParts.push_back(strPart);
    }
    bool bRestart = true;
    while (bRestart)
    {
        bRestart = false;
        for (const auto& [nId, rMaterial] : mapMerged)
        {
            if (rMaterial.m_strName != rstrName)
                continue;
            std::string& rLast = vParts.back();
            const bool bNumber = !rLast.empty() &&
                                 rLast.find_first_not_of("0123456789") == std::string::npos &&
                                 rLast.size() < 10;
            if (bNumber)
                rLast = std::to_string(std::stoi(rLast) + 1);
            else
                vParts.push_back("2");
            rstrName.clear();
            for (size_t i = 0; i < vParts.size(); ++i)
                rstrName += (i > 0 ? " " : "") + vParts[i];
            bRestart = true;
            break;
        }
    }
}

void CExportManager::MergeTreeMaterials(CExportContext& rTarget,
                                        const std::vector<CExportContext*>& vContexts,
                                        const SExportOptions& sOptions)
{
    std::map<TModelKey, int32_t> mapMaterialIds;
    std::map<int32_t, CAssets::SMaterial> mapMerged;
    int32_t nNextId = 1;
    static const CAssets::SMaterial s_sFallback;
    // Phase 1: materials.
    for (CExportContext* pContext : vContexts)
    {
        CTreeModel* pModel = pContext->m_pModel;
        CAssets* pAssets = pModel != nullptr ? pModel->GetAssets() : nullptr;
        for (const SExportBatch& b : pContext->m_vBatches)
        {
            std::vector<int32_t> vIds = {b.m_nMaterial};
            if (b.m_pBlendSkin != nullptr)
                vIds.push_back(b.m_nBlendMaterial);
            for (const int32_t nId : vIds)
            {
                const TModelKey sKey(pModel, nId);
                if (mapMaterialIds.count(sKey) != 0)
                    continue;
                const CAssets::SMaterial* pMaterial =
                    pAssets != nullptr ? pAssets->GetMaterial(nId) : nullptr;
                if (pMaterial == nullptr)
                    pMaterial = pAssets != nullptr ? &pAssets->GetDefaultMaterial() : &s_sFallback;
                // The merged records are renumbered copies: their GL textures are brought up to date on
                // the library record they copy, never under a merged id another material may own.
                if (pAssets != nullptr)
                    pAssets->UpdateMaterialTextures(const_cast<CAssets::SMaterial&>(*pMaterial));
                bool bFound = false;
                for (const auto& [nMergedId, rMerged] : mapMerged)
                    if (rMerged.IsEquivalent(*pMaterial))
                    {
                        mapMaterialIds[sKey] = nMergedId;
                        bFound = true;
                        break;
                    }
                if (bFound)
                    continue;
                const int32_t nNewId = nNextId++;
                std::string strName = pMaterial->m_strName;
                MakeUniqueMaterialName(strName, mapMerged);
                mapMaterialIds[sKey] = nNewId;
                CAssets::SMaterial& rNew = mapMerged.emplace(nNewId, *pMaterial).first->second;
                rNew.m_strName = strName;
                rNew.m_nID = nNewId;
                if (sOptions.m_bTextureVariations && rNew.m_fVariationAmount > 0.0f)
                {
                    for (int k = 0; k < 3; ++k)
                    {
                        const int32_t nVariant = nNewId + 1000 * (k + 1);
                        CAssets::SMaterial sVariant(mapMerged.at(nNewId));
                        sVariant.m_strName += "_v" + std::to_string(k + 2);
                        sVariant.m_nID = nVariant;
                        for (int c = 0; c < 3; ++c)
                            if (c != k)
                                sVariant.m_avVariationColors[c] = EyeVec3(-1.0f, -1.0f, -1.0f);
                        mapMerged.erase(nVariant);
                        mapMerged.emplace(nVariant, sVariant);
                    }
                    for (EyeVec3& vColor : mapMerged.at(nNewId).m_avVariationColors)
                        vColor = EyeVec3(-1.0f, -1.0f, -1.0f);
                }
            }
        }
    }
    // Phase 2: leaf meshes with equal texture rectangles share an id.
    std::map<TUvRect, int32_t, bool (*)(const TUvRect&, const TUvRect&)> mapRects(&UvBoundsLess);
    std::map<TModelKey, int32_t> mapMeshIds;
    int32_t nNextMesh = 1;
    for (CExportContext* pContext : vContexts)
    {
        CTreeModel* pModel = pContext->m_pModel;
        CAssets* pAssets = pModel != nullptr ? pModel->GetAssets() : nullptr;
        if (pAssets == nullptr)
            continue;
        for (const CAssets::SMesh& rMesh : pAssets->GetMeshes())
        {
            TUvRect sRect = {3.4028235e38f, 3.4028235e38f, -3.4028235e38f, -3.4028235e38f};
            if (!rMesh.m_vLods.empty())
                for (const SMeshVertex& v : rMesh.m_vLods.front().m_vVertices)
                {
                    sRect[0] = std::min(sRect[0], v.m_vTexCoords.x);
                    sRect[1] = std::min(sRect[1], v.m_vTexCoords.y);
                    sRect[2] = std::max(sRect[2], v.m_vTexCoords.x);
                    sRect[3] = std::max(sRect[3], v.m_vTexCoords.y);
                }
            const auto it = mapRects.find(sRect);
            if (it != mapRects.end())
                mapMeshIds[TModelKey(pModel, rMesh.m_nID)] = it->second;
            else
            {
                mapRects.emplace(sRect, nNextMesh);
                mapMeshIds[TModelKey(pModel, rMesh.m_nID)] = nNextMesh++;
            }
        }
    }
    // Phase 3: renumbering.
    for (CExportContext* pContext : vContexts)
    {
        CTreeModel* pModel = pContext->m_pModel;
        for (SExportBatch& b : pContext->m_vBatches)
        {
            b.m_nMaterial = mapMaterialIds[TModelKey(pModel, b.m_nMaterial)];
            if (b.m_pBlendSkin != nullptr)
                b.m_nBlendMaterial = mapMaterialIds[TModelKey(pModel, b.m_nBlendMaterial)];
            const auto it = mapMeshIds.find(TModelKey(pModel, b.m_nMeshId));
            b.m_nSubMaterial = it != mapMeshIds.end() ? it->second : 0;
        }
        pContext->CollectMaterials(&mapMerged);
    }
    rTarget.m_mapMaterials.clear();
    for (const auto& [nId, rMaterial] : mapMerged)
        rTarget.m_mapMaterials.emplace(nId, SExportMaterial(rMaterial));
    rTarget.IndexMaterialsByName();
}
