/*
 * Loads, lays out, binds and registers the records that describe script types, from single fields
 * up to whole classes. A record read from an archive goes through Serialize, which ends its struct
 * part by calling Link to compute offsets and rebuild the property chains; PostLoad then calls
 * Bind to find native code. A native class record is made and joined in memory instead, and its
 * Register calls Link with the offsets kept. Later walks over instance data depend on what Link
 * left behind, so a change to a struct's children calls for linking again.
 */
#include "core/XnClass.h"

#include "core/XnGarbage.h"
#include "core/XnLocalize.h"
#include "core/XnPackage.h"
#include "core/XnProp.h"
#include "script/XnNative.h"
#include "script/XnScriptCheck.h"

IMPLEMENT_CLASS(UField)
IMPLEMENT_CLASS(UStruct)
IMPLEMENT_CLASS(UFunction)
IMPLEMENT_CLASS(UState)
IMPLEMENT_CLASS(UConst)
IMPLEMENT_CLASS(UEnum)
IMPLEMENT_CLASS(UClass)

void CastFailed(UObject* Src, UClass* To)
{
    // A null source is reported as NULL, while To must be a real class because its name is read.
    appErrorf("Cast of %s to %s failed", Src ? Src->GetFullName() : "NULL", To->GetName());
}

/*-----------------------------------------------------------------------------
	UField.
-----------------------------------------------------------------------------*/

void UField::PostLoad()
{
    UObject::PostLoad();
    // Binding waits until the record is loaded: a function's Bind, for one, chooses by the flags
    // and the native index read from the archive.
    Bind();
}

void UField::Serialize(FArchive& Ar)
{
    UObject::Serialize(Ar);
    SerializeRecordRef(Ar, SuperField);
    SerializeRecordRef(Ar, Next);
    // The hash link is not stored in the archive. UState::Link sets it again when the owning state
    // builds its table.
    if (Ar.IsLoading())
        HashNext = nullptr;
}

void UField::Register()
{
    UObject::Register();
    // The super goes first because a class's Register goes on to copy its super's flags, function
    // table and layout limits.
    if (SuperField)
        SuperField->ConditionalRegister();
}

// A field that is not a struct has no child list to put a property in, so arriving here is a fatal
// error; UStruct has its own working form.
void UField::AddCppProperty(UProperty*)
{
    appErrorf("UField::AddCppProperty");
}

// The walk begins at the record itself, so a class answers itself. A function inside a state is
// resolved by going from function to state to class; null means no class encloses the record.
UClass* UField::GetOwnerClass()
{
    for (UObject* Obj = this; Obj; Obj = Obj->GetOuter())
        if (Obj->GetClass() == UClass::StaticClass())
            return (UClass*)Obj;
    return nullptr;
}

/*-----------------------------------------------------------------------------
	UStruct.
-----------------------------------------------------------------------------*/

UStruct::UStruct(UStruct* InSuperStruct)
    : UField(InSuperStruct), Children(nullptr), PropertiesSize(InSuperStruct ? InSuperStruct->GetPropertiesSize() : 0),
      StructFlags(0), ReferenceChain(nullptr), PropertyChain(nullptr), ConfigChain(nullptr), ConstructChain(nullptr),
      TagStepsLinked(0), MinAlignment(InSuperStruct ? InSuperStruct->MinAlignment : 4),
      DataSize(InSuperStruct ? InSuperStruct->DataSize : 0), UniqueChainNames(0)
{
}

// The native size serves as both the padded size and the end of the data. Link without recomputing
// leaves both as they are and can only raise the alignment.
UStruct::UStruct(EStaticConstructor, INT InSize, const char* InName, const char* InPackageName, DWORD InFlags)
    : UField(EC_StaticConstructor, InName, InPackageName, InFlags), Children(nullptr), PropertiesSize(InSize),
      StructFlags(0), ReferenceChain(nullptr), PropertyChain(nullptr), ConfigChain(nullptr), ConstructChain(nullptr),
      TagStepsLinked(0), MinAlignment(4), DataSize(InSize), UniqueChainNames(0)
{
    // For a class, LinkNativeRecord fills in the super afterwards.
    SuperField = nullptr;
    Next = nullptr;
    HashNext = nullptr;
}

void UStruct::Destroy()
{
    Script.Empty();
    DiscardedValues.Empty();
    // The flag drops before the steps do: with the flag still set, SerializeBin would trust an
    // empty step list and the collector would miss references.
    TagStepsLinked = 0;
    TagSteps.Empty();
    UObject::Destroy();
}

void UStruct::Register()
{
    UField::Register();
}

void UStruct::AddCppProperty(UProperty* Property)
{
    // The collector's steps do not cover the new property, so they are out of use until Link runs
    // again. New properties go to the head of the list: adding A and then B leaves B, A.
    TagStepsLinked = 0;
    Property->Next = Children;
    Children = Property;
}

