#pragma once
// The freehand record's persistence helpers and the services through which nodes reach the per-mesh
// vertex-edit records. Those records belong to the interactive editing tools, which sit above the
// model; the tools register their operations here at start-up. Until they do, nodes can hold no
// vertex edits: none are created, and vertex edits found in a document are skipped with a warning.

#include <cstdint>
#include <memory>

class CNode;
class CSkin;
class EyeXMLInterface;
class EyeMasterXMLInterface;
struct SPaintLayer;
struct SVertexEdits;

struct SVertexEditServices
{
    // A new, empty record for a skin and level of detail; the shared pointer owns it.
    std::shared_ptr<SVertexEdits> (*m_pfnCreate)(int32_t nSkin, int32_t nLod) = nullptr;
    // Binds the record to a generated mesh of the node; true when the edits had to be reset.
    bool (*m_pfnBindToMesh)(SVertexEdits& rEdits, CNode* pNode, CSkin* pSkin, int32_t nSkin,
                            int32_t nLod) = nullptr;
    // The record holds edits (only such records are saved).
    bool (*m_pfnHasEdits)(const SVertexEdits& rEdits) = nullptr;
    // The record's own elements at the document cursor.
    void (*m_pfnSave)(SVertexEdits& rEdits, EyeMasterXMLInterface* pXml) = nullptr;
    void (*m_pfnLoad)(SVertexEdits& rEdits, EyeMasterXMLInterface* pXml) = nullptr;
    // Moves, then turns, the vertices of the skin the record was last bound to by the stored edits
    // (nodes call them after each build of the mesh, once the record is bound).
    void (*m_pfnApplyMoves)(SVertexEdits& rEdits) = nullptr;
    void (*m_pfnApplyRotations)(SVertexEdits& rEdits) = nullptr;
};

extern SVertexEditServices g_sVertexEditServices;

// Side of the square paint layers the brush works on.
constexpr int32_t c_nPaintLayerSize = 1024;
// The largest magnitude of a painted value: the brush panel sets values from -100 to 100, and a
// displacement of a hundred radii is already far beyond any relief. Values read from documents and
// values the brush adds up to stop there.
constexpr float c_fMostPaintValue = 100.0f;
// Bytes of one click spot in documents, and of one click in the older three-value form.
constexpr int c_nClickSpotBytes = 28;
constexpr int c_nLegacyClickBytes = 12;

// One paint layer at the cursor: "m_nWidth", "m_nHeight" and, when the layer has data, "m_pData"
// (width x height 32-bit floats).
void SavePaintLayer(EyeXMLInterface* pXml, const SPaintLayer& rLayer);
// Reads "m_nWidth" and "m_nHeight" (defaults: the layer's own) and, when both are above 0, the data.
// Data that does not fit the size (missing, short or beyond what a document can hold) is reported
// through the owner's name and dropped: the layer is then left empty (0 x 0). False in that case.
// Finite values beyond c_fMostPaintValue are clamped to it.
bool LoadPaintLayer(EyeXMLInterface* pXml, SPaintLayer& rLayer, const char* szOwnerName = "");
// Every float of the blob is a finite number.
bool AllFinite(const float* pf, size_t nCount);
// False, with a damaged-record message naming szName, when a float of the blob is not finite.
bool CheckFiniteBlob(const float* pf, size_t nCount, const char* szName);
