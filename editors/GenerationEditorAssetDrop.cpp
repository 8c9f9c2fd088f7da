// Assets dropped on a generator icon of the generation editor: materials, meshes, displacement
// sources and masks dragged out of the asset panes. The payload is 12 bytes (asset kind, pane row,
// asset id); the asset goes to the generator under the drop, and to every selected generator of the
// same kind when that one is selected. Each assignment is one undo step.
#include "editors/GenerationEditor.h"

#include "eye/EyeSysApp.h"
#include "model/graph/Generator.h"
#include "model/graph/Node.h"
#include "model/graph/NodeValue.h"
#include "model/tree/TreeModel.h"

#include <QCursor>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// The choice entry's label: the record's name after its last ':', lower-cased.
QString RecordLabel(const SPropertyRecord& rRecord)
{
    // A name without a colon is used whole. With "Leaves:Geometry:Type" the search from the end
    // finds the second colon and the label is "type"; a name that ends in a colon gives an empty
    // label.
    const std::string& strName = rRecord.m_strName;
    const size_t nColon = strName.rfind(':');
    return QString::fromStdString(nColon == std::string::npos ? strName : strName.substr(nColon + 1))
        .toLower();
}

// The model is marked for computing even when no application object exists; only the screen and
// property bar requests depend on one.
void RefreshAfterDrop(CTreeModel& rModel)
{
    rModel.SetNeedsCompute();
    if (g_pSysApp != nullptr)
    {
        g_pSysApp->RequestRedraw();
        g_pSysApp->RequestPropertyBarUpdate(true, true);
        g_pSysApp->RequestUpdate(1);
    }
}
} // namespace

// Turns the raw bytes into a payload and passes on the reader's verdict. The size goes along with
// the pointer, and DropAsset looks at the payload only after a true result.
bool CGenerationEditor::ReadAssetPayload(const QByteArray& aData, SAssetPayload& rPayload)
{
    return SAssetDrop::Read(aData.constData(), static_cast<size_t>(aData.size()), rPayload);
}

// Returns the number stored with the chosen entry, not its position in the menu. A single choice
// is taken without asking; an empty list or a dismissed menu gives -1, which the callers treat as
// "drop nothing".
int CGenerationEditor::ChooseAssetProperty(const std::vector<std::pair<int, QString>>& vChoices)
{
    if (vChoices.empty())
        return -1;
    if (vChoices.size() == 1)
        return vChoices.front().first;
    QMenu cMenu;
    for (const auto& [nValue, strText] : vChoices)
        cMenu.addAction(strText)->setData(nValue);
    QAction* pChosen = nullptr;
    // A set m_pfnChooseMenu answers in place of the blocking popup. Either way the action belongs
    // to the local menu, so its data has to be read before this method returns.
    if (m_pfnChooseMenu != nullptr)
        pChosen = m_pfnChooseMenu(&cMenu);
    else
        pChosen = cMenu.exec(QCursor::pos());
    return pChosen != nullptr ? pChosen->data().toInt() : -1;
}

void CGenerationEditor::OnDrop(QDropEvent* pEvent)
{
    if (pEvent == nullptr || m_pTreeModel == nullptr || pEvent->mimeData() == nullptr)
        return;
    int32_t nWidth = 0, nHeight = 0;
    GetSize(&nWidth, &nHeight, false);
    // Qt counts pixel rows from the top and the grid from the bottom: in a view 600 high, a drop
    // at y 100 is looked up at 500. ViewToLayout then gives the coordinates that are compared with
    // ShownPosition.
    const EyeVec2 m =
        ViewToLayout(m_cGrid.PixelToGrid(float(pEvent->pos().x()), float(nHeight - pEvent->pos().y())));
    CGenerator* pTarget = nullptr;
    for (CGenerator* pGenerator : m_pTreeModel->m_vGenerators)
    {
        // Generators folded away under a collapsed one show no icon and so cannot be hit.
        if (pGenerator->m_bHiddenByCollapse)
            continue;
        const EyeVec2 p = ShownPosition(pGenerator);
        // A hit lies strictly less than one layout unit from the icon's position: for an icon at
        // (3, 2), a drop at (3.6, 2.7) is about 0.92 away and hits, one at (4, 2) misses. The
        // first hit in list order wins.
        if (std::hypot(p.x - m.x, p.y - m.y) < 1.0f)
        {
            pTarget = pGenerator;
            break;
        }
    }
    // The first format is taken whatever it is called; DropAsset decides from the bytes whether
    // they are an asset.
    const QStringList vFormats = pEvent->mimeData()->formats();
    if (pTarget == nullptr || vFormats.isEmpty())
        return;
    DropAsset(pEvent->mimeData()->data(vFormats.front()), pTarget);
}

void CGenerationEditor::DropAsset(const QByteArray& aData, CGenerator* pTarget)
{
    SAssetPayload sPayload;
    // The payload comes from outside: its row must name the asset of its id in the library.
    if (m_pTreeModel == nullptr || pTarget == nullptr || !ReadAssetPayload(aData, sPayload) ||
        !m_pTreeModel->IsValidAssetDrop(sPayload))
        return;
    switch (sPayload.m_nKind)
    {
    case 1:
        DropMaterial(sPayload, pTarget);
        break;
    case 2:
        DropMesh(sPayload, pTarget);
        break;
    case 3:
        DropDisplacement(sPayload, pTarget);
        break;
    case 4:
    {
        // A mask needs no choice of property. Dropping on an unselected generator affects that one
        // alone and leaves the selection out of it.
        std::vector<CGenerator*> vTargets;
        if (pTarget->IsSelected())
            m_pTreeModel->GetSelectedGenerators(vTargets);
        else
            vTargets.push_back(pTarget);
        for (CGenerator* pGenerator : vTargets)
            pGenerator->DropMask(sPayload.m_nId);
        RefreshAfterDrop(*m_pTreeModel);
        break;
    }
    // An unknown kind changes nothing and asks for no refresh.
    default:
        break;
    }
}

