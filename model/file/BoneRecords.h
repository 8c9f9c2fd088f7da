#pragma once
// The skeleton of a computed tree: bones that follow its trunk and branches, kept by the model in one
// list (the root bone first) and, per bone, in the list of its child bones. Node records store bones as
// "Bone" elements inside a "Bones" element that counts them.

#include "eye/EyeMath.h"

#include <cstdint>
#include <vector>

class EyeXMLInterface;

struct SBone
{
    // The root bone is 0; the others take ids from a counter that restarts at 1 for every rebuild.
    int32_t m_nId = 0;
    int32_t m_nParentId = 0;
    EyeVec3 m_vStart;
    EyeVec3 m_vEnd;
    float m_fRadius = 0.0f;
    // The bone's own mass, and with the masses of every bone below it (computed).
    float m_fMass = 0.0f;
    float m_fMassWithChildren = 0.0f;
    // Bones between it and the root bone (computed; 0 for the root).
    int32_t m_nDepth = 0;
    // Bones below it at every depth (computed).
    int32_t m_nNumChildren = 0;
    bool m_bBreakable = true;
    // Spine parameter where the bone ends; nodes compare vertices' bone parameters with it. Not stored.
    float m_fEndParameter = 0.0f;
    // Child bones (not owned).
    std::vector<SBone*> m_aChildren;

    // Sets the depth and gives each child the depth + 1, recursively.
    void SetDepth(int32_t nDepth);
    // Own mass plus the masses of all bones below; stored in m_fMassWithChildren and returned.
    float ComputeMassWithChildren();
    // Stores the number of bones below in m_nNumChildren and returns it + 1 (the bone itself).
    int32_t CountDescendants();
    // Appends the "Bone" element at the cursor; the cursor stays where it was.
    void WriteXml(EyeXMLInterface& xml) const;
    // Reads a "Bone" element at the cursor; false, with the damage reported to the running read, when a
    // value is damaged (the bone is then left unchanged).
    bool ReadXml(EyeXMLInterface& xml);
};

// The id the next new bone takes: every skeleton rebuild restarts it at 1, and a node that makes a bone
// takes its value and increments it.
extern int32_t g_nNextBoneId;
// The number of the skeleton rebuild under way, counted up by every rebuild: bones a node worked out
// ahead of the walk are taken only by the walk of the same rebuild (0 is never a rebuild's number).
extern uint32_t g_uiSkeletonPass;

// The three passes after the bones were collected, from the root bone: masses, descendant counts,
// depths.
void FinishBoneTree(SBone& rRoot);

// A "Bones" element with the attribute "Count" and one "Bone" per bone, at the cursor.
void WriteBonesXml(EyeXMLInterface& xml, const std::vector<SBone>& vBones);
// Reads a "Bones" element at the cursor into vBones (child lists are not rebuilt). False, with vBones
// left unchanged, when the element is missing, a bone is damaged or "Count" does not match the bones.
bool ReadBonesXml(EyeXMLInterface& xml, std::vector<SBone>& vBones);
