/*
 * Provides the script natives of the network link and beacon classes without any networking. Each
 * table maps native names to the execDummy of its class, which consumes the call's arguments and
 * leaves an empty result. InstallIpDrvNativeLookups puts one lookup function per table into
 * UPackage's slots, and it has to run before natives are looked up through them. The FindIpDrv
 * functions search the same tables directly.
 */
#include "world/OffEngDummy.h"

#include "core/XnPackage.h"
#include "core/XnProp.h"
#include "script/XnNative.h"

IMPLEMENT_CLASS(AInternetLink)
IMPLEMENT_CLASS(AUdpLink)
IMPLEMENT_CLASS(ATcpLink)
IMPLEMENT_CLASS(AUdpBeacon)
IMPLEMENT_CLASS(AXBOXServerBeacon)
IMPLEMENT_CLASS(AXBOXClientBeaconReceiver)

#define XN_ENTRY(Class, Func) {"int" #Class "exec" #Func, &NativeThunk<Class, &Class::execDummy>},
const FEngineNativeEntry GIpDrvAInternetLinkNatives[] = {
    XN_ENTRY(AInternetLink, GetLocalIP)
    XN_ENTRY(AInternetLink, StringToIpAddr)
    XN_ENTRY(AInternetLink, IpAddrToString)
    XN_ENTRY(AInternetLink, GetLastError)
    XN_ENTRY(AInternetLink, Resolve)
    XN_ENTRY(AInternetLink, ParseURL)
    XN_ENTRY(AInternetLink, IsDataPending)
    XN_ENTRY(AInternetLink, GetLocalIP)
    {nullptr, nullptr}};

// The macro pastes class and function into one key: the second entry is "intAUdpLinkexecReadText".
// The null entry ends the table, and the search loops depend on it.
const FEngineNativeEntry GIpDrvAUdpLinkNatives[] = {
    XN_ENTRY(AUdpLink, ReadBinary)
    XN_ENTRY(AUdpLink, ReadText)
    XN_ENTRY(AUdpLink, SendBinary)
    XN_ENTRY(AUdpLink, SendText)
    XN_ENTRY(AUdpLink, BindPort)
    XN_ENTRY(AUdpLink, GetMaxAvailPorts)
    XN_ENTRY(AUdpLink, CheckForPlayerTimeouts)
    XN_ENTRY(AUdpLink, SetPlayingTime)
    XN_ENTRY(AUdpLink, GetPlayingTime)
    {nullptr, nullptr}};

// Several functions share their names with AUdpLink's, but the class name in the key keeps them
// apart.
const FEngineNativeEntry GIpDrvATcpLinkNatives[] = {
    XN_ENTRY(ATcpLink, ReadBinary)
    XN_ENTRY(ATcpLink, ReadText)
    XN_ENTRY(ATcpLink, SendBinary)
    XN_ENTRY(ATcpLink, SendText)
    XN_ENTRY(ATcpLink, BindPort)
    XN_ENTRY(ATcpLink, IsConnected)
    XN_ENTRY(ATcpLink, Close)
    XN_ENTRY(ATcpLink, Open)
    XN_ENTRY(ATcpLink, Listen)
    {nullptr, nullptr}};

// Holds only the terminator, so each lookup in it ends with null.
const FEngineNativeEntry GIpDrvAUdpBeaconNatives[] = {
    {nullptr, nullptr}};

const FEngineNativeEntry GIpDrvAXBOXServerBeaconNatives[] = {
    XN_ENTRY(AXBOXServerBeacon, DecodeBuffer)
    XN_ENTRY(AXBOXServerBeacon, Initialize)
    XN_ENTRY(AXBOXServerBeacon, Uninitialize)
    {nullptr, nullptr}};

const FEngineNativeEntry GIpDrvAXBOXClientBeaconReceiverNatives[] = {
    XN_ENTRY(AXBOXClientBeaconReceiver, DecodeBuffer)
    {nullptr, nullptr}};
#undef XN_ENTRY

