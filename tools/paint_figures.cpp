// The flash pictures: dark, high-contrast illustrations of figures, ray-marched from
// shapes of our own (rounded limbs, ellipsoid bodies, modelled heads) under a spotlight.

#include <cmath>
#include <functional>
#include <thread>

#include "tools/paint_common.h"
#include "tools/picture_painting.h"

using namespace paint;

namespace {

// Builds one of nine posed scenes from simple solids and renders it by marching rays through a
// distance field. A scene function bends a standing skeleton (the face close-up places its head
// directly), AddBody and AddHead turn joints into an ordered list of parts, and FigureDistance
// folds that list into one distance. SceneDistance merges the figures with floor and wall, and the
// march, shadows, occlusion and normals read the scene through it. Finish must run between
// building and rendering, because the bounding spheres are not set until then. Two threads render
// from the same scene and change nothing in it.
enum Material { kSkin, kCloth, kHair, kFloor, kWall, kEye, kIris, kShirt };

// One shape of a figure: a cone with rounded ends, or an ellipsoid with its own axes.
struct Part {
  bool ellipsoid = false;
  bool skirt = false;   // A cone with flat ends from a (radius ra) to b (radius rb), with folds
  V3 a, b;              // Cone: the two end centres. Ellipsoid: a is the centre
  double ra = 0, rb = 0;  // Cone: radii at a and b
  V3 radii;             // Ellipsoid: radii along its axes
  V3 ax{1, 0, 0}, ay{0, 1, 0}, az{0, 0, 1};
  double blend = 0.04;  // Smooth-union radius with what came before
  // List order matters here: a carving part cuts what was pushed earlier, and parts pushed later
  // can fill the hole again, as the eyeballs do in their sockets.
  bool carve = false;   // Subtracts from every part before it instead of adding
  bool cut = false;     // Ellipsoid only: the ellipsoid at cutCentre is taken out of this part
  // The centre is in world space like a, but the radii run along this part's own axes.
  // PartDistance converts the centre before using it.
  V3 cutCentre, cutRadii;
  Material material = kSkin;
};

// Signed distance to two spheres and the slanted side that joins them. The terms are kept
// multiplied by powers of the axis length, so one square root is enough, and il2 scales the result
// back. The first return is the cap at b, the second the cap at a, the last the side. The two ends
// must differ, since il2 divides by their squared distance.
double RoundCone(V3 p, V3 a, V3 b, double r1, double r2) {
  const V3 ba = b - a;
  const double l2 = Dot(ba, ba);
  const double rr = r1 - r2;
  const double a2 = l2 - rr * rr;
  const double il2 = 1.0 / l2;
  const V3 pa = p - a;
  const double y = Dot(pa, ba);
  const double z = y - l2;
  const V3 q = pa * l2 - ba * y;
  const double x2 = Dot(q, q);
  const double y2 = y * y * l2;
  const double z2 = z * z * l2;
  const double k = (rr > 0 ? 1 : rr < 0 ? -1 : 0) * rr * rr * x2;
  if ((z > 0 ? 1 : -1) * a2 * z2 > k) return std::sqrt(x2 + z2) * il2 - r2;
  if ((y > 0 ? 1 : -1) * a2 * y2 < k) return std::sqrt(x2 + y2) * il2 - r1;
  return (std::sqrt(x2 * a2 * il2) + y * rr) * il2 - r1;
}

// An estimate of the distance, exact for a sphere: with radius 0.11 and a point 0.22 from the
// centre, k0 is 2 and k1 is 18.18, giving 2 * 1 / 18.18 = 0.11. For stretched radii it is
// approximate, one reason the ray march takes shortened steps. The floor under k1 prevents 0 / 0
// at the centre.
double Ellipsoid(V3 p, V3 r) {
  const double k0 = Length(Div(p, r));
  const double k1 = Length(Div(p, Mul(r, r)));
  return k0 * (k0 - 1.0) / std::max(k1, 1e-9);
}

// Union with a rounded seam. Inputs further apart than k give the plain minimum; equal inputs are
// lowered by k / 4, so two surfaces both 0.01 away with k = 0.04 meet in a surface right at the
// point. That lowering is why joined parts swell at the seam. A k of zero gives a hard edge and
// avoids the division.
double SmoothMin(double a, double b, double k) {
  if (k <= 0) return std::min(a, b);
  const double h = std::max(k - std::abs(a - b), 0.0) / k;
  return std::min(a, b) - h * h * k * 0.25;
}

// Used for subtraction: the larger of one shape and the negated distance of another keeps the
// first outside the second, with a rounded edge of width k.
double SmoothMax(double a, double b, double k) { return -SmoothMin(-a, -b, k); }

// Signed distance to a cone with flat ends. The point is reduced to its fraction paba along the
// axis and its distance x from the axis, then compared with the nearer flat end (cax, cay) and the
// slanted side (cbx, cby). Axial terms are fractions, so their squares are multiplied by baba to
// become lengths. The result is negative when the point is inside both limits. The ends must not
// coincide.
double CappedCone(V3 p, V3 a, V3 b, double ra, double rb) {
  const double rba = rb - ra;
  const double baba = Dot(b - a, b - a);
  const double papa = Dot(p - a, p - a);
  const double paba = Dot(p - a, b - a) / baba;
  const double x = std::sqrt(std::max(papa - paba * paba * baba, 0.0));
  const double cax = std::max(0.0, x - (paba < 0.5 ? ra : rb));
  const double cay = std::abs(paba - 0.5) - 0.5;
  const double k = rba * rba + baba;
  const double f = Clamp01((rba * (x - ra) + paba * baba) / k);
  const double cbx = x - ra - f * rba;
  const double cby = paba - f;
  const double sign = (cbx < 0 && cay < 0) ? -1 : 1;
  return sign * std::sqrt(std::min(cax * cax + cay * cay * baba, cbx * cbx + cby * cby * baba));
}

double SkirtDistance(const Part& part, V3 p) {
  // Folds: the radius ripples round the axis, more towards the hem.
  const V3 axis = Normalise(part.b - part.a);
  // Zero at the waist and one at the hem. Because the fold depth uses its square, the waist stays
  // smooth and the ripple reaches at most 0.018 * 1.5 = 0.027 at the hem.
  const double along = Clamp01(Dot(p - part.a, axis) / Length(part.b - part.a));
  // This needs an axis that is not parallel to z, or there is no sideways direction to measure the
  // fold angle from. A skirt hanging from the pelvis to the knees meets that.
  const V3 side = Normalise(Cross(axis, {0, 0, 1}));
  const V3 front = Cross(side, axis);
  const V3 d = p - part.a;
  const double angle = std::atan2(Dot(d, front), Dot(d, side));
  // The angle multipliers are whole numbers, so the ripple has the same value at -pi and pi and
  // leaves no seam where atan2 wraps round.
  const double folds = 0.018 * along * along * (std::sin(angle * 9 + along * 2) + 0.5 * std::sin(angle * 17 + 1));
  // The ripple makes the field change faster than a true distance would. Scaling by 0.8 makes the
  // reported distance smaller, so rays take shorter steps near the folds and are less likely to
  // jump through one.
  return CappedCone(p, part.a, part.b, part.ra, part.rb) * 0.8 - folds;
}

double PartDistance(const Part& part, V3 p) {
  if (part.skirt) return SkirtDistance(part, p);
  if (!part.ellipsoid) return RoundCone(p, part.a, part.b, part.ra, part.rb);
  const V3 d = p - part.a;
  // The dot products with the three axes rotate the point into the ellipsoid's frame. They must be
  // unit length and at right angles, as Blob sets them up, or the shape would be sheared or
  // scaled.
  const V3 local{Dot(d, part.ax), Dot(d, part.ay), Dot(d, part.az)};
  const double body = Ellipsoid(local, part.radii);
  if (!part.cut) return body;
  const V3 c = part.cutCentre - part.a;
  const V3 cutLocal = local - V3{Dot(c, part.ax), Dot(c, part.ay), Dot(c, part.az)};
  return SmoothMax(body, -Ellipsoid(cutLocal, part.cutRadii), 0.02);
}

Part Cone(V3 a, V3 b, double ra, double rb, double blend = 0.04, Material m = kSkin) {
  Part part;
  part.a = a, part.b = b, part.ra = ra, part.rb = rb, part.blend = blend, part.material = m;
  return part;
}

// An ellipsoid whose y axis points along up and whose z axis faces forward as far as it can.
Part Blob(V3 centre, V3 radii, V3 up = {0, 1, 0}, V3 forward = {0, 0, 1}, double blend = 0.04, Material m = kSkin) {
  Part part;
  part.ellipsoid = true;
  part.a = centre, part.radii = radii, part.blend = blend, part.material = m;
  part.ay = Normalise(up);
  // The forward direction is only a hint: the x axis is taken at right angles to both, and z is
  // then rebuilt from x and y. With the defaults this gives the world axes. The up direction must
  // not be parallel to forward, because their cross product would vanish.
  part.ax = Normalise(Cross(part.ay, forward));
  part.az = Cross(part.ax, part.ay);
  return part;
}

// A group of parts joined smoothly, with a bounding sphere to skip it from afar.
struct Figure {
  std::vector<Part> parts;
  V3 centre;
  double radius = 0;
  double hairTexture = 0;  // Depth of the strands carved into hair
};

// Fits a box round the parts and wraps a sphere round the box. An ellipsoid counts with its
// largest radius in each direction, so its orientation doesn't matter. Carving parts are skipped
// because they only remove material. Has to run after the last part is added.
void Bound(Figure& figure) {
  V3 lo{1e9, 1e9, 1e9}, hi{-1e9, -1e9, -1e9};
  for (const Part& part : figure.parts) {
    if (part.carve) continue;
    const double r = part.ellipsoid ? std::max({part.radii.x, part.radii.y, part.radii.z}) : std::max(part.ra, part.rb);
    for (const V3 c : {part.a, part.ellipsoid ? part.a : part.b}) {
      lo = {std::min(lo.x, c.x - r), std::min(lo.y, c.y - r), std::min(lo.z, c.z - r)};
      hi = {std::max(hi.x, c.x + r), std::max(hi.y, c.y + r), std::max(hi.z, c.z + r)};
    }
  }
  figure.centre = (lo + hi) * 0.5;
  // The extra 0.05 leaves room for surfaces that lie outside the plain parts, such as the swelling
  // at smooth joins (0.02 for two equal surfaces with blend 0.08) and the skirt folds.
  figure.radius = Length(hi - lo) * 0.5 + 0.05;
}

// Three-dimensional noise from two flat slices, each with its own seed, eased from one to the
// other. For z = 2.25 the slices use seed + 262 and seed + 393 with weight 0.156 on the second.
// The upper slice of one cell is the lower slice of the next, so the value is continuous, and
// floor keeps this true for negative z.
double Noise3(V3 p, int seed) {
  const double fz = std::floor(p.z);
  const double t = p.z - fz;
  const double s = t * t * (3 - 2 * t);
  return Mix(Noise(p.x, p.y, seed + static_cast<int>(fz) * 131), Noise(p.x, p.y, seed + static_cast<int>(fz + 1) * 131), s);
}

// Distance to a figure and the material of its nearest part.
double FigureDistance(const Figure& figure, V3 p, Material& material) {
  material = kSkin;
  // From afar the bounding sphere stands in. The margin is wide because shadow rays
  // read a small distance as a near miss and darken.
  const double outside = Length(p - figure.centre) - figure.radius;
  if (outside > 1.0) return outside;
  double d = 1e9;
  double nearest = 1e9;
  for (const Part& part : figure.parts) {
    const double pd = PartDistance(part, p);
    if (part.carve) {
      // A carve doesn't touch the material, so the walls of an eye socket or the mouth keep the
      // material of the nearest added part.
      d = SmoothMax(d, -pd, part.blend);
      continue;
    }
    // The material follows the plain distance of the part, not the blended one, so it changes
    // abruptly even where shapes flow together. On a tie the earlier part keeps it, which is why
    // clothing has to stand slightly outside the skin it covers.
    if (pd < nearest) {
      nearest = pd;
      material = part.material;
    }
    d = SmoothMin(d, pd, part.blend);
  }
  if (material == kHair && figure.hairTexture > 0) {
    // Scaling y by 12 against 90 for x and z stretches the noise 7.5 times along the vertical, so
    // it reads as strands. The coordinates are world ones, so the strands run vertically whatever
    // the tilt of the head.
    d += figure.hairTexture * Noise3({p.x * 90, p.y * 12, p.z * 90}, 5);
  }
  return d;
}

// ---- Bodies ---------------------------------------------------------------------------

// Joints of a standing body, in metres, facing +z.
struct Pose {
  V3 head, neck, chest, pelvis;
  // Index 0 is the side at negative x when the body faces +z, which is the figure's own right and
  // the left of the picture. Index 1 is the other side.
  V3 shoulder[2], elbow[2], wrist[2], hand[2];
  V3 hip[2], knee[2], ankle[2], toe[2];
  V3 face{0, 0, 1};  // Where the face looks
  double build = 1.0;  // Thickness of the limbs and body
  bool dress = false;
  bool shirt = false;  // A dark garment over the chest and shoulders
  bool longHair = false;
  bool shortHair = true;
};

// A positive facing turns the body from +z towards +x, so 1.35 looks almost along +x with face =
// (0.976, 0, 0.219). Scenes start from this pose and then move joints in world axes, which are no
// longer the body's own axes once facing is not zero.
Pose Standing(double x, double z, double facing) {
  // The neutral pose, turned by facing (radians about the vertical) and moved to (x, z).
  Pose p;
  const auto at = [&](double px, double py, double pz) {
    const double c = std::cos(facing), s = std::sin(facing);
    return V3{x + c * px + s * pz, py, z - s * px + c * pz};
  };
  p.head = at(0, 1.655, 0.02);
  p.neck = at(0, 1.47, -0.01);
  p.chest = at(0, 1.28, 0.01);
  p.pelvis = at(0, 0.96, 0);
  for (int i = 0; i < 2; ++i) {
    const double side = i == 0 ? -1 : 1;
    p.shoulder[i] = at(side * 0.18, 1.41, -0.01);
    p.elbow[i] = at(side * 0.23, 1.15, -0.03);
    p.wrist[i] = at(side * 0.25, 0.9, 0.02);
    p.hand[i] = at(side * 0.255, 0.78, 0.04);
    p.hip[i] = at(side * 0.095, 0.93, 0);
    p.knee[i] = at(side * 0.1, 0.51, 0.03);
    p.ankle[i] = at(side * 0.105, 0.08, -0.02);
    p.toe[i] = at(side * 0.12, 0.02, 0.14);
  }
  const double c = std::cos(facing), s = std::sin(facing);
  p.face = {s, 0, c};
  return p;
}

void AddHead(Figure& f, V3 centre, V3 up, V3 forward, double scale, bool shortHair, bool longHair);

// Turns the joints into parts. The order is part of the result: skin first, then clothing over it,
// then the head, whose carves also apply to what was pushed before them. Limb thickness scales
// with build, while joint positions stay as the pose gives them.
void AddBody(Figure& f, const Pose& p) {
  const double b = p.build;
  const V3 up = Normalise(p.neck - p.pelvis);
  const V3 across = Normalise(p.shoulder[1] - p.shoulder[0]);
  V3 forward = Normalise(Cross(across, up));
  // Twisted shoulders can leave the cross product pointing out of the back. The face settles which
  // side is the front, so chest and calves land on the correct sides.
  if (Dot(forward, p.face) < 0) forward = forward * -1;
  f.parts.push_back(Cone(p.neck, p.head - (p.head - p.neck) * 0.35, 0.055 * b, 0.05 * b, 0.03));
  f.parts.push_back(Blob(p.chest - up * 0.01, V3{0.16, 0.18, 0.105} * b, up, forward, 0.06));
  f.parts.push_back(Blob(p.pelvis, V3{0.16, 0.12, 0.11} * b, up, forward, 0.08));
  f.parts.push_back(Cone(p.chest, p.pelvis + up * 0.05, 0.13 * b, 0.125 * b, 0.08));
  f.parts.push_back(Cone(p.shoulder[0], p.shoulder[1], 0.045 * b, 0.045 * b, 0.07));
  // Collarbones and the chest muscles give a bare torso its front.
  const V3 sternum = p.neck - up * 0.05 + forward * 0.07;
  // Skipped under a shirt, which is just 0.01 or less thicker than the torso in places, so
  // collarbones and chest muscles could show through it.
  for (int i = 0; i < 2 && !p.shirt; ++i) {
    f.parts.push_back(Cone(sternum, p.shoulder[i] + forward * 0.03, 0.014 * b, 0.018 * b, 0.03));
    const V3 outward = p.shoulder[i] - p.neck;
    f.parts.push_back(Blob(p.chest + up * 0.06 + forward * 0.06 + Normalise(V3{outward.x, 0, outward.z}) * 0.075,
                           V3{0.075, 0.055, 0.045} * b, up, forward, 0.05));
  }
  for (int i = 0; i < 2; ++i) {
    f.parts.push_back(Blob(p.shoulder[i] - up * 0.03, V3{0.05, 0.065, 0.05} * b, p.shoulder[i] - p.elbow[i], forward, 0.05));
    f.parts.push_back(Cone(p.shoulder[i], p.elbow[i], 0.052 * b, 0.038 * b, 0.04));
    f.parts.push_back(Cone(p.elbow[i], p.wrist[i], 0.04 * b, 0.028 * b, 0.02));
    const V3 handAxis = p.hand[i] - p.wrist[i];
    // The hand is centred between wrist and hand joints. A half-length of 0.6 times their distance
    // reaches a little past both ends: for the neutral pose 0.073 against the 0.061 needed to
    // touch them, which overlaps the forearm and gives the join something to blend with.
    f.parts.push_back(Blob((p.wrist[i] + p.hand[i]) * 0.5, V3{0.042, Length(handAxis) * 0.6, 0.018} * b, handAxis,
                           forward, 0.02));
    f.parts.push_back(Cone(p.hip[i], p.knee[i], 0.085 * b, 0.052 * b, 0.06));
    f.parts.push_back(Cone(p.knee[i], p.ankle[i], 0.05 * b, 0.032 * b, 0.03));
    // The calf: a swelling behind the upper shin.
    const V3 calf = p.knee[i] + (p.ankle[i] - p.knee[i]) * 0.3 - forward * 0.025;
    f.parts.push_back(Blob(calf, V3{0.048, 0.11, 0.05} * b, p.knee[i] - p.ankle[i], forward, 0.05));
    f.parts.push_back(Cone(p.ankle[i], p.toe[i], 0.034 * b, 0.024 * b, 0.03));
  }
  if (p.dress) {
    // A bodice and a skirt that flares from the waist to below the knees.
    const V3 hem = (p.knee[0] + p.knee[1]) * 0.5 + (p.ankle[0] + p.ankle[1] - p.knee[0] - p.knee[1]) * 0.25;
    f.parts.push_back(Blob(p.chest - up * 0.02, V3{0.172, 0.2, 0.113} * b, up, forward, 0.02, kCloth));
    Part skirt = Cone(p.pelvis + up * 0.12, hem, 0.15, 0.34, 0.05, kCloth);
    skirt.skirt = true;
    f.parts.push_back(skirt);
  }
  if (p.shirt) {
    // Each garment shape repeats a body shape with slightly larger radii, here 0.17 against 0.16
    // across the chest. The cloth is then the nearest part there and decides the material.
    // Shrinking it or thickening the body would let skin through.
    f.parts.push_back(Blob(p.chest - up * 0.015, V3{0.17, 0.19, 0.116} * b, up, forward, 0.02, kShirt));
    f.parts.push_back(Cone(p.shoulder[0] - up * 0.006, p.shoulder[1] - up * 0.006, 0.06 * b, 0.06 * b, 0.06, kShirt));
    f.parts.push_back(Cone(p.chest, p.pelvis + up * 0.05, 0.138 * b, 0.133 * b, 0.06, kShirt));
    for (int i = 0; i < 2; ++i) {
      f.parts.push_back(Cone(p.shoulder[i] - up * 0.02, p.shoulder[i] + (p.elbow[i] - p.shoulder[i]) * 0.45, 0.064 * b, 0.05 * b, 0.04, kShirt));
    }
  }
  AddHead(f, p.head, Normalise(p.head - p.neck), p.face, 0.118 * b, p.shortHair, p.longHair);
}

// A head in units of half its height; up and forward orient it, scale sizes it in metres.
void AddHead(Figure& f, V3 centre, V3 up, V3 forward, double s, bool shortHair, bool longHair) {
  const V3 y = Normalise(up);
  const V3 x = Normalise(Cross(y, forward));
  const V3 z = Cross(x, y);
  const auto at = [&](double px, double py, double pz) { return centre + (x * px + y * py + z * pz) * s; };
  // Radii and blend are scaled here along with the positions in at, so the whole head, including
  // the softness of its joins, keeps its proportions at any scale.
  const auto blob = [&](V3 c, double rx, double ry, double rz, double k, Material m = kSkin) {
    return Blob(c, V3{rx, ry, rz} * s, y, z, k * s, m);
  };
  f.parts.push_back(blob(at(0, 0.22, -0.12), 0.74, 0.82, 0.88, 0.1));                // Cranium
  f.parts.push_back(blob(at(0, -0.3, 0.1), 0.58, 0.6, 0.64, 0.35));                  // Face and jaw
  f.parts.push_back(blob(at(0, -0.8, 0.46), 0.21, 0.19, 0.2, 0.3));                  // Chin
  for (const double side : {-1.0, 1.0}) {
    f.parts.push_back(blob(at(side * 0.42, -0.56, -0.1), 0.1, 0.16, 0.2, 0.2));      // Angle of the jaw
    f.parts.push_back(blob(at(side * 0.38, -0.1, 0.42), 0.18, 0.13, 0.18, 0.25));    // Cheekbone
    f.parts.push_back(blob(at(side * 0.73, -0.04, -0.1), 0.07, 0.24, 0.15, 0.06));   // Ear
  }
  f.parts.push_back(Cone(at(-0.4, 0.19, 0.6), at(0.4, 0.19, 0.6), 0.09 * s, 0.09 * s, 0.25 * s));  // Brow
  for (const double side : {-1.0, 1.0}) {
    Part socket = blob(at(side * 0.28, 0.03, 0.7), 0.15, 0.085, 0.1, 0.09);
    socket.carve = true;
    f.parts.push_back(socket);
  }
  for (const double side : {-1.0, 1.0}) {
    // A blend of zero keeps the eyeball a hard-edged sphere instead of melting it into the socket.
    f.parts.push_back(blob(at(side * 0.28, 0.0, 0.585), 0.11, 0.11, 0.11, 0.0, kEye));  // Eyeball
    // The iris is a flat ellipsoid that barely breaks the surface: its front is at 0.668 + 0.03 =
    // 0.698, the eyeball's at 0.585 + 0.11 = 0.695. That thin lead is what makes it the nearest
    // part and gives it its own material.
    f.parts.push_back(blob(at(side * 0.28, -0.005, 0.668), 0.05, 0.05, 0.03, 0.0, kIris));
    // Lids: a shell over the eyeball's upper half and a thin rim below.
    f.parts.push_back(blob(at(side * 0.28, 0.045, 0.585), 0.13, 0.075, 0.125, 0.02));
    f.parts.push_back(blob(at(side * 0.28, -0.08, 0.58), 0.12, 0.04, 0.12, 0.02));
  }
  f.parts.push_back(Cone(at(0, 0.1, 0.72), at(0, -0.32, 0.93), 0.055 * s, 0.09 * s, 0.1 * s));  // Nose bridge
  f.parts.push_back(blob(at(0, -0.37, 0.9), 0.1, 0.09, 0.09, 0.06));                           // Nose tip
  for (const double side : {-1.0, 1.0}) f.parts.push_back(blob(at(side * 0.12, -0.41, 0.78), 0.085, 0.065, 0.08, 0.08));
  f.parts.push_back(blob(at(0, -0.585, 0.71), 0.21, 0.06, 0.09, 0.1));  // Upper lip
  f.parts.push_back(blob(at(0, -0.69, 0.69), 0.18, 0.065, 0.09, 0.1));   // Lower lip
  Part mouth = blob(at(0, -0.635, 0.79), 0.21, 0.012, 0.09, 0.03);
  mouth.carve = true;
  f.parts.push_back(mouth);
  if (shortHair || longHair) {
    // A cap over the cranium, cut back from the forehead and the temples.
    Part hair = blob(at(0, 0.3, -0.16), 0.84, 0.9, 0.95, 0.05, kHair);
    // A cut takes its ellipsoid out of the hair alone, where a carve would dig into the forehead
    // and face as well. The radii are scaled by hand because they don't pass through blob.
    hair.cut = true;
    hair.cutCentre = at(0, -0.38, 0.72);
    hair.cutRadii = V3{0.95, 0.95, 0.8} * s;
    f.parts.push_back(hair);
  }
  if (longHair) {
    // Five overlapping locks that start behind the skull and spread as they fall, from 0.6 to 0.8
    // at the outermost. They come after the mouth carve, so it can't notch them.
    for (const double side : {-1.0, -0.5, 0.0, 0.5, 1.0}) {
      f.parts.push_back(Cone(at(side * 0.6, 0.2, -0.4), at(side * 0.8, -2.0, -0.6), 0.3 * s, 0.18 * s, 0.2 * s, kHair));
    }
  }
}

// ---- Scenes ------------------------------------------------------------------------------

struct Light {
  V3 position;
  V3 target;
  double intensity = 1;
  // Being cosines, the inner value must be the larger one. The defaults are about 26 and 37
  // degrees from the axis.
  double coneInner = 0.9, coneOuter = 0.8;  // Cosines of the spot's bright core and edge
};

struct Scene {
  std::vector<Figure> figures;
  bool floor = true;
  double floorY = 0;
  bool wall = true;
  double wallZ = -2.5;
  V3 eye{0, 1.0, 4.5};
  V3 look{0, 0.95, 0};
  double fov = 38;  // Vertical field of view in degrees
  Light key;
  V3 rimDirection{0, 0.3, -1};  // Towards the rim light, behind the figures
  double rim = 0.35;
  double fill = 0.02;
  double haze = 0.035;       // Brightness of the key light's beam in the air
  double exposure = 1.6;
  double background = 0.0;  // Light of empty space
  double grain = 0.025;
  int seed = 0;
};

// The nearest of floor, wall and figures, with its material. The wall is a plane facing +z, so the
// camera has to stand in front of it. With floor and wall both off, the distance starts at 1e9 and
// the figures alone decide.
double SceneDistance(const Scene& scene, V3 p, Material& material) {
  double d = 1e9;
  material = kFloor;
  if (scene.floor) d = p.y - scene.floorY;
  if (scene.wall && p.z - scene.wallZ < d) {
    d = p.z - scene.wallZ;
    material = kWall;
  }
  for (const Figure& figure : scene.figures) {
    Material m = kSkin;
    const double fd = FigureDistance(figure, p, m);
    if (fd < d) {
      d = fd;
      material = m;
    }
  }
  return d;
}

double Distance(const Scene& scene, V3 p) {
  Material m = kFloor;
  return SceneDistance(scene, p, m);
}

// Gradient of the distance from four samples at the corners of a tetrahedron. The four offsets sum
// to zero, so the distance at p itself cancels and the slope remains. This takes four evaluations
// where a pair per axis would take six.
V3 Normal(const Scene& scene, V3 p) {
  constexpr double e = 0.0006;
  const V3 k1{1, -1, -1}, k2{-1, -1, 1}, k3{-1, 1, -1}, k4{1, 1, 1};
  return Normalise(k1 * Distance(scene, p + k1 * e) + k2 * Distance(scene, p + k2 * e) + k3 * Distance(scene, p + k3 * e) +
                   k4 * Distance(scene, p + k4 * e));
}

double SoftShadow(const Scene& scene, V3 origin, V3 direction, double maxDistance) {
  double shade = 1, t = 0.01;
  for (int i = 0; i < 64 && t < maxDistance; ++i) {
    const double h = Distance(scene, origin + direction * t);
    // The ratio of clearance to distance travelled measures how narrowly the ray misses something.
    // Passing 0.05 from a surface after 1 metre gives 10 * 0.05 / 1 = 0.5, half shadow. A ray that
    // enters a surface gets a negative ratio and returns zero on the next line.
    shade = std::min(shade, 10 * h / t);
    if (shade < 0.002) return 0;
    // The lower limit keeps a grazing ray moving; the upper one makes it sample often enough to
    // notice near misses in open space.
    t += std::clamp(h, 0.008, 0.25);
  }
  return Clamp01(shade);
}

// Probes five points along the normal, from 0.02 to 0.10 out. Over an open flat surface the
// distance equals the height and nothing is lost; nearby geometry makes it smaller. If all five
// probes read zero, the weighted shortfall is about 0.129 and the result about 0.48.
double Occlusion(const Scene& scene, V3 p, V3 n) {
  double occlusion = 0, weight = 1;
  for (int i = 1; i <= 5; ++i) {
    const double h = 0.02 * i;
    occlusion += (h - Distance(scene, p + n * h)) * weight;
    weight *= 0.7;
  }
  return Clamp01(1 - 4 * occlusion);
}

double SpotFactor(const Light& light, V3 p) {
  const V3 axis = Normalise(light.target - light.position);
  const double c = Dot(Normalise(p - light.position), axis);
  return SmoothStep(light.coneOuter, light.coneInner, c);
}

double Albedo(Material m, V3 p) {
  switch (m) {
    case kSkin: return 0.72 + 0.08 * Noise3({p.x * 300, p.y * 300, p.z * 300}, 13) - 0.05 * Noise3({p.x * 40, p.y * 40, p.z * 40}, 14);
    case kCloth: return 0.45 + 0.1 * Noise3({p.x * 40, p.y * 8, p.z * 40}, 9);
    case kHair: return 0.1 + 0.22 * std::pow(Noise3({p.x * 260, p.y * 30, p.z * 260}, 15), 2);
    case kFloor: return 0.28 + 0.1 * Fbm(p.x * 3, p.z * 3, 4, 21);
    case kWall: return 0.12 + 0.07 * Fbm(p.x * 2, p.y * 2, 4, 23);
    case kEye: return 0.6;
    case kIris: return 0.06;
    case kShirt: return 0.16 + 0.06 * Noise3({p.x * 25, p.y * 6, p.z * 25}, 17);
  }
  return 0.5;
}

// The light reaching the camera along one ray.
double Shade(const Scene& scene, V3 origin, V3 direction) {
  double t = 0.05;
  bool hit = false;
  const double far = 30;
  for (int i = 0; i < 220 && t < far; ++i) {
    const double h = Distance(scene, origin + direction * t);
    // The tolerance grows with distance, about 0.0009 at 4.5 metres, since far detail is smaller
    // than a pixel anyway. Leaving the loop by step count or by passing the far limit counts as a
    // miss.
    if (h < 0.0002 * t) {
      hit = true;
      break;
    }
    // Blended shapes, ellipsoids and hair strands give estimates rather than true distances, so
    // the ray advances 90 percent of what it is told.
    t += h * 0.9;
  }
  const double end = hit ? t : far;

  // The beam of the key light in the dark air.
  double beam = 0;
  constexpr int kBeamSteps = 40;
  for (int i = 0; i < kBeamSteps; ++i) {
    // Each sample is shifted at random within its step, turning visible bands in the beam into
    // fine noise. The shift is hashed from the ray direction, so the same picture comes out on
    // every run and from either thread.
    const double s = end * (i + Hash(static_cast<int64_t>(direction.x * 1e6), static_cast<int64_t>(direction.y * 1e6), i)) / kBeamSteps;
    const V3 q = origin + direction * s;
    const double falloff = 1.0 / (1.0 + 0.08 * Dot(q - scene.key.position, q - scene.key.position));
    beam += SpotFactor(scene.key, q) * falloff;
  }
  // Average brightness times path length, with the length capped at 8. Without the cap, rays that
  // miss and run to 30 would be credited with far more lit air. The beam passes through figures,
  // as no shadow is tested here.
  beam = beam / kBeamSteps * scene.haze * std::min(end, 8.0);
  if (!hit) return scene.background + beam;

  const V3 p = origin + direction * t;
  Material material;
  SceneDistance(scene, p, material);
  const V3 n = Normal(scene, p);
  const double albedo = Albedo(material, p);

  const V3 toLight = scene.key.position - p;
  const double lightDistance = Length(toLight);
  const V3 l = toLight * (1.0 / lightDistance);
  const double diffuse = std::max(Dot(n, l), 0.0);
  // The start is lifted 0.002 off the surface so the ray doesn't find its own origin. Surfaces
  // turned away skip the costly march, and the zero also removes their highlight below.
  double shadow = diffuse > 0 ? SoftShadow(scene, p + n * 0.002, l, lightDistance) : 0;
  const double spot = SpotFactor(scene.key, p);
  // Falls off with the square of the distance; the 1 keeps it finite close to the lamp. Intensity
  // 1 at 3 metres gives 12 / 10 = 1.2.
  const double attenuation = scene.key.intensity * 12.0 / (1.0 + lightDistance * lightDistance);
  double light = albedo * diffuse * shadow * spot * attenuation;

  // Skin and eyes shine a little where the key light glances off them.
  if (material == kSkin || material == kEye || material == kIris || material == kHair) {
    // The ray direction points away from the camera, so subtracting it adds the direction towards
    // the viewer.
    const V3 half = Normalise(l - direction);
    const bool wet = material == kEye || material == kIris;
    light += (wet ? 1.2 : material == kHair ? 0.3 : 0.18) * std::pow(std::max(Dot(n, half), 0.0), wet ? 150 : 30) *
             shadow * spot * attenuation;
  }
  const double occlusion = Occlusion(scene, p, n);
  light += albedo * scene.fill * (0.5 + 0.5 * n.y) * occlusion;
  if (material != kFloor && material != kWall) {
    // Zero where the surface faces the camera and one at its outline. Cubing keeps the rim light
    // thin: a surface seen at 60 degrees gets 0.125 of it.
    const double fresnel = std::pow(Clamp01(1 + Dot(direction, n)), 3);
    light += scene.rim * fresnel * std::max(Dot(n, Normalise(scene.rimDirection)), 0.0) * occlusion;
  }
  // Far surfaces sink into the dark.
  light *= std::exp(-0.06 * t);
  // The beam is added after the distance fade, so the air in front of a far surface keeps its full
  // glow.
  return light + beam;
}

std::vector<uint8_t> Render(const Scene& scene) {
  Canvas canvas(kPaintWidth, kPaintHeight, 0);
  const V3 forward = Normalise(scene.look - scene.eye);
  const V3 right = Normalise(Cross(forward, {0, 1, 0}));
  const V3 up = Cross(right, forward);
  // Half the field of view in radians is fov * pi / 360. Since v runs from -1 to 1 over the
  // height, this length makes the angle vertical; the default 38 degrees gives about 2.9.
  const double focal = 1.0 / std::tan(scene.fov * kPi / 360.0);
  const auto renderRows = [&](int first, int step) {
    for (int y = first; y < kPaintHeight; y += step) {
      for (int x = 0; x < kPaintWidth; ++x) {
        // Divided by the height, not the width, so pixels are square and a wider picture shows
        // more at the sides.
        const double u = (2.0 * (x + 0.5) - kPaintWidth) / kPaintHeight;
        const double v = (kPaintHeight - 2.0 * (y + 0.5)) / kPaintHeight;
        const V3 direction = Normalise(forward * focal + right * u + up * v);
        // Compresses any brightness into the range below one, so highlights don't clip hard. With
        // exposure 1.6, light of 0.5 becomes 0.55 here and 0.72 after the next line.
        double value = 1 - std::exp(-scene.exposure * Shade(scene, scene.eye, direction));
        value = std::pow(Clamp01(value), 1 / 1.8);
        // A strong S-curve and a vignette make it dark and hard.
        value = SmoothStep(0.0, 1.0, value);
        const double r = std::sqrt(u * u * 0.6 + v * v);
        value *= 1 - 0.45 * SmoothStep(0.6, 1.5, r);
        value += scene.grain * (Hash(x, y, 1000 + scene.seed) - 0.5);
        canvas.At(x, y) = value;
      }
    }
  };
  // One thread takes the odd rows and this one the even rows, which shares costly areas evenly.
  // They write different pixels and only read the scene, so no lock is needed. The lambda holds
  // references to locals, so the join must come before the return.
  std::thread other(renderRows, 1, 2);
  renderRows(0, 2);
  other.join();
  return canvas.Bytes();
}

// Kept apart from MakeFigure because scenes may still change a figure after making it. Without
// this step the radius is zero and FigureDistance would measure distant points from the origin
// instead of the body.
void Finish(Scene& scene) {
  for (Figure& f : scene.figures) Bound(f);
}

Figure MakeFigure(const Pose& pose) {
  Figure f;
  AddBody(f, pose);
  f.hairTexture = 0.004;
  return f;
}

// ---- The nine illustrations -------------------------------------------------------------

Scene StandingFigure() {
  Scene s;
  Pose p = Standing(0, 0, 0.35);
  // Weight on one leg, a hand on the hip, the head turned towards the light.
  p.pelvis = p.pelvis + V3{0.03, 0, 0};
  p.hip[1] = p.hip[1] + V3{0.02, 0.025, 0};
  p.hip[0] = p.hip[0] + V3{0.02, -0.02, 0};
  p.knee[0] = p.knee[0] + V3{0.05, 0, 0.08};
  p.ankle[0] = p.ankle[0] + V3{0.03, 0.03, 0.05};
  p.toe[0] = p.toe[0] + V3{0.03, 0.03, 0.05};
  p.elbow[1] = p.elbow[1] + V3{0.16, 0.1, -0.05};
  // Placed from the pelvis after its shift, so the hand stays on the hip: the wrist ends at (0.20,
  // 1.02, 0.02). Moving the pelvis later would leave it behind.
  p.wrist[1] = p.pelvis + V3{0.17, 0.06, 0.02};
  p.hand[1] = p.wrist[1] + V3{-0.06, -0.06, 0.03};
  p.head = p.head + V3{-0.02, 0, 0.02};
  p.face = Normalise(V3{-0.45, 0.05, 1});
  s.figures.push_back(MakeFigure(p));
  s.key = {{-2.6, 4.2, 1.6}, {0, 0.8, 0}, 1.5, 0.93, 0.86};
  s.eye = {0.2, 1.05, 4.6};
  s.look = {0, 0.92, 0};
  s.fov = 31;
  s.rimDirection = {1, 0.3, -1};
  s.rim = 0.5;
  s.seed = 1;
  return s;
}

Scene SeatedFigure() {
  Scene s;
  Pose p = Standing(0, 0, -0.5);
  // Sitting on the floor, knees drawn up, arms round them, head bowed onto them.
  const auto turn = [](V3 v) {
    const double c = std::cos(-0.5), sn = std::sin(-0.5);
    return V3{c * v.x + sn * v.z, v.y, -sn * v.x + c * v.z};
  };
  p.pelvis = turn({0, 0.14, -0.05});
  p.chest = turn({0, 0.45, 0.08});
  p.neck = turn({0, 0.62, 0.16});
  p.head = turn({0, 0.7, 0.27});
  p.face = Normalise(turn({0, -0.6, 1}));
  for (int i = 0; i < 2; ++i) {
    const double side = i == 0 ? -1 : 1;
    p.hip[i] = turn({side * 0.1, 0.12, -0.02});
    p.knee[i] = turn({side * 0.11, 0.52, 0.3});
    p.ankle[i] = turn({side * 0.1, 0.07, 0.42});
    p.toe[i] = turn({side * 0.11, 0.03, 0.58});
    p.shoulder[i] = turn({side * 0.18, 0.55, 0.08});
    p.elbow[i] = turn({side * 0.22, 0.42, 0.34});
    p.wrist[i] = turn({side * 0.04, 0.4, 0.47});
    // The sign flips between wrist and hand, so each hand crosses the middle and the two overlap
    // in front of the shins.
    p.hand[i] = turn({-side * 0.06, 0.38, 0.48});
  }
  p.longHair = true;
  p.shortHair = false;
  s.figures.push_back(MakeFigure(p));
  s.key = {{2.5, 3.2, 1.5}, {0, 0.3, 0}, 1.2, 0.94, 0.87};
  s.eye = {0, 0.75, 2.6};
  s.look = {0, 0.38, 0};
  s.fov = 40;
  s.rimDirection = {-1, 0.4, -1};
  s.rim = 0.45;
  s.seed = 2;
  return s;
}

Scene ReachingFigure() {
  Scene s;
  Pose p = Standing(0, 0, 0.1);
  // Both arms raised towards the light above, face lifted, on tiptoe.
  for (int i = 0; i < 2; ++i) {
    const double side = i == 0 ? -1 : 1;
    p.shoulder[i] = p.shoulder[i] + V3{0, 0.03, 0};
    p.elbow[i] = V3{side * 0.26, 1.72, 0.05};
    p.wrist[i] = V3{side * 0.2, 1.98, 0.12};
    p.hand[i] = V3{side * 0.17, 2.1, 0.15};
    // Raising the ankle by 0.06 while the toe keeps its height is what puts the figure on tiptoe.
    p.ankle[i] = p.ankle[i] + V3{0, 0.06, -0.04};
    p.toe[i] = p.toe[i] + V3{0, 0, -0.02};
  }
  p.head = p.head + V3{0, 0.01, -0.03};
  p.face = Normalise(V3{0, 0.9, 0.6});
  p.longHair = true;
  p.shortHair = false;
  s.figures.push_back(MakeFigure(p));
  // A narrow beam, about 13 degrees to the core and 17 to the edge, from almost straight above.
  // Together with the doubled haze it shows as a shaft in the air.
  s.key = {{0.4, 6.5, 1.0}, {0, 0, 0}, 2.4, 0.975, 0.955};
  s.eye = {0, 1.1, 4.8};
  s.look = {0, 1.1, 0};
  s.fov = 31;
  s.haze = 0.07;
  s.rim = 0.25;
  s.seed = 3;
  return s;
}

Scene WalkingFigure() {
  Scene s;
  Pose p = Standing(0, 0, 1.35);
  // Mid-stride, seen from the side, lit from behind: a silhouette edged with light.
  const auto side = [](double along, double height, double across) {
    const double c = std::cos(1.35), sn = std::sin(1.35);
    return V3{c * across + sn * along, height, -sn * across + c * along};
  };
  p.pelvis = side(0, 0.94, 0);
  p.chest = side(0.03, 1.27, 0);
  p.neck = side(0.05, 1.47, 0);
  p.head = side(0.08, 1.63, 0);
  p.hip[0] = side(0, 0.91, -0.095), p.hip[1] = side(0, 0.91, 0.095);
  p.knee[0] = side(0.22, 0.53, -0.1), p.knee[1] = side(-0.1, 0.5, 0.1);
  p.ankle[0] = side(0.3, 0.1, -0.1), p.ankle[1] = side(-0.35, 0.16, 0.1);
  p.toe[0] = side(0.45, 0.04, -0.11), p.toe[1] = side(-0.25, 0.02, 0.11);
  p.shoulder[0] = side(0.04, 1.42, -0.185), p.shoulder[1] = side(0.04, 1.42, 0.185);
  p.elbow[0] = side(-0.12, 1.18, -0.22), p.elbow[1] = side(0.18, 1.17, 0.22);
  p.wrist[0] = side(-0.2, 0.95, -0.24), p.wrist[1] = side(0.33, 1.0, 0.2);
  p.hand[0] = side(-0.24, 0.84, -0.24), p.hand[1] = side(0.4, 0.92, 0.2);
  p.face = side(1, 0, 0);
  p.build = 1.08;
  s.figures.push_back(MakeFigure(p));
  s.key = {{3.2, 2.4, 0.9}, {0, 0.7, 0}, 1.8, 0.95, 0.86};
  s.eye = {0, 0.95, 4.0};
  s.look = {-0.1, 0.88, 0};
  s.fov = 34;
  s.wallZ = -4;
  s.rimDirection = {-1, 0.3, -0.8};
  s.rim = 0.7;
  s.fill = 0.02;
  s.haze = 0.05;
  s.seed = 4;
  return s;
}

Scene DancingFigure() {
  Scene s;
  Pose p = Standing(0, 0, -0.25);
  // A dancer in a long dress, leaning back, one arm swept out and up, one leg extended.
  p.chest = p.chest + V3{-0.06, -0.02, -0.04};
  p.neck = p.neck + V3{-0.1, -0.03, -0.06};
  p.head = p.head + V3{-0.14, -0.04, -0.08};
  p.face = Normalise(V3{-0.3, 0.5, 1});
  p.shoulder[0] = p.shoulder[0] + V3{-0.08, -0.01, -0.05};
  p.shoulder[1] = p.shoulder[1] + V3{-0.05, -0.03, -0.05};
  // The arm is chained from the shoulder outwards, each joint from the one just placed. The
  // shoulders must therefore be moved before this, and a change to one joint carries everything
  // beyond it.
  p.elbow[0] = p.shoulder[0] + V3{-0.22, 0.2, 0.05};
  p.wrist[0] = p.elbow[0] + V3{-0.18, 0.22, 0.08};
  p.hand[0] = p.wrist[0] + V3{-0.06, 0.1, 0.03};
  p.elbow[1] = p.shoulder[1] + V3{0.25, -0.08, 0.1};
  p.wrist[1] = p.elbow[1] + V3{0.24, -0.04, 0.05};
  p.hand[1] = p.wrist[1] + V3{0.1, -0.02, 0.02};
  p.knee[1] = p.knee[1] + V3{0.18, 0.05, 0.1};
  p.ankle[1] = p.knee[1] + V3{0.2, -0.36, 0.05};
  p.toe[1] = p.ankle[1] + V3{0.12, -0.05, 0.06};
  p.dress = true;
  p.longHair = true;
  p.shortHair = false;
  s.figures.push_back(MakeFigure(p));
  s.key = {{2.8, 3.8, 2.4}, {0, 0.9, 0}, 1.6, 0.93, 0.86};
  s.eye = {-0.3, 1.0, 4.4};
  s.look = {0, 0.98, 0};
  s.rimDirection = {-1, 0.5, -1};
  s.rim = 0.55;
  s.seed = 5;
  return s;
}

Scene TwoFigures() {
  Scene s;
  // Two figures face each other across the light, hands almost touching.
  Pose a = Standing(-0.42, 0, 1.35);
  Pose b = Standing(0.42, 0, -1.35);
  a.elbow[1] = a.shoulder[1] + V3{0.18, -0.15, 0.12};
  // Set in world coordinates so that the gap doesn't depend on stance or build. The hand joints
  // end up at x = -0.03 and 0.035. Index 1 here and index 0 for the other figure are both the arm
  // away from the camera.
  a.wrist[1] = V3{-0.1, 1.2, 0.12};
  a.hand[1] = V3{-0.03, 1.24, 0.14};
  b.elbow[0] = b.shoulder[0] + V3{-0.18, -0.15, 0.12};
  b.wrist[0] = V3{0.1, 1.2, 0.12};
  b.hand[0] = V3{0.035, 1.24, 0.14};
  a.face = Normalise(V3{1, -0.1, 0.15});
  b.face = Normalise(V3{-1, -0.1, 0.15});
  b.build = 0.94;
  b.head = b.head + V3{0, -0.05, 0};
  b.neck = b.neck + V3{0, -0.04, 0};
  b.longHair = true;
  b.shortHair = false;
  b.dress = true;
  s.figures.push_back(MakeFigure(a));
  s.figures.push_back(MakeFigure(b));
  s.key = {{0, 5.0, 0.6}, {0, 0.6, 0}, 2.0, 0.96, 0.9};
  s.eye = {0, 1.0, 4.6};
  s.look = {0, 0.92, 0};
  s.fov = 32;
  s.haze = 0.05;
  s.rim = 0.3;
  s.seed = 6;
  return s;
}

Scene CloseFigure() {
  Scene s;
  // Waist up, turned three-quarters, one arm across the chest, hard side light.
  Pose p = Standing(0, 0, 0.55);
  p.elbow[0] = p.shoulder[0] + V3{0.02, -0.26, 0.1};
  p.wrist[0] = p.chest + V3{0.08, 0.05, 0.2};
  p.hand[0] = p.wrist[0] + V3{0.09, 0.08, -0.02};
  p.head = p.head + V3{0.02, 0, 0.02};
  p.face = Normalise(V3{-0.2, -0.12, 1});
  p.shortHair = true;
  s.figures.push_back(MakeFigure(p));
  // Halves the strand depth for a camera under 1.5 metres away. It has to follow MakeFigure, which
  // sets 0.004.
  s.figures.back().hairTexture = 0.002;
  s.key = {{-2.2, 2.6, 1.8}, {0, 1.35, 0}, 0.9, 0.96, 0.88};
  s.eye = {0.25, 1.42, 1.45};
  s.look = {0.0, 1.34, 0};
  s.fov = 40;
  s.floor = false;
  s.wallZ = -1.6;
  s.rimDirection = {1, 0.4, -1};
  s.rim = 0.6;
  s.haze = 0.02;
  s.seed = 7;
  return s;
}

Scene FaceCloseUp() {
  Scene s;
  // A face filling the frame, lit hard from one side and a little above.
  Figure f;
  AddHead(f, {0, 0, 0}, Normalise(V3{0.08, 1, 0.05}), Normalise(V3{0.45, -0.1, 1}), 0.12, true, false);
  // There is no body here, so a short neck is added by hand. It follows the head's carves and is
  // left whole by them.
  f.parts.push_back(Cone({0, -0.05, -0.035}, {0, -0.3, -0.03}, 0.042, 0.05, 0.03));
  f.hairTexture = 0.003;
  s.figures.push_back(f);
  // The lamp is about 1.6 metres from the head, so a low intensity is enough: 0.26 * 12 / 3.48
  // gives about 0.9.
  s.key = {{-1.3, 0.55, 0.7}, {0, 0, 0}, 0.26, 0.96, 0.85};
  s.eye = {0.1, 0.01, 1.35};
  s.look = {0.0, -0.005, 0};
  s.fov = 13.5;
  s.floor = false;
  s.wallZ = -1.0;
  s.rimDirection = {1, 0.3, -0.6};
  s.rim = 0.5;
  s.fill = 0.02;
  s.haze = 0.0;
  s.seed = 8;
  return s;
}

Scene Portrait() {
  Scene s;
  // Head and shoulders on black, one soft light from above the camera's left.
  Pose p = Standing(0, 0, 0.2);
  p.face = Normalise(V3{-0.15, 0, 1});
  p.longHair = true;
  p.shortHair = false;
  p.shirt = true;
  s.figures.push_back(MakeFigure(p));
  s.key = {{-1.8, 2.3, 1.3}, {0, 1.6, 0}, 0.7, 0.985, 0.94};
  s.eye = {0, 1.64, 2.6};
  s.look = {0, 1.53, 0};
  // At 2.6 metres this angle covers about 0.57 metres, from 1.25 to 1.81 in height, which frames
  // the head and shoulders.
  s.fov = 12.5;
  s.exposure = 1.25;
  s.floor = false;
  s.wall = false;
  s.rim = 0.15;
  s.rimDirection = {1, 0.5, -1};
  s.fill = 0.015;
  s.haze = 0.0;
  // With floor, wall and haze also off, a ray that misses the figure returns zero, leaving just
  // the film grain on black.
  s.background = 0.0;
  s.seed = 9;
  return s;
}

}  // namespace

// Paints picture k, which must be from 0 to kFlashCount - 1 as it indexes the table directly. The
// order of the table decides which number shows which scene. The scene is built afresh on each
// call.
std::vector<uint8_t> PaintFlash(int k) {
  static const std::function<Scene()> kScenes[kFlashCount] = {
      StandingFigure, SeatedFigure, ReachingFigure, WalkingFigure, DancingFigure,
      TwoFigures,     CloseFigure,  FaceCloseUp,    Portrait,
  };
  Scene scene = kScenes[k]();
  Finish(scene);
  return Render(scene);
}
