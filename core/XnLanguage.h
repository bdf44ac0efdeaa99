// ULanguage: the class that stands for a language. The current language
// itself lives in the object system (GLanguage, UObject::SetLanguage).
#pragma once

#include "core/XnClass.h"

class ULanguage : public UObject
{
    DECLARE_ABSTRACT_CLASS(ULanguage, UObject, CLASS_Abstract | CLASS_Transient, Core)
    static const char* StaticConfigName() { return "System"; }
};
