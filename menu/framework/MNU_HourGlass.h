// Hooks the engine calls around long work (loading and saving a game,
// loading a map, its tick) and when the lobby shows; they do nothing here.
#pragma once

void StartThreadedHourGlass();
void StopThreadedHourGlass();
void StartTickedHourGlass();
void TickHourGlass();
void StopTickedHourGlass();

class CStatsUIFlowManager
{
public:
    static void HideAll();
};