// A struct counts as a child of itself, and a null base gives 0.
UBOOL UStruct::IsChildOf(const UStruct* SomeBase) const
{
    for (const UStruct* It = this; It; It = It->GetSuperStruct())
        if (It == SomeBase)
            return 1;
    return 0;
}

// The name alone decides, whatever package the struct is in. Link asks this about the struct type
// of each property and gives the owner 16-byte alignment when the answer is yes.
UBOOL UStruct::PSX2Needs16ByteAlignment()
{
    static const char* const Names[] = {"Vector", "Box",          "Plane",        "Coords",            "Scale",
                                        "Matrix", "ParticleProjectorInfo", "TerrainLayer", "CompressedPosition"};
    for (const char* Text : Names)
        if (Name == FName(Text))
            return 1;
    return 0;
}

const char* UStruct::GetNameCPP()
{
    // The buffer is shared by all calls, so the text holds only until the next one; copy it to
    // keep it.
    static char Result[STATIC_STRING_SIZE];
    appSnprintf(Result, sizeof(Result), "F%s", GetName());
    return Result;
}

void UStruct::Serialize(FArchive& Ar)
{
    GMalloc->MemDebugPush(5);
    UField::Serialize(Ar);
    // The fields change under the chains until linking ends the load.
    if (Ar.IsLoading())
        TagStepsLinked = 0;

    UObject* Unused = nullptr;
    // This reference, and the name and two numbers below, are read and dropped. They must stay in
    // this order, or the fields after them would be read from the wrong place.
    Ar << Unused;
    SerializeRecordRef(Ar, Children);
    FName UnusedName;
    INT UnusedA = 0, UnusedB = 0;
    Ar << UnusedName << UnusedA << UnusedB;

    INT ScriptSize = Script.Num();
    Ar << ScriptSize;
    if (Ar.IsLoading())
    {
        // A size the rest of the archive cannot hold loads no bytecode.
        if (!Ar.CheckStoredCount(ScriptSize, 1, 1))
            ScriptSize = 0;
        GMalloc->MemDebugPush(35);
        // A zero byte is kept past the end: the interpreter looks one byte
        // behind a call for debug information.
        Script.Empty(ScriptSize ? ScriptSize + 1 : 0);
        // The spare zero byte lies inside the reserved memory but outside the counted size. Ten
        // bytes of bytecode reserve eleven, Num answers 10, and index 10 holds the zero.
        if (ScriptSize)
        {
            Script.AddZeroed(ScriptSize);
            Script.GetTypedData()[ScriptSize] = 0;
        }
        GMalloc->MemDebugPop();
    }
    // Bytecode that fails to load is dropped, so no later walk (garbage
    // collection, saving) meets its unchecked rest.
    INT iCode = 0;
    try
    {
        // SerializeExpr moves iCode past what it handled. The last expression must end exactly on
        // ScriptSize: with a size of 10, ending at 12 is a mismatch and a fatal error.
        while (iCode < ScriptSize && !Ar.ErrorFlag)
            SerializeExpr(iCode, Ar);
        if (iCode != ScriptSize && !Ar.ErrorFlag)
            appErrorf("Script serialization mismatch: Got %i, expected %i", iCode, ScriptSize);
    }
    catch (...)
    {
        if (Ar.IsLoading())
            Script.Empty();
        throw;
    }
    if (Ar.IsLoading() && Ar.ErrorFlag)
        Script.Empty();
    // The properties whose values the interpreter destroys stay reachable.
    if (!Ar.IsLoading() && !Ar.IsSaving())
        for (INT i = 0; i < DiscardedValues.Num(); i++)
            SerializeRecordRef(Ar, DiscardedValues(i).Property);

    // Link needs the super and the children read above. The derived types read their own stored
    // members after this call, so Link must not depend on a function's flags, a state's masks or
    // the class flags from the archive.
    if (Ar.IsLoading())
        Link(Ar, 1);
    GMalloc->MemDebugPop();
}

