#pragma once

class CSkin;
class CTreeModel;

// Samples the model's occlusion volume at every vertex of the skin, as the batches' vertices are
// sampled, into the vertex's ambient occlusion and into its side record, from which later batch
// rebuilds take it. False, with the skin unchanged, when the model holds no volume.
bool SampleSkinAmbientOcclusion(const CTreeModel& rModel, CSkin& rSkin, bool bTwoSided);
