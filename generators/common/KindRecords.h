#pragma once
// A compact row form of a node kind's property records, shared by the kinds that declare their
// schema as a table: one row per record, written into an SPropertyRecord by WriteKindRecord.

#include "model/graph/NodeValue.h"

#include <cstdint>
#include <vector>

// Types: 'B' Boolean, 'I' Integer, 'R' Real. Kinds: 'p' plain, 'c' curve (Value and Variance),
// 'l' list of material rows. Curve presets by name (null: no such curve). Seed: seed index, -1 none.
// Options, one letter each: c a change recomputes the node, g rebuilds its geometry, R refresh the
// property bar when the node is selected, H after-compute hook, n no Variance, v no Value, Z
// level-of-detail curve, L resolution curve, S a seed value, M material choices, U UV-patch column,
// X displacement sources.
struct SKindRecordRow
{
    int16_t m_nIndex;
    const char* m_szName;
    char m_cType;
    char m_cKind;
    float m_fDefault;
    float m_fVariance;
    float m_fMin;
    float m_fMax;
    const char* m_szParentPreset;
    const char* m_szProfilePreset;
    int8_t m_nSeed;
    const char* m_szOptions;
    std::vector<const char*> m_vChoices;
};

// The curve preset number of a preset name; 1 ("Max") for an unknown name.
int32_t KindCurvePreset(const char* szName);

// Writes one row into its record (all other record fields keep their defaults).
void WriteKindRecord(const SKindRecordRow& rRow, SPropertyRecord& rRecord);