// Loading passes 1 and has the offsets computed; UClass::Register passes 0 and keeps the native
// ones. Either way the second half rebuilds the property, construct and reference chains and the
// collector's steps from nothing.
void UStruct::Link(FArchive& Ar, UBOOL RecomputeOffsets)
{
    if (RecomputeOffsets)
    {
        // A loaded super of another kind (a property, say) cannot be
        // inherited from.
        if (SuperField && !SuperField->IsA(GetClass()))
        {
            if (GWarn)
                GWarn->Logf("The super of %s is not a %s", GetFullName(), GetClass()->GetName());
            appThrowf("%s", LocalizeError("Aborted", "Core"));
        }
        PropertiesSize = 0;
        MinAlignment = 4;
        // Take a super whose data ends at 41 and whose padded size is 44. A subclass starts at 41
        // and can place a byte there, while a plain derived struct starts at 44.
        if (UStruct* Inherited = GetInheritanceSuper())
        {
            // The super must be fully loaded first, since its alignment, flags and sizes are read
            // in the next lines.
            Ar.Preload(Inherited);
            MinAlignment = Inherited->MinAlignment > 4 ? Inherited->MinAlignment : 4;
            if (Inherited->StructFlags & STRUCT_Align16)
                StructFlags |= STRUCT_Align16;
            // A class goes on where its superclass's data ends (each property
            // aligns itself); a plain struct after the whole super struct.
            if (IsA(UClass::StaticClass()))
                PropertiesSize = Inherited->DataSize;
            else if (Inherited->StructFlags & STRUCT_Align16)
                PropertiesSize = Align(Inherited->GetPropertiesSize(), 16);
            else
                PropertiesSize = Align(Inherited->GetPropertiesSize(), 4);
        }
        // A class's data follows the object header: without a super that
        // ends past the header its properties would lie over the header
        // (only the core's Object class declares the header itself).
        if (PropertiesSize < (INT)sizeof(UObject) && IsA(UClass::StaticClass()) &&
            !(GetFName() == NAME_Object && GetOuter() && GetOuter()->GetFName() == NAME_Core))
        {
            if (GWarn)
                GWarn->Logf("The class %s has no room for its object header", GetFullName());
            appThrowf("%s", LocalizeError("Aborted", "Core"));
        }
        CheckInheritanceChain();
        UProperty* Prev = nullptr;
        // Loaded links may loop or run into another owner's fields: the own
        // fields are counted against the objects there are, and the list
        // ends at the first field of another owner.
        INT Steps = 0;
        // The walk goes on from the field it preloaded: a nested load may
        // cut the link it came through.
        for (UField *Field, **Link = &Children; (Field = *Link) != nullptr; Link = &Field->Next)
        {
            if (++Steps > UObject::GObjObjects.Num())
                FieldChainLoops("fields");
            Ar.Preload(Field);
            if (Field->GetOuter() != this)
            {
                *Link = nullptr;
                break;
            }
            UProperty* Property = Cast<UProperty>(Field);
            if (!Property)
                continue;
            if (UStruct* ValueStruct = Property->GetValueStruct())
                if (ValueStruct->PSX2Needs16ByteAlignment())
                    StructFlags |= STRUCT_Align16;
            Property->Link(Ar, Prev);
            // Instance data never reaches 2 GB.
            if ((QWORD)(DWORD)Property->Offset + (DWORD)Property->GetSize() > 0x7FFF0000u)
            {
                // The sum is made in 64 bits from unsigned values, so it cannot wrap, and a
                // negative offset or size is refused as well: -4 counts as 0xFFFFFFFC, far above
                // the limit.
                Property->RefuseLayout(Ar, "instance data too large");
                // With no elements left, the loop in SerializeBin passes over this property.
                Property->ArrayDim = 0;
            }
            // The running end is taken from the property's own offset and not added up, so
            // booleans that share a word count it once: two of them in the word at 40 both end at
            // 44.
            PropertiesSize = Property->Offset + Property->GetSize();
            if (Property->GetMinAlignment() > MinAlignment)
                MinAlignment = Property->GetMinAlignment();
            Prev = Property;
        }
        if (StructFlags & STRUCT_Align16)
            MinAlignment = 16;
        // DataSize keeps the unpadded end and must be stored before the rounding. Data ending at
        // 41 gives a PropertiesSize of 44 with alignment 4, or 48 with alignment 16.
        DataSize = PropertiesSize;
        PropertiesSize = Align(PropertiesSize, (size_t)MinAlignment);
    }
    else
    {
        // Native offsets and boolean masks stay as native code gave them.
        UProperty* Prev = nullptr;
        for (UField* Field = Children; Field && Field->GetOuter() == this; Field = Field->Next)
        {
            UProperty* Property = Cast<UProperty>(Field);
            if (!Property)
                continue;
            const INT SavedOffset = Property->Offset;
            DWORD* Mask = Property->GetBitMaskField();
            const DWORD SavedMask = Mask ? *Mask : 0;
            // The property is still linked for whatever else that sets up; the offset and mask
            // saved above are put back straight after, so native code and script go on using the
            // same bits.
            Property->Link(Ar, Prev);
            Property->Offset = SavedOffset;
            if (Mask)
                *Mask = SavedMask;
            if (Property->GetMinAlignment() > MinAlignment)
                MinAlignment = Property->GetMinAlignment();
            Prev = Property;
        }
    }

    // Each of these points at the link to be filled next, which keeps the chains in iteration
    // order without a special case for the first entry. The tails are set to null after the loop;
    // without that, an old next pointer from an earlier Link would stay at the end.
    UProperty** PropertyLink = &PropertyChain;
    UProperty** ConstructLink = &ConstructChain;
    UProperty** ReferenceLink = &ReferenceChain;
    // The collector's steps, decided with an archive of its kind.
    TagSteps.Empty();
    FArchiveTagUsed TagProbe;
    for (TFieldIterator<UProperty> It(this); It; ++It)
    {
        UProperty* Property = *It;
        *PropertyLink = Property;
        PropertyLink = &Property->PropertyChainNext;
        Property->LinkedPlainWord = Property->IsPlainWord();
        if (Property->PropertyFlags & PF_NeedsConstruct)
        {
            *ConstructLink = Property;
            ConstructLink = &Property->ConstructChainNext;
        }
        if (Property->HoldsObjectReferences())
        {
            *ReferenceLink = Property;
            ReferenceLink = &Property->ReferenceChainNext;
        }
        // Asking with an archive of the collector's kind settles ShouldSerialize once here, so the
        // collector need not ask it for every object.
        if (Property->HoldsReferencesOrNames() && Property->ShouldSerialize(TagProbe))
        {
            // A lone object reference is fully described by its offset, so its step carries no
            // property. An array, or a property of another kind, keeps its property in the step.
            const bool OneReference =
                (Property->GetClass()->ClassFlags & CLASS_IsAUObjectProperty) && Property->ArrayDim == 1;
            TagSteps.AddItem({Property->Offset, OneReference ? nullptr : Property});
        }
    }
    *PropertyLink = nullptr;
    *ConstructLink = nullptr;
    *ReferenceLink = nullptr;
    // Set only now that the list is complete, because SerializeBin takes the short path as soon as
    // it sees this flag.
    TagStepsLinked = 1;
    ConfigChain = nullptr;

    // Records whether each name occurs once in the whole chain. The search ends at the first
    // repeated name, and an empty chain counts as unique.
    TMap<FName, INT> Seen;
    UniqueChainNames = 1;
    for (UProperty* Property = PropertyChain; Property && UniqueChainNames; Property = Property->PropertyChainNext)
    {
        if (Seen.Find(Property->GetFName()))
            UniqueChainNames = 0;
        Seen.Set(Property->GetFName(), 1);
    }
}

