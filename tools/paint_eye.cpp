// The background picture: a close-up of an eye, centred on white.

#include <cmath>

#include "tools/paint_common.h"
#include "tools/picture_painting.h"

using namespace paint;

constexpr double kCentreX = 512;      // Centre of the eye opening
constexpr double kCentreY = 384;
constexpr double kHalfWidth = 405;    // Half the width of the opening, corner to corner
constexpr double kUpperRise = 215;    // Height of the upper lid above the centre line
constexpr double kLowerDrop = 150;    // Depth of the lower lid below the centre line
constexpr double kIrisX = 512;        // Centre of the iris
constexpr double kIrisY = 392;
constexpr double kIrisRadius = 172;   // Outer edge of the iris
constexpr double kPupilRadius = 64;   // Edge of the pupil

// The lid lines as heights over column x; u runs -1..1 across the opening.
static double UpperLid(double x) {
  const double u = (x - kCentreX) / kHalfWidth;
  if (std::abs(u) >= 1) return kCentreY + 12 * u;
  // The inner corner (left) sits a little lower, the peak a little towards it.
  const double skew = 1 + 0.18 * u;
  return kCentreY + 12 * u - kUpperRise * std::pow(1 - u * u, 0.75) * skew;
}
static double LowerLid(double x) {
  const double u = (x - kCentreX) / kHalfWidth;
  if (std::abs(u) >= 1) return kCentreY + 12 * u;
  return kCentreY + 12 * u + kLowerDrop * std::pow(1 - u * u, 1.1) * (1 - 0.12 * u);
}

// Darkens the canvas along a quadratic curve whose width tapers from w0 to w1.
static void Stroke(Canvas& canvas, double x0, double y0, double x1, double y1, double x2, double y2, double w0,
                   double w1, double ink, double opacity) {
  constexpr int kSegments = 24;
  double px[kSegments + 1], py[kSegments + 1], pw[kSegments + 1];
  double minX = 1e9, minY = 1e9, maxX = -1e9, maxY = -1e9;
  for (int i = 0; i <= kSegments; ++i) {
    const double t = static_cast<double>(i) / kSegments;
    px[i] = (1 - t) * (1 - t) * x0 + 2 * (1 - t) * t * x1 + t * t * x2;
    py[i] = (1 - t) * (1 - t) * y0 + 2 * (1 - t) * t * y1 + t * t * y2;
    pw[i] = Mix(w0, w1, t);
    minX = std::min(minX, px[i]), maxX = std::max(maxX, px[i]);
    minY = std::min(minY, py[i]), maxY = std::max(maxY, py[i]);
  }
  const int ax = std::max(0, static_cast<int>(minX - w0 - 2)), bx = std::min(canvas.width - 1, static_cast<int>(maxX + w0 + 2));
  const int ay = std::max(0, static_cast<int>(minY - w0 - 2)), by = std::min(canvas.height - 1, static_cast<int>(maxY + w0 + 2));
  for (int y = ay; y <= by; ++y) {
    for (int x = ax; x <= bx; ++x) {
      double coverage = 0;
      for (int i = 0; i < kSegments; ++i) {
        const double dx = px[i + 1] - px[i], dy = py[i + 1] - py[i];
        const double t = Clamp01(((x - px[i]) * dx + (y - py[i]) * dy) / (dx * dx + dy * dy + 1e-12));
        const double ex = x - (px[i] + t * dx), ey = y - (py[i] + t * dy);
        const double half = 0.5 * Mix(pw[i], pw[i + 1], t);
        coverage = std::max(coverage, Clamp01(half + 0.5 - std::sqrt(ex * ex + ey * ey)));
      }
      double& v = canvas.At(x, y);
      v = Mix(v, ink, coverage * opacity);
    }
  }
}

