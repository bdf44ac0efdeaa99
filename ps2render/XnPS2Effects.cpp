/*
 * Each of these effect entry points passes its own qualified name to RecordStandInCall with a null
 * second argument and draws nothing itself.
 */
#include "ps2render/XnPS2Effects.h"

#include "core/XnStandIns.h"
#include "ps2render/XnPSX2RenderInterface.h"

void HotAirPS2::Render()
{
    RecordStandInCall("HotAirPS2::Render", nullptr);
}

void FPSX2RenderInterface::RenderBulletHoles()
{
    RecordStandInCall("FPSX2RenderInterface::RenderBulletHoles", nullptr);
}

void FPSX2RenderInterface::RenderFlashBang()
{
    RecordStandInCall("FPSX2RenderInterface::RenderFlashBang", nullptr);
}