// Ends in an exception and not in a fatal error, so the load can be abandoned by its caller. The
// walks that call it rely on it not returning, as they would otherwise go on round the loop.
void UStruct::FieldChainLoops(const char* What)
{
    if (GWarn)
        GWarn->Logf("The %s of %s loop", What, GetFullName());
    appThrowf("%s", LocalizeError("Aborted", "Core"));
}

// A loop through this record is seen when the walk comes back to it. A loop higher up, such as
// this to A to B to A, never does, so the step count stops it: a sound chain cannot hold more
// supers than there are objects.
void UStruct::CheckInheritanceChain()
{
    INT Steps = 0;
    for (UStruct* Super = GetInheritanceSuper(); Super; Super = Super->GetInheritanceSuper())
        if (Super == this || ++Steps > UObject::GObjObjects.Num())
            FieldChainLoops("supers");
}

// Compares each own native property with the member it stands for. It must start at or after the
// super's padded size, be aligned, end within the struct and be no larger than the member; being
// smaller is accepted. A property of alignment 4 at offset 42 fails, since 42 % 4 is 2.
void UStruct::CheckNativeLayout()
{
    const INT SuperSize = GetSuperStruct() ? GetSuperStruct()->GetPropertiesSize() : 0;
    for (UField* Field = Children; Field && Field->GetOuter() == this; Field = Field->Next)
    {
        UProperty* Property = Cast<UProperty>(Field);
        // A NativeSize of 0 means there is no member size to compare with.
        if (!Property || !Property->NativeSize)
            continue;
        const INT Alignment = Property->GetMinAlignment();
        if (Property->Offset < SuperSize || Property->Offset % Alignment != 0 ||
            Property->Offset + Property->GetSize() > PropertiesSize || Property->GetSize() > Property->NativeSize)
            appErrorf("Native property %s does not match its member: offset %i, size %i, member size %i",
                      Property->GetFullName(), Property->Offset, Property->GetSize(), Property->NativeSize);
    }
}

