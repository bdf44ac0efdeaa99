/*
 * Empty bodies that let the engine's calls link without effect.
 */
#include "menu/framework/MNU_HourGlass.h"

void StartThreadedHourGlass() {}
void StopThreadedHourGlass() {}
void StartTickedHourGlass() {}
void TickHourGlass() {}
void StopTickedHourGlass() {}
void CStatsUIFlowManager::HideAll() {}
