// The core's devices for the time before start-up, and fatal-error reporting.
#include "core/FOutputDevice.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace
{
// Discards every message.
class FNullOutError : public FOutputDevice
{
public:
    void Serialize(const char*, EName) override {}
};

// The fatal-error device before start-up: silent.
class FErrorOutError : public FOutputDeviceError
{
public:
    void Serialize(const char*, EName) override {}
    void HandleError() override {}
};

// Holds a device that is built before any other static initialiser runs and
// is never destroyed, so that code running at program exit can still use it.
template <typename T>
union TStaticDevice
{
    T Value;
    constexpr TStaticDevice() : Value() {}
    ~TStaticDevice() {}
};

constinit TStaticDevice<FNullOutError> NullOut;
constinit TStaticDevice<FErrorOutError> ErrorOut;
} // namespace

FOutputDevice* GLog = &NullOut.Value;
FOutputDevice* GNull = &NullOut.Value;
FOutputDeviceError* GError = &ErrorOut.Value;

void appErrorf(const char* Fmt, ...)
{
    char Buffer[4096];
    va_list Args;
    va_start(Args, Fmt);
    std::vsnprintf(Buffer, sizeof(Buffer), Fmt, Args);
    va_end(Args);

    FOutputDeviceError* Device = GError;
    if (Device)
        Device->Serialize(Buffer, NAME_Critical);

    // The device came back: no caller may go on after a fatal error. The
    // silent device of the time before start-up printed nothing, so say it
    // here.
    if (!Device || Device == &ErrorOut.Value)
        std::fprintf(stderr, "Fatal error: %s\n", Buffer);
    std::fflush(nullptr);
    std::abort();
}
