#pragma once
#include <QDesktopServices>
#include <QObject>
#include <QStringList>
#include <QUrl>

// Takes the addresses the program asks the browser to open, so that no browser starts.
class CUrlCatcher : public QObject
{
    Q_OBJECT

  public:
    CUrlCatcher()
    {
        QDesktopServices::setUrlHandler("https", this, "Catch");
        QDesktopServices::setUrlHandler("http", this, "Catch");
    }
    ~CUrlCatcher() override
    {
        QDesktopServices::unsetUrlHandler("https");
        QDesktopServices::unsetUrlHandler("http");
    }
    QStringList m_astrUrls;

  public slots:
    void Catch(const QUrl& cUrl) { m_astrUrls << cUrl.toString(QUrl::FullyEncoded); }
};
