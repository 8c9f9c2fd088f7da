// The asset docks' previews: until their panes exist, each of the mesh, displacement and mask docks
// shows the first asset of its kind of the active model, with the asset's name above it (the material
// pane shows its own current material). The previews hold plain pointers into the model's asset
// lists, so the pointers are looked up again before every paint and let go before a tree window goes.
#include "platform/QtOpenGL.h"

#include "app/MainWindow.h"

#include "assets/Assets.h"
#include "editors/AssetDisplacementPane.h"
#include "editors/AssetMaskPane.h"
#include "editors/AssetMaterialPane.h"
#include "editors/AssetMaterialSetPane.h"
#include "editors/AssetMeshPane.h"
#include "editors/OpenGLPreview.h"
#include "render/TreeWindow.h"

#include <QComboBox>
#include <QDockWidget>
#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace
{
const char* const c_aszAssetKinds[MainWindow::c_nAssetPreviews] = {"Material", "Mesh", "Displacement",
                                                                   "Mask"};
} // namespace

void MainWindow::CreateAssetPreviews()
{
    QDockWidget* apDocks[c_nAssetPreviews] = {m_pMaterialPane != nullptr ? nullptr : m_pMaterialPaneDock,
                                              m_pMeshPane != nullptr ? nullptr : m_pMeshPaneDock,
                                              m_pDisplacementPane != nullptr ? nullptr
                                                                             : m_pDisplacementPaneDock,
                                              m_pMaskPane != nullptr ? nullptr : m_pMaskPaneDock};
    for (int i = 0; i < c_nAssetPreviews; ++i)
    {
        if (apDocks[i] == nullptr || apDocks[i]->widget() == nullptr)
            continue;
        QWidget* pContents = apDocks[i]->widget();
        auto* pLayout = new QVBoxLayout(pContents);
        pLayout->setContentsMargins(4, 4, 4, 4);
        m_apAssetPreviewLabels[i] = new QLabel(pContents);
        m_apAssetPreviewLabels[i]->setObjectName(QString("AssetPreviewLabel%1").arg(c_aszAssetKinds[i]));
        // The text is there from the start: a label that changes at the first paint would lay the
        // docks out again and undo a tab the user has just dragged before it is rearranged.
        m_apAssetPreviewLabels[i]->setText(
            QString("No %1 assets").arg(QString(c_aszAssetKinds[i]).toLower()));
        pLayout->addWidget(m_apAssetPreviewLabels[i]);
        pLayout->addStretch(1);
    }
}

void MainWindow::ShowAssetPreviews(CTreeWindow* pTreeWindow)
{
    CAssets* pAssets = pTreeWindow != nullptr ? pTreeWindow->m_cTreeModel.GetAssets() : nullptr;
    for (int i = 0; i < c_nAssetPreviews; ++i)
    {
        // The GL previews are made with the first model: a GL widget that appears in a window lays
        // its docks out again, which must not happen while the user rearranges them.
        QLabel* pLabel = m_apAssetPreviewLabels[i];
        if (m_apAssetPreviews[i] == nullptr && pAssets != nullptr && pLabel != nullptr)
        {
            QWidget* pContents = pLabel->parentWidget();
            auto* pLayout = qobject_cast<QVBoxLayout*>(pContents->layout());
            m_apAssetPreviews[i] = new COpenGLPreview(pContents);
            m_apAssetPreviews[i]->setObjectName(QString("AssetPreview%1").arg(c_aszAssetKinds[i]));
            m_apAssetPreviews[i]->setMinimumSize(200, 200);
            if (pLayout != nullptr)
            {
                pLayout->insertWidget(1, m_apAssetPreviews[i], 1);
                pLayout->setStretch(2, 0);
            }
        }
        COpenGLPreview* pPreview = m_apAssetPreviews[i];
        if (pPreview == nullptr)
            continue;
        void* pRecord = nullptr;
        std::string strName;
        if (pAssets != nullptr)
        {
            const auto First = [&](auto& vRecords)
            {
                if (!vRecords.empty())
                {
                    pRecord = &vRecords.front();
                    strName = vRecords.front().m_strName;
                }
            };
            switch (i)
            {
            case 0:
                First(pAssets->GetMaterials());
                break;
            case 1:
                First(pAssets->GetMeshes());
                break;
            case 2:
                First(pAssets->GetDisplacements());
                break;
            default:
                First(pAssets->GetMasks());
                break;
            }
        }
        const QString strLabel =
            pRecord != nullptr ? QString("%1: %2").arg(c_aszAssetKinds[i], QString::fromStdString(strName))
                               : QString("No %1 assets").arg(QString(c_aszAssetKinds[i]).toLower());
        if (m_apAssetPreviewLabels[i] != nullptr && m_apAssetPreviewLabels[i]->text() != strLabel)
            m_apAssetPreviewLabels[i]->setText(strLabel);
        if (pRecord == m_apAssetPreviewShown[i])
            continue;
        m_apAssetPreviewShown[i] = pRecord;
        switch (i)
        {
        case 0:
            pPreview->SetMap(static_cast<CAssets::SMaterial*>(pRecord), 0, true);
            pPreview->EnableAutoFit();
            break;
        case 1:
            pPreview->SetMesh(static_cast<CAssets::SMesh*>(pRecord), false);
            break;
        case 2:
            pPreview->SetDisplacement(static_cast<CAssets::SRoughness*>(pRecord));
            break;
        default:
            pPreview->SetMask(static_cast<CAssets::SMask*>(pRecord));
            break;
        }
    }
}