// Data is the start of the instance, to which the property offsets are added. This walk moves the
// values alone, without tags, so the reader must have the same layout as the writer.
void UStruct::SerializeBin(FArchive& Ar, BYTE* Data, INT MaxReadBytes)
{
    // The collector's archive walks only its steps.
    if (Ar.TagUsed && TagStepsLinked)
    {
        // The cast depends on TagUsed being set by no archive type other than FArchiveTagUsed.
        static_cast<FArchiveTagUsed&>(Ar).TagValues(this, Data);
        return;
    }
    // A MaxReadBytes of 0 means no limit. The limit counts only while loading and is tested before
    // an element, not inside it: with a limit of 10 and 4-byte elements, reads start at 0, 4 and
    // 8, and the next is skipped.
    const INT Start = Ar.Tell();
    const INT Limit = Start + MaxReadBytes;
    for (TFieldIterator<UProperty> It(this); It; ++It)
    {
        UProperty* Property = *It;
        if (!Property->ShouldSerialize(Ar))
            continue;
        for (INT i = 0; i < Property->ArrayDim; i++)
        {
            if (MaxReadBytes && Ar.IsLoading() && Ar.Tell() >= Limit)
                break;
            Property->SerializeItem(Ar, Data + Property->Offset + i * Property->ElementSize, 0);
        }
    }
}

// Follows the reference chain made by Link, so properties without references cost nothing; a
// struct that was never linked has an empty chain and nothing happens.
void UStruct::CleanupDestroyed(BYTE* Data)
{
    for (UProperty* Property = ReferenceChain; Property; Property = Property->ReferenceChainNext)
        Property->CleanupDestroyed(Data + Property->Offset);
}

/*-----------------------------------------------------------------------------
	UFunction.
-----------------------------------------------------------------------------*/

void UFunction::PostLoad()
{
    UStruct::PostLoad();
}

void UFunction::Destroy()
{
    // Takes back the registration made by Serialize and Bind before the record goes, or the
    // declaration would outlive its function.
    ForgetNativeDeclaration(this);
    UStruct::Destroy();
}

void UFunction::Serialize(FArchive& Ar)
{
    UStruct::Serialize(Ar);
    Ar << NativeIndex << OperatorPrecedence << FunctionFlags;
    // The offset is stored only for functions with this flag, so the flags must be read before it.
    if (FunctionFlags & FUNC_Net)
        Ar << ReplicationOffset;
    if (Ar.IsLoading())
    {
        // Linking has finished inside UStruct::Serialize, so the parameter offsets counted here
        // are final.
        CountParameters();
        RegisterNativeDeclaration(this);
    }
}

// The largest return value among the functions counted so far; CountParameters raises it and does
// not lower it.
INT GLargestReturnValue = 0;

// Parameters must come first in the child list, as the walk stops at the first field that is not
// one. The size is the end of the last parameter, padding included: a byte at 0 and an integer at
// 4 give a count of 2 and a size of 8. The return value counts as a parameter, and an offset of
// 0xFFFF means there is none.
void UFunction::CountParameters()
{
    ParameterCount = 0;
    ParameterSize = 0;
    ReturnValueOffset = 0xFFFF;
    for (UField* Field = Children; Field; Field = Field->Next)
    {
        UProperty* Property = Cast<UProperty>(Field);
        if (!Property || !(Property->PropertyFlags & PF_Parm))
            break;
        ParameterCount++;
        ParameterSize = (_WORD)(Property->Offset + Property->GetSize());
        if (Property->PropertyFlags & PF_ReturnParm)
        {
            ReturnValueOffset = (_WORD)Property->Offset;
            if (Property->GetSize() > GLargestReturnValue)
                GLargestReturnValue = Property->GetSize();
        }
    }
}

void UFunction::Bind()
{
    if (!(FunctionFlags & FUNC_Native))
    {
        // A function without native code runs its bytecode through the interpreter's entry point.
        NativeHandler = &NativeThunk<UObject, &UObject::ProcessInternal>;
        return;
    }
    if (NativeIndex)
    {
        // An index beyond the table takes the handler of entry 0, so the read stays inside the
        // array.
        NativeHandler = GNatives[NativeIndex < EX_NativeCount ? NativeIndex : 0];
        RegisterNativeDeclaration(this);
        return;
    }
    // Native code exists only for native classes: a script class's native
    // function stays without a handler.
    UClass* OwnerClass = GetOwnerClass();
    if (!OwnerClass || !IsNativeRecord(OwnerClass))
        return;
    // A function Bar of a class Foo outside the Actor family is looked up as intUFooexecBar. The
    // export is a variable holding the handler, hence the extra dereference below; when it is not
    // found, the handler stays as it was.
    char ExportName[256];
    appSnprintf(ExportName, sizeof(ExportName), "int%sexec%s", OwnerClass->GetNameCPP(), GetName());
    UPackage* Package = Cast<UPackage>(OwnerClass->GetOuter());
    if (Package)
        if (Native* Found = (Native*)Package->GetDllExport(ExportName, 1))
            NativeHandler = *Found;
}

/*-----------------------------------------------------------------------------
	UState.
-----------------------------------------------------------------------------*/

