#pragma once
// Small steps the samples program builds its models with: a generator of a kind under a parent, and
// values, curves and profiles set by property name. A name or kind that is not there is reported on
// the console and leaves the model as it was.
#include <cstdint>
#include <optional>

class CGenerator;
class CTreeModel;

// A new generator of the registered kind szKind, named szName, linked under pParent; null (with a
// message) when the kind is unknown or there is no parent.
CGenerator* AddSampleGenerator(CTreeModel& rModel, const char* szKind, CGenerator* pParent,
                               const char* szName);
// The model's generator of that name; null (with a message) when there is none.
CGenerator* FindSampleGenerator(CTreeModel& rModel, const char* szName);
// A curve property's value, and its variance when one is given.
void SetSampleCurve(CGenerator* pGenerator, const char* szName, float fValue,
                    std::optional<float> oVariance = std::nullopt);
// An Integer, Boolean or choice property.
void SetSampleInt(CGenerator* pGenerator, const char* szName, int32_t nValue);
// A curve property's value, or an Integer, Boolean or choice property's (the value truncated).
void SetSampleValue(CGenerator* pGenerator, const char* szName, float fValue);
// The profile of a curve property: one of the curve presets.
void SetSampleProfilePreset(CGenerator* pGenerator, const char* szName, int nPreset);
// The profile of a curve property: a straight line from fStart at the base to fEnd at the tip.
void SetSampleProfileLine(CGenerator* pGenerator, const char* szName, float fStart, float fEnd);
