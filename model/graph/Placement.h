#pragma once
// One child placement on a parent node, as a generation algorithm and the placement driver of a
// generator make it; the node compute walk turns every record into a child node.

#include <cstdint>

class CGenerator;
class CNode;

struct SPlacement
{
    SPlacement();

    // Position along the parent, a fraction 0..1 of its length.
    float m_fAbsolutePercent = 0.0f;
    // Position inside the boundary range (First to Last), 0..1: where per-placement values are read.
    float m_fRelativePercent = 0.0f;
    // Angle around the parent in turns (1.0 a full turn); may lie outside 0..1.
    float m_fAnglePercent = 0.0f;
    // The child's local size scalar.
    float m_fSizeScalar = 1.0f;
    // The generator that made the record.
    CGenerator* m_pGenerator = nullptr;
    // Parent node; only the batched-leaf generator fills it.
    CNode* m_pParentNode = nullptr;
    float m_fSinkAmount = 0.0f;
    // Further index; nothing in the generator graph reads it.
    int32_t m_nReserved = -1;
    // Variant index the batched-leaf generator draws.
    int32_t m_nVariant = -1;
    // Mirroring of the child: 0 not mirrored, 1 mirrored, 2 the child decides from its orientation.
    int32_t m_nFlip = 2;
    // A value the batched-leaf generator computes per placement.
    float m_fBatchValue = 0.0f;
    // Key of an extension placement: -1 the single instance of a one-per-parent kind, -5 the
    // "Bottom" extension, otherwise the index of the parent's extension candidate.
    int32_t m_nExtensionIndex = 0;
    // Tie-break weight of extension placements that share one key: the strictly larger one stays.
    float m_fPriority = 0.5f;
    // Position among the records one GeneratePlacements call appended (set by the driver).
    int32_t m_nIndex = 0;
    // Random 31-bit seed of the child (set by the driver).
    int32_t m_iSeed = 0;
    // Attachment-point index on the parent, -1 for none.
    int32_t m_nAnchor = -1;
    // With m_bOnMesh: the parent mesh triangle and the barycentric weights in it.
    int32_t m_nTriangle = 0;
    float m_fBaryU = 0.0f;
    float m_fBaryV = 0.0f;

    // Culled (pruned, knocked out, clipped, outside the boundaries, or lost the extension contest);
    // the child is still made, and marked rejected.
    uint8_t m_bRejected : 1;
    // An extension placement made by the driver; exempt from the clip test.
    uint8_t m_bExtension : 1;
    // Bits 2 and 3 belong to the batched-leaf generator (bit 3 also rejects the placement there).
    uint8_t m_bBatchFlag2 : 1;
    uint8_t m_bBatchFlag3 : 1;
    // Made by the Parent mode.
    uint8_t m_bFromParent : 1;
    // A click placement on a parent mesh triangle.
    uint8_t m_bOnMesh : 1;
    // One of several extensions on one candidate.
    uint8_t m_bSiblingExtension : 1;
    // No meaning; writers leave it as they found it.
    uint8_t m_bSpareFlag7 : 1;
};

inline SPlacement::SPlacement()
    : m_bRejected(0), m_bExtension(0), m_bBatchFlag2(0), m_bBatchFlag3(0), m_bFromParent(0), m_bOnMesh(0),
      m_bSiblingExtension(0), m_bSpareFlag7(0)
{
}
