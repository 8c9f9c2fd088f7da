#pragma once
// The fixed list of node kinds the tree model keeps one prototype node (template) of. A template's
// index is its node kind: the Tree generator is made from index 0, and the generation editor adds
// generators by these indices; model files name kinds by their type keys.

constexpr int c_nNodeTemplateCount = 21;

struct SNodeTemplateKind
{
    // The kind's class as written in code; the template is named after it plus " Template".
    const char* m_szClassName;
    // The kind's type key, as it registers with the node factory.
    const char* m_szTypeKey;
};

extern const SNodeTemplateKind g_aNodeTemplateKinds[c_nNodeTemplateCount];
