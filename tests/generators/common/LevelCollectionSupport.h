/*
 * Drives one node through a table of flag combinations, writing the flags of the node and its
 * generator afresh for each row, then compares whether CollectSkins left the list empty with what
 * the row expects.
 */
#pragma once
// The hide and isolate states under which a node of a generator kind hands its level skins to a
// collection, checked on one computed node with geometry at level 0.

#include "model/graph/Generator.h"
#include "model/graph/Node.h"

#include <gtest/gtest.h>

#include <vector>

namespace LevelCollectionTest
{
inline void ExpectCollectedOnlyWhenShown(CNode& rNode)
{
    struct SCase
    {
        const char* szName;
        bool bHidden, bIsolated, bGeneratorHidden, bGeneratorIsolated, bIncludeIsolated;
        bool bCollected;
    };
    // Hiding wins over the request for isolated skins, while isolation yields to it: with
    // bIncludeIsolated true, the hidden row still expects nothing but the isolated row expects
    // skins.
    const SCase aCases[] = {
        {"shown", false, false, false, false, false, true},
        {"hidden", true, false, false, false, false, false},
        {"hidden, isolated ones asked for", true, false, false, false, true, false},
        {"isolated", false, true, false, false, false, false},
        {"isolated, isolated ones asked for", false, true, false, false, true, true},
        {"generator hidden", false, false, true, false, false, false},
        {"generator isolated", false, false, false, true, false, false},
        {"generator isolated, isolated ones asked for", false, false, false, true, true, true},
    };
    ASSERT_NE(rNode.m_pGenerator, nullptr);
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.szName);
        rNode.SetHidden(c.bHidden);
        rNode.SetIsolateHidden(c.bIsolated);
        rNode.m_pGenerator->SetHidden(c.bGeneratorHidden);
        rNode.m_pGenerator->SetIsolateHidden(c.bGeneratorIsolated);
        // A new list per row, so skins from an earlier row cannot make this one look collected.
        std::vector<CSkin*> vSkins;
        rNode.CollectSkins(0, vSkins, c.bIncludeIsolated);
        EXPECT_EQ(!vSkins.empty(), c.bCollected);
    }
    // Leaves all four flags false, whatever they were on entry; the loop's EXPECT doesn't return
    // early, so a mismatch still reaches this reset.
    rNode.SetHidden(false);
    rNode.SetIsolateHidden(false);
    rNode.m_pGenerator->SetHidden(false);
    rNode.m_pGenerator->SetIsolateHidden(false);
}
} // namespace LevelCollectionTest