namespace
{
// Exact names first; the "intU" form of an "intA" entry second.
const Native* FindIpDrvNative(const FEngineNativeEntry* Table, const char* Name)
{
    if (!Name)
        return nullptr;
    // The result points into the static table, so it stays valid and needs no freeing.
    for (const FEngineNativeEntry* Entry = Table; Entry->Name; Entry++)
        if (appStrcmp(Entry->Name, Name) == 0)
            return &Entry->Pointer;
    // The length is checked first so that the comparison reads four existing characters.
    if (appStrlen(Name) < 4 || appMemcmp(Name, "intU", 4) != 0)
        return nullptr;
    // Skipping four characters leaves out the differing letter: "intUUdpLinkexecReadText" and
    // "intAUdpLinkexecReadText" both become "UdpLinkexecReadText". Every key starts with "intA",
    // so the skip stays inside the string.
    for (const FEngineNativeEntry* Entry = Table; Entry->Name; Entry++)
        if (appStrcmp(Entry->Name + 4, Name + 4) == 0)
            return &Entry->Pointer;
    return nullptr;
}

// A slot holds a plain function that receives just the name, so the table is made part of the
// function's type. The const is cast away only to fit the signature; the tables are constant and
// must not be written through the result.
template <const FEngineNativeEntry* Table>
void* AsLookup(const char* Name)
{
    return const_cast<Native*>(FindIpDrvNative(Table, Name));
}

// Room for any argument a network native is given.
enum { DUMMY_ARGUMENT_BYTES = 4096 };

// Empties the result of Function (the native running): a string, array or
// structure is destroyed first, as the result may hold the caller's value.
void EmptyNetworkResult(UFunction* Function, void* Result)
{
    // An offset of 0xFFFF marks a function without a return value, so there is nothing to empty.
    if (!Function || !Result || Function->ReturnValueOffset == 0xFFFF)
        return;
    // Bounded by ParameterCount, so fields beyond the parameters are not examined.
    UField* Field = Function->Children;
    for (INT i = 0; i < Function->ParameterCount && Field; i++, Field = Field->Next)
    {
        UProperty* Parm = (UProperty*)Field;
        if (Parm->PropertyFlags & PF_ReturnParm)
        {
            // Destroying must come before clearing: the other way round, the pointer to the old
            // contents would be lost before they could be released.
            Parm->DestroyValue(Result);
            appMemset(Result, 0, Parm->GetSize());
            return;
        }
    }
}
} // namespace

const Native* FindIpDrvAInternetLinkNative(const char* Name) { return FindIpDrvNative(GIpDrvAInternetLinkNatives, Name); }
const Native* FindIpDrvAUdpLinkNative(const char* Name) { return FindIpDrvNative(GIpDrvAUdpLinkNatives, Name); }
const Native* FindIpDrvATcpLinkNative(const char* Name) { return FindIpDrvNative(GIpDrvATcpLinkNatives, Name); }
const Native* FindIpDrvAUdpBeaconNative(const char* Name) { return FindIpDrvNative(GIpDrvAUdpBeaconNatives, Name); }
const Native* FindIpDrvAXBOXServerBeaconNative(const char* Name)
{
    return FindIpDrvNative(GIpDrvAXBOXServerBeaconNatives, Name);
}
const Native* FindIpDrvAXBOXClientBeaconReceiverNative(const char* Name)
{
    return FindIpDrvNative(GIpDrvAXBOXClientBeaconReceiverNatives, Name);
}

// Overwrites slots 18 to 23 with the lookups, in the order of the tables above. The position is
// what ties a table to its slot, so the two must be changed together.
void InstallIpDrvNativeLookups()
{
    FNativeLookup* Slots = UPackage::GNativeLookupFuncs;
    Slots[18] = &AsLookup<GIpDrvAInternetLinkNatives>;
    Slots[19] = &AsLookup<GIpDrvAUdpLinkNatives>;
    Slots[20] = &AsLookup<GIpDrvATcpLinkNatives>;
    Slots[21] = &AsLookup<GIpDrvAUdpBeaconNatives>;
    Slots[22] = &AsLookup<GIpDrvAXBOXServerBeaconNatives>;
    Slots[23] = &AsLookup<GIpDrvAXBOXClientBeaconReceiverNatives>;
}

// The network does nothing here. The arguments are still stepped over up to
// the end of the list, so the calling code goes on where it should; the
// result is empty (zero, false, "", None), whatever the function's type.
#define XN_DUMMY_BODY(Class)                                                                                         \
    void Class::execDummy(FFrame& Stack, void* Result)                                                               \
    {                                                                                                                \
        alignas(16) BYTE Scratch[DUMMY_ARGUMENT_BYTES];                                                              \
        while (*Stack.Code != EX_EndFunctionParms)                                                                   \
        {                                                                                                            \
            appMemset(Scratch, 0, (INT)sizeof(Scratch));                                                             \
            GPropAddr = nullptr;                                                                                     \
            GProperty = nullptr;                                                                                     \
            Stack.Step(Stack.Object, Scratch);                                                                       \
            if (GPropAddr && GProperty)                                                                              \
                GProperty->DestroyValue(Scratch);                                                                    \
        }                                                                                                            \
        P_FINISH;                                                                                                    \
        EmptyNetworkResult(GNativeFunction, Result);                                                                        \
    }
// One execDummy serves all natives of a class, whatever their parameters: a call with two
// arguments goes round the loop twice, then P_FINISH deals with the end token. Scratch is zeroed
// before each argument so that leftovers of the previous one are not taken for a live value.
// GPropAddr and GProperty are cleared as well, so that if both are set after Step they belong to
// this argument, and its copy in Scratch is destroyed with the matching property. The result is
// emptied last, once the arguments have been evaluated.
XN_DUMMY_BODY(AInternetLink)
XN_DUMMY_BODY(AUdpLink)
XN_DUMMY_BODY(ATcpLink)
XN_DUMMY_BODY(AUdpBeacon)
XN_DUMMY_BODY(AXBOXServerBeacon)
XN_DUMMY_BODY(AXBOXClientBeaconReceiver)
#undef XN_DUMMY_BODY
