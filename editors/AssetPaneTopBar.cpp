/*
 * Builds the bar an asset pane starts with and carries an asset out of the pane by drag and drop.
 * Build creates the widgets as children of the pane's contents, so Qt deletes them and the
 * struct's pointers are borrowed. For a drag, the payload made by MakeDragData is passed to
 * RunDrag, which hands it on to Qt. Icons and the drag cursor are both looked up under DataFolder.
 */
#include "editors/AssetPaneTopBar.h"

#include "eye/EyeSysApp.h"
#include "model/tree/AssetDrop.h"
#include "widgets/NoWheelComboBox.h"

#include <QByteArray>
#include <QDrag>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QMimeData>
#include <QPixmap>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

QString SAssetPaneTopBar::DataFolder()
{
    // With no application object the folder part is empty and the result is just "/../app_data/".
    return QString::fromStdString(g_pSysApp != nullptr ? g_pSysApp->GetApplicationFolder() : std::string()) +
           "/../app_data/";
}

void SAssetPaneTopBar::Build(QWidget* pContents, QVBoxLayout* pMain, const char* szDragTip,
                             const char* szComboTip, const char* szAddRemoveTip, const char* szAddSpecialTip)
{
    auto* pNameRow = new QHBoxLayout;
    pNameRow->setSpacing(3);
    m_pwNameCombo = new CNoWheelComboBox(pContents);
    m_pwNameCombo->setObjectName("m_pwNameCombo");
    m_pwNameCombo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_pwNameCombo->setMaximumHeight(21);
    m_pwNameCombo->setToolTip(szComboTip);
    // The stretch of 1 gives the combo the row's spare width; the buttons beside it are capped at
    // 25 pixels.
    pNameRow->addWidget(m_pwNameCombo, 1);
    m_pwAddRemove = new QPushButton("+/-", pContents);
    m_pwAddRemove->setObjectName("m_pwAddRemove");
    m_pwAddRemove->setMinimumSize(20, 23);
    m_pwAddRemove->setMaximumSize(25, 23);
    m_pwAddRemove->setFocusPolicy(Qt::TabFocus);
    m_pwAddRemove->setToolTip(szAddRemoveTip);
    pNameRow->addWidget(m_pwAddRemove);
    m_pwAddSpecial = new QPushButton(pContents);
    m_pwAddSpecial->setObjectName("m_pwAddSpecial");
    m_pwAddSpecial->setFixedSize(25, 23);
    m_pwAddSpecial->setToolTip(szAddSpecialTip);
    pNameRow->addWidget(m_pwAddSpecial);
    m_pwCopyPaste = new QToolButton(pContents);
    m_pwCopyPaste->setObjectName("m_pwCopyPaste");
    m_pwCopyPaste->setFixedSize(25, 23);
    m_pwCopyPaste->setPopupMode(QToolButton::InstantPopup);
    m_pwCopyPaste->setToolTip("Copy/Paste menu.");
    m_pwCopyPaste->setIcon(QIcon(DataFolder() + "Asset Bars/copy_paste.png"));
    pNameRow->addWidget(m_pwCopyPaste);

    auto* pTop = new QHBoxLayout;
    pTop->setSpacing(4);
    m_pwDrag = new QPushButton(pContents);
    m_pwDrag->setObjectName("m_pwDrag");
    m_pwDrag->setFixedSize(42, 40);
    m_pwDrag->setCursor(Qt::OpenHandCursor);
    m_pwDrag->setToolTip(szDragTip);
    m_pwDrag->setIcon(QIcon(DataFolder() + "Asset Bars/drag.png"));
    pTop->addWidget(m_pwDrag);
    auto* pNameColumn = new QVBoxLayout;
    pNameColumn->addLayout(pNameRow);
    // The stretch takes up the spare height, so the line sits at the bottom of the column, beside
    // the foot of the 40 pixel drag button.
    pNameColumn->addStretch(1);
    auto* pLine = new QFrame(pContents);
    pLine->setObjectName("line");
    pLine->setFrameShape(QFrame::HLine);
    pLine->setFrameShadow(QFrame::Sunken);
    pNameColumn->addWidget(pLine);
    pTop->addLayout(pNameColumn);
    pMain->addLayout(pTop);
}

QMimeData* SAssetPaneTopBar::MakeDragData(const char* szMime, int nKind, int nRow, int nId)
{
    SAssetDrop sDrop;
    sDrop.m_nKind = nKind;
    sDrop.m_nRow = nRow;
    sDrop.m_nId = nId;
    // QByteArray copies the bytes, so the payload outlives this stack buffer.
    char aBytes[SAssetDrop::c_nSize];
    sDrop.Write(aBytes);
    auto* pData = new QMimeData;
    pData->setData(szMime, QByteArray(aBytes, int(sizeof(aBytes))));
    return pData;
}

void SAssetPaneTopBar::RunDrag(QWidget* pSource, QMimeData* pData)
{
    if (pData == nullptr)
        return;
    // Qt deletes the QDrag itself once the drag is over, and setMimeData gives it the payload;
    // neither may be deleted here.
    auto* pDrag = new QDrag(pSource);
    pDrag->setMimeData(pData);
    pDrag->setDragCursor(QPixmap(DataFolder() + "Cursors/dragdrop_true.png"), Qt::CopyAction);
    // Returns when the drag ends; the drop targets do the work.
    pDrag->exec(Qt::CopyAction);
}
