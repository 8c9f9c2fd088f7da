/*
 * Sets up process-wide Qt state: the constructor hands the new object to ApplyIdentity, and
 * HandleQtMessage passes what FormatQtMessage returns to standard error. Those two share one
 * convention, that an empty string means nothing is to be written.
 */
#include "app/Application.h"
#include <QFontDatabase>
#include <QStyleFactory>
#include <cstdio>

CApplication::CApplication(int& nArgc, char** ppArgv) : QApplication(nArgc, ppArgv)
{
    ApplyIdentity(*this);
}

CApplication::~CApplication() = default;

void CApplication::ApplyIdentity(QApplication& cApplication)
{
    // QStyleFactory::create returns null for a style it does not know; the platform's style then
    // stays. setStyle takes ownership of the object.
    if (QStyle* pStyle = QStyleFactory::create("Fusion"))
        cApplication.setStyle(pStyle);
    QCoreApplication::setOrganizationName("Orv, Inc.");
    QCoreApplication::setOrganizationDomain("orv.example");
    QCoreApplication::setApplicationName("GrovixVurudiz9");
    QCoreApplication::setApplicationVersion("9.0.0");
    // The settings store keeps the internal name above; windows without a title of their own (message
    // boxes) and the window system show the program's name.
    QGuiApplication::setApplicationDisplayName("Grovix Vurudiz");
}

QFont CApplication::ApplicationFont()
{
    QFont cFont = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    cFont.setPixelSize(11);
    cFont.setHintingPreference(QFont::PreferFullHinting);
    cFont.setWeight(QFont::Normal);
    return cFont;
}

std::string FormatQtMessage(QtMsgType eType, const QMessageLogContext& cContext, const QString& strText)
{
    // Kept messages end with a line break, so their line is never empty and the caller can tell
    // them from dropped ones.
    if (eType != QtCriticalMsg && eType != QtFatalMsg)
        return std::string();
    const char* pCategory = cContext.category != nullptr ? cContext.category : "default";
    std::string strLine = std::string(pCategory) + ": " + strText.toLocal8Bit().toStdString();
    if (cContext.file != nullptr)
    {
        char szWhere[1024];
        // A longer location is cut at 1023 characters plus the terminating null.
        std::snprintf(szWhere, sizeof(szWhere), "in Function:%s() in %s:%d",
                      cContext.function ? cContext.function : "", cContext.file, cContext.line);
        strLine += szWhere;
    }
    strLine += "\n";
    return strLine;
}

void HandleQtMessage(QtMsgType eType, const QMessageLogContext& cContext, const QString& strText)
{
    const std::string strLine = FormatQtMessage(eType, cContext, strText);
    if (strLine.empty())
        return;
    std::fputs(strLine.c_str(), stderr);
    // Qt ends the process once the handler of a fatal message returns, so the text must leave the
    // buffer here.
    std::fflush(stderr);
}
