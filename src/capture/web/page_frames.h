#pragma once
// kira-capture in the page (a Web Worker runs it on files in memory): every presented frame
// is handed to the page's video encoder as well, which holds the capture back while it
// catches up.

// Wraps CaptureConfig.present so that each frame also goes to the page; call after ConfigureCapturePlatform.
void HandFramesToPage();
// Tells the page that the capture ended with status: main's return is not seen by it, since
// the run goes on after main's first wait.
void TellPageTheEnd(int status);
