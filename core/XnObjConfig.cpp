// Per-class configuration and localised properties, key rebinding and the
// current language.
#include "core/FConfigCacheIni.h"
#include "core/XnLocalize.h"
#include "core/XnPackage.h"
#include "core/XnParse.h"
#include "core/XnProp.h"

// Fills object properties from text: config sections, localised texts and key lines are matched to
// properties by name and handed to ImportText at the property's offset. LoadConfig and
// LoadLocalized fill one object, taking the superclass first when they propagate. ResetConfig
// copies template entries into the live config and lets LoadConfig carry them on into class
// defaults and objects. SetKey reads the config only to find older bindings and imports straight
// into objects and defaults. SetLanguage replaces GLanguage and then tells the objects.
char GLanguage[64] = "int";

namespace
{
// Sizes of the texts read for one value and for a listed section.
constexpr INT ConfigValueSize = 1024;
constexpr INT ConfigSectionSize = 32000;

// Imports Value into the property named Key of Class in every object of the
// class and in the class defaults (port flags 1).
void ImportIntoAll(UClass* Class, UProperty* Property, const char* Value)
{
    // Num is read anew on each pass, so an object that PostEditChange appends to the list is
    // visited as well.
    for (INT i = 0; i < UObject::GObjObjects.Num(); i++)
    {
        UObject* Object = UObject::GObjObjects(i);
        if (Object && Object->IsA(Class))
        {
            Property->ImportText(Value, (BYTE*)Object + Property->Offset, 1);
            Object->PostEditChange();
        }
    }
    if (BYTE* Defaults = Class->GetDefaults())
        Property->ImportText(Value, Defaults + Property->Offset, 1);
}

// The property of Class (own or inherited) of that name.
UProperty* FindProperty(UClass* Class, const char* Name)
{
    for (TFieldIterator<UProperty> It(Class); It; ++It)
        if (!appStricmp((*It)->GetName(), Name))
            return *It;
    return nullptr;
}

// Splits a listed "key=value" entry; false without "=".
bool SplitEntry(const char* Entry, char (&Key)[ConfigValueSize], const char*& Value)
{
    // The first '=' splits the entry, so "A=B=C" gives the key "A" and the value "B=C".
    const char* Equals = appStrchr(Entry, '=');
    if (!Equals)
        return false;
    // One byte is kept for the terminator, so a key longer than 1023 characters is cut to 1023.
    const INT Len = (INT)(Equals - Entry) < ConfigValueSize - 1 ? (INT)(Equals - Entry) : ConfigValueSize - 1;
    appMemcpy(Key, Entry, Len);
    Key[Len] = 0;
    // Value points into Entry and is good only as long as the caller's buffer is.
    Value = Equals + 1;
    return true;
}
} // namespace

