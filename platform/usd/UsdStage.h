#pragma once
// A small USD stage of our own, written as a USD text layer ("#usda 1.0", valid for ".usd" and
// ".usda" files): prims in a tree (specifier, schema type, metadata), typed attributes with a default
// value and time samples, connections, relationships, primvars with interpolation, and layer metadata
// (up axis, metres per unit, time codes, custom layer data). Values are held as text in the layer's
// own notation; CUsdText builds that text from numbers and arrays.

#include <map>
#include <memory>
#include <string>
#include <vector>

class CUsdPrim;

// Value text in the notation of USD text layers. Numbers are written in the "C" notation with enough
// digits to read back the same float or double, whatever the locale.
namespace CUsdText
{
std::string Number(double d);
std::string Int(long long n);
std::string Bool(bool b);
// A quoted string with quotes, backslashes and control characters escaped.
std::string Quoted(const std::string& s);
// "@path@" (an "@" inside the path uses the triple form).
std::string Asset(const std::string& s);
// "</a/b>"
std::string Path(const std::string& s);
// "(a, b, c)" of numbers.
std::string Tuple(const double* pValues, int nCount);
std::string Tuple(const float* pValues, int nCount);
// "[...]" of nCount tuples of nWidth floats each (nWidth 1: plain numbers).
std::string FloatArray(const float* pValues, size_t nCount, int nWidth);
std::string IntArray(const std::vector<int>& v);
std::string StringArray(const std::vector<std::string>& v);
std::string PathArray(const std::vector<std::string>& v);
// A 4x4 matrix "( (r0), (r1), (r2), (r3) )" from sixteen values in row order.
std::string Matrix4(const double* pRows);
std::string Matrix4Array(const std::vector<double>& vRows);
} // namespace CUsdText

// Time code of a value without time (the attribute's default).
constexpr double c_dUsdDefaultTime = -1.0e300;

class CUsdAttribute
{
  public:
    CUsdAttribute(const std::string& strName, const std::string& strType, bool bUniform);

    const std::string& GetName() const { return m_strName; }
    // Sets the value at a time code; c_dUsdDefaultTime sets the default. The text is the value in the
    // layer's notation (CUsdText).
    void Set(const std::string& strValue, double dTime = c_dUsdDefaultTime);
    // Connects the attribute to another attribute ("/prim.outputs:rgb"); the targets replace earlier ones.
    void ConnectTo(const std::string& strTarget);
    // Attribute metadata such as interpolation (value text).
    void SetMetadata(const std::string& strKey, const std::string& strValue);

    void Write(std::string& rOut, const std::string& strIndent) const;

  private:
    std::string m_strName;
    std::string m_strType;
    bool m_bUniform = false;
    bool m_bHasDefault = false;
    std::string m_strDefault;
    std::map<double, std::string> m_mapSamples;
    std::vector<std::string> m_vConnections;
    std::vector<std::pair<std::string, std::string>> m_vMetadata;
};

class CUsdRelationship
{
  public:
    explicit CUsdRelationship(const std::string& strName) : m_strName(strName) {}
    const std::string& GetName() const { return m_strName; }
    // Replaces the targets (prim paths).
    void SetTargets(const std::vector<std::string>& vTargets) { m_vTargets = vTargets; }
    void SetMetadata(const std::string& strKey, const std::string& strValue);
    void Write(std::string& rOut, const std::string& strIndent) const;

  private:
    std::string m_strName;
    std::vector<std::string> m_vTargets;
    std::vector<std::pair<std::string, std::string>> m_vMetadata;
};

class CUsdPrim
{
  public:
    CUsdPrim(CUsdPrim* pParent, const std::string& strName);
    ~CUsdPrim();
    CUsdPrim(const CUsdPrim&) = delete;
    CUsdPrim& operator=(const CUsdPrim&) = delete;

