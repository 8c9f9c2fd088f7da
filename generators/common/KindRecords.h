#pragma once
// A compact row form of a node kind's property records, shared by the kinds that declare their
// schema as a table: one row per record, written into an SPropertyRecord by WriteKindRecord.

#include "model/graph/NodeValue.h"

#include <cstdint>
#include <string>
#include <vector>

class CGenerator;
class CSplineProperty;

// Types: 'B' Boolean, 'I' Integer, 'R' Real. Kinds: 'p' plain, 'c' curve (Value and Variance),
// 'l' list of material rows, 'w' weighted list of geometry ("Cards", "Simple leaf" and the mesh
// assets), material and weight rows, 'm' list of material and mesh rows. Curve presets by name
// (null: no such curve). Seed: seed index, -1 none.
// Options, one letter each: c a change recomputes the node, g rebuilds its geometry, R refresh the
// property bar when the node is selected, H after-compute hook, n no Variance, v no Value, Z
// resolution curve (its editor shows the level-of-detail band), L highlighted profile, S a seed value, M
// material choices, U UV-patch column, X displacement sources, C a change invalidates the child generators'
// placements, K clamp the profile, Q clamp the position, P plain Boolean at node level, x not saved, O a
// generator edit changes only the level of detail (its value reaches the nodes without a compute). The most
// bones one node makes: the maximum of the kinds' "Physics:Bones" rows, also when a damaged value or a curve
// asks for more.
constexpr int32_t c_nMostBonesPerNode = 100000;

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

// Writes the fields every row form of a kind has: the name, the type ('B' Boolean, 'R' Real, any
// other letter Integer), the defaults, the range, the seed and the curves by preset number (0: no
// such curve). The other record fields keep their defaults.
void WriteKindRecordBase(const char* szName, char cType, float fDefault, float fVariance, float fMin,
                         float fMax, int32_t nSeed, int32_t nParentPreset, int32_t nProfilePreset,
                         SPropertyRecord& rRecord);

// Writes one row into its record (all other record fields keep their defaults).
void WriteKindRecord(const SKindRecordRow& rRow, SPropertyRecord& rRecord);

// Writes the rows into a fresh list of nRecordCount records, each at its row's index.
void WriteKindRecords(const SKindRecordRow* pRows, size_t nRows, int32_t nRecordCount,
                      TPropertyRecords& vRecords);

// The schema a node kind builds once and all its nodes share: the records, the seed names, the
// property-bar order (record indices) and the name-to-record map.
struct SKindSchema
{
    TPropertyRecords m_vRecords;
    std::vector<std::string> m_vSeedNames;
    std::vector<int32_t> m_vOrder;
    TPropertyRecordMap m_mapRecords;
};

// The schema of the node kind TNode. Instantiate it in one source file of the kind only (the kind's
// accessors hand it out).
template <class TNode> SKindSchema& KindSchema()
{
    static SKindSchema s_cSchema;
    return s_cSchema;
}

// Ends the program with an internal-error alert when the schema does not hold nRecordCount records
// and an order entry for each: a kind's tables out of step are a build fault, not a user error.
void CheckKindSchema(const SKindSchema& rSchema, int32_t nRecordCount, const char* szKindClass,
                     const std::string& strNodeName);

// The curve property of record nRecord on pGenerator: null without a generator, for an index out of
// range and for a record that is not a curve.
CSplineProperty* KindRecordCurve(const CGenerator* pGenerator, int32_t nRecord);

// Raises the length curve of record nRecord on pGenerator to fLength (sets it when the generator has a
// single node), without variance and with the built-in shape for its parent and profile curves.
void RaiseLengthCurve(const CGenerator* pGenerator, int32_t nRecord, float fLength);