// The eyeball seen through the opening: sclera, iris, pupil and the lid's shadow.
static double Eyeball(double x, double y) {
  const double dx = x - kIrisX, dy = y - kIrisY;
  const double r = std::sqrt(dx * dx + dy * dy);
  const double angle = std::atan2(dy, dx);
  const double upper = UpperLid(x), lower = LowerLid(x);
  // The upper lid and its lashes shade the top of the eyeball.
  const double lidShadow = 0.55 * std::exp(-(y - upper) / 38.0);
  const double cornerShade = 0.25 * std::pow(std::abs(x - kCentreX) / kHalfWidth, 3);
  const double lowerShade = 0.12 * std::exp(-(lower - y) / 20.0);

  // The sclera: near white, rounder shading towards the corners, faint veins.
  const double vein = SmoothStep(0.78, 0.86, Fbm(x / 60.0, y / 60.0, 4, 3)) * 0.08 * (std::abs(x - kIrisX) / 400.0);
  double value = 0.93 - 0.10 * std::pow(r / 420.0, 2) - vein;

  if (r < kIrisRadius + 2) {
    // Fibres run outward from the pupil: noise stretched along the angle.
    const double fibreA = Fbm(angle * 48.0, r / 26.0, 4, 11);
    const double fibreB = Fbm(angle * 130.0, r / 14.0, 3, 29);
    const double rel = (r - kPupilRadius) / (kIrisRadius - kPupilRadius);
    double iris = 0.40 + 0.32 * (fibreA - 0.5) + 0.22 * (fibreB - 0.5);
    // The collarette: a lighter, wavy ring a third of the way out.
    const double collarR = 0.30 + 0.06 * (Noise(angle * 9.0, 0.5, 41) - 0.5);
    iris += 0.16 * std::exp(-std::pow((rel - collarR) / 0.06, 2));
    // Crypts: darker pits outside the collarette.
    const double crypt = SmoothStep(0.62, 0.75, Fbm(angle * 20.0, r / 18.0, 3, 57));
    iris -= 0.15 * crypt * SmoothStep(collarR, collarR + 0.1, rel);
    // A dark limbal ring and a darker edge round the pupil.
    iris -= 0.30 * SmoothStep(0.78, 1.0, rel);
    iris -= 0.18 * (1 - SmoothStep(0.0, 0.12, rel));
    iris = std::max(0.04, iris);
    value = Mix(value, iris, SmoothStep(kIrisRadius + 2, kIrisRadius - 2, r));
  }
  const double pupilEdge = kPupilRadius + 2.5 * (Noise(angle * 14.0, 0.0, 71) - 0.5);
  value = Mix(value, 0.0, SmoothStep(pupilEdge + 1.2, pupilEdge - 1.2, r));

  value *= 1 - lidShadow - cornerShade - lowerShade;

  // The light's reflection: a soft window on the cornea.
  const double hx = x - (kIrisX - 62), hy = y - (kIrisY - 68);
  const double highlight = SmoothStep(26, 18, std::max(std::abs(hx) * 0.9, std::abs(hy))) * SmoothStep(36, 20, std::sqrt(hx * hx + hy * hy));
  value = Mix(value, 1.0, highlight);
  const double h2x = x - (kIrisX + 70), h2y = y - (kIrisY + 58);
  value = Mix(value, 0.85, 0.7 * SmoothStep(9, 4, std::sqrt(h2x * h2x + h2y * h2y)));
  return value;
}

