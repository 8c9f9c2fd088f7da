#pragma once
#include "eye/EyeMath.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class CGpuBatch;
class CSkin;

// An allocator whose resize leaves new elements uninitialised: a batch's vertex bytes are always
// written right after they are added, so zero-filling them first would only double the traffic.
template <typename T> struct SUninitializedAllocator : std::allocator<T>
{
    using value_type = T;
    template <typename U> struct rebind
    {
        using other = SUninitializedAllocator<U>;
    };
    SUninitializedAllocator() noexcept = default;
    template <typename U> SUninitializedAllocator(const SUninitializedAllocator<U>&) noexcept {}
    template <typename U> void construct(U* p) noexcept { ::new (static_cast<void*>(p)) U; }
    template <typename U, typename... TArgs> void construct(U* p, TArgs&&... args)
    {
        ::new (static_cast<void*>(p)) U(std::forward<TArgs>(args)...);
    }
};

// A skin whose place in a merged batch has been reserved (indices and vertex bytes added, its
// batch range recorded) but whose data has not been written yet. Copies of different skins touch
// disjoint ranges, so a list of them can be written by a team of threads.
struct SPendingSkinCopy
{
    CGpuBatch* m_pBatch = nullptr;
    CSkin* m_pSkin = nullptr;
    uint32_t m_uiIndexStart = 0; // first index of the skin in the batch's index list
    uint32_t m_uiVertexBase = 0; // first vertex of the skin in the batch's vertex stream
    uint32_t m_uiPickIndex = 0;
    bool m_bQuads = false;
    bool m_bAltCoords = false;
    // Written with streaming stores, past the caches (a list too large for them sets it).
    bool m_bStream = false;
};

// An index list drawn over a batch's vertices (selection, highlight and current-node lists of the
// generators), with its own element buffer.
struct SBatchHighlightList
{
    std::vector<uint32_t> m_vIndices;
    unsigned int m_uiBuffer = 0; // GL element buffer name, 0 until first upload
    int32_t m_nBoneCount = 0;
    int32_t m_nProxyCount = 0;
};

// The OpenGL buffers node geometry is drawn from: either a view of one skin, drawn straight from
// the skin's own arrays, or a merged batch into which the vertices and indices of many skins are
// appended. The vertex stream is the 164-byte SSkinVertex with its twelve attributes; indices are
// 32-bit.
//
// Buffer objects are used only while the application allows buffered rendering
// (EyeSysApp::CanUseBufferedRendering); after an OpenGL failure the application draws from client
// memory, so every drawing operation works in both modes. Everything that touches OpenGL runs on
// the GUI thread with the context current; appending, clearing and the counts touch no OpenGL.
class CGpuBatch
{
  public:
    static constexpr unsigned int k_eTriangles = 0x0004; // GL_TRIANGLES
    static constexpr unsigned int k_eQuads = 0x0007;     // GL_QUADS
    static constexpr unsigned int k_uiVertexBytes = 164; // sizeof(SSkinVertex)

    // Reserves room for the given numbers of indices and vertices.
    CGpuBatch(uint32_t uiIndexReserve, uint32_t uiVertexReserve);
    // Deletes the buffer objects that exist (the context must be current).
    ~CGpuBatch();
    CGpuBatch(const CGpuBatch&) = delete;
    CGpuBatch& operator=(const CGpuBatch&) = delete;