bool MainWindow::FilterAssetPreviewEvent(QObject* pWatched, QEvent* pEvent)
{
    if (pEvent->type() != QEvent::Paint && pEvent->type() != QEvent::UpdateRequest)
        return false;
    for (COpenGLPreview* pPreview : m_apAssetPreviews)
        if (pPreview != nullptr && pPreview == pWatched)
        {
            ShowAssetPreviews(m_bClosing ? nullptr : GetActiveTreeWindow());
            break;
        }
    return false;
}

void MainWindow::RefreshMeshPreview()
{
    if (m_apAssetPreviews[1] != nullptr)
        m_apAssetPreviews[1]->Refresh();
}

void MainWindow::RequestMaterialPaneRefresh()
{
    if (m_pMaterialPane != nullptr && !m_bBatchMode)
        m_pMaterialPane->RepaintPreviews();
    if (m_apAssetPreviews[0] != nullptr)
        m_apAssetPreviews[0]->update();
}

void MainWindow::RefreshAssetPanes()
{
    RefreshAssetPanes(GetCurrentTreeWindow(true));
}

void MainWindow::RefreshAssetPanes(CTreeWindow* pTreeWindow)
{
    CTreeModel* pModel = pTreeWindow != nullptr ? &pTreeWindow->m_cTreeModel : nullptr;
    if (m_pMaterialPane != nullptr)
        m_pMaterialPane->SetModel(pModel);
    if (m_pMaterialSetPane != nullptr)
        m_pMaterialSetPane->SetModel(pModel);
    for (CAssetImagePane* pPane :
         {static_cast<CAssetImagePane*>(m_pMaskPane), static_cast<CAssetImagePane*>(m_pDisplacementPane)})
        if (pPane != nullptr)
            pPane->SetModel(pModel);
    if (m_pMeshPane != nullptr)
        m_pMeshPane->SetModel(pModel);
    ShowAssetPreviews(pTreeWindow);
}

void MainWindow::RefreshMaterialSetPane()
{
    if (m_bBatchMode || m_pMaterialSetPane == nullptr)
        return;
    CTreeWindow* pTreeWindow = GetCurrentTreeWindow(true);
    m_pMaterialSetPane->SetModel(pTreeWindow != nullptr ? &pTreeWindow->m_cTreeModel : nullptr);
}

void MainWindow::SelectAsset(int nKind, int nValue, bool bByIndex)
{
    CTreeWindow* pTreeWindow = GetCurrentTreeWindow(true);
    CAssets* pAssets = pTreeWindow != nullptr ? pTreeWindow->m_cTreeModel.GetAssets() : nullptr;
    if (m_bBatchMode || pAssets == nullptr)
        return;
    QDockWidget* pDock = nullptr;
    int nIndex = -1;
    switch (nKind)
    {
    case 1:
        nIndex = bByIndex ? nValue : pAssets->GetMaterialIndex(nValue);
        if (nIndex < 0 || nIndex >= int(pAssets->GetMaterials().size()))
            return;
        pDock =
            pAssets->GetMaterials()[size_t(nIndex)].m_bIsGroup ? m_pMaterialSetPaneDock : m_pMaterialPaneDock;
        break;
    case 2:
        pDock = m_pMeshPaneDock;
        nIndex = bByIndex ? nValue : pAssets->GetMeshIndex(nValue);
        break;
    case 3:
        pDock = m_pDisplacementPaneDock;
        nIndex = bByIndex ? nValue : pAssets->GetDisplacementIndex(nValue);
        break;
    case 4:
        pDock = m_pMaskPaneDock;
        nIndex = bByIndex ? nValue : pAssets->GetMaskIndex(nValue);
        break;
    default:
        return;
    }
    if (pDock == nullptr)
        return;
    auto* pCombo = pDock->findChild<QComboBox*>("m_pwNameCombo");
    if (pCombo != nullptr && nIndex >= 0)
    {
        // A material pane's entries carry the position in the material list; the other panes list
        // every asset of their kind in order.
        if (nKind == 1)
        {
            for (int i = 0; i < pCombo->count(); ++i)
                if (pCombo->itemData(i).isValid() && pCombo->itemData(i).toInt() == nIndex)
                {
                    pCombo->setCurrentIndex(i);
                    break;
                }
        }
        else if (nIndex < pCombo->count())
            pCombo->setCurrentIndex(nIndex);
    }
    if (pDock->isHidden())
        pDock->setFloating(false);
    pDock->show();
    pDock->raise();
}

void MainWindow::EditCutout(int nMaterialID)
{
    // The press of the button that asked must not stay with the window while the modal editor runs.
    SendLeftButtonRelease(this);
    if (m_pMeshPane != nullptr)
        m_pMeshPane->EditCutout(nMaterialID);
}
