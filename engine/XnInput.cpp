#include "engine/XnInput.h"

IMPLEMENT_CLASS(UInput)

void UInput::ResetInput()
{
    appMemset(KeyDownTable, 0, (INT)sizeof(KeyDownTable));
}
