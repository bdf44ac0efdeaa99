// The rooted list of global object references: objects built on first use
// for the program's own drawing (materials, textures, the heat-vision light)
// are held in function-level statics whose addresses are registered here.
// Every garbage collection nulls those references and empties the list, so
// the users rebuild their objects when next needed.
#pragma once

#include "core/XnClass.h"

class UGlobalTempObjects : public UObject
{
    DECLARE_CLASS(UGlobalTempObjects, UObject, CLASS_Transient, Engine)

public:
    // Addresses of the registered references.
    TArrayNoInit<UObject**> GlobalObjects;

    // Starts with an empty list, in the root set.
    UGlobalTempObjects();

    void Serialize(FArchive& Ar) override;
    void Destroy() override;

    // Registers a reference right after its object was created.
    void AddGlobalObject(UObject** Reference) { GlobalObjects.AddItem(Reference); }

private:
    // Nulls every registered reference in list order and releases the list.
    void ClearReferences();
};

extern UGlobalTempObjects* GGlobalTempObjects;

// Registers a freshly made object's reference so the next collection takes
// it and nulls the reference. Without the list (before the engine starts) the
// object is rooted for good, so the reference never dangles.
void KeepUntilCollected(UObject** Reference);
