#pragma once
// CIconLoader: the thumbnail loader thread of the directory view. The view queues the paths of the
// model, image and mesh files it shows; the thread takes them in batches of at most five, loads each
// batch in parallel and hands the results back through IconLoaded. Every picture it makes is a
// 32-bit FreeImage bitmap (blue, green, red, alpha bytes) whose first row is the top row and whose
// longer side is 512 pixels. Meshes are only read here; their previews are drawn on the GUI thread.

#include <QList>
#include <QMutex>
#include <QSet>
#include <QString>
#include <QThread>

#include <atomic>

struct FIBITMAP;
struct SMeshData;

// One request and, once loaded, its result.
struct SIconRequest
{
    QString m_strPath;
    FIBITMAP* m_pImage = nullptr;
    SMeshData* m_pMesh = nullptr;
};

class CIconLoader : public QThread
{
    Q_OBJECT

  public:
    // Largest mesh file that gets a preview.
    static constexpr qint64 c_nMaxMeshFileSize = 32 * 1024 * 1024;

    explicit CIconLoader(QObject* pParent = nullptr);
    // Drops the waiting requests, waits for the thread and releases every result never taken.
    ~CIconLoader() override;

    // Queues a request unless the path is in the batch being loaded; starts the thread when needed.
    void RequestIcon(const QString& strPath);
    // Loads one request: a picture for images and model files, the mesh for mesh files.
    void LoadIcon(SIconRequest& sRequest);

    // A picture in the loader's normal form (512 on the longer side, 32 bits, top row first), or null;
    // the source is released in every case.
    static FIBITMAP* NormalizePicture(FIBITMAP* pSource);
    // Reads an image file through FreeImage and normalises it; null when it cannot be read.
    static FIBITMAP* LoadPicture(const QString& strPath);
    // The thumbnail of a model file: its side file "Thumb_<name>.jpg" when present, else the JPEG the
    // model file holds; null without either.
    static FIBITMAP* LoadModelThumbnail(const QString& strPath);

    std::atomic<bool> m_bStop{false};
    QMutex m_mutexRequests; // guards m_lRequests, m_setLoading and m_bWorking
    // A request has started the thread and it has not yet decided to end.
    bool m_bWorking = false;
    QMutex m_mutexResults;  // guards m_lResults
    QMutex m_mutexFbx;      // one FBX file is read at a time
    QList<SIconRequest> m_lRequests;
    QSet<QString> m_setLoading;
    QList<SIconRequest> m_lResults;

  signals:
    void IconLoaded();

  protected:
    void run() override;
};
