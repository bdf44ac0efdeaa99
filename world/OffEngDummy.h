// The network classes of the "IpDrv" package: direct UObject subclasses
// with actor-style names and natives that do nothing.
#pragma once

#include "core/XnClass.h"
#include "script/XnStack.h"

#define XN_NETWORK_STUB(TClass)                                                                                      \
    class TClass : public UObject                                                                                    \
    {                                                                                                                \
        DECLARE_ENGINE_CLASS(TClass, UObject, 0, IpDrv)                                                                 \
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
