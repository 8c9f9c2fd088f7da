#pragma once
#include <QApplication>
#include <string>

// The application object. It fixes the identity under which every default QSettings of the program
// stores its values, and the widget style. It has no members of its own.
class CApplication : public QApplication
{
    Q_OBJECT

  public:
    // nArgc is 0 and ppArgv null when main creates it, so Qt never interprets the command line.
    CApplication(int& nArgc, char** ppArgv);
    ~CApplication() override;

    // Style "Fusion", organisation, domain, application name and version; used by the constructor.
    static void ApplyIdentity(QApplication& cApplication);
    // The system's general font at pixel size 11, full hinting, normal weight.
    static QFont ApplicationFont();
};

// Installed with qInstallMessageHandler: critical and fatal Qt messages go to standard error,
// everything else is dropped.
void HandleQtMessage(QtMsgType eType, const QMessageLogContext& cContext, const QString& strText);

// The line HandleQtMessage writes for a message, "\n" included; empty for a message it drops.
std::string FormatQtMessage(QtMsgType eType, const QMessageLogContext& cContext, const QString& strText);
