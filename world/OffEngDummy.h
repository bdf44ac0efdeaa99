// The network classes of the "IpDrv" package: direct UObject subclasses
// with actor-style names whose natives do nothing, their by-name tables and
// the lookups that bind script to them.
#pragma once

#include "core/XnClass.h"
#include "script/XnStack.h"
#include "world/XnEngineNatives.h"

#define XN_NETWORK_STUB(TClass)                                                                                      \
    class TClass : public UObject                                                                                    \
    {                                                                                                                \
        DECLARE_ENGINE_CLASS(TClass, UObject, 0, IpDrv)                                                              \
    public:                                                                                                          \
        TClass() {}                                                                                                  \
        DECLARE_FUNCTION(execDummy)                                                                                  \
    };

XN_NETWORK_STUB(AInternetLink)
XN_NETWORK_STUB(AUdpLink)
XN_NETWORK_STUB(ATcpLink)
XN_NETWORK_STUB(AUdpBeacon)
XN_NETWORK_STUB(AXBOXServerBeacon)
XN_NETWORK_STUB(AXBOXClientBeaconReceiver)

#undef XN_NETWORK_STUB

extern const FEngineNativeEntry GIpDrvAInternetLinkNatives[];
extern const FEngineNativeEntry GIpDrvAUdpLinkNatives[];
extern const FEngineNativeEntry GIpDrvATcpLinkNatives[];
extern const FEngineNativeEntry GIpDrvAUdpBeaconNatives[];
extern const FEngineNativeEntry GIpDrvAXBOXServerBeaconNatives[];
extern const FEngineNativeEntry GIpDrvAXBOXClientBeaconReceiverNatives[];

// The handler of the first entry of that name in the class's table, or
// null. The classes derive from UObject, so binding asks with the prefix
// "U" ("intUTcpLinkexecOpen"); that form finds the entry too.
const Native* FindIpDrvAInternetLinkNative(const char* Name);
const Native* FindIpDrvAUdpLinkNative(const char* Name);
const Native* FindIpDrvATcpLinkNative(const char* Name);
const Native* FindIpDrvAUdpBeaconNative(const char* Name);
const Native* FindIpDrvAXBOXServerBeaconNative(const char* Name);
const Native* FindIpDrvAXBOXClientBeaconReceiverNative(const char* Name);

// Enters the six lookups in slots 18 to 23 of the packages' lookup list.
void InstallIpDrvNativeLookups();
