cmake_minimum_required(VERSION 3.20)
# Runs the program on the sample disc, headless on the virtual clock, dumping
# its frames, and compares its log and the last frame's PNG byte for byte
# with the golden copies. The runs:
#   plain      140 frames: the front end's press-start page over its
#              movie, once the movie has faded in (the first 128 of its
#              pictures fade in from black)
#   padscript  8 frames, the pads driven by tests/golden/pad-start.txt
#              (Start on the press-start page, still under the fade)
#   mission    274 frames on the sample mission's map, the pads driven by
#              tests/golden/pad-mission.txt; at frame 2 the console prints
#              the weapons catalogue's list (two weapons and a grenade),
#              at frame 30 the console prints
#              the note the mission's game kept when the player logged in,
#              at frame 31 the note of the terrorist its deployment zone
#              spawned then (its template and weapon) and of the first
#              terrorist its spawn wave sent in on the first frame of play;
#              at frame 121, after its scripted walk, a console command
#              strikes that one down (it falls in its death sequence), and at
#              frame 152 the wave's note shows the second sent in and the
#              hostage's controller's note where the hostage stands,
#              at frames 40 and 115 the note its terrorist's controller
#              keeps of the patrol nodes it heads for and reaches, at
#              frames 80 and 85 the sequence and frame its pawn's forward
#              movement channel plays on the way, at frames 100 and 101 the
#              notes of its first sight of the player (the clear shot it
#              fires) and of the backup call its group's second terrorist
#              answers, at frame 102 the notes of the level's noise
#              manager (made by that first shot's noise) and of the noise,
#              at frame 31 the note of the locked door the map holds (its
#              nodes' cost once shut as play began), at frames 10, 20, 35,
#              50, 55 and 60 the note the
#              player's controller keeps of where its pawn stands and looks
#              (the pad turns the look, then walks the player that way), and
#              at frames 138 and 139 the terrorist's note of its wounds (none:
#              the burst goes into the brick lining of the pit's far wall),
#              the player's of the rounds left after his shots and the brick
#              wall hit's note of its impact sound playing, and at frame
#              139 the formations the player's team member asked its team
#              for as it followed him and its note of the door on its way
#              (refused while locked, then "OpenDoor": opened and crossed),
#              and at frame 239 the team's pawns' note of their footsteps
#              (the count, each raising "PlaySurfaceSwitch", and the floor's
#              surface kind) and the wave's note of its terrorist firing back
#              at the player once he had fired;
#              at frame 120 the player's note of the order he gave by
#              voice (L2 held, "Regroup" said: the phrase reached his
#              controller's event), his team member's controller's note of
#              the order it was given (both say "Regroup"; the order line
#              and the member's answer play through the player's voice
#              queue and are in the sound) and the wave controller's note
#              of where the first terrorist the wave sent in stands after
#              walking its scripted sequence's one point;
#              at frame 261 the player's note of his switch (L1) from his
#              rifle to his grenade and of the speed he threw it at (R1,
#              2000), and the grenade's of its speed in flight (bounded to
#              1500); at frame 264 a console command sets off a flash-bang on
#              the player's view. Frames 140 (the lit room, the first-person
#              rifle in the player's two hands, the burst's bullet holes in a
#              row on the lining; far off by the north wall the struck-down
#              terrorist falling back and the wave's second walking in),
#              194 (as the player spins round, the patrolling terrorist
#              walking past him, legs apart, his team member beyond),
#              205 (the wave terrorist's answering shot: its tracer, an
#              orange streak over the floor at the right, flying past him),
#              240 (the player has turned round to his team member and the
#              prints it left on the floor), 262 (the grenade in flight, the
#              first-person grenade swaying with the left stick as he
#              strafes) and 274 (the flash-bang's after-image over the
#              washed-out view) are compared.
#              The player walks into the drop's edge and stops dead there
#              (frames 55 and 60: held, no fall).
#              The last frame is seen through the player's eyes, under
#              the fade from black every level opens with.
#              (The map is named on the command line: a level change to any
#              map but the menu leaves the demo.)
#              Its sound is compared too: the SHA-256 of the WAV it dumps
#              equals the one in mission-sound.sha256.
#   pause      96 frames: at frame 2 the front end travels to the demo's
#              map "oldcity_b" (a restart in place), and the pads, driven
#              by tests/golden/pad-pause.txt, press Start in play: frame 50
#              shows the pause page over the map, still under its opening
#              fade; Cross on "B_Resume" closes it and play goes on (frame
#              62); Start opens it again, Down twice and Cross raise the
#              abort box (frame 80), Triangle cancels it and the page stays
#              with the focus on "B_Abort" (frame 96).
#   frontend   450 frames, the pads driven by tests/golden/pad-frontend.txt:
#              frame 140 the press-start page over its movie (faded in);
#              Start pressed at blank 360, frame 155 the main page with
#              "START GAME" focused and the hint of button A; Down and A
#              open the options, A their input section, A on "INVERT LOOK"
#              turns it on, frame 215 the input rows with its value "YES";
#              B twice back to the main page, the options again and their
#              controller section, frame 270 its button view (scheme 0's
#              commands round the pad picture, the scheme list); B twice
#              and Up, then A on "START GAME" opens pre-game planning of
#              the campaign's mission, frame 325 "P_PreGame" with the
#              briefing beside it; R1 scrolls the briefing, frame 385 its
#              end in view; A on "START MISSION" fades the sound and, after
#              the launch delay, the log shows the travel to the demo's
#              map, whose first frames (under its opening fade) end the run.
#   keyboard   630 frames, the keyboard and mouse alone driven by
#              tests/golden/pad-keyboard.txt: Escape on the press-start
#              page opens the main page, Down moves the focus to
#              "OPTIONS" (frame 175); Up and A on "START GAME" open the
#              campaign mission's planning page (frame 340) and A on
#              "START MISSION" travels to the demo's map; there W walks
#              the player ahead, the mouse turns and raises his look, D
#              strafes him and the left button fires (the log's notes of
#              where he stands and looks, and of his shot; frame 600): his
#              shots hit the strip door hanging before the east pillar, whose
#              script pushes the strips they strike back (frame 574: the
#              third strip swung back, the pillar seen through the gap), and
#              Escape opens the pause page over the map (frame 630).
#   custom     200 frames, the pads driven by tests/golden/pad-custom.txt:
#              at frame 2 the front end travels to "menu?page=CustomMission"
#              and reopens on the custom missions menu; frame 100 the
#              menu with "B_GameType" focused beside the summary of the
#              first mission the stored game type (practice) offers, its
#              difficulty (recruit) and preview; Cross on "B_Difficulty"
#              opens the difficulty page, frame 144 "B_Elite" focused with
#              its two pictures; Cross chooses it, and Cross on "B_Start"
#              opens pre-game planning (frame 200).
#   hud        312 frames on the HUD sample's map "HudSample" (a lit room;
#              the player a team member with the sample rifle, leading a
#              squad of three waiting for the Zulu go code, one member
#              wounded, the objective on the radar), the pads driven by
#              tests/golden/pad-hud.txt: the pad's left opens the command
#              rose and moves its highlight to "FOLLOW"; frame 290, at the
#              end of the level's opening fade, shows the rose over the
#              health, weapon and squad panels, the order label
#              ("WAITING - ZULU") and the radar; the pad's right gives the
#              order and closes the rose; at frame 300 a console command
#              empties the rifle's magazine, at frame 311 the console prints
#              the player's note of the order he gave through the rose, and
#              frame 312 shows the squad's order label "FOLLOWING" and the
#              reload prompt with its button glyph (before the empty
#              magazine's blink dims the texts). (The map is named on the
#              command line: a level change to it would leave the demo.)
#   effects    70 frames on the entry map (the front end's movie would
#              cover the room): night vision from frame 10, heat vision from
#              frame 20, the static meshes hidden from frame 30; at frame 40
#              vision off and the static meshes shown again, the view moved
#              into the hall facing the far zone's corona (frame 48: the
#              corona and its two lens flares beside the anti-portal pillar),
#              at frame 50 facing the east warp zone's portal (frame 58: the
#              room seen from its west end through the warp zone), at frame 60
#              facing the row of crates lit each by an animated light of its
#              own type (frame 70: all eight lit, the blink, flicker and strobe
#              on); frames 8, 18, 28, 38, 48, 58 and 70 are compared. (The statistics overlay is left
#              out: its free-memory and largest-block figures follow every
#              start-up allocation to 10 KB, so a change in heap use anywhere
#              would move these frames; the draw's tests check the overlay.)
# Under the sanitizer build leak detection is on: a leak fails the run.
# The heap's figures ("FREE MEM" and the statistics) depend on the compiler's
# object sizes and are left out of the comparison. With -DUPDATE=1 the golden
# copies are rewritten instead. EXTRA_ARGS (a list) is added to the run's
# command line. With -DARGS_FILE=FILE nothing runs: the run's frame count and
# its command line's switches are written to FILE, one a line.
set(frames 8)
set(run_args)
# A run that names a sound file dumps its sound there and compares its
# SHA-256 with ${GOLDEN}/${RUN}-sound.sha256.
set(sound)
# The frames compared besides the last.
set(compared)
if(RUN STREQUAL "plain")
  set(frames 140)