// The skin round the opening, fading to white paper away from the eye.
static double Skin(double x, double y) {
  const double upper = UpperLid(x), lower = LowerLid(x);
  const double dx = (x - kCentreX) / 520.0, dy = (y - kCentreY) / 330.0;
  const double fade = SmoothStep(1.25, 0.55, std::sqrt(dx * dx + dy * dy));
  double tone = 0.86 + 0.05 * (Fbm(x / 7.0, y / 7.0, 3, 91) - 0.5);
  // The lid fold: a soft shadow in a curve above the upper lid.
  const double u = (x - kCentreX) / (kHalfWidth * 1.1);
  if (std::abs(u) < 1) {
    const double fold = kCentreY - (kUpperRise + 70) * std::pow(1 - u * u, 0.8) + 10 * u;
    const double d = y - fold;
    tone -= 0.22 * std::exp(-d * d / 160.0) * std::pow(1 - u * u, 0.5);
    // The lid itself, between the fold and the lashes, a little darker than the brow.
    if (y < upper) tone -= 0.06 * std::pow(1 - u * u, 0.5) * SmoothStep(fold - 12, fold + 12, y);
  }
  // The lid rims: a darker band above the opening, a softer one below, both fading
  // out towards the corners.
  const double uLid = std::min(1.0, std::abs((x - kCentreX) / kHalfWidth));
  const double rimWeight = std::pow(1 - uLid * uLid, 0.4);
  if (y < upper) tone -= 0.20 * rimWeight * std::exp(-std::pow((upper - y) / 9.0, 2));
  if (y > lower) tone -= 0.12 * rimWeight * std::exp(-std::pow((y - lower) / 14.0, 2));
  // A faint hollow under the eye.
  const double under = y - lower - 55;
  tone -= 0.08 * std::exp(-under * under / 900.0) * SmoothStep(1, 0.3, std::abs((x - kCentreX) / kHalfWidth));
  return Mix(1.0, tone, fade);
}

std::vector<uint8_t> PaintEye() {
  Canvas canvas(kPaintWidth, kPaintHeight, 1.0);
  for (int y = 0; y < kPaintHeight; ++y) {
    for (int x = 0; x < kPaintWidth; ++x) {
      // Two by two samples per pixel keep the lid lines and the pupil smooth.
      double sum = 0;
      for (int s = 0; s < 4; ++s) {
        const double sx = x + 0.25 + 0.5 * (s % 2), sy = y + 0.25 + 0.5 * (s / 2);
        const bool open = sy > UpperLid(sx) && sy < LowerLid(sx);
        sum += open ? Eyeball(sx, sy) : Skin(sx, sy);
      }
      canvas.At(x, y) = sum / 4;
    }
  }

  // Upper lashes: rooted along the lid, curling up and out, longer towards the outer corner.
  for (int i = 0; i < 110; ++i) {
    const double t = (i + Hash(i, 1) * 0.8) / 110.0;
    const double u = -0.93 + 1.86 * t;
    const double x = kCentreX + u * kHalfWidth;
    const double y = UpperLid(x) - 2;
    const double length = (45 + 55 * (0.5 + 0.5 * u)) * (0.7 + 0.6 * Hash(i, 2)) * std::pow(1 - u * u, 0.3);
    const double lean = u * 0.9 + 0.25 + 0.3 * (Hash(i, 3) - 0.5);
    const double ex = x + lean * length * 0.9, ey = y - length;
    const double cx = x + lean * length * 0.1, cy = y - length * 0.75;
    Stroke(canvas, x, y, cx, cy, ex + lean * 18, ey + 14, 3.6, 0.6, 0.05, 0.9);
  }
  // Lower lashes: fewer, shorter, thinner, pointing down and out.
  for (int i = 0; i < 40; ++i) {
    const double t = (i + Hash(i, 4) * 0.8) / 40.0;
    const double u = -0.75 + 1.6 * t;
    const double x = kCentreX + u * kHalfWidth;
    const double y = LowerLid(x) + 3;
    const double length = (14 + 20 * (0.5 + 0.5 * u)) * (0.6 + 0.8 * Hash(i, 5)) * std::pow(1 - u * u, 0.3);
    const double lean = u * 0.7 + 0.3 * (Hash(i, 6) - 0.5);
    Stroke(canvas, x, y, x + lean * length * 0.3, y + length * 0.6, x + lean * length, y + length, 2.0, 0.5, 0.25,
           0.55);
  }
  return canvas.Bytes();
}
