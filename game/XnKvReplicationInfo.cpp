#include "game/XnKvReplicationInfo.h"

#include "core/XnStandIns.h"

IMPLEMENT_CLASS(AKvSoundReplicationInfo)
IMPLEMENT_CLASS(AKvTeamMemberReplicationInfo)
IMPLEMENT_CLASS(AKvPawnReplicationInfo)
IMPLEMENT_CLASS(AKvGameReplicationInfo)

void AKvSoundReplicationInfo::PlayWeaponSound(BYTE Sound, BYTE Variant)
{
    RecordStandInCall("AKvSoundReplicationInfo::PlayWeaponSound", this, Sound * 16 + Variant);
    m_eLastWeaponSound = Sound;
}
