#pragma once
// What a program tells a platform that outlives it: the page, which stays after the
// program's main has returned and shows how the show ended. On the desktop and in the
// capture the process's exit status says it, and nothing stands behind this call.

// Tells the page that the program ends with status (0 the show ran, 1 Cancel, 2 and 3 failures).
void ProgramEnded(int status);