void UObject::LoadConfig(UBOOL Propagate, UClass* InClass, const char* Filename)
{
    if (!InClass)
        InClass = Class;
    // A class without CLASS_Config returns before the recursion below, so it also ends the climb
    // through the superclasses.
    if (!InClass || !(InClass->ClassFlags & CLASS_Config) || !GConfig)
        return;
    // The superclass pass comes first because this pass visits the inherited properties again:
    // keys found in this class's section then overwrite what the superclass section gave.
    if (Propagate && InClass->GetSuperClass())
        LoadConfig(Propagate, InClass->GetSuperClass(), Filename);

    // Tested on Class, not InClass, so a superclass pass treats the object in the same way. The
    // file name below follows Class for the same reason.
    const UBOOL PerObject = (Class->ClassFlags & CLASS_PerObjectConfig) && Index != INDEX_NONE;
    FString FileText;
    if (Filename)
        FileText = Filename;
    else if (PerObject && Outer && Outer != GetTransientPackage())
        FileText = Outer->GetName();
    else
        FileText = *Class->ConfigName;
    // File points into FileText, which must stay unchanged until the loop ends.
    const char* File = *FileText;

    for (TFieldIterator<UProperty> It(InClass); It; ++It)
    {
        UProperty* Property = *It;
        if (!(Property->PropertyFlags & PF_Config))
            continue;
        char Section[STATIC_STRING_SIZE];
        // The object's own name takes precedence over PF_GlobalConfig. A global property uses the
        // section of the class that declares it: declared in A and loaded for subclass B, it is
        // still read from A's section.
        if (PerObject)
            appStrncpy(Section, GetName(), sizeof(Section));
        else if (Property->PropertyFlags & PF_GlobalConfig)
            Property->GetOuter()->GetPathName(nullptr, Section);
        else
            InClass->GetPathName(nullptr, Section);

        if (UArrayProperty* Array = Cast<UArrayProperty>(Property))
        {
            FConfigSection* Sec = GConfig->GetSectionPrivate(Section, 0, 1, File);
            // Without a section the array keeps its present elements.
            if (!Sec || !Array->Inner)
                continue;
            TArray<FString> Values;
            for (const auto& Pair : Sec->PairList)
                if (!appStricmp(*Pair.Key, Property->GetName()))
                    Values.AddItem(Pair.Value);
            FArray* Data = (FArray*)((BYTE*)this + Property->Offset);
            // The section replaces the array instead of adding to it, and a section with no entry
            // for the property leaves it empty. The imports below count from element 0, so they
            // need DestroyValue to leave no elements behind.
            Array->DestroyValue(Data);
            const INT Size = Array->Inner->ElementSize;
            if (Values.Num())
            {
                const INT First = Data->Add(Values.Num(), Size);
                // ImportText may treat the old bytes of an element as a live value, such as a
                // string that owns memory, so new elements start as zeros.
                appMemset((BYTE*)Data->GetData() + First * Size, 0, Values.Num() * Size);
            }
            for (INT i = 0; i < Values.Num(); i++)
                Array->Inner->ImportText(*Values(i), (BYTE*)Data->GetData() + i * Size, 0);
        }
        else if (Cast<UMapProperty>(Property))
            continue;
        else
            for (INT i = 0; i < Property->ArrayDim; i++)
            {
                char Key[ConfigValueSize];
                // A fixed array of three is looked up as Name[0], Name[1] and Name[2], a single
                // value under its bare name. A key that isn't found leaves its element untouched.
                if (Property->ArrayDim == 1)
                    appStrncpy(Key, Property->GetName(), sizeof(Key));
                else
                    appSnprintf(Key, sizeof(Key), "%s[%i]", Property->GetName(), i);
                char Value[ConfigValueSize];
                if (GConfig->GetString(Section, Key, Value, sizeof(Value), File))
                    Property->ImportText(Value, (BYTE*)this + Property->Offset + i * Property->ElementSize, 0);
            }
    }
}

void UObject::LoadLocalized(UBOOL Propagate, UClass* InClass)
{
    if (!InClass)
        InClass = Class;
    if (!InClass || !(InClass->ClassFlags & CLASS_Localized))
        return;
    if (Propagate && InClass->GetSuperClass())
        LoadLocalized(Propagate, InClass->GetSuperClass());

    char Package[STATIC_STRING_SIZE], Section[STATIC_STRING_SIZE];
    // An object without an index is looked up under its class's name and package, any other under
    // its own name and its Outer's.
    if (Index == INDEX_NONE)
    {
        appStrncpy(Package, InClass->GetOuter() ? InClass->GetOuter()->GetName() : "None", sizeof(Package));
        appStrncpy(Section, InClass->GetName(), sizeof(Section));
    }
    else
    {
        appStrncpy(Package, Outer ? Outer->GetName() : "None", sizeof(Package));
        appStrncpy(Section, GetName(), sizeof(Section));
    }
    for (TFieldIterator<UProperty> It(InClass); It; ++It)
    {
        UProperty* Property = *It;
        if (!(Property->PropertyFlags & PF_Localized))
            continue;
        for (INT i = 0; i < Property->ArrayDim; i++)
        {
            char Key[ConfigValueSize];
            if (Property->ArrayDim == 1)
                appStrncpy(Key, Property->GetName(), sizeof(Key));
            else
                appSnprintf(Key, sizeof(Key), "%s[%i]", Property->GetName(), i);
            const char* Text = Localize(Section, Key, Package, nullptr, 1, 0);
            // An empty text counts as not found, and the property keeps its value.
            if (*Text)
                Property->ImportText(Text, (BYTE*)this + Property->Offset + i * Property->ElementSize, 0);
        }
    }
}

