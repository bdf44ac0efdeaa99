// The demo-disc library: the launcher that started the program, on the
// host. There is no launcher to return to here.
#pragma once

// The process's exit code when the program hands the console back to the
// demo disc's menu.
enum { EXIT_DemoEnd = 21 };

// Hands the console back to the demo disc's menu. Prints "sceeDemoEnd" and
// ends the process with EXIT_DemoEnd.
[[noreturn]] void sceeDemoEnd();
