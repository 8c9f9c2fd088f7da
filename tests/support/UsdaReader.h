#pragma once
// A reader of USD text layers ("#usda 1.0") for the tests, independent of the writer: layer
// metadata, prims (specifier, type, name, metadata, children), attributes (type, variability,
// default value, time samples, connections, metadata) and relationships, with values as a small tree
// of numbers, strings, assets, paths, tuples, lists and dictionaries.

#include <map>
#include <memory>
#include <string>
#include <vector>

struct SUsdaValue
{
    enum EKind
    {
        eNone,
        eNumber,
        eString,
        eWord,
        eAsset,
        ePath,
        eTuple,
        eList,
        eDictionary
    };
    EKind m_eKind = eNone;
    double m_dNumber = 0.0;
    // Strings, words (tokens such as true or None), asset and path texts.
    std::string m_strText;
    std::vector<SUsdaValue> m_vItems;
    std::map<std::string, SUsdaValue> m_mapEntries;

    size_t Size() const { return m_vItems.size(); }
    // The numbers of a list of numbers or a list of tuples, flattened.
    std::vector<double> Numbers() const;
    std::vector<std::string> Texts() const;
};

struct SUsdaAttribute
{
    std::string m_strName;
    std::string m_strType;
    bool m_bUniform = false;
    bool m_bCustom = false;
    bool m_bHasDefault = false;
    SUsdaValue m_sDefault;
    std::map<double, SUsdaValue> m_mapSamples;
    std::vector<std::string> m_vConnections;
    std::map<std::string, SUsdaValue> m_mapMetadata;
};

struct SUsdaRelationship
{
    std::string m_strName;
    std::vector<std::string> m_vTargets;
    std::map<std::string, SUsdaValue> m_mapMetadata;
};

struct SUsdaPrim
{
    std::string m_strSpecifier;
    std::string m_strType;
    std::string m_strName;
    std::string m_strPath;
    std::map<std::string, SUsdaValue> m_mapMetadata;
    std::map<std::string, SUsdaAttribute> m_mapAttributes;
    std::vector<std::string> m_vAttributeOrder;
    std::map<std::string, SUsdaRelationship> m_mapRelationships;
    std::vector<std::unique_ptr<SUsdaPrim>> m_vChildren;

    const SUsdaAttribute* Attribute(const std::string& strName) const;
    // The value of an attribute at a time code: its sample there, else its default; null when neither.
    const SUsdaValue* ValueAt(const std::string& strName, double dTime) const;
    const SUsdaRelationship* Relationship(const std::string& strName) const;
    const SUsdaPrim* Child(const std::string& strName) const;
    std::vector<std::string> ChildNames() const;
};

struct SUsdaLayer
{
    std::map<std::string, SUsdaValue> m_mapMetadata;
    SUsdaPrim m_sRoot;
    // Every prim by absolute path.
    std::map<std::string, const SUsdaPrim*> m_mapPrims;

    const SUsdaPrim* Prim(const std::string& strPath) const;
    // The offset a prim's own points and positions take from the transforms above and on it: the
    // default "xformOp:translate" of the prim and of each ancestor summed, over transformable prims
    // only (a Scope, Material, Shader, GeomSubset or typeless prim moves nothing, whatever it holds).
    std::vector<double> Translation(const std::string& strPath) const;
};

// Parses the text; false with a message naming the line on a syntax error.
bool ParseUsda(const std::string& strText, SUsdaLayer& rLayer, std::string& rstrError);
bool ReadUsdaFile(const std::string& strPath, SUsdaLayer& rLayer, std::string& rstrError);
