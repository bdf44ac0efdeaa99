#include "ps2render/XnPS2Present.h"

INT g_need_skip_ps2buffer = 0;

void WaitDma1()
{
    // The host draws synchronously: the channel is always idle.
}
