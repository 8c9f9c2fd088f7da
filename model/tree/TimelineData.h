#pragma once
// Records of the model's timeline settings and of the model settings stored beside them in the model's
// own document record: the named season positions and the atlas adjustments of the game export.

#include <string>
#include <vector>

// A named position on the season axis (0 spring ... 1 winter).
struct SSeasonLabel
{
    std::string m_strName;
    float m_fPosition = 0.0f;
};

// The season labels of a new model: "Spring" 0, "Summer" 0.333, "Autumn" 0.666, "Winter" 1.
std::vector<SSeasonLabel> DefaultSeasonLabels();

// The placement correction of one texture in the game export's atlas, keyed by the texture's name.
struct SAtlasAdjustment
{
    float m_fX = 0.0f;
    float m_fY = 0.0f;
    float m_fScaleX = 1.0f;
    float m_fScaleY = 1.0f;
    float m_fRotation = 0.0f;
    // Set once the export applied it; never stored.
    bool m_bApplied = false;
};
