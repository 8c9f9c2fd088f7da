#pragma once
// Usage reports: every installation gets an anonymous identifier (a UUID kept in the settings under
// "id"), and a few moments of use (the start of work, renders, wizards, exports) become records of
// key/value texts. The records are assembled but sent nowhere: the program makes no network
// connection for them.

#include <QObject>
#include <QUuid>

#include <string>
#include <utility>
#include <vector>

class CAnalytics : public QObject
{
    Q_OBJECT

  public:
    using TRecord = std::vector<std::pair<std::string, std::string>>;

    // Reads the identifier from the settings, or makes one and stores it.
    explicit CAnalytics(QObject* pParent);
    ~CAnalytics() override;

    // The one instance, owned by pOwner (the main window): made on first use, and handed to pOwner
    // when another window held it. Null without an owner, so no instance outlives its window.
    static CAnalytics* Instance(QObject* pOwner);

    // The launch record: identifier, system, program name and version, OpenGL vendor and renderer.
    void SendLaunchReport(const std::string& strGlVendor, const std::string& strGlRenderer);
    // An event record: identifier and type, then data and second data when they are not empty.
    void SendAnalyticsEvent(const std::string& strType, const std::string& strData, const std::string& strData2);

    const QUuid& GetId() const { return m_cId; }
    // The record the last report step assembled.
    const TRecord& GetLastRecord() const { return m_vLastRecord; }

  private:
    QUuid m_cId;
    TRecord m_vLastRecord;
};

// Installs the event sender of the shell (ReportAnalyticsEvent of the framework reaches it); the
// instance made at the first report belongs to pOwner (the main window).
void InstallAnalyticsReporter(QObject* pOwner);
// Called by pOwner as it goes: when it installed the sender, reports from now on do nothing and its
// instance is deleted with it.
void RemoveAnalyticsReporter(QObject* pOwner);
