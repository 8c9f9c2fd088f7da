#pragma once
// CDriveScanner: lists one folder (or every drive) on a worker thread for the thumbnail directory
// view. It applies the dialog's file filter, the user's filter text and the rule that hides thumbnail
// side files, descends breadth-first into sub-folders when asked to, keeps what it found in one sorted
// list and reports growth every 200 ms and at the end through FilesReady.

#include <QMutex>
#include <QStringList>
#include <QThread>

#include <atomic>

class CDriveScanner : public QThread
{
    Q_OBJECT

  public:
    explicit CDriveScanner(QObject* pParent = nullptr);

    // Adds a batch to m_aFiles (the batch is emptied), sorts the whole list and emits FilesReady. An
    // empty batch changes nothing and emits nothing.
    void AppendFiles(QStringList& aBatch);

    // The QDir name filters of a file-dialog filter ("Title (*.a *.b);;..."): the patterns of every
    // entry together, without "*.*". An empty list filters nothing.
    static QStringList NameFilters(const QString& strFilter);
    // Whether path a comes before path b in sort choice nSortOrder (0-5): folders first, then by base
    // name, size or modification time, ties by base name.
    static bool LessThan(const QString& strA, const QString& strB, int nSortOrder);

    // Parameters; written by the owner only while the thread is not running.
    QString m_strPath; // empty: the list of drives
    QString m_strFilter;
    QString m_strUserFilter;
    bool m_bRecursive = false;
    int m_nSortOrder = 0;
    std::atomic<bool> m_bStop{false};
    // Guards m_aFiles; readers copy the list while holding it.
    QMutex m_mutexFiles;
    QStringList m_aFiles;

  signals:
    void FilesReady();

  protected:
    void run() override;
};
