#pragma once
// The fixture of the asset-pane tests: a shown main window with a copy of the Broadleaf sample in a
// temporary folder, the pane of the type under its object name in front, and the helpers that read
// the pane and the active tree's undo steps.
#include "MainWindowTestSupport.h"
#include "assets/AssetAddRemoveDialog.h"
#include "assets/Assets.h"
#include "render/TreeWindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

template <class TPane> class CAssetPaneFixture : public MainWindowFixture
{
  protected:
    explicit CAssetPaneFixture(const char* szObjectName) : m_szObjectName(szObjectName) {}

    void SetUp() override
    {
        MainWindowFixture::SetUp();
        ASSERT_TRUE(m_cDir.isValid());
        m_strModel = CopySampleInto(m_cDir.path(), "Broadleaf.gxm");
        ASSERT_FALSE(m_strModel.isEmpty());
        m_pWindow = MakeMainWindow(true);
        m_pApp = std::make_unique<CSysAppScope>(m_pWindow.get());
        m_pWindow->resize(1200, 900);
        m_pWindow->show();
        m_pPane = m_pWindow->findChild<TPane*>(m_szObjectName);
        ASSERT_NE(m_pPane, nullptr);
        m_pPane->show();
        m_pPane->raise();
    }

    void TearDown() override
    {
        m_pApp.reset();
        m_pWindow.reset();
        MainWindowFixture::TearDown();
    }

    CTreeWindow* Tree() { return m_pWindow->GetCurrentTreeWindow(true); }
    CAssets& Assets() { return *Tree()->m_cTreeModel.GetAssets(); }
    template <class T> T* Child(const char* szName)
    {
        T* pChild = m_pPane->template findChild<T*>(szName);
        EXPECT_NE(pChild, nullptr) << szName;
        return pChild;
    }
    QComboBox* NameCombo() { return Child<QComboBox>("m_pwNameCombo"); }
    // The names the name combo lists.
    QStringList Listed()
    {
        QStringList astr;
        for (int i = 0; i < NameCombo()->count(); ++i)
            astr << NameCombo()->itemText(i);
        return astr;
    }
    // Ends the open undo step as the window's idle pass does.
    void EndStep() { Tree()->FlushPendingUndo(); }
    // The state the newest undo step leads to: a new step changes it, its undo gives the old one back.
    uint64_t UndoState() { return Tree()->GetUndoState(); }
    void Type(QLineEdit* pEdit, const QString& strText)
    {
        pEdit->setFocus();
        pEdit->selectAll();
        QTest::keyClicks(pEdit, strText);
        QTest::keyClick(pEdit, Qt::Key_Return);
    }

    // Clicks the pane's add/remove button and works the dialog (titled strTitle) once it is up; the work
    // answers it.
    void WithAddRemoveDialog(const QString& strTitle,
                             const std::function<void(CAssetAddRemoveDialog&)>& fnWork)
    {
        bool bSeen = false;
        std::function<void()> fnPoll;
        fnPoll = [&]
        {
            auto* pDialog = qobject_cast<CAssetAddRemoveDialog*>(QApplication::activeModalWidget());
            if (pDialog == nullptr || !pDialog->isVisible())
            {
                QTimer::singleShot(10, fnPoll);
                return;
            }
            bSeen = true;
            EXPECT_EQ(pDialog->windowTitle(), strTitle);
            fnWork(*pDialog);
        };
        QTimer::singleShot(0, fnPoll);
        QTest::mouseClick(Child<QPushButton>("m_pwAddRemove"), Qt::LeftButton);
        EXPECT_TRUE(bSeen);
        EndStep();
    }
    static QListWidget* DialogList(CAssetAddRemoveDialog& rDialog)
    {
        return rDialog.findChild<QListWidget*>("m_pwList");
    }
    static void DialogClick(CAssetAddRemoveDialog& rDialog, const char* szButton)
    {
        auto* pButton = rDialog.findChild<QAbstractButton*>(szButton);
        ASSERT_NE(pButton, nullptr) << szButton;
        ASSERT_TRUE(pButton->isEnabled()) << szButton;
        QTest::mouseClick(pButton, Qt::LeftButton);
    }
    static void DialogSelect(CAssetAddRemoveDialog& rDialog, const std::vector<int>& vRows)
    {
        DialogList(rDialog)->clearSelection();
        for (int nRow : vRows)
            DialogList(rDialog)->item(nRow)->setSelected(true);
    }

    const char* m_szObjectName;
    QTemporaryDir m_cDir;
    QString m_strModel;
    std::unique_ptr<MainWindow> m_pWindow;
    std::unique_ptr<CSysAppScope> m_pApp;
    TPane* m_pPane = nullptr;
};
