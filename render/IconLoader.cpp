/*
 * Loads pictures, model thumbnails and meshes for icons on a background thread. RequestIcon queues
 * a path and starts the thread if none is at work; run then takes small batches, loads their
 * entries in parallel, appends them to the results and signals once per batch. One mutex guards
 * the queue, the set of paths being loaded and the working flag, another the results. Images and
 * meshes still in the results are freed by the destructor.
 */
#include "IconLoader.h"

#include "eye/EyeImageBudget.h"
#include "eye/EyeXMLInterface.h"
#include "model/file/ModelFile.h"
#include "model/geometry/MeshInfo.h"

#include <FreeImage.h>

#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>

#include <algorithm>
#include <vector>

namespace
{
constexpr int c_nPictureSize = 512;
constexpr int c_nBatchSize = 5;
} // namespace

CIconLoader::CIconLoader(QObject* pParent) : QThread(pParent) {}

// Emptying the queue makes the thread end after its current batch. Once wait returns nothing else
// appends results, so they are freed without the lock.
CIconLoader::~CIconLoader()
{
    {
        QMutexLocker cLock(&m_mutexRequests);
        m_lRequests.clear();
    }
    wait();
    for (SIconRequest& sResult : m_lResults)
    {
        if (sResult.m_pImage != nullptr)
            FreeImage_Unload(sResult.m_pImage);
        delete sResult.m_pMesh;
    }
    m_lResults.clear();
}

// A path in the batch being loaded is not queued again; it can be requested anew once the next
// batch clears the set.
void CIconLoader::RequestIcon(const QString& strPath)
{
    bool bStart = false;
    {
        QMutexLocker cLock(&m_mutexRequests);
        if (!m_setLoading.contains(strPath))
        {
            SIconRequest sRequest;
            sRequest.m_strPath = strPath;
            m_lRequests.append(sRequest);
            // The thread decides to end under this lock; once it has, it takes no more requests.
            bStart = !m_bWorking;
            m_bWorking = true;
        }
    }
    if (bStart)
    {
        // A thread that has decided to end is finishing: let it, then start it again.
        wait();
        // QThread ignores start while the thread still runs, which would leave the new request
        // lying in the queue; hence the wait before it.
        start(QThread::HighPriority);
    }
}

void CIconLoader::run()
{
    for (;;)
    {
        std::vector<SIconRequest> vBatch;
        {
            QMutexLocker cLock(&m_mutexRequests);
            m_setLoading.clear();
            while (static_cast<int>(vBatch.size()) < c_nBatchSize && !m_lRequests.isEmpty() && !m_bStop)
            {
                vBatch.push_back(m_lRequests.takeFirst());
                m_setLoading.insert(vBatch.back().m_strPath);
            }
            // The flag drops under the same lock that found the queue empty. A request therefore
            // either is seen by this loop or finds the flag down and starts the thread again.
            if (m_bStop || vBatch.empty())
            {
                m_bWorking = false;
                return;
            }
        }
        const int nCount = static_cast<int>(vBatch.size());
#pragma omp parallel for schedule(static)
        // Each pass touches only its own element and the vector keeps its size, so the batch needs
        // no lock.
        for (int i = 0; i < nCount; ++i)
            LoadIcon(vBatch[static_cast<size_t>(i)]);
        {
            QMutexLocker cLock(&m_mutexResults);
            // Failed loads are passed on as well, with neither image nor mesh, so a reader must
            // test both pointers.
            for (const SIconRequest& sResult : vBatch)
                m_lResults.append(sResult);
        }
        // Sent after the lock is released, so that a slot called directly can take the results.
        emit IconLoaded();
    }
}

void CIconLoader::LoadIcon(SIconRequest& sRequest)
{
    const QFileInfo cInfo(sRequest.m_strPath);
    const QString strSuffix = cInfo.suffix().toLower();
    if (strSuffix == "gxh" || strSuffix == "obj" || strSuffix == "fbx" || strSuffix == "xml")
    {
        if (cInfo.size() > c_nMaxMeshFileSize)
            return;
        SMeshData* pMesh = new SMeshData;
        pMesh->m_strFilename = sRequest.m_strPath.toUtf8().toStdString();
        bool bLoaded = false;
        if (strSuffix == "fbx")
        {
            // Only one FBX file loads at a time, while the other formats load side by side.
            QMutexLocker cLock(&m_mutexFbx);
            bLoaded = pMesh->LoadFile();
        }
        else
        {
            bLoaded = pMesh->LoadFile();
        }
        if (bLoaded)
            sRequest.m_pMesh = pMesh;
        else
            delete pMesh;
        return;
    }
    if (strSuffix == "gxm" || strSuffix == "gxl")
    {
        sRequest.m_pImage = LoadModelThumbnail(sRequest.m_strPath);
        return;
    }
    sRequest.m_pImage = LoadPicture(sRequest.m_strPath);
}