elseif(RUN STREQUAL "padscript")
  set(run_args --pad-script ${GOLDEN}/pad-start.txt)
elseif(RUN STREQUAL "mission")
  set(frames 274)
  set(compared 140 194 205 240 262 274)
  set(sound ${OUT}/sound.wav)
  set(run_args --pad-script ${GOLDEN}/pad-mission.txt --command "2:get KvPackageWeaponsList m_aWeaponClasses"
               --command "10:get SamplePlayerController PawnNote"
               --command "20:get SamplePlayerController PawnNote" --command "30:get SampleMissionGame LoginNote"
               --command "31:get SampleMissionTerrorist SpawnNote"
               --command "31:get SampleDoor DoorNote"
               --command "31:get SampleWaveController WaveNote"
               --command "35:get SamplePlayerController PawnNote"
               --command "40:get SampleMissionController ArrivalNote"
               --command "80:get SampleMissionController WalkAnim"
               --command "80:get SampleMissionController WalkFrame"
               --command "85:get SampleMissionController WalkFrame"
               --command "100:get SampleMissionController SightNote"
               --command "101:get SampleBackupController BackupNote"
               --command "102:get SampleMissionGame NoiseInitNote"
               --command "102:get SampleMissionGame NoiseNote"
               --command "50:get SamplePlayerController PawnNote" --command "55:get SamplePlayerController PawnNote"
               --command "60:get SamplePlayerController PawnNote"
               --command "115:get SampleMissionController ArrivalNote"
               --command "138:get SampleMissionTerrorist HitNote"
               --command "139:get SamplePlayerController ShotNote"
               --command "139:get SampleTeam FormationNote"
               --command "139:get SampleTeamController OpenDoorNote"
               --command "139:get KvBrickEffect KnockNote"
               --command "121:set SampleWaveController Strikes 1"
               --command "152:get SampleWaveController WaveNote"
               --command "152:get SampleHostageController HostageNote"
               --command "239:get SampleTalvern StepNote"
               --command "239:get SampleWaveController WaveNote"
               --command "261:get SamplePlayerController WeaponNote"
               --command "120:get SamplePlayerController VoiceNote"
               --command "120:get SampleTeamController OrderNote"
               --command "120:get SampleWaveController ScriptNote"
               --command "261:get KvSampleGrenadeShell FlightNote"
               --command "264:set SampleTalvern bFlashPending 1" map=SampleMission)
