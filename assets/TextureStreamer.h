#pragma once
// CTextureStreamer: loads material textures on a background thread. A request names a colour image
// and an opacity image; the worker decodes both, combines them into one BGRA image scaled to a power
// of two within the size limit, appends its reduced levels and measures the opacity. Until a request
// is finished the requester shows a 16 x 16 placeholder coloured by the texture kind. Finished
// requests wait in a list until the owner takes them and uploads them on the GUI thread.

#include <QMutex>
#include <QThread>

#include <cstdint>
#include <list>
#include <string>

// One texture job. The requester fills the inputs; the streamer the outputs. Copies share the pixel
// buffer: whoever takes a finished request owns it and frees it with delete[].
struct STextureRequest
{
    int32_t m_nOwnerId = 0;
    // The sampler unit the texture feeds: 1 normal map, 5 height map, others alike.
    int32_t m_nKind = 0;
    int32_t m_nSizeLimit = 0;
    int32_t m_nFirstMap = -1;
    std::string m_strFirstPath;
    float m_fFirstWidth = 0.0f;
    float m_fFirstHeight = 0.0f;
    bool m_bFirstFailed = false;
    int32_t m_nSecondMap = -1;
    std::string m_strSecondPath;
    // Channel of the second image that becomes the opacity: 1 red, 2 green, 3 blue, 4 alpha, else
    // luminance.
    int32_t m_nAlphaChannel = 1;
    float m_fSecondWidth = 0.0f;
    float m_fSecondHeight = 0.0f;
    float m_fMinimumOpacity = 0.0f;
    float m_fMaximumOpacity = 0.0f;
    float m_fMeanOpacity = 0.0f;
    bool m_bSecondFailed = false;
    float m_fWidth = 0.0f;
    float m_fHeight = 0.0f;
    // Blue, green, red, alpha per texel, bottom row first, the reduced levels after the full image.
    uint8_t* m_pPixels = nullptr;
    // How many bytes m_pPixels holds: the upload reads no level beyond them.
    size_t m_uiPixelBytes = 0;
    bool m_bLoaded = false;

    // How many of the two paths are set.
    int32_t CountPaths() const;
};

class CTextureStreamer : public QThread
{
    Q_OBJECT

  public:
    CTextureStreamer();
    // Stops the worker (see Stop) and frees the pixels of finished requests nobody took.
    ~CTextureStreamer() override;
    CTextureStreamer(const CTextureStreamer&) = delete;
    CTextureStreamer& operator=(const CTextureStreamer&) = delete;

    // Loads at once in this thread when bImmediate, else queues the request for the worker. A request
    // without a buffer gets the placeholder of its kind (a request without any path finishes with it).
    void RequestTexture(STextureRequest& rRequest, bool bImmediate);
    // Moves the oldest finished request into rOut; false when none is waiting.
    bool TakeLoadedTexture(STextureRequest& rOut);
    // Whether the worker runs; the fraction of the queue done so far into pfProgress when given.
    bool GetProgress(float* pfProgress);
    // Decodes and combines the request's images in the calling thread.
    static void LoadTexture(STextureRequest& rRequest);
    // Drops every queued request and waits for the worker to end. The owner calls it before the GL
    // context and the window go away, so no texture arrives for a context that is gone; new requests
    // are refused afterwards.
    void Stop();
    // Requests waiting in the queue.
    int32_t GetQueuedCount();

  signals:
    void TextureLoaded();

  public slots:
    void TextureDone();

  protected:
    void run() override;

  private:
    QMutex m_cQueueMutex;
    QMutex m_cFinishedMutex;
    std::list<STextureRequest> m_lQueue;
    std::list<STextureRequest> m_lFinished;
    // Under the queue mutex: the worker has not yet seen the queue empty. Set by the requester that
    // starts it, cleared by the worker in the same critical section that finds the queue empty, so a
    // request is never left queued without a worker.
    bool m_bWorkerActive = false;
    // Under the queue mutex: Stop was called.
    bool m_bStopped = false;
};
