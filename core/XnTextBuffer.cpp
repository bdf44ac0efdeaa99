/*
 * Implements a text object that collects output, and the factory that makes one from text. The
 * factory base supplies creators that return null, so a concrete factory overrides just the kind
 * it supports. UTextBufferFactory declares its product and flags in class setup, and its creator
 * allocates the object before constructing it in place.
 */
#include "core/XnTextBuffer.h"

#include "core/XnProp.h"

IMPLEMENT_CLASS(UTextBuffer)
IMPLEMENT_CLASS(UFactory)
IMPLEMENT_CLASS(UTextBufferFactory)

void UTextBuffer::Serialize(FArchive& Ar)
{
    UObject::Serialize(Ar);
    // This order is the stored layout; changing it would misread data already saved.
    Ar << Position << Top << Text;
}

void UTextBuffer::Serialize(const char* Data, EName)
{
    Text += Data;
}

UFactory::UFactory()
{
    Description = "";
    InContextCommand = "";
    OutOfContextCommand = "";
}

void UFactory::StaticConstructor()
{
    UClass* C = GetClass();
    new (C, FName("Description"), OF_Public) UStrProperty(CPP_PROPERTY(Description), "", 0);
    new (C, FName("InContextCommand"), OF_Public) UStrProperty(CPP_PROPERTY(InContextCommand), "", 0);
    new (C, FName("OutOfContextCommand"), OF_Public) UStrProperty(CPP_PROPERTY(OutOfContextCommand), "", 0);
    UArrayProperty* A = new (C, FName("Formats"), OF_Public) UArrayProperty(CPP_PROPERTY(Formats), "", 0);
    // Offset 0 and the size of one FString describe an element of the array, not a member of the
    // factory.
    A->Inner = new (A, FName("StrProperty0"), OF_Public) UStrProperty(EC_CppProperty, 0, sizeof(FString), "", 0);
}

void UFactory::Serialize(FArchive& Ar)
{
    UObject::Serialize(Ar);
    // Archives that neither load nor save, such as reference collectors, see both class pointers;
    // stored data leaves them out. They pass through UObject locals to match the archive's
    // operator, and are written back in case it changed them.
    if (!Ar.IsLoading() && !Ar.IsSaving())
    {
        UObject* Created = CreatedClass;
        UObject* Other = OtherClass;
        Ar << Created << Other;
        CreatedClass = (UClass*)Created;
        OtherClass = (UClass*)Other;
    }
}

UObject* UFactory::FactoryCreateText(ULevel*, UClass*, UObject*, FName, unsigned int, UObject*, const char*,
                                     const char*&, const char*, FFeedbackContext*)
{
    return nullptr;
}

UObject* UFactory::FactoryCreateBinary(UClass*, UObject*, FName, unsigned int, UObject*, const char*, const BYTE*&,
                                       const BYTE*, FFeedbackContext*)
{
    return nullptr;
}

UObject* UFactory::FactoryCreateNew(UClass*, UObject*, FName, unsigned int, UObject*, FFeedbackContext*)
{
    return nullptr;
}

void UTextBufferFactory::StaticConstructor()
{
    CreatedClass = UTextBuffer::StaticClass();
    // Clears bit 0 and sets bit 3, keeping the rest: 1 becomes 8, and 3 becomes 10.
    FactoryFlags &= ~1u;
    FactoryFlags |= 8u;
    new (Formats) FString("txt;Text files");
}

UObject* UTextBufferFactory::FactoryCreateText(ULevel*, UClass*, UObject* InParent, FName Name, unsigned int Flags,
                                               UObject*, const char*, const char*& Buffer, const char*,
                                               FFeedbackContext*)
{
    UObject* Result = StaticAllocateObject(UTextBuffer::StaticClass(), InParent, Name, Flags, nullptr, GError);
    if (!Result)
        return nullptr;
    // The text is copied up to its terminating zero, as the end pointer is not used, and Buffer
    // stays where it was.
    return new ((EInternal*)Result) UTextBuffer(Buffer);
}