UState::UState(UState* InSuperState)
    : UStruct(InSuperState), ProbeMask(0), IgnoreMask(0), StateFlags(0), LabelTableOffset(0xFFFF), FunctionHash{}
{
}

UState::UState(EStaticConstructor, INT InSize, const char* InName, const char* InPackageName, DWORD InFlags)
    : UStruct(EC_StaticConstructor, InSize, InName, InPackageName, InFlags), ProbeMask(0), IgnoreMask(0),
      StateFlags(0), LabelTableOffset(0), FunctionHash{}
{
}

// Repeats the cleanup of UStruct::Destroy and then goes straight to UObject::Destroy. A step added
// to the struct version is therefore not run for states unless it is added here too.
void UState::Destroy()
{
    Script.Empty();
    DiscardedValues.Empty();
    TagStepsLinked = 0;
    TagSteps.Empty();
    UObject::Destroy();
}

void UState::Serialize(FArchive& Ar)
{
    UStruct::Serialize(Ar);
    Ar << ProbeMask << IgnoreMask << LabelTableOffset << StateFlags;
}

void UState::Link(FArchive& Ar, UBOOL RecomputeOffsets)
{
    UStruct::Link(Ar, RecomputeOffsets);
    UState* SuperState = Cast<UState>(SuperField);
    // Starting from the super's bucket heads makes inherited functions reachable without walking
    // the supers. The heads are copies, so the super must be linked first, and a later change to
    // its table is not seen until this state is linked again.
    for (INT i = 0; i < FUNCTION_HASH_SIZE; i++)
        FunctionHash[i] = SuperState ? SuperState->FunctionHash[i] : nullptr;
    for (UField* Field = Children; Field && Field->GetOuter() == this; Field = Field->Next)
    {
        // Functions and states go into the table; properties, constants and enums do not, so
        // FindHashedField cannot find them.
        if (!Field->IsA(UStruct::StaticClass()))
            continue;
        const INT Bucket = Field->GetFName().GetIndex() & (FUNCTION_HASH_SIZE - 1);
        // Own fields go in front of the inherited ones, so an override is met first: a bucket
        // holding the super's Foo becomes own Foo, then the super's Foo. The super's own chain is
        // not altered.
        Field->HashNext = FunctionHash[Bucket];
        FunctionHash[Bucket] = Field;
    }
}

// Answers the nearest definition, own or inherited, or null. Different names can share a bucket,
// so each entry's name is compared.
UField* UState::FindHashedField(FName InName) const
{
    for (UField* Field = FunctionHash[InName.GetIndex() & (FUNCTION_HASH_SIZE - 1)]; Field; Field = Field->HashNext)
        if (Field->GetFName() == InName)
            return Field;
    return nullptr;
}

/*-----------------------------------------------------------------------------
	UConst and UEnum.
-----------------------------------------------------------------------------*/

void UConst::Serialize(FArchive& Ar)
{
    UField::Serialize(Ar);
    Ar << Value;
}

void UConst::AddCppProperty(UProperty*)
{
    appErrorf("UField::AddCppProperty");
}

void UEnum::Serialize(FArchive& Ar)
{
    UField::Serialize(Ar);
    Ar << Names;
}

void UEnum::AddCppProperty(UProperty*)
{
    appErrorf("UField::AddCppProperty");
}

/*-----------------------------------------------------------------------------
	UClass.
-----------------------------------------------------------------------------*/

FArchive& operator<<(FArchive& Ar, FDependency& Dep)
{
    SerializeRecordRef(Ar, Dep.Class);
    return Ar << Dep.Deep << Dep.ScriptTextCRC;
}

UClass::UClass() : ConfigName(E_NoInit)
{
    // Built in memory the object system prepared: flags, within class and
    // constructor kept from an in-place replacement stay as they are.
    if (!WithinClass)
        WithinClass = UObject::StaticClass();
}

// The config name is kept as a plain pointer until Register turns it into a name, so its text must
// live until then. The within class stays null until LinkNativeRecord.
UClass::UClass(EStaticConstructor, DWORD InSize, DWORD InClassFlags, FGuid InGuid, const char* InName,
               const char* InPackageName, const char* InConfigName, DWORD InFlags, void (*InClassConstructor)(void*),
               void (UObject::*InStaticConstructor)())
    : UState(EC_StaticConstructor, (INT)InSize, InName, InPackageName, InFlags),
      ClassFlags(InClassFlags | CLASS_RegisterAdds), UniqueCounter(0), Guid(InGuid), WithinClass(nullptr),
      ClassConstructor(InClassConstructor), ConstructorSize(0), SerializesAsObject(0),
      ClassStaticConstructor(InStaticConstructor),
      PendingConfigName(InConfigName)
{
}

