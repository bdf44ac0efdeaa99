// The engine the menu binding draws and plays through: an engine whose
// client has one 640 x 480 viewport (its render interface records the 2D
// drawer's packets, its console commands are kept), an audio subsystem and a
// render device that record what the menus ask, and helpers that make
// textures, packages and menu trees.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/XnGlobalTempObjects.h"
#include "engine/XnInteractionMaster.h"
#include "materials/XnCanvas.h"
#include "materials/XnMaterial.h"
#include "materials/XnTexture.h"
#include "menu/MNU_EngineOstral.h"
#include "menu/XnKvZolvaInteraction.h"
#include "platform/FFileManagerHost.h"
#include "sound/XnAudioSubsystem.h"
#include "sound/XnSound.h"
#include "tests/fixtures/LevelFixture.h"
#include "tests/fixtures/NullClient.h"
#include "tests/fixtures/OrthoRecorder.h"
#include "tests/fixtures/ScratchSystem.h"
#include "tests/fixtures/ViewportFixture.h"

class UMenuTestViewport : public UNullViewport
{
    DECLARE_CLASS(UMenuTestViewport, UNullViewport, 0, Engine)
public:
    std::vector<std::string> Commands;
    UMenuTestViewport() {}
    UBOOL Exec(const char* Cmd, FOutputDevice&) override
    {
        Commands.push_back(Cmd);
        return 1;
    }
};

// Records "PlaySound <sound> <slot>".
class UMenuTestAudio : public UAudioSubsystem
{
    DECLARE_CLASS(UMenuTestAudio, UAudioSubsystem, 0, Engine)
public:
    std::vector<std::string> Calls;
    UMenuTestAudio() {}
    UBOOL Init() override { return 1; }
    UBOOL PlaySound(AActor*, USound* Sound, INT Slot, INT) override
    {
        Calls.push_back(std::string("PlaySound ") + (Sound ? Sound->GetName() : "None") + " " + std::to_string(Slot));
        return 1;
    }
};

// Records "OpenVideo <name> <flags>" and "StartVideo".
class UMenuTestDevice : public UTestRenderDevice
{
    DECLARE_CLASS(UMenuTestDevice, UTestRenderDevice, 0, Engine)
public:
    UMenuTestDevice() {}
    INT OpenVideo(UCanvas*, char* Name, INT) override
    {
        Calls.push_back(std::string("OpenVideo ") + Name);
        return 1;
    }
    void StartVideo(UCanvas*, INT, INT, INT) override { Calls.push_back("StartVideo"); }
};

// Host files under a root where "..\" names the root itself: the menu data
// "..\Zolva\Data" lies beside the program's directory, as in the disc's
// archive.
struct FBesideFiles : FFileManagerHost
{
    using FFileManagerHost::FFileManagerHost;
    FArchive* CreateFileReader(const char* Name, DWORD Flags, FOutputDevice* Error) override
    {
        const bool Beside = Name[0] == '.' && Name[1] == '.' && Name[2] == '\\';
        return FFileManagerHost::CreateFileReader(Beside ? Name + 3 : Name, Flags, Error);
    }
};

template <class T>
T* MakeObject(UObject* Outer = (UObject*)UObject::GetTransientPackage(), const char* Name = nullptr)
{
    return ConstructObject<T>(T::StaticClass(), Outer, Name ? FName(Name, FNAME_Add) : NAME_None);
}

// A texture of the size, its own; in Group ("Package.Group") when given.
UTexture* MakeTexture(INT USize, INT VSize, const char* Group = nullptr, const char* Name = nullptr);

class MenuEngineTest : public ::testing::Test
{
protected:
    FOrthoRecorder RI;
    UNullEngine* Engine = nullptr;
    UNullClient* Client = nullptr;
    UMenuTestViewport* Viewport = nullptr;
    UCanvas* Canvas = nullptr;
    UInteractionMaster* Master = nullptr;
    UMenuTestAudio* Audio = nullptr;
    UMenuTestDevice* Device = nullptr;
    UEngine* SavedEngine = nullptr;

    void SetUp() override;
    void TearDown() override;

    // The corners of the quads drawn (triangle batches), four per quad in
    // drawing order top-left, top-right, bottom-right, bottom-left.
    std::vector<FOrthoVertex> Corners() const;
    // Writes Text as the scratch root's file Path ('/' separated).
    static void Put(const std::string& Path, const std::string& Text);
};
