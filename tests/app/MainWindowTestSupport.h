#pragma once
#include "app/MainWindow.h"
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>

class QTimer;

// Readable QString values in test failures.
inline void PrintTo(const QString& strText, std::ostream* pStream)
{
    *pStream << '"' << strText.toStdString() << '"';
}

// Builds a main window. The test program's headless application object stays registered, so the
// window's own registration is refused; that report is kept out of the test output.
std::unique_ptr<MainWindow> MakeMainWindow(bool bInteractive);

// One of the main window's named timers ("IdleTimer", "DrawTimer", "PropertyBarTimer").
QTimer* FindTimer(MainWindow& cWindow, const char* pName);

// Answers every modal message box and file dialog that opens while it lives, and records them.
class CModalAnswerer : public QObject
{
  public:
    CModalAnswerer();

    // Message boxes: the button with this text is clicked (the rejecting button when empty).
    QString m_strButton;
    // File dialogs: this file is chosen (the dialog is cancelled when empty).
    QString m_strFile;

    QStringList m_astrBoxes;         // "title|text" of each box
    QStringList m_astrDialogFolders; // the folder each file dialog started in

  private:
    void Poll();
    QTimer m_cTimer;
};

// Tests that build main windows. Every default settings store of this test program lives in a
// temporary folder; each test starts from an empty one.
class MainWindowFixture : public ::testing::Test
{
  protected:
    void SetUp() override;
    void TearDown() override;

  private:
    int m_nThreads = 1;
};