UClass::~UClass()
{
    ConditionalDestroy();
    // The IsA cache may hold this record.
    ResetIsACache();
}

// First of two steps: it makes the record alone, and LinkNativeRecord then gives it its super,
// within class and class. Records that refer to one another can thus all exist before they are
// joined.
UClass* UClass::MakeNativeRecord(DWORD Size, INT DataSize, DWORD InClassFlags, const char* InName,
                                 const char* InPackageName, const char* InConfigName, void (*InClassConstructor)(void*),
                                 void (UObject::*InStaticConstructor)(), UBOOL InSerializesAsObject)
{
    GMalloc->MemDebugPush(30);
    void* Memory = appMalloc(sizeof(UClass), "UClass");
    if (!Memory)
        appErrorf("Out of memory for the class record of %s", InName);
    UClass* Result = new ((EInternal*)Memory)
        UClass(EC_StaticConstructor, Size, InClassFlags, FGuid(), InName, InPackageName, InConfigName,
               OF_Native | OF_Standalone | OF_Transient | OF_Public, InClassConstructor, InStaticConstructor);
    GMalloc->MemDebugPop();
    Result->SerializesAsObject = InSerializesAsObject;
    // Zero means that no native data end is known, and Serialize then skips its comparison with
    // the script's layout.
    Result->ConstructorSize = InClassConstructor ? DataSize : 0;
    return Result;
}

void UClass::LinkNativeRecord(UClass* Record, UClass* SuperClass, UClass* InWithinClass)
{
    // The root class names itself as its super; stored as given, that would make every walk up the
    // supers endless.
    Record->SuperField = SuperClass != Record ? SuperClass : nullptr;
    Record->WithinClass = InWithinClass;
    Record->Class = UClass::StaticClass();
    if (UObject::GetInitialized() && Record->Class == UClass::StaticClass())
        Record->ConditionalRegister();
}

void UClass::Register()
{
    UState::Register();
    if (PendingConfigName)
    {
        ConfigName = FName(PendingConfigName);
        PendingConfigName = nullptr;
    }

    // The defaults come first because the static constructor below is called on the default
    // object, which lives in this block.
    Defaults.Empty();
    Defaults.AddZeroed(GetPropertiesSize());
    InitClassDefaultObject(Defaults.GetTypedData(), this, 0);

    UClass* SuperClass = GetSuperClass();
    // A pointer equal to the super's means the class has no static constructor of its own, and the
    // super's has already run for the super.
    if (!SuperClass || ClassStaticConstructor != SuperClass->ClassStaticConstructor)
        if (ClassStaticConstructor)
            (GetDefaultObject()->*ClassStaticConstructor)();
    if (SuperClass)
        ClassFlags |= SuperClass->ClassFlags & CLASS_Inherit;

    FArchive ArDummy;
    // The static constructor may add properties, so linking and the layout check follow it, and
    // config and localized values come last, once the chains exist. Nothing is loaded through the
    // dummy archive; Link just needs one to pass on.
    Link(ArDummy, 0);
    CheckNativeLayout();

    GetDefaultObject()->LoadConfig(0, nullptr, nullptr);
    GetDefaultObject()->LoadLocalized(0, nullptr);
}

void UClass::Link(FArchive& Ar, UBOOL RecomputeOffsets)
{
    UState::Link(Ar, RecomputeOffsets);
}

// The prefix is A for a class named Actor and all below it, otherwise U: Pawn under Actor gives
// APawn. Both Bind methods build export names from this text, so native exports must follow the
// same rule.
const char* UClass::GetNameCPP()
{
    static char Result[STATIC_STRING_SIZE];
    const char* Prefix = "U";
    for (UClass* It = this; It; It = It->GetSuperClass())
        if (!appStricmp(It->GetName(), "Actor"))
        {
            Prefix = "A";
            break;
        }
    appSnprintf(Result, sizeof(Result), "%s%s", Prefix, GetName());
    return Result;
}

