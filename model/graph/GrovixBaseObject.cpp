/*
 * Gives the base object neutral answers: no randomize button, no message lists and a wind recovery
 * that does nothing.
 */
#include "model/graph/GrovixBaseObject.h"

SMessageReporterObject::~SMessageReporterObject() = default;

CGrovixBaseObject::~CGrovixBaseObject() = default;

bool CGrovixBaseObject::HasRandomizeButton(EyeProperty* /*pProperty*/)
{
    return false;
}

// Leaves vTabs exactly as received, without clearing it.
void CGrovixBaseObject::GetPropertyTabs(std::vector<SPropertyTab>& /*vTabs*/,
                                        const std::vector<EyeProperty*>* /*pContext*/)
{
}

SThreadMessageLists* CGrovixBaseObject::GetMessageLists()
{
    return nullptr;
}

void CGrovixBaseObject::RecoverWindFromV8() {}
