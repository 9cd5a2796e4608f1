#pragma once
// The page's side of the browser platform, written in JavaScript (kira_web.js): what the
// display kit, the audio library and the window UI ask of the page. The calls marked
// "waits" yield to the browser (ASYNCIFY) and return when the page answers; the others
// return at once.

#include <cstdint>

extern "C" {
// Shows the canvas at width x height, in the page's full screen when fullscreen.
void kira_console_open(int width, int height, int fullscreen);
// Draws width x height RGBA pixels on the canvas.
void kira_console_present(const uint8_t* rgba, int width, int height);
// Waits for the browser's next animation frame.
void kira_console_next_frame();
// Key presses waiting on the page.
int kira_console_keys_waiting();
// Takes the oldest waiting key press: Escape 27, letters upper-case ASCII, other keys 256 and up.
int kira_console_read_key();
// Stops taking keys for the show and leaves the full screen.
void kira_console_close();

// Shows the options form with caption, its controls removed.
void kira_dialog_open(const char* caption);
// Adds a push button (checkBox 0) or a check box to the form, in tab order, at its place
// in the template's dialog units.
void kira_dialog_add(int id, const char* text, int checkBox, int tabStop, int x, int y, int width, int height);
// Ticks or clears check box id.
void kira_dialog_set(int id, int checked);
// Whether check box id is ticked.
int kira_dialog_get(int id);
// Moves the focus to control id.
void kira_dialog_focus(int id);
// Waits for the user: the id of a box just toggled, the OK command or the Cancel command.
int kira_dialog_next_command();
// Takes the form off the page.
void kira_dialog_close();
// Shows text with caption in the page and waits until the user dismisses it.
void kira_message_box(const char* text, const char* caption);
// Shows a failure in the page where the show would be.
void kira_page_error(const char* text);
// Tells the page that the program ends with status (0 the show ran, 1 Cancel, 2 and 3 failures).
void kira_page_ended(int status);
// Starts listening to what the user chose on the page instead of music (a tab's sound, the
// microphone): the audio context's sample rate, or 0 when the page listens to nothing.
int kira_listen_start();
// Fills mono with the count newest samples listened to; silence where none came.
void kira_listen_window(float* mono, int count);
// Keeps one row of the show's trace for scripts (window.kiraTrace), with ?trace=1.
void kira_trace_row(const char* row);

// Waits until the music chosen on the page (a picked or dropped file, else the demo track
// fetched beside the page) is in the file system at path; its name (for messages) goes to
// name, at most nameSize bytes; 0 when there is none.
int kira_music_fetch(const char* path, char* name, int nameSize);
// Waits for the browser to decode the file at path, which the page then keeps to play: its
// mono mix (the channels' mean, as MixToMono makes it) in memory from malloc (free it),
// with its frames and rate; null when it cannot, or when the file's size or what its
// container says of its length would make more than maxSamples samples.
float* kira_music_decode(const char* path, int maxSamples, int* frames, int* rate);
// Waits briefly, every few tens of milliseconds of a long decoding, so that the page
// paints and takes input meanwhile; returns at once in between.
void kira_music_breathe();
// Tells the page that the music name cannot be played; the show runs silent.
void kira_music_unplayable(const char* name);

// Whether the page can play sound (its audio context is made at the page's OK).
int kira_audio_init();
// Makes the page's buffer for music of frames frames of channels at rate; 0 when the
// browser cannot hold such music (a rate it does not take, say).
int kira_audio_prepare(int frames, int channels, int rate);
// Copies frames interleaved frames into the page's buffer, from frame first on.
void kira_audio_append(const float* interleaved, int frames, int first);
// Plays the first frames frames of the page's music in a loop from now (the buffer made
// by kira_audio_prepare, or the browser's decoding); 0 when there is none.
int kira_audio_play(int frames);
// Output gain, 0..1.
void kira_audio_volume(double gain);
// Suspends (1) or resumes (0) the audio context.
void kira_audio_pause(int paused);
// Seconds of the music heard now (the context's output time since the start), negative before the start.
double kira_audio_heard_seconds();
// Stops the music and closes the audio context.
void kira_audio_close();
}
