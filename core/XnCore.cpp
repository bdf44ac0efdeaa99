/*
 * Brings the core up and down in a fixed order. appInit first publishes the caller's services as
 * globals, because the later steps reach files and memory through them; names come next, then
 * configuration, then objects and scratch memory. The user and server files are settled on disk
 * before GConfig loads them. Shut-down runs in two stages, appPreExit and then appExit.
 */
#include "core/XnCore.h"

#include "core/FConfigCache.h"
#include "core/FFileManager.h"
#include "core/FMalloc.h"
#include "core/FOutputDevice.h"
#include "core/XnFile.h"
#include "core/XnLocalize.h"
#include "core/XnMem.h"
#include "core/XnNativeNames.h"
#include "core/XnObj.h"
#include "core/XnParse.h"
#include "core/XnPSX2.h"

UBOOL GIsStrict = 0;

namespace
{
enum { MEMDEBUG_CORE = 15, CONFIG_NAME_SIZE = 256, GMEM_CHUNK_BYTES = 65536 };

const char* const DefServerName = "DefServer.ini";
const char* const ServerName = "Server.ini";

// Makes a missing configuration file from its template.
void MakeFromTemplate(const char* Filename, const char* Template, UBOOL RequireConfig)
{
    // A negative size means the file is missing; an empty file has size 0, counts as present and
    // is left alone.
    if (!RequireConfig || GFileManager->FileSize(Filename) >= 0)
        return;
    FString Text;
    if (!appLoadFileToString(Text, Template, GFileManager))
        appErrorf(LocalizeFormat(LocalizeError("MisingIni", "Core"), "Can't find the configuration template %s"),
                  Template);
    // An empty template takes this error path too, since appSaveStringToFile returns 0 for an
    // empty string.
    if (!appSaveStringToFile(Text, Filename, GFileManager))
        appErrorf("Can't write the configuration file %s", Filename);
}

// The server file's name, stored back as the system file's current one.
void UseServerFile(char* ServerFile, const char* Name)
{
    // Name may be the ServerFile buffer itself, when the caller only wants it stored; the pointer
    // test avoids copying a buffer onto itself.
    if (ServerFile != Name)
        appStrncpy(ServerFile, Name, CONFIG_NAME_SIZE);
    GConfig->SetString("Engine.Server", "CurrentServerFile", ServerFile);
}
} // namespace

void appInit(const char* InPackage, const char* InCmdLine, FMalloc* InMalloc, FOutputDevice* InLog,
             FOutputDeviceError* InError, FFeedbackContext* InWarn, FFileManager* InFileManager,
             FConfigCache* (*ConfigFactory)(), UBOOL RequireConfig)
{
    GFileManager = InFileManager;
    InitCRCTable();

    // Start-up passes GCmdLine itself: no copy onto itself.
    if (InCmdLine != GCmdLine)
        appStrncpy(GCmdLine, InCmdLine ? InCmdLine : "", COMMAND_LINE_SIZE);
    appStrncpy(GErrorHist, "General protection fault!\r\n\r\nHistory: ", ERROR_HISTORY_SIZE);

    GLog = InLog;
    GError = InError;
    GWarn = InWarn;
    GMalloc = InMalloc;
    GMalloc->Init();

    FName::StaticInit();
    appBindNativeNames();
    appPlatformPreInit();

    GMalloc->MemDebugPush(MEMDEBUG_CORE);
    GFileManager->Init(1);
    GFileManager->SetDefaultDirectory(appBaseDir());
    GMalloc->MemDebugPop();

    GIsStrict = ParseParam(appCmdLine(), "STRICT");

    GMalloc->MemDebugPush(MEMDEBUG_CORE);
    char SystemFile[CONFIG_NAME_SIZE];
    if (!Parse(appCmdLine(), "INI=", SystemFile, sizeof(SystemFile)))
        appSnprintf(SystemFile, sizeof(SystemFile), "%s.ini", InPackage);

    GConfig = ConfigFactory();
    GConfig->Init(SystemFile, "", RequireConfig);

    // The language comes from the system file as it stood before start-up:
    // a system file made just now from its template is read from the next run.
    char Language[CONFIG_NAME_SIZE];
    if (GConfig->GetString("Engine.Engine", "Language", Language, sizeof(Language)))
        UObject::SetLanguage(Language);
    MakeFromTemplate(SystemFile, "Default.ini", RequireConfig);

    char UserFile[CONFIG_NAME_SIZE];
    if (!Parse(appCmdLine(), "USERINI=", UserFile, sizeof(UserFile)))
        appStrncpy(UserFile, "User.ini", sizeof(UserFile));
    MakeFromTemplate(UserFile, "DefUser.ini", RequireConfig);
    GConfig->InitUser(UserFile);

    char ServerFile[CONFIG_NAME_SIZE];
    if (!Parse(appCmdLine(), "SERVERCFG=", ServerFile, sizeof(ServerFile)))
    {
        // With no stored name the buffer is emptied, so the comparison below never reads
        // uninitialised characters.
        if (!GConfig->GetString("Engine.Server", "CurrentServerFile", ServerFile, sizeof(ServerFile)))
            ServerFile[0] = 0;
        // The template must not serve as the live file, so its name in any letter case becomes
        // Server.ini. A stored name whose file is gone does the same, but only with RequireConfig.
        if (appStricmp(ServerFile, DefServerName) == 0 || (RequireConfig && GFileManager->FileSize(ServerFile) < 0))
            UseServerFile(ServerFile, ServerName);
    }
    else
    {
        if (appStricmp(ServerFile, DefServerName) == 0)
            UseServerFile(ServerFile, ServerName);
        // A missing or empty file is still used for this run but not stored as the current one.
        if (GFileManager->FileSize(ServerFile) > 0)
            UseServerFile(ServerFile, ServerFile);
    }
    MakeFromTemplate(ServerFile, DefServerName, RequireConfig);
    GConfig->InitServer(ServerFile);
    GMalloc->MemDebugPop();

    UObject::StaticInit();
    GMem.Init(GMEM_CHUNK_BYTES);
    appPlatformInit();
}

// Undoes the last steps of appInit in reverse: platform, scratch memory, objects. Configuration
// and names stay up until appExit.
void appPreExit()
{
    appPlatformPreExit();
    GMem.FreeChunks(nullptr);
    FMemStack::Exit();
    UObject::StaticExit();
}

void appExit()
{
    appPlatformExit();
    // GConfig is null if start-up never created it.
    if (GConfig)
    {
        GConfig->Exit();
        delete GConfig;
        GConfig = nullptr;
    }
    FName::StaticExit();
}
