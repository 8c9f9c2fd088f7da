#pragma once
// The two records a node owns for hand work: the hand-drawn stroke with its start, and the freehand
// data (bends, paint layers, vertex edits, click spots).

#include "eye/EyeMath.h"

#include <cstdint>
#include <memory>
#include <vector>

struct SVertexEdits;

// A hand-drawn stroke and the curve fitted to it. Present only while the node is hand drawn.
struct SHandDrawnData
{
    // The stroke in model space, as drawn against the start below.
    std::vector<EyeVec3> m_vHandDrawnPoints;
    EyeVec3 m_vecStartPos;
    EyeMatrix3 m_matStart;
    EyeMatrix3 m_matStartInverse;
    float m_fStartSizeScalar = 1.0f;
    float m_fControlPointScalar = 1.0f;
    // Control points of the fitted curve in the start frame, one offset and one style per point.
    std::vector<EyeVec3> m_vTransformedControlPoints;
    std::vector<EyeVec3> m_vControlPointOffsets;
    std::vector<int32_t> m_vControlPointStyles;
    // Control points marked for deletion (one mark per control point when in use).
    std::vector<bool> m_vDeletionMarks;

    // Not stored.
    uint16_t m_bReanchorPending = 0;
    bool m_bRefitEnabled = false;
    // A new reference for the drawing's start, announced by the node's parent: the anchor point, the
    // value given with it, and the direction the drawn start's first axis should face. The flag stays
    // set until the node has used the reference (its roll and, for a branch, the discarded bends); the
    // spine writes the signed turn it found (degrees) and marks the drawing computed.
    EyeVec3 m_vecPendingStartPos;
    float m_fPendingScale = 0.0f;
    EyeVec3 m_vReferenceDirection{1.0f, 0.0f, 0.0f};
    bool m_bCorrectStartAngle = false;
    float m_fStartAngle = 0.0f;
    bool m_bComputed = false;
    // A one-shot request: the node kind clears it when it next builds the skin of its first level.
    bool m_bOneShot = false;
};

struct SBend
{
    float m_fPivot = -1.0f;
    float m_fGrab = -1.0f;
    EyeMatrix3 m_matStartWhenApplied;
    EyeMatrix3 m_matInverseWhenApplied;
    EyeVec3 m_vecStartPos;
    EyeVec3 m_vecGrabAtBend;
    EyeVec3 m_vecBendPos;
    float m_fCurvature = 0.0f;
    EyeMatrix3 m_matPivotWhenApplied;
    EyeMatrix3 m_matPivotInverseWhenApplied;
    EyeVec3 m_vecPivotPosWhenApplied;
    float m_fTwist = 0.0f;
    bool m_bTwist = false;
    bool m_bShift = false;
};

// A painted map: m_nWidth columns along U, m_nHeight rows along V; column x, row y is element
// x * m_nHeight + y.
struct SPaintLayer
{
    int32_t m_nWidth = 0;
    int32_t m_nHeight = 0;
    std::vector<float> m_vData;
};

// A spot placed by clicking on the parent: 28 bytes in files.
struct SClickSpot
{
    float m_fPercent = 0.0f; // along the parent
    float m_fAngle = 0.0f;   // turns around the parent
    int32_t m_nGroup = 0;
    int32_t m_nTriangle = 0;
    float m_fBaryU = 0.0f;
    float m_fBaryV = 0.0f;
    bool m_bOnMesh = false;
};

struct SFreeHandData
{
    SFreeHandData();
    ~SFreeHandData();
    SFreeHandData(const SFreeHandData&) = delete;
    SFreeHandData& operator=(const SFreeHandData&) = delete;

    enum EPaintLayer
    {
        ePaintDisplacement,
        ePaintVertices,
        ePaintRed,
        ePaintGreen,
        ePaintBlue,
        ePaintLayerCount
    };

    std::vector<SBend> m_vBends;
    // 1-based position of the bend being edited, 0 = none.
    int32_t m_nCurrentBendIndex = 0;
    SPaintLayer m_aPaintLayers[ePaintLayerCount];
    // Vertex-edit records, rows per skin and columns per level of detail; entries may be empty. The
    // record type belongs to the editing tools; a shared pointer lets this record hold it as an
    // incomplete type.
    std::vector<std::vector<std::shared_ptr<SVertexEdits>>> m_vVertexEdits;
    std::vector<SClickSpot> m_vClickSpots;
};