elseif(RUN STREQUAL "pause")
  set(frames 96)
  set(compared 50 62 80 96)
  set(run_args --pad-script ${GOLDEN}/pad-pause.txt --command "2:start oldcity_b")
elseif(RUN STREQUAL "frontend")
  set(frames 450)
  set(compared 140 155 215 270 325 385)
  set(run_args --pad-script ${GOLDEN}/pad-frontend.txt)
elseif(RUN STREQUAL "keyboard")
  set(frames 630)
  set(compared 175 340 574 600 630)
  set(run_args --pad-script ${GOLDEN}/pad-keyboard.txt)
  foreach(frame 460 480 500 520 540 560 580 600)
    list(APPEND run_args --command "${frame}:get SamplePlayerController PawnNote")
  endforeach()
  list(APPEND run_args --command "600:get SamplePlayerController ShotNote")
elseif(RUN STREQUAL "custom")
  set(frames 200)
  set(compared 100 144 200)
  set(run_args --pad-script ${GOLDEN}/pad-custom.txt --command "2:start menu?page=CustomMission")
elseif(RUN STREQUAL "hud")
  set(frames 312)
  set(compared 290 312)
  set(run_args --pad-script ${GOLDEN}/pad-hud.txt --command "300:set KvSampleRifle m_iNbBulletsInWeapon 0"
               --command "311:get SampleHudPlayer RoseNote" map=HudSample)
elseif(RUN STREQUAL "lobby")
  set(frames 120)
  set(compared 60 100 120)
  set(run_args --pad-script ${GOLDEN}/pad-lobby.txt map=LobbySample?listen)
elseif(RUN STREQUAL "effects")
  set(frames 70)
  set(compared 8 18 28 38 48 58 70)
  set(run_args --command "10:SET LevelInfo VisionFlags 65"
               --command "20:SET LevelInfo VisionFlags 68" --command "30:PS2Toggle StaticMesh"
               --command "40:SET LevelInfo VisionFlags 64" --command "40:PS2Toggle StaticMesh"
               --command "40:set PlayerController Location (X=1600,Y=-300,Z=-380)"
               --command "40:set PlayerController Rotation (Pitch=0,Yaw=2000,Roll=0)"
               --command "50:set PlayerController Location (X=1650,Y=800,Z=-400)"
               --command "50:set PlayerController Rotation (Pitch=0,Yaw=0,Roll=0)"
               --command "60:set PlayerController Location (X=-400,Y=0,Z=48)"
               --command "60:set PlayerController Rotation (Pitch=0,Yaw=32768,Roll=0)" map=Entry)
