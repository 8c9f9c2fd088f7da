#pragma once
// A generator made from a node template of the test's own, linked below a parent in a model.

#include "model/graph/Generator.h"
#include "model/tree/TreeModel.h"

namespace TestSupport
{
// Gives pTemplate its records, puts it into rModel's templates (the model owns it from then on) and
// answers a new generator of it named szName below pParent.
inline CGenerator* AddTemplateGenerator(CTreeModel& rModel, CNode* pTemplate, CGenerator* pParent,
                                        const char* szName)
{
    pTemplate->BuildPropertyRecords();
    pTemplate->BuildRecordIndexMap();
    rModel.AddNodeTemplate(pTemplate);
    CGenerator* pGenerator = rModel.CreateGenerator(pTemplate);
    pGenerator->SetName(szName);
    rModel.CreateLink(pParent, pGenerator);
    return pGenerator;
}
} // namespace TestSupport
