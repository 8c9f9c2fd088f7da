#include "DriveScanner.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

CDriveScanner::CDriveScanner(QObject* pParent) : QThread(pParent) {}

QStringList CDriveScanner::NameFilters(const QString& strFilter)
{
    QSet<QString> setPatterns;
    static const QRegularExpression c_cBlanks("\\s+");
    for (QString strEntry : strFilter.split(";;", Qt::SkipEmptyParts))
    {
        const int nOpen = strEntry.indexOf('(');
        if (nOpen >= 0)
        {
            const int nClose = strEntry.indexOf(')', nOpen + 1);
            strEntry = nClose < 0 ? QString() : strEntry.mid(nOpen + 1, nClose - nOpen - 1);
        }
        for (const QString& strPattern : strEntry.split(c_cBlanks, Qt::SkipEmptyParts))
            setPatterns.insert(strPattern);
    }
    setPatterns.remove("*.*");
    QStringList aPatterns(setPatterns.begin(), setPatterns.end());
    aPatterns.sort();
    return aPatterns;
}

bool CDriveScanner::LessThan(const QString& strA, const QString& strB, int nSortOrder)
{
    const QFileInfo cA(strA);
    const QFileInfo cB(strB);
    const bool bDirA = cA.isDir();
    const bool bDirB = cB.isDir();
    if (bDirA != bDirB)
        return bDirA;
    const int nNames = QString::compare(cA.baseName(), cB.baseName(), Qt::CaseInsensitive);
    switch (nSortOrder)
    {
    case 1:
        return nNames > 0;
    case 2:
    case 3:
        if (cA.size() != cB.size())
            return nSortOrder == 2 ? cA.size() > cB.size() : cA.size() < cB.size();
        return nNames < 0;
    case 4:
    case 5:
    {
        const QDateTime cTimeA = cA.lastModified();
        const QDateTime cTimeB = cB.lastModified();
        if (cTimeA != cTimeB)
            return nSortOrder == 4 ? cTimeA > cTimeB : cTimeA < cTimeB;
        return nNames < 0;
    }
    default:
        return nNames < 0;
    }
}

void CDriveScanner::AppendFiles(QStringList& aBatch)
{
    if (aBatch.isEmpty())
        return;
    {
        QMutexLocker cLock(&m_mutexFiles);
        m_aFiles.append(aBatch);
        aBatch.clear();
        const int nOrder = m_nSortOrder;
        std::sort(m_aFiles.begin(), m_aFiles.end(),
                  [nOrder](const QString& a, const QString& b) { return LessThan(a, b, nOrder); });
    }
    emit FilesReady();
}

void CDriveScanner::run()
{
    QStringList aBatch;
    if (m_strPath.isEmpty())
    {
        for (const QFileInfo& cDrive : QDir::drives())
            aBatch << cDrive.absoluteFilePath();
        AppendFiles(aBatch);
        return;
    }

    const QStringList aNameFilters = NameFilters(m_strFilter);
    QElapsedTimer cTimer;
    cTimer.start();
    QStringList aQueue{m_strPath};
    while (!m_bStop && !aQueue.isEmpty())
    {
        const QString strFolder = aQueue.takeFirst();
        // AllDirs: folders are listed whatever the name filters say.
        const QStringList aNames = QDir(strFolder).entryList(aNameFilters,
                                                             QDir::AllDirs | QDir::Files | QDir::Drives |
                                                                 QDir::NoSymLinks | QDir::NoDotAndDotDot,
                                                             QDir::Unsorted);
        for (const QString& strName : aNames)
        {
            if (m_bStop)
                break;
            const QString strEntry = strFolder + "/" + strName;
            const QFileInfo cInfo(strEntry);
            if (cInfo.isHidden())
                continue;
            if (m_bRecursive && cInfo.isDir())
                aQueue << strEntry;
            else if (!cInfo.completeBaseName().startsWith("Thumb_", Qt::CaseInsensitive) &&
                     (m_strUserFilter.isEmpty() || strEntry.contains(m_strUserFilter, Qt::CaseInsensitive)))
                aBatch << strEntry;
            if (cTimer.elapsed() > 200)
            {
                AppendFiles(aBatch);
                cTimer.restart();
            }
        }
    }
    AppendFiles(aBatch);
}