// Takes over the source: it is unloaded on failure or when a converted copy replaces it, so
// callers keep only the returned picture. The result has 32 bits per pixel and a longer side of
// 512.
FIBITMAP* CIconLoader::NormalizePicture(FIBITMAP* pSource)
{
    if (pSource == nullptr)
        return nullptr;
    if (FreeImage_GetImageType(pSource) != FIT_BITMAP)
    {
        FreeImage_Unload(pSource);
        return nullptr;
    }
    FIBITMAP* pPicture = pSource;
    const int nWidth = static_cast<int>(FreeImage_GetWidth(pPicture));
    const int nHeight = static_cast<int>(FreeImage_GetHeight(pPicture));
    if (nWidth != c_nPictureSize || nWidth != nHeight)
    {
        // Exact integer scaling, so that 100 x 50 gives 512 x 256 without rounding trouble.
        const int nLonger = std::max(std::max(nWidth, nHeight), 1);
        // The lower bound keeps thin pictures alive: for 2 x 2000 the width would be 2 * 512 /
        // 2000 = 0 and becomes 1.
        const int nNewWidth = std::max(nWidth * c_nPictureSize / nLonger, 1);
        const int nNewHeight = std::max(nHeight * c_nPictureSize / nLonger, 1);
        FIBITMAP* pScaled = FreeImage_Rescale(pPicture, nNewWidth, nNewHeight, FILTER_CATMULLROM);
        FreeImage_Unload(pPicture);
        pPicture = pScaled;
        if (pPicture == nullptr)
            return nullptr;
    }
    if (FreeImage_GetBPP(pPicture) != 32)
    {
        FIBITMAP* pConverted = FreeImage_ConvertTo32Bits(pPicture);
        FreeImage_Unload(pPicture);
        pPicture = pConverted;
        if (pPicture == nullptr)
            return nullptr;
    }
    // FreeImage keeps the bottom row first; the flip puts the top row first.
    FreeImage_FlipVertical(pPicture);
    return pPicture;
}

FIBITMAP* CIconLoader::LoadPicture(const QString& strPath)
{
    // File names on this system are bytes in the locale's encoding (UTF-8): any Unicode name opens.
    // The program's image reader keeps within the pixel budget and asks for formats one thread at a time.
    return NormalizePicture(LoadImageFileWithinBudget(QFile::encodeName(strPath).constData()));
}

// A picture beside the model comes first: oak.gxm looks for Thumb_oak.jpg in its folder. If that
// file exists its result is final, even when it fails to load.
FIBITMAP* CIconLoader::LoadModelThumbnail(const QString& strPath)
{
    const QFileInfo cInfo(strPath);
    const QString strSide = cInfo.absolutePath() + "/Thumb_" + cInfo.completeBaseName() + ".jpg";
    if (QFileInfo::exists(strSide))
        return LoadPicture(QFileInfo(strSide).absoluteFilePath());

    FIBITMAP* pPicture = nullptr;
    EyeMasterXMLInterface xml;
    if (xml.Load(strPath.toUtf8().toStdString()))
    {
        xml.GoToBase();
        std::vector<unsigned char> vJpeg;
        if (ReadStoredThumbnail(xml, vJpeg))
        {
            // The stream reads straight from vJpeg, which must stay unchanged until the stream is
            // closed.
            FIMEMORY* pMemory = FreeImage_OpenMemory(vJpeg.data(), static_cast<DWORD>(vJpeg.size()));
            if (pMemory != nullptr)
            {
                pPicture = NormalizePicture(
                    FreeImage_LoadFromMemory(FIF_JPEG, pMemory, JPEG_ACCURATE | JPEG_EXIFROTATE));
                FreeImage_CloseMemory(pMemory);
            }
        }
    }
    // Without a thumbnail the model file itself is tried as an image, which gives nothing.
    return pPicture != nullptr ? pPicture : LoadPicture(strPath);
}
