#pragma once
// Small steps the samples program builds its models with: a generator of a kind under a parent, values,
// curves and profiles set by property name, and the mesh assets the models carry. A name or kind that is
// not there is reported on the console and leaves the model as it was.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

class CGenerator;
class CTreeModel;
struct SMeshData;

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

// A mesh asset named szName with the id, embedded in the model, of three levels of detail filled by
// fnFillLevel (given each level and its number, 0 the finest), and made the cut-out mesh of the material;
// false when the material is not there or the finest level came out empty.
bool AddSampleCutoutMesh(CTreeModel& rModel, int32_t nMeshId, int32_t nMaterialId, const char* szName,
                         const std::function<void(SMeshData&, size_t)>& fnFillLevel);
// The triangles of a grid of (nColumns + 1) x (nRows + 1) vertices laid out row after row, two a cell,
// counter-clockwise seen from where the rows run up and the columns across to the right (from outside of a
// ring that runs round counter-clockwise).
void AddSampleGridTriangles(SMeshData& rLevel, int nColumns, int nRows);
