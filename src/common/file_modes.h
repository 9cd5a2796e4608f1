#pragma once
// The fopen mode letter that keeps a file from the programs this one starts.

// glibc's "e" opens the file close-on-exec. The Windows C library refuses mode letters it
// does not know, and there a started program gets only the handles it is handed
// (kira-capture gives ffmpeg an explicit list), so nothing more is asked.
#ifdef _WIN32
#define KIRA_FOPEN_PRIVATE ""
#else
#define KIRA_FOPEN_PRIVATE "e"
#endif
