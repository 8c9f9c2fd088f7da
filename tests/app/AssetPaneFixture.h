#pragma once
// The fixture of the asset-pane tests: a shown main window with a copy of the Broadleaf sample in a
// temporary folder, the pane of the type under its object name in front, and the helpers that read
// the pane and the active tree's undo steps.
#include "MainWindowTestSupport.h"
#include "assets/Assets.h"
#include "render/TreeWindow.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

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

    const char* m_szObjectName;
    QTemporaryDir m_cDir;
    QString m_strModel;
    std::unique_ptr<MainWindow> m_pWindow;
    std::unique_ptr<CSysAppScope> m_pApp;
    TPane* m_pPane = nullptr;
};
