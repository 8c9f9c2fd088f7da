/*
 * Keeps one analytics object alive under the current main window and fills its last record on
 * request. The framework knows only a plain function, so that function looks up the object through
 * two file-wide guarded pointers: the instance and the window that owns it. Installing the
 * reporter sets the owner before the function is registered, and removal undoes both before
 * deleting the instance.
 */
#include "app/Analytics.h"

#include "app/TextFormat.h"
#include "eye/EyeSysApp.h"

#include <QPointer>
#include <QSettings>

namespace
{
// Both pointers become null by themselves when their object is destroyed, so a parent deleting its
// child leaves nothing dangling here.
QPointer<CAnalytics> g_pAnalytics;
QPointer<QObject> g_pAnalyticsOwner;

void SendToAnalytics(const std::string& strType, const std::string& strData, const std::string& strData2)
{
    // A report that comes when no window is left has nobody to belong to.
    if (CAnalytics* pAnalytics = CAnalytics::Instance(g_pAnalyticsOwner.data()))
        pAnalytics->SendAnalyticsEvent(strType, strData, strData2);
}
} // namespace

CAnalytics::CAnalytics(QObject* pParent) : QObject(pParent)
{
    QSettings cSettings;
    if (cSettings.contains("id"))
        m_cId = QUuid(cSettings.value("id").toString());
    // Null covers a missing key as well as stored text that is no valid UUID; storing the new one
    // at once keeps it the same for later starts.
    if (m_cId.isNull())
    {
        m_cId = QUuid::createUuid();
        cSettings.setValue("id", m_cId.toString(QUuid::WithBraces));
    }
}

CAnalytics::~CAnalytics() = default;

CAnalytics* CAnalytics::Instance(QObject* pOwner)
{
    if (pOwner == nullptr)
        return nullptr;
    if (g_pAnalytics.isNull())
        g_pAnalytics = new CAnalytics(pOwner);
    else if (g_pAnalytics->parent() != pOwner)
        g_pAnalytics->setParent(pOwner);
    return g_pAnalytics.data();
}

void CAnalytics::SendLaunchReport(const std::string& strGlVendor, const std::string& strGlRenderer)
{
    std::string strVersion;
    std::string strProductLine;
    FormatVersionString(strVersion, strProductLine);
    m_vLastRecord = {{"id", m_cId.toString(QUuid::WithBraces).toStdString()},
                     {"os", "Linux"},
                     {"app", "Grovix"},
                     {"version", strVersion},
                     {"gpum", strGlVendor},
                     {"gpu", strGlRenderer}};
}

void CAnalytics::SendAnalyticsEvent(const std::string& strType, const std::string& strData,
                                    const std::string& strData2)
{
    m_vLastRecord = {{"id", m_cId.toString(QUuid::WithBraces).toStdString()}, {"type", strType}};
    if (!strData.empty())
        m_vLastRecord.emplace_back("data", strData);
    if (!strData2.empty())
        m_vLastRecord.emplace_back("data2", strData2);
}

void InstallAnalyticsReporter(QObject* pOwner)
{
    g_pAnalyticsOwner = pOwner;
    SetAnalyticsReporter(&SendToAnalytics);
}

void RemoveAnalyticsReporter(QObject* pOwner)
{
    // With windows A and B installed in that order, A leaving must not switch off B's reports.
    if (g_pAnalyticsOwner != pOwner)
        return;
    SetAnalyticsReporter(nullptr);
    g_pAnalyticsOwner = nullptr;
    // Gone now rather than in the owner's base destructor, where a late report could still reach it.
    if (!g_pAnalytics.isNull() && g_pAnalytics->parent() == pOwner)
        delete g_pAnalytics.data();
}
