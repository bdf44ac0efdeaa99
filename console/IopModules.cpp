/*
 * Stands in for the IOP's module loader: a load succeeds when the module's file can be opened, and
 * its bare file name then selects a start function from a table. Rebooting only checks that the
 * image file can be opened.
 */
#include "console/host/IopModules.h"

#include "console/CaseFold.h"
#include "console/HostFileIo.h"
#include "console/IopLoad.h"
#include "console/host/IopService.h"
#include "console/host/IopSoundModule.h"
#include "console/host/PadHost.h"

#include <cstring>

namespace
{
struct FModuleFile
{
    const char* Name;
    void (*Start)();
};

// A null Start marks a module that is recognised but has nothing to start.
const FModuleFile Modules[] = {
    {"libsd.irx", nullptr},   {"sdrdrv.irx", nullptr},       {"sio2man.irx", nullptr}, {"mtapman.irx", nullptr},
    {"mcman.irx", nullptr},   {"mcserv.irx", nullptr},       {"padman.irx", nullptr},  {"psx2cda.irx", IopServiceStart},
    {"ovix_re.irx", IopSoundModuleStart}, {"usbd.irx", nullptr}, {"psx2usbc.irx", UsbKeyboardStart}, {"lgaud.irx", nullptr},
};
} // namespace

bool IopHostLoadModule(const char* Path)
{
    if (!Path)
        return false;
    const char* Name = Path;
    for (const char* p = Path; *p; p++)
        if (*p == '\\' || *p == '/' || *p == ':')
            Name = p + 1;
    // For cdrom0:\PSX2CDA.IRX;1 the name is PSX2CDA.IRX;1, and dropping the ;1 cuts 13 characters
    // to 11, the length of psx2cda.irx.
    size_t Length = std::strlen(Name);
    if (Length >= 2 && Name[Length - 2] == ';' && Name[Length - 1] == '1')
        Length -= 2;
    for (const FModuleFile& M : Modules)
        if (std::strlen(M.Name) == Length && appStrncasecmp(M.Name, Name, (INT)Length) == 0)
        {
            if (M.Start)
                M.Start();
            return true;
        }
    return false;
}

namespace
{
bool FileThere(const char* Path)
{
    if (!Path || !*Path)
        return false;
    const INT Fd = sceOpen(Path, SCE_RDONLY);
    if (Fd < 0)
        return false;
    sceClose(Fd);
    return true;
}

int GModuleIds = 0;
} // namespace

int sceSifRebootIop(const char* ImagePath)
{
    return FileThere(ImagePath) ? 1 : 0;
}

int sceSifSyncIop()
{
    return 1;
}

void sceSifLoadFileReset() {}

int sceSifLoadModule(const char* Path, int /*ArgLength*/, const char* /*Args*/)
{
    if (!FileThere(Path))
        return -2;
    // The result is ignored: a file that exists but is not in the table still gets an id, and
    // loading a module twice gives two.
    IopHostLoadModule(Path);
    return ++GModuleIds;
}
