/*
 * Expands the list of numbered natives twice, first to declare the handler objects and then to
 * fill a table with their addresses, and installs the table's built rows when start-up asks for
 * it.
 */
#include "game/XnKvNatives.h"

#include "game/campaign/UKvAbstractGameManager.h"

// The handler objects of the built rows, defined by their classes' code.
#define XN_DECLARE_ENGINE(Class, Func)
#define XN_DECLARE_LATER(Class, Func)
#define XN_DECLARE_BUILT(Class, Func) extern Native int##Class##exec##Func;
#define XN_DECLARE(Number, Class, Func, State) XN_DECLARE_##State(Class, Func)
// Only built rows declare anything, and a built row without its XN_GAME_NATIVE fails at link time.
XN_GAME_NATIVES(XN_DECLARE)
#undef XN_DECLARE
#undef XN_DECLARE_BUILT
#undef XN_DECLARE_LATER
#undef XN_DECLARE_ENGINE

#define XN_HANDLER_ENGINE(Class, Func) nullptr
#define XN_HANDLER_LATER(Class, Func) nullptr
#define XN_HANDLER_BUILT(Class, Func) &int##Class##exec##Func
#define XN_ROW(Number, Class, Func, State)                                                                           \
    {Number, #Class, #Func, GAMENATIVE_##State, XN_HANDLER_##State(Class, Func)},
const FGameNative GGameNatives[GAME_NATIVE_COUNT] = {XN_GAME_NATIVES(XN_ROW)};
#undef XN_ROW
#undef XN_HANDLER_BUILT
#undef XN_HANDLER_LATER
#undef XN_HANDLER_ENGINE

void RegisterGameNatives()
{
    // The other rows hold a null handler, so the state is tested before the dereference.
    for (const FGameNative& Row : GGameNatives)
        if (Row.State == GAMENATIVE_BUILT)
            GRegisterNative(Row.Number, *Row.Handler);
    RegisterGameManagerNatives();
}