void UClass::Serialize(FArchive& Ar)
{
    GMalloc->MemDebugPush(5);
    // Reading replaces SuperField, so the super that an earlier Bind used is remembered here for
    // the comparison further down.
    const UField* const BoundSuper = SuperField;
    UState::Serialize(Ar);
    Ar << ClassFlags << Guid;

    // Dependencies are read and dropped; none are written.
    TArray<FDependency> Stored;
    Ar << Stored;

    Ar << PackageImports;
    SerializeRecordRef(Ar, WithinClass);
    Ar << ConfigName << HideCategories;

    if (Ar.IsLoading())
    {
        // The defaults block holds an object header: a stored size below it
        // is a damaged file.
        if (GetPropertiesSize() < (INT)sizeof(UObject))
            appErrorf("Class %s: properties size %i is smaller than an object", GetPathName(), GetPropertiesSize());
        // A native class's own script lays its native record out field for
        // field: its data ends where the record's does (a trailing boolean
        // takes its whole word, where the native bit field ends with its
        // byte), or script and native code would read each other's members.
        if ((GetFlags() & OF_Native) && ClassConstructor && ConstructorSize &&
            (DataSize < ConstructorSize || DataSize > Align(ConstructorSize, 4)))
            appErrorf("Class %s: its script's data ends at %i, its native record's at %i; package %s is damaged",
                      GetPathName(), DataSize, ConstructorSize, GetOuter() ? GetOuter()->GetName() : "None");
        // A script class bound before it was read took its constructor from
        // the super it had then: it takes it again from the super it read.
        if (ClassConstructor && !(GetFlags() & OF_Native) && SuperField != BoundSuper)
        {
            // Bind fills in a constructor only where there is none, so the old one must be cleared
            // for the new super's to be taken.
            ClassConstructor = nullptr;
            ConstructorSize = 0;
            SerializesAsObject = 0;
            Bind();
        }
        // The block must also hold the object its native ancestor's
        // constructor makes.
        if (ClassConstructor && !(GetFlags() & OF_Native))
            for (UClass* Native = GetSuperClass(); Native; Native = Native->GetSuperClass())
                if (Native->GetFlags() & OF_Native)
                {
                    if (Native->ClassConstructor == ClassConstructor && GetPropertiesSize() < Native->GetPropertiesSize())
                        appErrorf("Class %s: properties size %i is smaller than its native class %s", GetPathName(),
                                  GetPropertiesSize(), Native->GetPathName());
                    // The nearest native ancestor settles the question; those above it are not
                    // looked at.
                    break;
                }
        Defaults.Empty();
        Defaults.AddZeroed(GetPropertiesSize());
        InitClassDefaultObject(Defaults.GetTypedData(), this, 0);
        // The later source wins: stored values go over the initial ones, config over those, and
        // localized text over all.
        SerializeTaggedProperties(Ar, Defaults.GetTypedData(), GetSuperClass());
        GetDefaultObject()->LoadConfig(0, nullptr, nullptr);
        GetDefaultObject()->LoadLocalized(0, nullptr);
        UniqueCounter = 0;
    }
    else if (Ar.IsSaving())
        SerializeTaggedProperties(Ar, Defaults.GetTypedData(), GetSuperClass());
    else if (HasDefaultsBlock())
    {
        // Archives that neither load nor save, such as the collector's, get the block's used and
        // reserved size and then walk the live values.
        Ar.CountBytes((DWORD)Defaults.Num(), (DWORD)Defaults.Capacity);
        SerializeBin(Ar, Defaults.GetTypedData(), 0);
    }
    GMalloc->MemDebugPop();
}

void UClass::Bind()
{
    UState::Bind();
    // The native record is found through an exported pointer named after the class, for example
    // autoclassAPawn. Both the export and the pointer in it must be present, or the program stops.
    if (!ClassConstructor && (GetFlags() & OF_Native))
    {
        char ExportName[256];
        appSnprintf(ExportName, sizeof(ExportName), "autoclass%s", GetNameCPP());
        UPackage* Package = Cast<UPackage>(GetOuter());
        UClass** Found = Package ? (UClass**)Package->GetDllExport(ExportName, 0) : nullptr;
        if (!Found || !*Found)
            appErrorf("Can't bind to native class %s", GetPathName());
        ClassConstructor = (*Found)->ClassConstructor;
        ConstructorSize = (*Found)->ConstructorSize;
        SerializesAsObject = (*Found)->SerializesAsObject;
    }
    if (!ClassConstructor && GetSuperClass())
    {
        // The super is bound first, which repeats upwards until a class has a constructor. With C
        // under B under native A, A is bound, then B copies from A and C from B. The three members
        // belong together and are copied together.
        GetSuperClass()->Bind();
        ClassConstructor = GetSuperClass()->ClassConstructor;
        ConstructorSize = GetSuperClass()->ConstructorSize;
        SerializesAsObject = GetSuperClass()->SerializesAsObject;
    }
}

void UClass::PostLoad()
{
    UObject::PostLoad();
    Bind();
    if (SuperField)
        SuperField->ConditionalPostLoad();
}

void UClass::Destroy()
{
    NetFields.Empty();
    Dependencies.Empty();
    PackageImports.Empty();
    // The default values are destroyed while the block and the class's properties still exist,
    // since the properties tell what has to be released; only then is the memory given up.
    if (HasDefaultsBlock())
        ExitProperties(Defaults.GetTypedData(), this);
    Defaults.Empty();
    Script.Empty();
    DiscardedValues.Empty();
    ResetIsACache();
    UObject::Destroy();
}
