#pragma once
#include <functional>
#include "app/MainWindow.h"
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>

class QTimer;
class CDisplayInputShield;

// Readable QString values in test failures.
inline void PrintTo(const QString& strText, std::ostream* pStream)
{
    *pStream << '"' << strText.toStdString() << '"';
}

// Builds a main window. The test program's headless application object stays registered, so the
// window's own registration is refused; that report is kept out of the test output.
// bStartUp: a window as a start without a model file on the command line makes it.
std::unique_ptr<MainWindow> MakeMainWindow(bool bInteractive, bool bStartUp = false);

// Makes an application object the registered one while it lives (documents, nodes and models reach
// the application through g_pSysApp, which in this test program is the headless application).
class CSysAppScope
{
  public:
    explicit CSysAppScope(EyeSysApp* pApp) : m_pPrevious(g_pSysApp) { g_pSysApp = pApp; }
    ~CSysAppScope() { g_pSysApp = m_pPrevious; }
    CSysAppScope(const CSysAppScope&) = delete;
    CSysAppScope& operator=(const CSysAppScope&) = delete;

  private:
    EyeSysApp* m_pPrevious;
};

// A copy of the sample model szSample (a file name in the "samples" folder) in strFolder, with the
// samples' "textures" folder linked beside it, so that whatever the window writes beside its model
// (the autosave copy "~name.gxb") stays out of the source tree. Empty when the copy failed.
QString CopySampleInto(const QString& strFolder, const char* szSample);

// The position of the first generation message that has a title and is a warning, or -1.
int FirstGenerationWarning();

// One of the main window's named timers ("IdleTimer", "DrawTimer", "PropertyBarTimer").
QTimer* FindTimer(MainWindow& cWindow, const char* pName);

// Answers every modal message box and file dialog that opens while it lives, and records them.
class CModalAnswerer : public QObject
{
  public:
    CModalAnswerer();

    // Message boxes: the first entry of m_astrButtons answers the next box and is removed; once the list
    // is empty, the button with the text m_strButton is clicked (the rejecting button when empty).
    QStringList m_astrButtons;
    QString m_strButton;
    // File dialogs: this file is chosen (the dialog is cancelled when empty).
    QString m_strFile;
    // Text input dialogs: this text is entered and accepted (the dialog is cancelled when empty).
    QString m_strInput;

    QStringList m_astrBoxes;         // "title|text" of each box, "title|label|text shown" of each input
    QStringList m_astrDialogFolders; // the folder each file dialog started in
    // "title|filters|selected filter|proposed file name" of each file dialog
    QStringList m_astrFileDialogs;
    // Export option dialogs, the tree import options, the legacy upgrade dialog and the world-building form: "object name|title" of each; m_pfnOptions may set
    // controls before the dialog is accepted (cancelled with m_bCancelOptions).
    QStringList m_astrOptionDialogs;
    std::function<void(QDialog*)> m_pfnOptions;
    bool m_bCancelOptions = false;

  private:
    void Poll();
    QTimer m_cTimer;
};

// Tests that build main windows. Every default settings store of this test program lives in a
// temporary folder; each test starts from an empty one. The windows take only the input the test
// sends: the pointer, crossing and focus-out events of the shared display (other programs warp the
// pointer over our windows and take the focus) are kept from the process while the test runs.
class MainWindowFixture : public ::testing::Test
{
  protected:
    MainWindowFixture();
    ~MainWindowFixture() override;
    void SetUp() override;
    void TearDown() override;

  private:
    int m_nThreads = 1;
    std::unique_ptr<CDisplayInputShield> m_pInputShield;
};
