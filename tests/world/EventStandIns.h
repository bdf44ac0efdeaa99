// Script events of the world tests: functions made at run time on every
// class derived from a base (as a loaded package's classes inherit them),
// whose bodies are C++ handlers that read and write the parameter block
// the native caller fills; and a warning device that keeps its lines.
#pragma once

#include <string>
#include <vector>

#include "core/XnPackage.h"
#include "core/XnProp.h"
#include "script/XnStack.h"
#include "tests/fixtures/StructFixture.h"

// The parameter block of the running event, as the native caller laid it out.
template <class TParms>
TParms& EventParms(FFrame& Stack)
{
    return *(TParms*)Stack.Locals;
}

// Gives every class derived from Base (already registered, or registered
// later through its superclass) the event Name, with ParmSize bytes of
// parameters and Handler as body.
inline void AddEventStandIn(UClass* Base, const char* Name, INT ParmSize, Native Handler)
{
    for (INT i = 0; i < UObject::GObjObjects.Num(); i++)
    {
        UClass* Class = Cast<UClass>(UObject::GObjObjects(i));
        if (!Class || !Class->IsChildOf(Base))
            continue;
        UFunction* F = (UFunction*)UObject::StaticConstructObject(UFunction::StaticClass(), Class, FName(Name));
        if (ParmSize)
            AddProp<UByteProperty>(F, "Parms", (_WORD)ParmSize)->PropertyFlags |= PF_Parm;
        LinkStruct(F);
        F->CountParameters();
        F->NativeHandler = Handler;
        const INT Bucket = F->GetFName().GetIndex() & (FUNCTION_HASH_SIZE - 1);
        F->HashNext = Class->FunctionHash[Bucket];
        Class->FunctionHash[Bucket] = F;
    }
}

// Keeps every warning line.
class FWarnLines : public FFeedbackContext
{
public:
    std::vector<std::string> Lines;
    void Serialize(const char* Text, EName) override { Lines.push_back(Text); }
    int YesNof(const char*, ...) override { return 0; }
    void BeginSlowTask(const char*, int) override {}
    void EndSlowTask() override {}
    int StatusUpdatef(int, int, const char*, ...) override { return 1; }
    void SetContext(FContextSupplier*) override {}
};