    const std::string& GetName() const { return m_strName; }
    // The absolute path ("/" for the pseudo-root).
    std::string GetPath() const;
    void SetTypeName(const std::string& strType) { m_strType = strType; }
    // "def" (default), "over" or "class".
    void SetSpecifier(const std::string& strSpecifier) { m_strSpecifier = strSpecifier; }
    // Prim metadata (value text): "instanceable", "hidden", "kind" ...; a key set again is replaced.
    void SetMetadata(const std::string& strKey, const std::string& strValue);
    // Adds an applied API schema ("MaterialBindingAPI") once.
    void ApplyApiSchema(const std::string& strSchema);

    // The attribute of the name, created with the type when missing (an existing one keeps its type).
    CUsdAttribute& CreateAttribute(const std::string& strName, const std::string& strType,
                                   bool bUniform = false);
    CUsdAttribute* FindAttribute(const std::string& strName);
    CUsdRelationship& CreateRelationship(const std::string& strName);
    CUsdRelationship* FindRelationship(const std::string& strName);
    // A primvar "primvars:NAME" of the type with its interpolation ("constant", "uniform", "vertex",
    // "varying", "faceVarying"); its indices are the attribute "primvars:NAME:indices" (int[]).
    CUsdAttribute& CreatePrimvar(const std::string& strName, const std::string& strType,
                                 const std::string& strInterpolation);
    CUsdAttribute& PrimvarIndices(const std::string& strName);

    CUsdPrim* FindChild(const std::string& strName) const;
    CUsdPrim& GetOrCreateChild(const std::string& strName);
    const std::vector<std::unique_ptr<CUsdPrim>>& GetChildren() const { return m_vChildren; }

    void Write(std::string& rOut, const std::string& strIndent) const;

  private:
    CUsdPrim* m_pParent = nullptr;
    std::string m_strName;
    std::string m_strSpecifier = "def";
    std::string m_strType;
    std::vector<std::pair<std::string, std::string>> m_vMetadata;
    std::vector<std::string> m_vApiSchemas;
    // Properties in the order they were created: attribute or relationship.
    std::vector<std::unique_ptr<CUsdAttribute>> m_vAttributes;
    std::vector<std::unique_ptr<CUsdRelationship>> m_vRelationships;
    std::vector<std::pair<bool, size_t>> m_vPropertyOrder;
    std::vector<std::unique_ptr<CUsdPrim>> m_vChildren;
};

class CUsdStage
{
  public:
    // A new stage that Save writes to the path; null when the file cannot be written there. A file
    // already at the path stays as it is until Save; a missing one is created empty.
    static std::unique_ptr<CUsdStage> CreateNew(const std::string& strPath);
    // A stage in memory (Save needs a path then).
    CUsdStage();
    ~CUsdStage();

    // A valid prim name: letters, digits and "_", not starting with a digit, not empty.
    static bool IsValidPrimName(const std::string& strName);
    // True for an absolute path of valid prim names ("/a/b").
    static bool IsValidPrimPath(const std::string& strPath);

    // The prim at the absolute path, defined with the type (empty: typeless) and "def"; missing
    // ancestors are defined typeless. A prim that exists takes the type when one is given. Null for an
    // invalid path.
    CUsdPrim* DefinePrim(const std::string& strPath, const std::string& strType = std::string());

    // Layer metadata: value text under the key ("upAxis", "metersPerUnit", "timeCodesPerSecond",
    // "startTimeCode", "endTimeCode", "defaultPrim" ...).
    void SetMetadata(const std::string& strKey, const std::string& strValue);
    // A string entry of the layer's "customLayerData" dictionary.
    void SetCustomLayerString(const std::string& strKey, const std::string& strValue);

    // The whole layer as text.
    std::string ToText() const;
    // Writes the layer to its file; false when that fails.
    bool Save();
    const std::string& GetPath() const { return m_strPath; }
    // Gives up the stage's file: the empty file CreateNew made is removed, an earlier file stays.
    void Discard();

  private:
    std::string m_strPath;
    bool m_bCreatedFile = false;
    bool m_bSaved = false;
    CUsdPrim m_cRoot;
    std::vector<std::pair<std::string, std::string>> m_vMetadata;
    std::vector<std::pair<std::string, std::string>> m_vCustomData;
};
