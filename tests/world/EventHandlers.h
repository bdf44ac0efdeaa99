// Script events of test classes answered by C++ lambdas: each event is a
// native function found by name (lookup slot 27) whose handler sees the
// event's parameter block (Stack.Locals) and its result.
#pragma once

#include <functional>

#include "core/XnClass.h"
#include "script/XnStack.h"

using FEventHandler = std::function<void(UObject* Receiver, FFrame& Stack, void* Result)>;

// Builds the event Name on Class with the parameters added in order, then
// Done() links it; a later event of the same name on the class replaces its
// handler only.
class FEventBuilder
{
public:
    FEventBuilder(UClass* InClass, const char* InName);
    FEventBuilder& Object(const char* Parm);
    FEventBuilder& Str(const char* Parm);
    FEventBuilder& Float(const char* Parm);
    FEventBuilder& Int(const char* Parm);
    FEventBuilder& Byte(const char* Parm);
    FEventBuilder& Vector(const char* Parm);
    FEventBuilder& ReturnObject();
    FEventBuilder& ReturnBool();
    FEventBuilder& ReturnInt();
    FEventBuilder& ReturnVector();
    void Done(FEventHandler Handler);

private:
    UClass* Class;
    const char* Name;
    UFunction* Function;
};
