// The asset docks' previews: until their panes exist, each of the mesh, displacement and mask docks
// shows the first asset of its kind of the active model, with the asset's name above it (the material
// pane shows its own current material). The previews hold plain pointers into the model's asset
// lists, so the pointers are looked up again before every paint and let go before a tree window goes.
#include "platform/QtOpenGL.h"

#include "app/MainWindow.h"

#include "assets/Assets.h"
#include "editors/AssetMaterialPane.h"
#include "editors/AssetMeshPane.h"
#include "editors/OpenGLPreview.h"
#include "render/TreeWindow.h"

#include <QDockWidget>
#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace
{
const char* const c_aszAssetKinds[MainWindow::c_nAssetPreviews] = {"Material", "Mesh", "Displacement", "Mask"};
} // namespace

void MainWindow::CreateAssetPreviews()
{
    QDockWidget* apDocks[c_nAssetPreviews] = {m_pMaterialPane != nullptr ? nullptr : m_pMaterialPaneDock,
                                              m_pMeshPane != nullptr ? nullptr : m_pMeshPaneDock,
                                              m_pDisplacementPaneDock, m_pMaskPaneDock};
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
        m_apAssetPreviewLabels[i]->setText(QString("No %1 assets").arg(QString(c_aszAssetKinds[i]).toLower()));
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

void MainWindow::RefreshAssetPanes(CTreeWindow* pTreeWindow)
{
    if (m_pMaterialPane != nullptr)
        m_pMaterialPane->SetModel(pTreeWindow != nullptr ? &pTreeWindow->m_cTreeModel : nullptr);
    if (m_pMeshPane != nullptr)
        m_pMeshPane->SetModel(pTreeWindow != nullptr ? &pTreeWindow->m_cTreeModel : nullptr);
    ShowAssetPreviews(pTreeWindow);
}
