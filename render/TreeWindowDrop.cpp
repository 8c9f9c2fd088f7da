// Assets dropped on the tree window: the payload of an asset pane's drag goes to the tree model, which
// applies it to the object under the cursor. A mesh dropped on empty space becomes a geometry force
// when the user agrees (at once with Alt held).

#include "render/TreeWindow.h"

#include "eye/EyeMouseState.h"
#include "eye/EyeSysApp.h"
#include "model/graph/AssetChoices.h"
#include "model/graph/ForceObject.h"
#include "model/graph/Node.h"
#include "model/tree/AssetDrop.h"
#include "render/3dDisplaySystem.h"
#include "render/EditTools.h"

#include <QCursor>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>

#include <cmath>

std::function<QAction*(QMenu&)> CTreeWindow::s_fnChooseDropMenuEntry = [](QMenu& rMenu)
{ return rMenu.exec(QCursor::pos()); };

void CTreeWindow::OnDrop(QDropEvent* pEvent)
{
    const QMimeData* pData = pEvent != nullptr ? pEvent->mimeData() : nullptr;
    if (pData == nullptr || pData->formats().isEmpty())
    {
        m_cTreeModel.SetHoverObject(nullptr);
        return;
    }
    // What the drop creates goes where it was dropped.
    if (m_p3dDisplaySystem != nullptr)
    {
        EyeMouseState cMouse;
        cMouse.Assign(m_p3dDisplaySystem->GetMouseState());
        cMouse.SetPosition(EyeVec2(static_cast<float>(pEvent->pos().x()),
                                   static_cast<float>(m_p3dDisplaySystem->m_nHeight - pEvent->pos().y())));
        m_p3dDisplaySystem->m_cMouse.Assign(cMouse);
        StorePlacementRay();
    }
    const QByteArray aBytes = pData->data(pData->formats().front());
    SAssetDrop sDrop;
    // Anything but a whole record is not ours: nothing is applied.
    if (!SAssetDrop::Read(aBytes.constData(), static_cast<size_t>(aBytes.size()), sDrop))
    {
        m_cTreeModel.SetHoverObject(nullptr);
        return;
    }
    EyeBase* pObject = m_cTreeModel.m_pHoverObject;
    CEditTools* pTools = m_p3dDisplaySystem != nullptr ? m_p3dDisplaySystem->GetEditTools() : nullptr;
    CNode* pNode = dynamic_cast<CNode*>(pObject);
    if (sDrop.m_nKind == SAssetDrop::eMaterial && pTools != nullptr && pTools->GetEditMode() > 0 &&
        pNode != nullptr && pNode->HasCutoutData() && m_cTreeModel.IsValidAssetDrop(sDrop))
    {
        std::vector<std::string> vAreas;
        GetMaterialUvAreas(m_cTreeModel.GetAssets(), sDrop.m_nId, vAreas);
        int32_t nArea = -10;
        if (!vAreas.empty())
        {
            QMenu cMenu;
            cMenu.addAction("Whole map")->setData(-10);
            for (size_t i = 0; i < vAreas.size(); ++i)
                cMenu.addAction(QString::fromStdString(vAreas[i]))->setData(static_cast<int>(i));
            if (QAction* pChosen = s_fnChooseDropMenuEntry(cMenu))
                nArea = pChosen->data().toInt();
        }
        float afNear[3] = {}, afFar[3] = {};
        m_p3dDisplaySystem->GetMouseRay(afNear, afFar);
        EyeVec3 vNear(afNear[0], afNear[1], afNear[2]);
        EyeVec3 vDirection(afFar[0] - afNear[0], afFar[1] - afNear[1], afFar[2] - afNear[2]);
        const float fLength = std::sqrt(vDirection.x * vDirection.x + vDirection.y * vDirection.y +
                                        vDirection.z * vDirection.z);
        if (fLength != 0.0f)
            vDirection = EyeVec3(vDirection.x / fLength, vDirection.y / fLength, vDirection.z / fLength);
        pNode->ApplyCutout(vNear, vDirection, nArea);
    }
    if (pObject == nullptr && sDrop.m_nKind == SAssetDrop::eMesh)
    {
        TAssetNameList vMeshes;
        GetMeshNames(m_cTreeModel.GetAssets(), vMeshes);
        // The row must name the dropped mesh in the library's list.
        if (m_cTreeModel.IsValidAssetDrop(sDrop))
        {
            bool bCreate = g_pSysApp != nullptr && g_pSysApp->IsAltDown();
            if (!bCreate)
            {
                QMenu cMenu;
                QAction* pAdd = cMenu.addAction("Add geometry force to the scene");
                cMenu.addAction("Cancel");
                bCreate = s_fnChooseDropMenuEntry(cMenu) == pAdd;
            }
            if (bCreate)
                CreateForce(eForceTypeCount + sDrop.m_nRow);
        }
        else
            m_cTreeModel.DropAsset(sDrop, nullptr);
    }
    else
        m_cTreeModel.DropAsset(sDrop, pObject);
    RequestRedraw();
    m_cTreeModel.SetHoverObject(nullptr);
}

void CTreeWindow::OnDragMove(QDragMoveEvent* pEvent)
{
    if (pEvent == nullptr || m_p3dDisplaySystem == nullptr)
        return;
    m_p3dDisplaySystem->m_nPickRequest = C3dDisplaySystem::ePickDropHover;
    EyeMouseState cMouse;
    cMouse.SetPosition(EyeVec2(static_cast<float>(pEvent->pos().x()),
                               static_cast<float>(m_p3dDisplaySystem->m_nHeight - pEvent->pos().y())));
    bool bJump = false;
    m_p3dDisplaySystem->OnMouseMove(&cMouse, 0.0f, 0.0f, bJump, 1.0f);
    // The next frame's pick marks the object under the drag.
    RequestRedraw();
}
