#pragma once
// Gentle mode: what the composer draws in place of what would flash, so that the show stays
// within the general and red flash thresholds (no more than three flashes in any one second
// over a quarter of a 10-degree field). The sequencer, the figures and every value the show
// keeps are untouched: a flash picture is held and faded in, and the background's bass-driven
// brightness follows the bass slowly.
//
// Why the limits below hold: a pixel's luminance only makes a transition (a change of 0.1
// against its last direction) once per monotonic run. A fade is one run, and a new picture
// fades in at most every kGentleHoldMs, so a pixel in a flash passage runs at most three
// times in a second, the passage's way in included. The background moves at most
// kGentleLuminanceRate a second, and each of its transitions after the first needs a move of
// 0.1, so a second holds at most three of them.

#include <cstdint>

#include "common/frame.h"

// ---- Process-wide values of gentle mode -----------------------------------------
extern bool GentleOption;  // --gentle: the composer keeps within the flash thresholds; set by the program before the show
// ---------------------------------------------------------------------------------

constexpr int32_t kGentleHoldMs = 500;       // Least time one flash picture shows before the next replaces it
constexpr int32_t kGentleFadeMs = 250;       // Time a flash picture takes to fade in over what the frame shows
constexpr double kGentleLuminanceRate = 0.2;  // Most relative luminance a background pixel gains or loses a second
constexpr double kGentleTopLevel = 1.0;      // Highest eased bass level: above it a white background value wraps to black
// Steepest slope of relative luminance against an 8-bit grey's fraction of white, at white:
// 2.4 / 1.055 for the sRGB curve. A level step d moves a background grey by at most d of white.
constexpr double kSteepestLuminanceSlope = 2.4 / 1.055;

// Forgets what gentle mode has shown: the held picture and the eased level; start-up calls it.
void ResetGentleFlashes();
// Draws a flash frame in gentle mode: the held picture, faded in over what the frame shows.
void GentleFlashPass(Pixel* frame);
// The bass level the background of this figure frame is drawn at: BassLevel, followed slowly.
float GentleBackgroundLevel();
