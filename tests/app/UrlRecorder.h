#pragma once
// Records the addresses the program asks the system to open (installed with
// QDesktopServices::setUrlHandler), so that no browser starts in a test.
#include <QList>
#include <QObject>
#include <QUrl>

class CUrlRecorder : public QObject
{
    Q_OBJECT

  public:
    QList<QUrl> m_vOpened;

  public slots:
    void Open(const QUrl& url) { m_vOpened << url; }
};