    // Makes the batch a view of the skin (its quads when it has any, else its triangles).
    void SetSkin(CSkin* pSkin, bool bAltCoords);
    // Appends the skin's vertices (with the pick index) and its quad or triangle indices, offset to
    // the batch's vertex count, and records in the skin where it sits in the batch. The mode of the
    // whole batch follows the skin appended last.
    void AppendSkin(CSkin* pSkin, uint32_t uiPickIndex, bool bAltCoords);
    // The first half of AppendSkin: grows the index list and vertex stream by the skin's counts,
    // records the skin's batch ranges, counts it and grows the bounds, but writes neither its
    // indices nor its vertices; CopyReservedSkin does that. Until then the reserved slots hold
    // undefined values.
    SPendingSkinCopy ReserveSkin(CSkin* pSkin, uint32_t uiPickIndex, bool bAltCoords);
    // The second half: writes the reserved indices (offset to the batch) and vertices of one skin.
    static void CopyReservedSkin(const SPendingSkinCopy& sCopy);
    // Writes every reserved skin of the list, split over the OpenMP team when the list is large
    // enough to pay for one, and past the caches when it is larger than they are. The result is the
    // same as writing them one after the other in list order (a skin listed twice is written
    // serially, in order).
    static void CopyReservedSkins(const std::vector<SPendingSkinCopy>& vCopies);
    // Empties indices and vertices (capacity kept), bounds and counters; mode, line flag and buffer
    // objects stay.
    void Clear();
    bool IsEmpty() const;
    // Appends indices uiFirst to uiLast - 1 to vDestination; nothing when uiLast exceeds the index
    // count or uiFirst is not below uiLast.
    void CopyIndexRange(std::vector<uint32_t>& vDestination, uint32_t uiFirst, uint32_t uiLast) const;

    void UploadIfEnabled();
    // Creates and fills the index and vertex buffer objects.
    void Upload();
    // Re-sends only the vertices to the existing array buffer.
    void UploadVertices();

    // Drawing: each returns true. Callers that bind themselves use BindVertexAttributes,
    // BindIndexBuffer, Draw, UnbindIndexBuffer, EndDraw in that order.
    bool BindVertexAttributes();
    bool BindIndexBuffer();
    bool Draw();
    bool DrawWireframe();
    // Draws uiCount indices of a merged batch from one of its highlight lists (the list's element
    // buffer, or its indices when drawing from client memory); nothing for a single-skin batch.
    bool DrawRange(unsigned int uiElementBuffer, uint32_t uiCount);
    void UnbindIndexBuffer();
    void EndDraw();

    uint32_t GetIndexCount() const;
    uint32_t GetVertexCount() const;
    int32_t GetVisiblePrimitiveCount() const;

    // Empties the OpenGL error queue (at most 64 reads) so that the check after an upload sees only
    // the upload's own error.
    static void ClearPendingErrors();
    // Reads the OpenGL error after a buffer upload of uiBytes bytes and reports a failure through
    // EyeSysApp::ReportRenderingFailure. Answers the error read (0 when none).
    static unsigned int CheckUploadError(size_t uiBytes);
    // The report of one upload error: the video-memory message for GL_OUT_OF_MEMORY, the error's
    // text for any other error; nothing for no error.
    static void ReportUploadError(unsigned int eError, size_t uiBytes);

    int32_t m_nKind;
    CSkin* m_pSkin;
    // Both grow uninitialised: a reserved skin's indices and vertices are written right after.
    std::vector<uint32_t, SUninitializedAllocator<uint32_t>> m_aIndices;
    std::vector<unsigned char, SUninitializedAllocator<unsigned char>> m_aVertices;
    bool m_bEdgesValid;
    std::vector<uint32_t> m_aEdgeIndices;
    unsigned int m_uiIndexBuffer;
    unsigned int m_uiVertexBuffer;
    unsigned int m_uiEdgeBuffer;
    EyeBounds m_cBounds;
    int32_t m_nStatistic0;
    int32_t m_nStatistic1;
    int32_t m_nPrimitiveCount;
    int32_t m_nSkinCount;
    int32_t m_nHiddenPrimitives;
    unsigned int m_eMode;
    bool m_bDrawAsLines;
    uint32_t m_uiUploadedIndexCount;
    // Owner data: the index of the batch in the last pick pass, the material record that gave it
    // its material, and the selection (0), highlight (1) and current-node (2) lists.
    int32_t m_nPickIndex;
    int32_t m_nMaterialRecord;
    SBatchHighlightList m_aHighlightLists[3];

  private:
    // Buffer objects are drawn from only when the application allows it and they were uploaded.
    bool UsesBuffers() const;
    bool HasIndices() const;
    const unsigned char* GetVertexData() const;
    void BuildEdgeList();
    void FinishDraw(bool bBuffered);
};