void UObject::ResetConfig(UClass* InClass, const char* PropName, UBOOL Propagate)
{
    if (!InClass || !GConfig)
        return;
    const char* Template = nullptr;
    if (!appStricmp(*InClass->ConfigName, "System"))
        Template = "Default.ini";
    else if (!appStricmp(*InClass->ConfigName, "User"))
        Template = "DefUser.ini";
    // A class with any other ConfigName has no template, so nothing is written or reloaded.
    if (!Template)
        return;

    char Section[STATIC_STRING_SIZE];
    InClass->GetPathName(nullptr, Section);
    TArray<char> Buffer;
    Buffer.AddZeroed(ConfigSectionSize);
    if (GConfig->GetSection(Section, &Buffer(0), ConfigSectionSize, Template))
    {
        // Entries lie end to end, each with its own terminator, and an empty one ends the list:
        // from "a=1" the step is 3 + 1 bytes.
        for (const char* Entry = &Buffer(0); *Entry; Entry += appStrlen(Entry) + 1)
        {
            char Key[ConfigValueSize];
            const char* Value = nullptr;
            if (!SplitEntry(Entry, Key, Value))
                continue;
            // PropName matches any part of the key, so "Key" lets "KeyRepeat" through too; null or
            // empty lets every key through.
            if (PropName && *PropName && !appStrstr(Key, PropName))
                continue;
            GConfig->SetString(Section, Key, Value, *InClass->ConfigName);
        }
    }

    // Defaults of the class and its subclasses are reloaded before any live object, so
    // PostEditChange below runs when they already hold the new values.
    for (INT i = 0; i < GObjObjects.Num(); i++)
    {
        UClass* Cls = Cast<UClass>(GObjObjects(i));
        if (Cls && Cls->IsChildOf(InClass))
            if (UObject* Defaults = (UObject*)Cls->GetDefaults())
                Defaults->LoadConfig(Propagate, nullptr, nullptr);
    }
    for (INT i = 0; i < GObjObjects.Num(); i++)
    {
        UObject* Object = GObjObjects(i);
        if (Object && Object->IsA(InClass))
        {
            Object->LoadConfig(Propagate, nullptr, nullptr);
            Object->PostEditChange();
        }
    }
}

// Str holds a key name and then its binding, which is the whole rest of the line, spaces included.
// With "Space Jump", a config entry "J=Jump" has J emptied before Space receives "Jump".
void UObject::SetKey(UClass* InClass, const char* Str)
{
    char KeyName[256];
    if (!InClass || !ParseToken(Str, KeyName, sizeof(KeyName), 0))
        return;
    while (*Str == ' ' || *Str == '\t')
        Str++;
    const char* Value = Str;

    // An empty binding skips the search and just empties the named key.
    if (*Value && GConfig)
    {
        char Section[STATIC_STRING_SIZE];
        InClass->GetPathName(nullptr, Section);
        TArray<char> Buffer;
        Buffer.AddZeroed(ConfigSectionSize);
        if (GConfig->GetSection(Section, &Buffer(0), ConfigSectionSize, *InClass->ConfigName))
            for (const char* Entry = &Buffer(0); *Entry; Entry += appStrlen(Entry) + 1)
            {
                char Key[ConfigValueSize];
                const char* Bound = nullptr;
                // The comparison ignores case and is made against the config text, not against the
                // values held by the objects.
                if (!SplitEntry(Entry, Key, Bound) || appStricmp(Bound, Value))
                    continue;
                if (UProperty* Property = FindProperty(InClass, Key))
                    ImportIntoAll(InClass, Property, "");
            }
    }
    // This must follow the clearing above: if the key already had this binding in the config, it
    // was emptied there and gets it back here. An unknown key name changes nothing here.
    if (UProperty* Property = FindProperty(InClass, KeyName))
        ImportIntoAll(InClass, Property, Value);
}

/*-----------------------------------------------------------------------------
	Language.
-----------------------------------------------------------------------------*/

void UObject::SetLanguage(const char* LanguageExt)
{
    if (!appStricmp(LanguageExt, GLanguage))
        return;
    // The new language and the words for true and false are in place before the objects are told,
    // so LanguageChange can rely on them.
    appStrncpy(GLanguage, LanguageExt, sizeof(GLanguage));
    appStrncpy(GTrue, LocalizeGeneral("True", "Core"), sizeof(GTrue));
    appStrncpy(GFalse, LocalizeGeneral("False", "Core"), sizeof(GFalse));
    for (INT i = 0; i < GObjObjects.Num(); i++)
        if (GObjObjects(i))
            GObjObjects(i)->LanguageChange();
}

// Returns the buffer itself, so the text behind a kept pointer changes with the next SetLanguage.
const char* UObject::GetLanguage()
{
    return GLanguage;
}
