// What the generation properties every generator has mean: the mode, the classic placement, the
// settings all modes share and the random seeds. The property bar shows these texts with each row's
// range.

#include "model/graph/GenerationHelp.h"

#include "eye/EyeProperty.h"
#include "model/graph/Generator.h"
#include "model/graph/NodeValue.h"

#include <iterator>
#include <string>

namespace
{
// Puts help texts on a generator's properties by looking each one up under its full name. Two
// constant tables pair names with texts, and AddGenerationHelp and AddSeedHelp each walk one of
// them on the generator they are given. AddSeedHelp then goes through the generator's own seed
// list and builds a text for each entry from its label. Both have to run after the properties are
// created, because a name that is not found is passed over without a sign.
const SPropertyHelp c_aGenerationHelp[] = {
    {"Generation:Mode", "How the generator places its children on each parent."},
    {"Generation:Anchors", "Which of the parent's anchor points the children grow from."},
    {"Generation:Style",
     "Absolute: Frequency is the number of children on each parent. Relative: it is a density, the "
     "number per 40 units of the parent's length."},
    {"Generation:Frequency",
     "How many children each parent gets (or their density, in the Relative style); its curve spreads "
     "them along the parent."},
    {"Generation:Orientation:Balanced",
     "On: the children are spread evenly around the parent. Off: each child gets a random angle."},
    {"Generation:Orientation:Alignment",
     "Turns the children's angles toward the world's up side; Centered align also centres them."},
    {"Generation:Orientation:Offset", "How far each child's angle around the parent may stray at random."},
    {"Generation:Orientation:Sweep",
     "The part of a full turn around the parent the children are spread over (1: all the way round)."},
    {"Generation:Orientation:Roll", "An angle around the parent added to every child, in turns."},
    {"Generation:Steps:Enabled", "Places the children in groups at steps along the parent, like whorls."},
    {"Generation:Steps:Number", "How many steps each parent gets; its curve spreads them along the parent."},
    {"Generation:Steps:Spread",
     "How far the children of one step spread along the parent around its middle."},
    {"Generation:Steps:Roll", "An angle around the parent added per step, turning each step from the last."},
    {"Generation:Steps:Per step frequency",
     "On: every step gets Frequency children. Off: Frequency children in all are shared out over the steps."},
    {"Generation:First", "Where along the parent the children begin, from its base (0) to its tip (1)."},
    {"Generation:Last", "Where along the parent the children end, from its base (0) to its tip (1)."},
    {"Generation:Size scalar", "Scales the size of every child (1: as its own settings make it)."},
    {"Generation:Sink", "Sinks each child into its parent."},
};

// These names are lookup keys, so a seed row that is renamed elsewhere loses its text until its
// entry here is renamed too.
const SPropertyHelp c_aSeedHelp[] = {
    {"Random Seeds:Generation",
     "The seed of the random placement of the children on their parents (where they sit, their angles, "
     "sizes and sinks): another number places them anew, the same number places them alike again."},
    {"Random Seeds:Forces",
     "The seed of the random share of the forces each node of the generator takes: another number draws "
     "the shares anew. Shown while forces act on the generator."},
    {"Random Seeds:Randomize all",
     "Draws new numbers for every seed of the generator at once, in one undo step."},
};
} // namespace

// Looks up every table row on this generator; a row whose property is absent is skipped and the
// rest still get their texts.
void CGenerator::AddGenerationHelp()
{
    for (const SPropertyHelp& rHelp : c_aGenerationHelp)
        if (EyeProperty* pProperty = FindProperty(rHelp.m_szName))
            pProperty->SetHelp(rHelp.m_szHelp);
}

// Handles the fixed seed rows by name first, then the listed seeds through their pointers, which
// need no lookup.
void AddSeedHelp(CGenerator& rGenerator)
{
    for (const SPropertyHelp& rHelp : c_aSeedHelp)
        if (EyeProperty* pProperty = rGenerator.FindProperty(rHelp.m_szName))
            pProperty->SetHelp(rHelp.m_szHelp);
    // The kind's own seeds, named by the part of the kind each one varies.
    for (const SSeedProperty& rSeed : rGenerator.GetSeedProperties())
    {
        // An entry may carry no property; it is passed over before its label is read.
        if (rSeed.m_pProperty == nullptr)
            continue;
        // A string of its own, so cutting the prefix below leaves the property's label as it was.
        std::string strPart = rSeed.m_pProperty->GetLabel();
        // The last colon counts, so nested groups drop out too: "A:B:Shape" has it at index 3, the
        // first 4 characters go and "Shape" remains. A label without a colon is used whole.
        const size_t nColon = strPart.rfind(':');
        if (nColon != std::string::npos)
            strPart.erase(0, nColon + 1);
        // The joined text is a temporary that ends with this statement, unlike the table texts,
        // which are literals that last as long as the program.
        rSeed.m_pProperty->SetHelp("The seed of the random values of the kind's " + strPart +
                                   " settings (their variances and random draws): another number draws them "
                                   "anew, the same number gives the same model again.");
    }
}