else()
  message(FATAL_ERROR "no golden run ${RUN}")
endif()
if(ARGS_FILE)
  list(PREPEND run_args ${frames})
  list(JOIN run_args "\n" lines)
  file(WRITE ${ARGS_FILE} "${lines}\n")
  return()
endif()
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT}/frames)
string(LENGTH "${frames}" digits)
math(EXPR pad "6 - ${digits}")
string(REPEAT "0" ${pad} zeros)
set(last frame-${zeros}${frames}.png)
if(sound)
  list(PREPEND run_args --dump-sound ${sound})
endif()
# Leak detection on for the run, whatever the unit tests run with (the last
# setting given wins; a build without the sanitizer ignores it).
if(DEFINED ENV{ASAN_OPTIONS} AND NOT "$ENV{ASAN_OPTIONS}" STREQUAL "")
  set(ENV{ASAN_OPTIONS} "$ENV{ASAN_OPTIONS}:detect_leaks=1")
else()
  set(ENV{ASAN_OPTIONS} "detect_leaks=1")
endif()
# Every run has a memory card in port 0: a new one, under the run's output.
execute_process(COMMAND ${XN} --virtual-clock --frames ${frames} --dump-frames ${OUT}/frames --card-dir ${OUT}/card
                        ${run_args} ${EXTRA_ARGS}
                OUTPUT_FILE ${OUT}/raw.txt ERROR_FILE ${OUT}/raw.txt RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  # The end of what the run printed says why.
  file(STRINGS ${OUT}/raw.txt lines)
  list(LENGTH lines count)
  math(EXPR first "${count} - 40")
  if(first LESS 0)
    set(first 0)
  endif()
  list(SUBLIST lines ${first} 40 tail)
  list(JOIN tail "\n" tail)
  message(FATAL_ERROR "the run exited with ${result}; the end of its output:\n${tail}")
endif()
file(STRINGS ${OUT}/raw.txt lines)
set(log "")
foreach(line IN LISTS lines)
  if(line MATCHES "^(FREE MEM|total free mem|system bytes|in use bytes|small avail|normal avail|max avail|available  bytes|fixed mem status)")
    continue()
  endif()
  string(APPEND log "${line}\n")
endforeach()
file(WRITE ${OUT}/log.txt "${log}")
# The frames to compare: the ones the run names, else the last.
if(NOT compared)
  set(compared ${frames})
endif()
if(sound)
  file(SHA256 ${sound} sound_sum)
endif()
if(UPDATE)
  file(COPY_FILE ${OUT}/log.txt ${GOLDEN}/${RUN}.log)
  if(sound)
    file(WRITE ${GOLDEN}/${RUN}-sound.sha256 "${sound_sum}\n")
  endif()
  foreach(frame IN LISTS compared)
    string(LENGTH "${frame}" digits)
    math(EXPR pad "6 - ${digits}")
    string(REPEAT "0" ${pad} zeros)
    file(COPY_FILE ${OUT}/frames/frame-${zeros}${frame}.png ${GOLDEN}/${RUN}-frame${frame}.png)
  endforeach()
  return()
endif()
set(pairs log)
foreach(frame IN LISTS compared)
  list(APPEND pairs ${frame})
endforeach()
foreach(pair IN LISTS pairs)
  if(pair STREQUAL "log")
    set(a ${OUT}/log.txt)
    set(b ${GOLDEN}/${RUN}.log)
  else()
    string(LENGTH "${pair}" digits)
    math(EXPR pad "6 - ${digits}")
    string(REPEAT "0" ${pad} zeros)
    set(a ${OUT}/frames/frame-${zeros}${pair}.png)
    set(b ${GOLDEN}/${RUN}-frame${pair}.png)
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${a} ${b} RESULT_VARIABLE differ)
  if(differ)
    message(FATAL_ERROR "${a} differs from ${b}")
  endif()
endforeach()
if(sound)
  file(STRINGS ${GOLDEN}/${RUN}-sound.sha256 golden LIMIT_COUNT 1)
  if(NOT sound_sum STREQUAL golden)
    message(FATAL_ERROR "the sound's SHA-256 ${sound_sum} differs from the golden ${golden} (${sound})")
  endif()
endif()