// The caller picks a record index from pTarget's own records and then uses it on each generator
// returned here. Index 9 means the same property only on generators of the same template, so those
// of another template are removed.
std::vector<CGenerator*> CGenerationEditor::DropTargets(CGenerator* pTarget) const
{
    std::vector<CGenerator*> vTargets;
    m_pTreeModel->CollectTargetGenerators(pTarget, vTargets);
    vTargets.erase(std::remove_if(vTargets.begin(), vTargets.end(),
                                  [&](CGenerator* p)
                                  { return p->GetTemplateNode() != pTarget->GetTemplateNode(); }),
                   vTargets.end());
    return vTargets;
}

void CGenerationEditor::DropMaterial(const SAssetPayload& sPayload, CGenerator* pTarget)
{
    // Read once, before the menu opens, so that the "Add" or "Replace" the user sees is also what
    // happens if the key is let go while the menu is up.
    const bool bAlt = g_pSysApp != nullptr && g_pSysApp->IsAltDown();
    const std::vector<SPropertyRecord>& vRecords = pTarget->GetPropertyRecords();
    std::vector<std::pair<int, QString>> vChoices;
    // Each entry carries its record index: with usable records 4 and 9, choosing the second entry
    // returns 9, not 1.
    for (size_t i = 0; i < vRecords.size(); ++i)
        if (vRecords[i].m_bMaterialList && pTarget->IsPropertyVisibleAt(uint32_t(i)))
            vChoices.emplace_back(int(i),
                                  (bAlt ? "Add " : "Replace ") + RecordLabel(vRecords[i]) + " material");
    const int nRecord = ChooseAssetProperty(vChoices);
    if (nRecord < 0)
        return;
    for (CGenerator* pGenerator : DropTargets(pTarget))
    {
        // The undo record has to come before the assignment, while the generator still holds its
        // former state.
        if (g_pSysApp != nullptr)
            g_pSysApp->AddUndo(pGenerator, "dropped material", false);
        pGenerator->SetMultiPropertyItem(0, sPayload.m_nId, nRecord, true, bAlt);
    }
    RefreshAfterDrop(*m_pTreeModel);
}

void CGenerationEditor::DropMesh(const SAssetPayload& sPayload, CGenerator* pTarget)
{
    const bool bAlt = g_pSysApp != nullptr && g_pSysApp->IsAltDown();
    // Zone templates offer their mesh lists even when the property is not visible; other kinds
    // offer visible ones only.
    const bool bHiddenToo = pTarget->GetTemplateNode() != nullptr && pTarget->GetTemplateNode()->IsZoneKind();
    const std::vector<SPropertyRecord>& vRecords = pTarget->GetPropertyRecords();
    std::vector<std::pair<int, QString>> vChoices;
    for (size_t i = 0; i < vRecords.size(); ++i)
        if (vRecords[i].m_bMaterialList && vRecords[i].m_bMeshColumn &&
            (bHiddenToo || pTarget->IsPropertyVisibleAt(uint32_t(i))))
            vChoices.emplace_back(int(i), (bAlt ? "Add " : "Replace ") + RecordLabel(vRecords[i]) + " mesh");
    const int nRecord = ChooseAssetProperty(vChoices);
    if (nRecord < 0)
        return;
    for (CGenerator* pGenerator : DropTargets(pTarget))
    {
        if (g_pSysApp != nullptr)
            g_pSysApp->AddUndo(pGenerator, "dropped mesh", false);
        pGenerator->SetMultiPropertyItemsMatching(0, -1, sPayload.m_nId, nRecord, true, bAlt);
    }
    RefreshAfterDrop(*m_pTreeModel);
}

void CGenerationEditor::DropDisplacement(const SAssetPayload& sPayload, CGenerator* pTarget)
{
    // The visible material list supplies the label, but the value carried is the record it refers
    // to: a list at 7 whose m_nDisplacementRecord is 12 makes the drop write to 12. That record
    // holds a single value, so there is no "Add" variant and Alt is not read. Lists with -1 have
    // no such record and are left out.
    const std::vector<SPropertyRecord>& vRecords = pTarget->GetPropertyRecords();
    std::vector<std::pair<int, QString>> vChoices;
    for (size_t i = 0; i < vRecords.size(); ++i)
        if (vRecords[i].m_bMaterialList && vRecords[i].m_nDisplacementRecord != -1 &&
            pTarget->IsPropertyVisibleAt(uint32_t(i)))
            vChoices.emplace_back(vRecords[i].m_nDisplacementRecord,
                                  "Replace " + RecordLabel(vRecords[i]) + " displacement source");
    const int nRecord = ChooseAssetProperty(vChoices);
    if (nRecord < 0)
        return;
    for (CGenerator* pGenerator : DropTargets(pTarget))
    {
        if (g_pSysApp != nullptr)
            g_pSysApp->AddUndo(pGenerator, "dropped displacement", false);
        pGenerator->SetPropertyInt(sPayload.m_nId, nRecord);
    }
    RefreshAfterDrop(*m_pTreeModel);
}
