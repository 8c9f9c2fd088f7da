// The registry of the hand-drawn curves' control points (counting, showing and hiding them), the
// process-wide list of blend-mask images and the model's drawing resources.

#include "model/tree/TreeModel.h"

#include "eye/EyeSysApp.h"
#include "model/graph/ControlPoint.h"
#include "model/tree/ModelServices.h"

#include <filesystem>
#include <system_error>

// Counts anchors only, so with three selected points of which one is an anchor this gives 1, while
// UpdateCounts puts 3 in its total of selected control points.
int32_t CTreeModel::CountSelectedControlPoints() const
{
    int32_t nCount = 0;
    for (const CControlPoint* pPoint : m_vControlPoints)
        if (pPoint != nullptr && pPoint->IsSelected() && pPoint->m_eKind == CControlPoint::eAnchor)
            ++nCount;
    return nCount;
}

// Takes no argument: the points follow m_bSelectionHighlighting as it is now, so a later change of
// that flag reaches them only through another call.
void CTreeModel::SetControlPointsVisible()
{
    for (CControlPoint* pPoint : m_vControlPoints)
        if (pPoint != nullptr)
            pPoint->SetHidden(!m_bSelectionHighlighting);
}

// The list is one static shared by every model, and callers get a reference to it, so what they
// change is changed for all.
std::vector<std::string>& CTreeModel::GetBlendMaskList()
{
    static std::vector<std::string> s_vBlendMasks;
    return s_vBlendMasks;
}

void CTreeModel::LoadBlendMaskList()
{
    std::vector<std::string>& rList = GetBlendMaskList();
    // A filled list is never scanned again; one that stayed empty is scanned at the next call.
    if (!rList.empty())
        return;
    const std::string strApplication =
        g_pSysApp != nullptr ? g_pSysApp->GetApplicationFolder() : std::string();
    for (const char* szFolder : {"/../blend_masks/standard/", "/../blend_masks/custom/"})
    {
        const std::string strFolder = strApplication + szFolder;
        std::error_code cError;
        // The error_code overloads report failure without throwing, and an error during the walk
        // ends only this folder's scan.
        std::filesystem::directory_iterator it(strFolder, cError);
        // A missing folder adds nothing.
        for (; !cError && it != std::filesystem::directory_iterator(); it.increment(cError))
        {
            std::error_code cEntryError;
            if (it->is_symlink(cEntryError))
                continue;
            const std::string strName = it->path().filename().string();
            if (strName == "." || strName == "..")
                continue;
            rList.push_back(strFolder + strName);
        }
    }
}

void CTreeModel::InitResources()
{
    if (EyePropertyContainer* pAssets = GetAssetsObject(*this))
        pAssets->InitResources();
    m_bRenderModesDirty = true;
    // Without an application object the wind is simulated from time zero.
    const float fNow = g_pSysApp != nullptr ? g_pSysApp->GetElapsedSeconds() : 0.0f;
    SimulateWindSpan(m_sWindState, fNow, 0.2f, 1.0f / 30.0f);
}
