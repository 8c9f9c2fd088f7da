// The operations on the model that the document's file, clipboard and undo procedures need, gathered
// in one place: deleting objects, emptying the model, selection, names and the settings a read applies.

#include "model/file/TreeDocument.h"

#include "eye/EyeProperty.h"
#include "eye/EyeSysApp.h"
#include "model/graph/ForceObject.h"
#include "model/graph/Generator.h"
#include "model/graph/Link.h"
#include "model/graph/Node.h"
#include "model/tree/SceneObjectFactory.h"

#include <QApplication>
#include <QMessageBox>
#include <QWidget>

void CTreeDocument::DeleteModelObjects(const std::vector<EyeBase*>& vObjects)
{
    // The model asks nothing while an undo step is restored; objects of a read are deleted without a
    // question either (they were only just made). Exactly the objects listed go: a collapsed generator
    // whose creation is undone leaves the generators below it to their own records.
    m_cTreeModel.DeleteObjects(vObjects, false, true);
    m_cTreeModel.m_bRefreshForceBindings = true;
}

void CTreeDocument::DeleteAllModelObjects()
{
    m_cTreeModel.StopCollisionThread();
    m_cTreeModel.DeleteAllObjects(true, false);
    // The document's content is replaced as a whole: the file brings its own cameras.
    m_cTreeModel.DeleteSceneCameras();
    m_cTreeModel.m_setChangedForces.clear();
    m_cTreeModel.m_setChangedForcesDeferred.clear();
    m_cTreeModel.m_setWaitingGenerators.clear();
    m_cTreeModel.m_vWaveQueue.clear();
    m_cTreeModel.m_vWaveDone.clear();
    m_cTreeModel.m_vPassForces.clear();
    ClearSelectionHistory();
}

void CTreeDocument::SetAllModelSelected(bool bSelected)
{
    m_cTreeModel.SetAllSelected(bSelected, true);
}

void CTreeDocument::CollectSelectedObjects(std::vector<EyeDisplayObject*>& vSelected)
{
    m_cTreeModel.UpdateCounts(vSelected, false);
}

std::string CTreeDocument::MakeUniqueGeneratorName(const std::string& strName, const CGenerator* pGenerator) const
{
    return m_cTreeModel.MakeUniqueGeneratorName(strName, pGenerator);
}

bool CTreeDocument::UsesSmartSave() const
{
    return m_cTreeModel.IsSmartSave();
}

void CTreeDocument::ApplyDrawFlags(uint32_t uiFlags)
{
    m_cTreeModel.SetDrawFlags(uiFlags);
    m_cTreeModel.m_bStatisticsDirty = true;
}

void CTreeDocument::FinishModelRead()
{
    CTreeModel& rModel = m_cTreeModel;
    // Every generator's force entries follow the model's forces as read.
    for (CGenerator* pGenerator : rModel.m_vGenerators)
        pGenerator->SyncForces(rModel.m_vForces);
    rModel.m_bRefreshForceBindings = true;
    // Generators made by the read got their own choice lists only; the values read since then are
    // checked against the library here, once for all.
    if (m_bAssetChoicesStale)
    {
        m_bAssetChoicesStale = false;
        rModel.RefreshMaterialChoices(true, false);
        rModel.RefreshDisplacementChoices(true, false);
        rModel.RefreshMeshChoices(true, false);
    }
    rModel.CallNodeLoadHooks();
    rModel.UpdateIsolationFlag();
    rModel.RebuildGeneratorOrder();
    rModel.m_bInvalidateRendering = true;
    rModel.ApplyRootNodeSettings();
}

void CTreeDocument::ApplyWarning(const std::string& strText) const
{
    // A batch run has nobody to close a box: the warning goes to the console.
    if (g_pSysApp == nullptr || g_pSysApp->IsBatchMode() ||
        qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr)
    {
        EyePrintf(g_pSysApp, "<warning>%s", strText.c_str());
        return;
    }
    QMessageBox::warning(QApplication::activeWindow(), "Warning", QString::fromStdString(strText), QMessageBox::Ok);
}
