#pragma once
// The mask asset record: the asset library keeps the masks, and the nodes test the children they
// place against them (CNode::PassesChildMasks), which is why the record lives beside the nodes.

#include "model/graph/GrovixBaseObject.h"

#include <cstdint>
#include <string>

// A mask asset of the asset library.
struct SAssetMask : SMessageReporterObject
{
    SAssetMask() = default;
    // Copies share the image pointer: the library owns the image once.
    SAssetMask(const SAssetMask&) = default;
    SAssetMask& operator=(const SAssetMask&) = default;
    // A move hands the image over: the source keeps none.
    SAssetMask(SAssetMask&& sOther) noexcept : SAssetMask(static_cast<const SAssetMask&>(sOther))
    {
        sOther.m_pfImage = nullptr;
        sOther.m_nImageWidth = 0;
        sOther.m_nImageHeight = 0;
    }
    // Exchanges the images, so that each stays with exactly one record.
    SAssetMask& operator=(SAssetMask&& sOther) noexcept
    {
        float* pfImage = m_pfImage;
        const int32_t nWidth = m_nImageWidth;
        const int32_t nHeight = m_nImageHeight;
        *this = static_cast<const SAssetMask&>(sOther);
        sOther.m_pfImage = pfImage;
        sOther.m_nImageWidth = nWidth;
        sOther.m_nImageHeight = nHeight;
        return *this;
    }

    std::string m_strName;
    int32_t m_nID = -1;
    bool m_bExclusive = false;
    float m_fFuzziness = 0.0f;
    int32_t m_eType = 0;
    float m_fMinElevation = 0.0f;
    float m_fMaxElevation = 1.0f;
    float m_fMinSlope = 0.0f;
    float m_fMaxSlope = 1.0f;
    float m_fMinU = 0.0f;
    float m_fMaxU = 1.0f;
    float m_fMinV = 0.0f;
    float m_fMaxV = 1.0f;
    std::string m_strFilename;
    int32_t m_nChannel = 0;
    float m_fAbsMinElevation = 0.0f;
    float m_fAbsMaxElevation = 50.0f;
    bool m_bUseRelative = true;
    int32_t m_nLayer = 0;
    // The mask file's chosen channel; owned by the library.
    float* m_pfImage = nullptr;
    int32_t m_nImageWidth = 0;
    int32_t m_nImageHeight = 0;
};
