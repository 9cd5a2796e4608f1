#pragma once
// The ids of the dialog templates and of their controls. The template data, the show's
// dialog procedure and every platform's dialog know the options dialog and its boxes by
// these; the OK button's id is the window system's OK command (kOkCommand).

constexpr int kOptionsDialogTemplate = 101;  // Template id of the options dialog
constexpr int kSoundBox = 1000;              // Check box "sound"
constexpr int kFullscreenBox = 1001;         // Check box "fullscreen"
constexpr int kLoopBox = 1002;               // Check box "loop"
constexpr int kOverlayBox = 1004;            // Check box "kanji"
