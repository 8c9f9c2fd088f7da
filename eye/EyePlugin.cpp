/*
 * Supplies neutral defaults for help, animation and the document hooks, and answers GetTypeName
 * through GetClassName.
 */
#include "eye/EyePlugin.h"

std::string EyePlugin::GetTypeName() const
{
    return GetClassName();
}

std::string EyePlugin::GetHelpFile() const
{
    return std::string();
}

bool EyePlugin::IsAnimating()
{
    return false;
}

void EyePlugin::Save(EyeMasterXMLInterface*) {}

void EyePlugin::Load(EyeMasterXMLInterface*) {}
